// Scan-line building and output: where on the logical screen the current pixel belongs
// (including the four interlace passes), and the drawing of a finished row, or of an opaque
// run, through the one-line bitmap into the main window and into the picture.
#include "gif/scanline.h"

#include <bit>
#include <cstring>

namespace {

// The interlace passes: rows 0, 8, 16, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...
constexpr int kPassCount = 4;
constexpr std::uint16_t passStartRow[kPassCount] = {0, 4, 2, 1};
constexpr std::uint16_t passStep[kPassCount] = {8, 8, 4, 2};

// From here on the image has no row that could be seen: its remaining pixels are dropped
// without drawing, so a small file whose codes run on cannot keep the decoder drawing for
// long, and no row number wraps around onto the picture.
void EndVisibleRows() {
  ImagePlacement.rowsDone = 1;
  ImagePlacement.lineEnd = lineBits;
}

// The last row or column of a stretch that starts at `start` and is `size` long; positions
// beyond 65535 do not exist on any screen, so the edge stops there.
std::uint16_t LastPosition(std::uint16_t start, std::uint16_t size) {
  std::uint32_t last = static_cast<std::uint32_t>(start) + size - 1u;
  return static_cast<std::uint16_t>(last > 0xFFFFu ? 0xFFFFu : last);
}

}  // namespace

void SetUpImagePlacement() {
  ImagePlacementRecord& ip = ImagePlacement;
  const DisplaySurfacesRecord& ds = DisplaySurfaces;
  ip.imageRight = ip.imageWidth ? LastPosition(ip.imageLeft, ip.imageWidth) : ip.imageLeft;
  ip.imageBottom = ip.imageHeight ? LastPosition(ip.imageTop, ip.imageHeight) : ip.imageTop;
  ip.curY = ip.imageTop;
  ip.curX = ip.imageLeft;
  ip.pass = 0;
  ip.packCount = 0;
  ip.writePos = lineBits;
  ip.runStart = -1;
  ip.depth = lineDib->biBitCount;
  // At 8 bits a pixel is one byte; with transparency only those that neither start nor end
  // an opaque run are stored without StorePixel (PlainPixel).
  ip.plainBytes = ip.depth == 8;
  // The line buffer holds screenWidth pixels at the LineDib's depth.
  std::uint32_t lineBytes = ds.screenWidth;
  if (ip.depth == 4) lineBytes = (lineBytes + 1u) / 2u;
  if (ip.depth == 1) lineBytes = (lineBytes + 7u) / 8u;
  ip.lineEnd = lineBits + lineBytes;
  ip.rowPixelsLeft = ip.imageWidth;
  ip.rowsDone = 0;
  // An image without pixels, or one that lies wholly right of or below the logical screen,
  // shows nothing: its data is still decoded, but every pixel is dropped.
  if (ip.imageWidth == 0 || ip.imageHeight == 0 || ip.imageLeft >= ds.screenWidth ||
      ip.imageTop >= ds.screenHeight) {
    EndVisibleRows();
  }
}

void StorePixel(BYTE v) {
  ImagePlacementRecord& ip = ImagePlacement;
  // Pixels past the line buffer (a row wider than the logical screen, or a row that will
  // never be shown) are dropped: they lie outside the picture.
  if (ip.writePos >= ip.lineEnd) return;
  if (ip.depth == 8) {
    *ip.writePos++ = v;
  } else if (ip.depth == 4) {
    // A value beyond what four bits hold keeps its low nibble, so it cannot spill into the
    // neighbouring pixel of the byte.
    BYTE nibble = v & 0x0F;
    if (FrameControl.transparent && v == FrameControl.transparentIndex) {
      // The palette entry nearest to what the picture already shows at this point.
      COLORREF shown = GetPixel(DisplaySurfaces.hdcImage, ip.curX, ip.curY);
      nibble = static_cast<BYTE>(GetNearestPaletteIndex(DisplaySurfaces.hpalCurrent, shown)) & 0x0F;
    }
    if (ip.packCount == 0) {
      *ip.writePos = static_cast<BYTE>(nibble << 4);
      ip.packCount = 1;
    } else {
      *ip.writePos++ |= nibble;
      ip.packCount = 0;
    }
  } else {
    if (ip.packCount == 0) *ip.writePos = 0;
    // One bit holds only the index's low bit; a larger index must not spill into the
    // neighbouring pixel.
    *ip.writePos |= static_cast<BYTE>((v & 1) << (7 - ip.packCount));
    if (++ip.packCount == 8) {
      ++ip.writePos;
      ip.packCount = 0;
    }
  }
  // Transparency at 8 and at 1 bit: only the runs of opaque pixels are drawn, so the
  // transparent pixels leave what the picture showed. (At 4 bits the nearest index above
  // stands in for them.)
  if (FrameControl.transparent && ip.depth != 4) {
    if (v == FrameControl.transparentIndex) {
      if (ip.runStart >= 0) {
        EmitLine(hwndMain, 0);
        ip.runStart = -1;
      }
    } else if (ip.runStart < 0) {
      ip.runStart = static_cast<std::uint16_t>(ip.curX - ip.imageLeft);
    }
  }
}

namespace {

// The low and the high bit of each byte of a word.
constexpr std::uint64_t kLowBits = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// From index i on, the first of the `count` bytes at p that is `key` (kIs) or is not
// (kIsNot), or `count` when none is. Eight bytes a step: runs are usually long.
enum class Match : std::uint8_t { kIs, kIsNot };
template <Match kMatch>
int FindByte(const BYTE* p, int i, int count, BYTE key) {
  const std::uint64_t pattern = kLowBits * key;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, sizeof x);
    x ^= pattern;  // a zero byte where the byte is the key
    // The lowest zero byte sets the high bit of its byte here (a borrow can mark bytes
    // above it too, never below), and any nonzero byte sets a bit of its own in x.
    const std::uint64_t hits = kMatch == Match::kIs ? (x - kLowBits) & ~x & kHighBits : x;
    if (hits != 0) {
      static_assert(std::endian::native == std::endian::little);
      return i + std::countr_zero(hits) / 8;
    }
  }
  for (; i < count; ++i)
    if ((p[i] == key) == (kMatch == Match::kIs)) return i;
  return count;
}

}  // namespace

void SettleStoredPixels(const BYTE* first, int count) {
  ImagePlacementRecord& ip = ImagePlacement;
  const BYTE key = FrameControl.transparentIndex;
  const std::uint16_t column = ip.curX;
  const int lineIndex = column - ip.imageLeft;
  for (int i = 0; i < count; ++i) {
    if (ip.runStart < 0) {
      // An opaque pixel starts a run.
      i = FindByte<Match::kIsNot>(first, i, count, key);
      if (i == count) break;
      ip.runStart = lineIndex + i;
    } else {
      // A transparent one ends it: drawn as PutPixel would, with curX at that pixel.
      i = FindByte<Match::kIs>(first, i, count, key);
      if (i == count) break;
      ip.curX = static_cast<std::uint16_t>(column + i);
      EmitLine(hwndMain, 0);
      ip.runStart = -1;
    }
  }
  ip.curX = column;
}

DecodeStatus EndImageRow() {
  ImagePlacementRecord& ip = ImagePlacement;
  ip.rowPixelsLeft = ip.imageWidth;
  if (ip.rowsDone) {
    ip.curX = ip.imageLeft;
    return StatusDone;
  }
  bool runPending = ip.runStart >= 0;
  // At the row end a pending run reaches up to and including the row's last pixel.
  if (runPending) EmitLine(hwndMain, 0);
  ip.writePos = lineBits;
  ip.curX = ip.imageLeft;
  ip.packCount = 0;
  // With transparency at 8 or 1 bit the row has been drawn run by run (or is transparent
  // throughout) and is not drawn again.
  if (!runPending && !(FrameControl.transparent && ip.depth != 4)) EmitLine(hwndMain, 1);
  ip.runStart = -1;
  if (ip.interlaced) {
    std::uint32_t next = static_cast<std::uint32_t>(ip.curY) + passStep[ip.pass];
    // A pass whose start row lies below the image is skipped.
    while (next > ip.imageBottom && ip.pass < kPassCount - 1) {
      ++ip.pass;
      next = static_cast<std::uint32_t>(ip.imageTop) + passStartRow[ip.pass];
    }
    // Pixels after the fourth pass have no row: they are dropped.
    if (next > ip.imageBottom) {
      EndVisibleRows();
      return StatusDone;
    }
    ip.curY = static_cast<std::uint16_t>(next);
  } else {
    // Pixels after the last row go on in the rows below it, as far as the logical screen
    // reaches; below the screen nothing could be seen.
    std::uint32_t next = static_cast<std::uint32_t>(ip.curY) + 1u;
    if (next >= DisplaySurfaces.screenHeight) {
      EndVisibleRows();
      return StatusDone;
    }
    ip.curY = static_cast<std::uint16_t>(next);
  }
  return StatusDone;
}

void EmitLine(HWND hwnd, int wholeRow) {
  const ImagePlacementRecord& ip = ImagePlacement;
  const DisplaySurfacesRecord& ds = DisplaySurfaces;
  // packCount is left alone here: at 1 bit a run can end in the middle of a byte, and the
  // row's packing goes on after it; the row end resets it.
  int source;
  int width;
  if (wholeRow) {
    source = 0;
    width = ip.imageWidth;
  } else {
    // The run ends before the pixel at curX: the transparent one that ended it, or the
    // first one past the row.
    source = ip.runStart;
    width = static_cast<std::uint16_t>(ip.curX - ip.imageLeft) - source;
  }
  // The one-line bitmap is screenWidth wide; nothing of the row lies beyond it.
  if (width > ds.screenWidth - source) width = ds.screenWidth - source;
  if (width <= 0) return;
  int dest = ip.imageLeft + source;
  SetDIBits(ds.hdcLine, ds.hbmLine, 0, 1, lineBits, reinterpret_cast<const BITMAPINFO*>(lineDib),
            DIB_PAL_COLORS);
  HGDIOBJ kept = SelectObject(ds.hdcLine, ds.hbmLine);
  if (!IsIconic(hwnd)) {
    RealizePalette(ds.hdcWindow);
    // Logical coordinates of the window are picture coordinates.
    SetWindowOrg(ds.hdcWindow, GetScrollPos(hwnd, SB_HORZ), GetScrollPos(hwnd, SB_VERT));
    BitBlt(ds.hdcWindow, dest, ip.curY, width, 1, ds.hdcLine, source, 0, SRCCOPY);
  }
  BitBlt(ds.hdcImage, dest, ip.curY, width, 1, ds.hdcLine, source, 0, SRCCOPY);
  SelectObject(ds.hdcLine, kept);
}

// Scan-line building and output: where on the logical screen the current pixel belongs
// (including the four interlace passes), the storing of pixels into the line buffer at the
// LineDib's depth, and the drawing of a finished row, or of an opaque run, through the
// one-line bitmap into the main window and into the picture.
//
// Two sinks share the line: PutPixel takes one pixel at a time, the reference sink
// (the reference decoder uses it); PutPixels takes a span of them, the fast
// decoder's output, and leaves the line, ImagePlacement and what is drawn, in the same order,
// as that many PutPixel calls would.
//
// Choices of this sink where a plain reading of the format leaves the case open or faults:
// | case                                   | what is done                                     |
// |----------------------------------------|--------------------------------------------------|
// | 1 bit with a transparent colour        | drawn as at 8 bits: only the opaque runs         |
// | pixels after the fourth interlace pass | dropped: they have no row                        |
// | a row wider than the line buffer       | its pixels beyond the buffer are dropped         |
// | rows below the logical screen          | dropped: nothing there could be seen             |
// | an index beyond what the depth holds   | keeps its low bits (no spill into a neighbour)   |
#include <bit>
#include <cstring>

#include "gif/gif.h"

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

bool DecodeStopped() {
  return ViewerFlags.decoding == 0 || ViewerFlags.nextRequested != 0;
}
DecodeStatus StopStatus() {
  return ViewerFlags.decoding == 0 ? StatusAborted : StatusNext;
}

// Whether the opaque runs are drawn one by one: transparency at 8 and at 1 bit. (At 4 bits
// the nearest index stands in for a transparent pixel, and the row is drawn whole.)
bool DrawsRuns() {
  return FrameControl.transparent && ImagePlacement.depth != 4;
}

// Pixels the line buffer still takes in the current row, from writePos on.
int LineRoom() {
  const ImagePlacementRecord& ip = ImagePlacement;
  const long bytes = ip.lineEnd - ip.writePos;
  if (bytes <= 0) return 0;
  return static_cast<int>(bytes * (8 / ip.depth)) - ip.packCount;
}

// Stores one pixel at writePos and packCount at the line's depth; `column` is its place on
// the logical screen. Only called while the line has room for it.
void StoreInLine(BYTE v, std::uint16_t column) {
  ImagePlacementRecord& ip = ImagePlacement;
  QW_GIF_ASSERT(ip.writePos < ip.lineEnd);
  if (ip.depth == 8) {
    *ip.writePos++ = v;
    return;
  }
  if (ip.depth == 4) {
    BYTE nibble = v & 0x0F;
    if (FrameControl.transparent && v == FrameControl.transparentIndex) {
      // The palette entry nearest to what the picture already shows at this point.
      COLORREF shown = GetPixel(DisplaySurfaces.hdcImage, column, ip.curY);
      nibble = static_cast<BYTE>(GetNearestPaletteIndex(DisplaySurfaces.hpalCurrent, shown)) & 0x0F;
    }
    if (ip.packCount == 0) {
      *ip.writePos = static_cast<BYTE>(nibble << 4);
      ip.packCount = 1;
    } else {
      *ip.writePos++ |= nibble;
      ip.packCount = 0;
    }
    return;
  }
  if (ip.packCount == 0) *ip.writePos = 0;
  *ip.writePos |= static_cast<BYTE>((v & 1) << (7 - ip.packCount));
  if (++ip.packCount == 8) {
    ++ip.writePos;
    ip.packCount = 0;
  }
}

// Eight pixels as the bytes of a little-endian word, packed into one byte at 1 bit (the
// first pixel in the high bit) or into four at 4 bits (the first pixel in the high nibble).
static_assert(std::endian::native == std::endian::little);
std::uint64_t PackEight1(std::uint64_t x) {
  // Bit 0 of byte i lands in bit 63 - i of the product, with no carries between them.
  x &= 0x0101010101010101u;
  return (x * 0x8040201008040201u) >> 56;
}
std::uint32_t PackEight4(std::uint64_t x) {
  x &= 0x0F0F0F0F0F0F0F0Fu;
  // Each pair of bytes (pixel 2k, pixel 2k + 1) times 0x1001 holds, in bits 8 to 15, the
  // first in the high nibble and the second in the low one; what spills past the pair lands
  // in the next pair's bits 4 to 7, which the mask drops. Then the pairs' bytes gathered.
  std::uint64_t y = ((x * 0x1001u) >> 8) & 0x00FF00FF00FF00FFu;
  y = (y | (y >> 8)) & 0x0000FFFF0000FFFFu;
  return static_cast<std::uint32_t>(y | (y >> 16));
}

// Sixty-four pixels packed at 1 bit into eight bytes, one store.
constexpr int kPackBlock1 = 64;
BYTE* PackBlock1(const BYTE* pixels, BYTE* out) {
  std::uint64_t packed = 0;
  for (int k = 0; k < kPackBlock1 / 8; ++k) {
    std::uint64_t x;
    std::memcpy(&x, pixels + 8 * k, sizeof x);
    packed |= PackEight1(x) << (8 * k);
  }
  std::memcpy(out, &packed, sizeof packed);
  return out + sizeof packed;
}

// Thirty-two pixels packed at 4 bits into sixteen bytes. The loop of a fixed count over
// plain bytes is one the compiler turns into vector operations.
constexpr int kPackBlock4 = 32;
BYTE* PackBlock4(const BYTE* pixels, BYTE* out) {
  BYTE packed[kPackBlock4 / 2];
  for (int k = 0; k < kPackBlock4 / 2; ++k)
    packed[k] = static_cast<BYTE>((pixels[2 * k] << 4) | (pixels[2 * k + 1] & 0x0F));
  std::memcpy(out, packed, sizeof packed);
  return out + sizeof packed;
}

// Stores `count` pixels that fit the line, without transparency at 4 bits: a byte left
// half or partly filled is finished one pixel at a time, then whole bytes in blocks of 32
// (4 bits) or 64 pixels (1 bit) and eight pixels a step, then the rest one at a time.
void StoreSpanInLine(const BYTE* pixels, int count) {
  ImagePlacementRecord& ip = ImagePlacement;
  if (ip.depth == 8) {
    std::memcpy(ip.writePos, pixels, static_cast<std::size_t>(count));
    ip.writePos += count;
    return;
  }
  int i = 0;
  for (; i < count && ip.packCount != 0; ++i) StoreInLine(pixels[i], 0);
  BYTE* out = ip.writePos;
  if (ip.depth == 4) {
    for (; i + kPackBlock4 <= count; i += kPackBlock4) out = PackBlock4(pixels + i, out);
  } else {
    for (; i + kPackBlock1 <= count; i += kPackBlock1) out = PackBlock1(pixels + i, out);
  }
  for (; i + 8 <= count; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, pixels + i, sizeof x);
    if (ip.depth == 4) {
      const std::uint32_t packed = PackEight4(x);
      std::memcpy(out, &packed, sizeof packed);
      out += sizeof packed;
    } else {
      *out++ = static_cast<BYTE>(PackEight1(x));
    }
  }
  ip.writePos = out;
  for (; i < count; ++i) StoreInLine(pixels[i], 0);
}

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
    if (hits != 0) return i + std::countr_zero(hits) / 8;
  }
  for (; i < count; ++i)
    if ((p[i] == key) == (kMatch == Match::kIs)) return i;
  return count;
}

// The opaque runs among `count` pixels just stored from the line column of curX on: each
// transparent pixel that ends a pending run draws it, with curX at that pixel, as PutPixel
// draws it when it stores that pixel; runStart is left as the last pixel leaves it. The line
// already holds all of them: a run's stretch shows the same pixels either way.
void DrawEndedRuns(const BYTE* pixels, int count) {
  ImagePlacementRecord& ip = ImagePlacement;
  const BYTE key = FrameControl.transparentIndex;
  const std::uint16_t column = ip.curX;
  const int lineIndex = column - ip.imageLeft;
  for (int i = 0; i < count; ++i) {
    if (ip.runStart < 0) {
      i = FindByte<Match::kIsNot>(pixels, i, count, key);
      if (i == count) break;
      ip.runStart = lineIndex + i;
    } else {
      i = FindByte<Match::kIs>(pixels, i, count, key);
      if (i == count) break;
      ip.curX = static_cast<std::uint16_t>(column + i);
      EmitLine(hwndMain, 0);
      ip.runStart = -1;
    }
  }
  ip.curX = column;
}

// The row end: draws what the row still owes, and moves to the next row.
void EndImageRow() {
  ImagePlacementRecord& ip = ImagePlacement;
  ip.rowPixelsLeft = ip.imageWidth;
  if (ip.rowsDone) {
    ip.curX = ip.imageLeft;
    return;
  }
  bool runPending = ip.runStart >= 0;
  // At the row end a pending run reaches up to and including the row's last pixel.
  if (runPending) EmitLine(hwndMain, 0);
  ip.writePos = lineBits;
  ip.curX = ip.imageLeft;
  ip.packCount = 0;
  // With transparency at 8 or 1 bit the row has been drawn run by run (or is transparent
  // throughout) and is not drawn again.
  if (!runPending && !DrawsRuns()) EmitLine(hwndMain, 1);
  ip.runStart = -1;
  if (ip.interlaced) {
    std::uint32_t next = static_cast<std::uint32_t>(ip.curY) + passStep[ip.pass];
    // A pass whose start row lies below the image is skipped.
    while (next > ip.imageBottom && ip.pass < kPassCount - 1) {
      ++ip.pass;
      next = static_cast<std::uint32_t>(ip.imageTop) + passStartRow[ip.pass];
    }
    if (next > ip.imageBottom) {
      EndVisibleRows();
      return;
    }
    ip.curY = static_cast<std::uint16_t>(next);
  } else {
    std::uint32_t next = static_cast<std::uint32_t>(ip.curY) + 1u;
    if (next >= DisplaySurfaces.screenHeight) {
      EndVisibleRows();
      return;
    }
    ip.curY = static_cast<std::uint16_t>(next);
  }
}

// Pixels still to come in the current row. rowPixelsLeft counts down to 0 at the row end,
// so a row of an image 0 pixels wide (whose pixels are all dropped) lasts 65536 pixels, as
// the 16-bit count wraps.
int RowPixelsLeft() {
  return ImagePlacement.rowPixelsLeft != 0 ? ImagePlacement.rowPixelsLeft : 0x10000;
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
  QW_GIF_ASSERT(ip.depth == 8 || ip.depth == 4 || ip.depth == 1);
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

DecodeStatus PutPixel(int p) {
  if (ViewerFlags.decoding == 0) return StatusAborted;
  if (ViewerFlags.nextRequested != 0) return StatusNext;
  ImagePlacementRecord& ip = ImagePlacement;
  const auto v = static_cast<BYTE>(p);
  // A pixel past the line buffer is dropped: it lies outside the picture.
  if (LineRoom() > 0) {
    StoreInLine(v, ip.curX);
    if (DrawsRuns()) {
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
  ++ip.curX;
  if (--ip.rowPixelsLeft == 0) EndImageRow();
  return StatusDone;
}

DecodeStatus PutPixels(const BYTE* pixels, int count) {
  if (count <= 0) return StatusDone;
  // PutPixel looks at the flags before every pixel. They change only while messages run,
  // and nothing here lets messages run (asserted below), so one look stands for all.
  if (DecodeStopped()) return StopStatus();
  ImagePlacementRecord& ip = ImagePlacement;
  const bool runs = DrawsRuns();
  const bool onePerPixel = ip.depth == 4 && FrameControl.transparent;
  while (count > 0) {
    const int rowLeft = RowPixelsLeft();
    const int n = count < rowLeft ? count : rowLeft;
    const int room = LineRoom();
    const int stored = n < room ? n : room;
    if (stored > 0) {
      if (onePerPixel) {
        for (int i = 0; i < stored; ++i)
          StoreInLine(pixels[i], static_cast<std::uint16_t>(ip.curX + i));
      } else {
        StoreSpanInLine(pixels, stored);
      }
      if (runs) DrawEndedRuns(pixels, stored);
    }
    ip.curX = static_cast<std::uint16_t>(ip.curX + n);
    ip.rowPixelsLeft = static_cast<std::uint16_t>(rowLeft - n);
    if (n == rowLeft) EndImageRow();
    pixels += n;
    count -= n;
  }
  QW_GIF_ASSERT(!DecodeStopped());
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

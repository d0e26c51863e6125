// The clipboard copy and the packed device-independent bitmap of the picture.
#include "app/globals.h"
#include "app/strings.h"
#include "export/export.h"

namespace {

constexpr DWORD kCoreHeaderSize = 12;  // a BITMAPCOREHEADER
constexpr WORD kPaletteVersion = 0x300;
constexpr int kUnsupportedDepth = 16;  // no DIB is made of a 16-bit display's bitmap

int ColorsOfBitCount(int bitCount) {
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

}  // namespace

int DibColorCount(const void* header) {
  const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
  if (info->biSize == kCoreHeaderSize) {
    return ColorsOfBitCount(static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount);
  }
  if (info->biClrUsed != 0) return static_cast<int>(info->biClrUsed);
  return ColorsOfBitCount(info->biBitCount);
}

WORD DibColorTableSize(const void* header) {
  const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
  const int entrySize = info->biSize == kCoreHeaderSize ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
  return static_cast<WORD>(DibColorCount(header) * entrySize);
}

// Rows padded to 4 bytes, counted without wrapping: a size that biSizeImage cannot hold is
// 0, which no picture of at least one pixel has, and the DIB is not made (a count wrapped in
// 32 bits would size a block smaller than the rows written into it).
DWORD DibImageSize(DWORD bitsPerPixel, DWORD width, DWORD height) {
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return 0;
  return DibBitsSize(bitsPerPixel, static_cast<LONG>(width), static_cast<LONG>(height));
}

DWORD PackedDibSize(const BITMAPINFOHEADER* header) {
  if (header->biSizeImage == 0) return 0;
  return AddByteCounts(AddByteCounts(header->biSize, DibColorTableSize(header)),
                       header->biSizeImage);
}

HBITMAP CopyBitmap(HBITMAP bitmap) {
  if (bitmap == 0) return 0;
  BITMAP bm{};
  GetObject(bitmap, sizeof bm, &bm);
  const HDC screen = GetDC(0);
  const HDC source = CreateCompatibleDC(screen);
  const HDC target = CreateCompatibleDC(screen);
  const HBITMAP copy = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  if (copy != 0 && source != 0 && target != 0) {
    const HGDIOBJ oldSource = SelectObject(source, bitmap);
    const HGDIOBJ oldTarget = SelectObject(target, copy);
    BitBlt(target, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
  }
  ReleaseDC(0, screen);
  if (source != 0) DeleteDC(source);
  if (target != 0) DeleteDC(target);
  return copy;
}

HPALETTE CopyPalette(HPALETTE palette) {
  if (palette == 0) return 0;
  WORD entries = 0;
  GetObject(palette, sizeof entries, &entries);
  if (entries == 0) return 0;
  const HLOCAL block = LocalAlloc(LMEM_ZEROINIT, static_cast<UINT>((entries + 2) * 4));
  if (block == 0) return 0;
  auto* logPalette = static_cast<LOGPALETTE*>(LocalLock(block));
  logPalette->palVersion = kPaletteVersion;
  logPalette->palNumEntries = entries;
  GetPaletteEntries(palette, 0, entries, logPalette->palPalEntry);
  const HPALETTE copy = CreatePalette(logPalette);
  LocalUnlock(block);
  LocalFree(block);
  return copy;
}

void CopyToClipboard() {
  // Each format is a new object: the picture and its palette are deleted when the next file
  // is opened, the clipboard's copies are not. They are made before the clipboard is
  // emptied, so that when none can be made (the picture is gone, no memory) the clipboard
  // keeps what the user put on it before.
  const HBITMAP bitmap = CopyBitmap(DisplaySurfaces.hbmImage);
  const HGLOBAL dib = MakePackedDib();
  const HPALETTE palette = CopyPalette(DisplaySurfaces.hpalGlobal);
  if (bitmap == 0 && dib == 0 && palette == 0) return;
  if (!OpenClipboard(hwndMain)) {  // in use elsewhere: nothing is said
    if (bitmap != 0) DeleteObject(bitmap);
    if (dib != 0) GlobalFree(dib);
    if (palette != 0) DeleteObject(palette);
    return;
  }
  EmptyClipboard();
  if (bitmap != 0) SetClipboardData(CF_BITMAP, bitmap);
  if (dib != 0) SetClipboardData(CF_DIB, dib);
  if (palette != 0) SetClipboardData(CF_PALETTE, palette);
  CloseClipboard();
}

namespace {

// The screen with the picture's palette selected and realized, as GetDIBits reads the picture
// through it; put back as it was when done.
class PictureScreen {
 public:
  PictureScreen()
      : screen_(GetDC(0)),
        old_(SelectPalette(screen_,
                           DisplaySurfaces.hpalGlobal != 0
                               ? DisplaySurfaces.hpalGlobal
                               : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)),
                           FALSE)) {
    RealizePalette(screen_);
  }
  ~PictureScreen() {
    SelectPalette(screen_, old_, FALSE);
    ReleaseDC(0, screen_);
  }
  PictureScreen(const PictureScreen&) = delete;
  PictureScreen& operator=(const PictureScreen&) = delete;
  HDC get() const { return screen_; }

 private:
  HDC screen_;
  HPALETTE old_;
};

// A moveable block with the header of hbmImage's packed DIB, completed by the driver (its
// biSizeImage worked out where the driver left it 0), and its colour table; 0 as for
// MakePackedDib.
HGLOBAL MakeDibHeaderOn(HDC screen) {
  const HBITMAP image = DisplaySurfaces.hbmImage;
  if (image == 0) return 0;
  BITMAP bm{};
  GetObject(image, sizeof bm, &bm);
  if (bm.bmBitsPixel == kUnsupportedDepth) {
    ShowMessage(hwndMain, kMessageOk, kStrTooManyColors, "");
    return 0;
  }

  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = bm.bmWidth;
  header.biHeight = bm.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);
  header.biCompression = BI_RGB;
  const DWORD firstSize = header.biSize + DibColorTableSize(&header);

  const HGLOBAL result = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, firstSize);
  if (result == 0) return 0;
  // First pass: the driver completes the header and writes the colour table.
  auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(result));
  *info = header;
  GetDIBits(screen, image, 0, bm.bmHeight, nullptr, reinterpret_cast<BITMAPINFO*>(info),
            DIB_RGB_COLORS);
  // The size computed for a driver that left it 0 goes into the DIB as well, so the block
  // describes its own bits.
  if (info->biSizeImage == 0) {
    info->biSizeImage =
        DibImageSize(static_cast<DWORD>(bm.bmPlanes) * bm.bmBitsPixel, bm.bmWidth, bm.bmHeight);
  }
  GlobalUnlock(result);
  return result;
}

}  // namespace

HGLOBAL MakeDibHeader() {
  const PictureScreen screen;
  return MakeDibHeaderOn(screen.get());
}

UINT GetDibRows(BITMAPINFO* info, UINT first, UINT lines, void* bits) {
  const HBITMAP image = DisplaySurfaces.hbmImage;
  if (image == 0) return 0;
  const PictureScreen screen;
  const int got = GetDIBits(screen.get(), image, first, lines, bits, info, DIB_RGB_COLORS);
  return got > 0 ? static_cast<UINT>(got) : 0;
}

HGLOBAL MakePackedDib() {
  const PictureScreen screen;
  HGLOBAL result = MakeDibHeaderOn(screen.get());
  if (result == 0) return 0;
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(result));
  // 0 when the rows or the whole block are more than 32 bits can count: no block is grown
  // for such a picture, and the export fails as when memory runs out.
  const DWORD fullSize = PackedDibSize(header);
  GlobalUnlock(result);
  const HGLOBAL grown = fullSize == 0 ? 0 : GlobalReAlloc(result, fullSize, 0);
  if (grown == 0) {
    GlobalFree(result);
    return 0;
  }
  result = grown;
  auto* block = static_cast<BYTE*>(GlobalLock(result));
  auto* info = reinterpret_cast<BITMAPINFOHEADER*>(block);
  BYTE* bitsArea = block + info->biSize + DibColorTableSize(info);
  const int lines =
      GetDIBits(screen.get(), DisplaySurfaces.hbmImage, 0, static_cast<UINT>(info->biHeight),
                bitsArea, reinterpret_cast<BITMAPINFO*>(block), DIB_RGB_COLORS);
  GlobalUnlock(result);
  if (lines == 0) {
    GlobalFree(result);
    return 0;
  }
  return result;
}

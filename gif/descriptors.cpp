// The fixed-layout parts of a GIF file: the signature, the logical screen descriptor with the
// global colour table, and each image descriptor with its local colour table. Also the
// LineDib, the one-line DIB every decoded row passes through, and the palettes made from the
// colour tables. Every pixel is drawn with DIB_PAL_COLORS: the LineDib's colour area holds
// the indices 0, 1, 2, ..., so a pixel value indexes whichever palette is selected.
#include <cstddef>
#include <cstring>

#include "gif/gif.h"

BYTE backgroundIndex;

namespace {

constexpr int kHeaderBytes = 13;     // signature (6) and logical screen descriptor (7)
constexpr int kDescriptorBytes = 9;  // image descriptor after its separator
constexpr int kSignatureLength = 6;
constexpr int kVersionDigit = 4;   // "GIF87a": the position that may also read '9'
constexpr BYTE kTableFlag = 0x80;  // global / local colour table present
constexpr BYTE kInterlaceFlag = 0x40;
constexpr BYTE kTableSizeBits = 0x07;
constexpr DWORD kDibHeaderSize = 40;

std::uint16_t Word(const BYTE* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Reads `count` bytes into `out`; 0 at the first negative read.
int ReadBytes(BYTE* out, int count) {
  for (int i = 0; i < count; ++i) {
    DecodeStatus b = ReadGifByte();
    if (b < 0) return 0;
    out[i] = static_cast<BYTE>(b);
  }
  return 1;
}

// Stages `count` red-green-blue entries into the colour area as RGBQUADs. The caller makes
// sure count fits tableCapacity.
int StageColorTable(int count) {
  RGBQUAD* slots = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(lineDib) + kDibHeaderSize);
  for (int i = 0; i < count; ++i) {
    BYTE rgb[3];
    if (!ReadBytes(rgb, 3)) return 0;
    slots[i].rgbBlue = rgb[2];
    slots[i].rgbGreen = rgb[1];
    slots[i].rgbRed = rgb[0];
    slots[i].rgbReserved = 0;
  }
  return 1;
}

}  // namespace

int ReadScreenHeader() {
  BYTE header[kHeaderBytes];
  if (!ReadBytes(header, kHeaderBytes)) return 0;
  // Position by position against the loaded "GIF87a"; the version digit may also be '9', so
  // GIF87a and GIF89a pass and any other version, or lower case, fails.
  for (int i = 0; i < kSignatureLength; ++i) {
    if (header[i] == static_cast<BYTE>(gifSignature[i])) continue;
    if (i == kVersionDigit && header[i] == '9') continue;
    return 0;
  }
  DisplaySurfaces.screenWidth = Word(header + 6);
  DisplaySurfaces.screenHeight = Word(header + 8);
  BYTE packed = header[10];
  backgroundIndex = header[11];
  int n = 2 << (packed & kTableSizeBits);
  // The size field names the depth even when the table flag is clear.
  if (!CreateLineDib(DisplaySurfaces.screenWidth, n)) return 0;
  if ((packed & kTableFlag) == 0) {
    DisplaySurfaces.globalColorCount = 0;
    return 1;
  }
  DisplaySurfaces.globalColorCount = static_cast<std::int16_t>(n);
  if (!StageColorTable(n)) return 0;
  DisplaySurfaces.hpalGlobal = CreateTablePalette(n);
  return 1;
}

int ReadImageDescriptor() {
  BYTE d[kDescriptorBytes];
  if (!ReadBytes(d, kDescriptorBytes)) return 0;
  ImagePlacement.imageLeft = Word(d + 0);
  ImagePlacement.imageTop = Word(d + 2);
  ImagePlacement.imageWidth = Word(d + 4);
  ImagePlacement.imageHeight = Word(d + 6);
  BYTE packed = d[8];
  ImagePlacement.interlaced = (packed & kInterlaceFlag) ? 1 : 0;
  if ((packed & kTableFlag) == 0) {
    ImagePlacement.localColorCount = 0;
    return 1;
  }
  int n = 2 << (packed & kTableSizeBits);
  ImagePlacement.localColorCount = static_cast<std::int16_t>(n);
  // The LineDib's depth comes from the logical screen. A local table with more colours than
  // it holds would neither fit the colour area nor show its upper colours, so the LineDib is
  // made again at the depth this table needs; the deeper line serves every later image too.
  if (n > tableCapacity) {
    HGLOBAL previous = hLineDib;
    if (!CreateLineDib(DisplaySurfaces.screenWidth, n)) return 0;
    GlobalUnlock(previous);
    GlobalFree(previous);
  }
  if (!StageColorTable(n)) return 0;
  // The previous local palette is still selected; the interpreter deletes it when it
  // deselects it.
  DisplaySurfaces.hpalLocal = CreateTablePalette(n);
  return 1;
}

int CreateLineDib(std::uint16_t width, int colorCount) {
  WORD bits;
  std::int16_t capacity;
  DWORD sizeImage;
  if (colorCount > 16) {
    bits = 8;
    capacity = 256;
    sizeImage = width;
  } else if (colorCount > 2) {
    bits = 4;
    capacity = 16;
    sizeImage = width / 2u;
  } else {
    bits = 1;
    capacity = 2;
    sizeImage = width / 8u;
  }
  // The line area is screenWidth bytes, rounded up to whole 32-bit words: SetDIBits reads
  // each row as whole words, and that read must stay inside the block.
  DWORD lineBytes = (static_cast<DWORD>(width) + 3u) & ~3u;
  DWORD colorBytes = 4u * static_cast<DWORD>(capacity);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DISCARDABLE,
                              kDibHeaderSize + colorBytes + lineBytes);
  if (block == 0) return 0;
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  if (header == nullptr) {
    GlobalFree(block);
    return 0;
  }
  header->biSize = kDibHeaderSize;
  header->biWidth = width;
  header->biHeight = 1;
  header->biPlanes = 1;
  header->biBitCount = bits;
  header->biCompression = BI_RGB;
  // Exactly the quotient, not rounded up to whole bytes nor padded to words.
  header->biSizeImage = sizeImage;
  header->biXPelsPerMeter = 0;
  header->biYPelsPerMeter = 0;
  header->biClrUsed = static_cast<DWORD>(colorCount);
  header->biClrImportant = static_cast<DWORD>(colorCount);
  hLineDib = block;
  lineDib = header;
  tableCapacity = capacity;
  lineBits = reinterpret_cast<BYTE*>(header) + kDibHeaderSize + colorBytes;
  ImagePlacement.writePos = lineBits;
  return 1;
}

// SetDIBits shows every pixel value at or above biClrUsed black, so the header follows the
// table in use: a count kept from an earlier, smaller table would blacken the upper colours
// of a larger one that the line holds without being made again.
void SetLineDibColorCount(int colorCount) {
  const DWORD count = static_cast<DWORD>(colorCount < tableCapacity ? colorCount : tableCapacity);
  lineDib->biClrUsed = count;
  lineDib->biClrImportant = count;
}

HPALETTE CreateTablePalette(int count) {
  UINT bytes = static_cast<UINT>(sizeof(LOGPALETTE) + (count - 1) * sizeof(PALETTEENTRY));
  HLOCAL mem = LocalAlloc(LMEM_ZEROINIT, bytes);
  if (mem == 0) return 0;
  auto* logPalette = static_cast<LOGPALETTE*>(LocalLock(mem));
  if (logPalette == nullptr) {
    LocalFree(mem);
    return 0;
  }
  BYTE* area = reinterpret_cast<BYTE*>(lineDib) + kDibHeaderSize;
  const RGBQUAD* slots = reinterpret_cast<const RGBQUAD*>(area);
  logPalette->palVersion = 0x300;
  logPalette->palNumEntries = static_cast<WORD>(count);
  // The entries follow the two header words; the block was sized for all of them.
  auto* entries = reinterpret_cast<PALETTEENTRY*>(reinterpret_cast<BYTE*>(logPalette) +
                                                  offsetof(LOGPALETTE, palPalEntry));
  for (int i = 0; i < count; ++i) {
    entries[i].peRed = slots[i].rgbRed;
    entries[i].peGreen = slots[i].rgbGreen;
    entries[i].peBlue = slots[i].rgbBlue;
    entries[i].peFlags = 0;
  }
  HPALETTE palette = CreatePalette(logPalette);
  LocalUnlock(mem);
  LocalFree(mem);
  // The DIB_PAL_COLORS index table, over the start of the staged entries (all read above).
  // It covers every slot of the colour area, not only this table's entries, so that every
  // slot maps pixel value i to palette entry i (never to staged colour bytes) whichever
  // table's count the header names.
  for (int i = 0; i < tableCapacity; ++i) {
    WORD index = static_cast<WORD>(i);
    std::memcpy(area + 2 * i, &index, sizeof index);
  }
  return palette;
}

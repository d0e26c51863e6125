// The BMP file: a 14-byte file header and the packed DIB block, written whole.
#include "app/globals.h"
#include "app/strings.h"
#include "export/export.h"

namespace {

constexpr WORD kBmpType = 0x4D42;  // "BM"
constexpr DWORD kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr DWORD kWritePiece = 0x8000;  // one _lwrite never crosses a 64 KB boundary

}  // namespace

DWORD WriteHuge(HFILE file, const void* data, DWORD count) {
  // Memory is flat, so stepping the huge pointer over a segment is a plain add.
  const auto* p = static_cast<const BYTE*>(data);
  DWORD remaining = count;
  while (remaining > kWritePiece) {
    if (_lwrite(file, p, static_cast<UINT>(kWritePiece)) != kWritePiece) return 0;
    p += kWritePiece;
    remaining -= kWritePiece;
  }
  if (_lwrite(file, p, static_cast<UINT>(remaining)) != remaining) return 0;
  return count;
}

int SaveAsBmp(HFILE file) {
  const HGLOBAL dib = MakePackedDib();
  if (dib == 0) {
    _lclose(file);
    return 0;
  }
  const auto* block = static_cast<const BYTE*>(GlobalLock(dib));
  const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(block);
  // The whole block is written, also the bytes the memory manager rounded its size up by,
  // so bfSize is the file's length.
  const DWORD blockSize = GlobalSize(dib);
  BITMAPFILEHEADER header = {};
  header.bfType = kBmpType;
  header.bfSize = blockSize + kFileHeaderSize;
  header.bfReserved1 = 0;
  header.bfReserved2 = 0;
  header.bfOffBits = DibColorTableSize(info) + info->biSize + kFileHeaderSize;

  const bool written = _lwrite(file, &header, kFileHeaderSize) == kFileHeaderSize &&
                       WriteHuge(file, block, blockSize) == blockSize;
  if (!written) ShowMessage(hwndMain, kMessageOk, kStrDiskFull, workBuffer);
  GlobalUnlock(dib);
  GlobalFree(dib);
  _lclose(file);
  return written ? 1 : 0;
}

// The BMP file: a 14-byte file header and the packed DIB block, written whole.
#include "app/globals.h"
#include "app/strings.h"
#include "export/export.h"

namespace {

constexpr WORD kBmpType = 0x4D42;  // "BM"
constexpr DWORD kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr DWORD kWritePiece = 0x8000;        // one _lwrite never crosses a 64 KB boundary
constexpr WORD kErrorFileNotFound = 2;       // OFSTRUCT's nErrCode for a name that does not exist
constexpr int kDeviceInfoIsDevice = 0x0080;  // DosGetDeviceInfo's bit for a device

// The directory part of a DOS path: everything up to its last backslash or colon (empty for a
// bare name, which lies in the current directory).
void GetDirectoryPart(LPSTR dest, int capacity, LPCSTR path) {
  int end = 0;
  for (int i = 0; path[i] != '\0'; ++i) {
    if (path[i] == pathSeparator[0] || path[i] == driveSeparator[0]) end = i + 1;
  }
  CopyText(dest, capacity, path);
  if (end < capacity) dest[end] = '\0';
}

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

  bool written = _lwrite(file, &header, kFileHeaderSize) == kFileHeaderSize &&
                 WriteHuge(file, block, blockSize) == blockSize;
  GlobalUnlock(dib);
  GlobalFree(dib);
  // The file layer may still hold the last bytes written, and a disk that fills as they go
  // out fails the close: that save has failed as much as one whose write fell short.
  if (_lclose(file) != 0) written = false;
  if (!written) ShowMessage(hwndMain, kMessageOk, kStrDiskFull, workBuffer);
  return written ? 1 : 0;
}

// The BMP goes to a new file beside the target, which replaces the target only once it is
// whole: a save that fails part way (a full disk, no picture to export) leaves the file that
// was there untouched and removes its own. A temporary file that cannot be made, or a target
// that cannot be replaced (a directory, a read-only directory), is a file that could not be
// created: message 1504 with the path, as when Save As creates the file itself.
//
// A target that exists is opened for writing first, without truncating it, as creating it
// would: one this user may not write (read-only, another user's), a FIFO nobody reads or a
// socket is refused before anything is written, and a device is told from a disk file.
int WriteBmpFile(LPCSTR path, BOOL toDevice) {
  OFSTRUCT info;
  const HFILE existing = OpenFile(path, &info, OF_WRITE);
  if (existing == -1 && info.nErrCode != kErrorFileNotFound) {
    ShowMessage(hwndMain, kMessageOk, kStrCannotCreateFile, path);
    return 0;
  }
  if (existing != -1) {
    const int device = DosGetDeviceInfo(existing);
    if (device != -1 && (device & kDeviceInfoIsDevice) != 0) {
      // A device is written as it is: it cannot be replaced, and a stream cannot be taken
      // back. Save As refuses one: a name typed there is meant as a file to open later.
      if (toDevice) return SaveAsBmp(existing);
      _lclose(existing);
      ShowMessage(hwndMain, kMessageOk, kStrCannotCreateFile, path);
      return 0;
    }
    _lclose(existing);
  }
  char directory[kPathSize];
  char temporary[kPathSize];
  GetDirectoryPart(directory, kPathSize, path);
  const HFILE file = DosCreateUniqueFile(directory, temporary, kPathSize);
  if (file == -1) {
    ShowMessage(hwndMain, kMessageOk, kStrCannotCreateFile, path);
    return 0;
  }
  if (SaveAsBmp(file) != 1) {
    OpenFile(temporary, &info, OF_DELETE);
    return 0;
  }
  if (DosRenameFile(temporary, path) != 0) {
    OpenFile(temporary, &info, OF_DELETE);
    ShowMessage(hwndMain, kMessageOk, kStrCannotCreateFile, path);
    return 0;
  }
  return 1;
}

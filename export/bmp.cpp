// The picture's files: the BMP (a 14-byte file header and the packed DIB block, written
// whole) and, for a batch conversion, the PNG the platform encodes from that block; both
// replace the file at their path only once they are whole.
#include "app/globals.h"
#include "app/strings.h"
#include "display/display.h"
#include "export/export.h"
#include "win16/platform.h"

namespace {

constexpr WORD kBmpType = 0x4D42;  // "BM"
constexpr DWORD kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr DWORD kWritePiece = 0x8000;        // one _lwrite never crosses a 64 KB boundary
constexpr WORD kErrorFileNotFound = 2;       // OFSTRUCT's nErrCode for a name that does not exist
constexpr int kDeviceInfoIsDevice = 0x0080;  // DosGetDeviceInfo's bit for a device
constexpr int kReportSize = 128;             // the batch report of a picture too large for a file
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kTableEntrySize = sizeof(RGBQUAD);
constexpr int kMaxTableDepth = 8;  // DIBs of more bits a pixel have no colour table
constexpr int kNoDibDepth = 16;    // MakePackedDib refuses a 16-bit bitmap with its own message

// The length of the BMP file of a picture of that size and depth as its 32-bit fields count
// it (file header, DIB header, colour table, rows); 0 when they cannot count it.
DWORD BmpFileSize(const BITMAP& bm) {
  const DWORD bits = static_cast<DWORD>(bm.bmPlanes) * bm.bmBitsPixel;
  const DWORD table = bits <= kMaxTableDepth ? (DWORD{1} << bits) * kTableEntrySize : 0;
  const DWORD image =
      DibImageSize(bits, static_cast<DWORD>(bm.bmWidth), static_cast<DWORD>(bm.bmHeight));
  if (image == 0) return 0;
  return AddByteCounts(AddByteCounts(kFileHeaderSize + kInfoHeaderSize, table), image);
}

// A batch conversion says why no BMP was written; the viewer's Save As shows nothing here,
// as for any packed DIB that cannot be made.
void ReportTooLarge(const BITMAP& bm) {
  if (!plat::InBatchMode()) return;
  char text[kReportSize];
  // The PNG is made from the same block as the BMP, so the same pictures are refused.
  wsprintf(text, "the picture of %ux%u pixels is too large for a %s file", bm.bmWidth, bm.bmHeight,
           plat::BatchOutputFormat() == plat::BatchFormat::Png ? "PNG" : "BMP");
  MessageBox(hwndMain, text, nullptr, MB_OK);
}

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
  // A block whose file length bfSize cannot hold is not written: such a file would lie about
  // its own size.
  const DWORD fileSize = AddByteCounts(blockSize, kFileHeaderSize);
  if (fileSize == 0) {
    GlobalUnlock(dib);
    GlobalFree(dib);
    _lclose(file);
    return 0;
  }
  BITMAPFILEHEADER header = {};
  header.bfType = kBmpType;
  header.bfSize = fileSize;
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

int SaveAsPng(HFILE file) {
  const HGLOBAL dib = MakePackedDib();
  if (dib == 0) {
    _lclose(file);
    return 0;
  }
  DWORD size = 0;
  const HGLOBAL png = plat::PackedDibToPng(dib, &size);
  GlobalFree(dib);
  if (png == 0) {
    // Only memory can be missing here: the block is a DIB the platform made itself.
    _lclose(file);
    MessageBox(hwndMain, "no memory to encode the picture as PNG", nullptr, MB_OK);
    return 0;
  }
  bool written = WriteHuge(file, GlobalLock(png), size) == size;
  GlobalUnlock(png);
  GlobalFree(png);
  if (_lclose(file) != 0) written = false;
  if (!written) ShowMessage(hwndMain, kMessageOk, kStrDiskFull, workBuffer);
  return written ? 1 : 0;
}

// The file goes to a new file beside the target, which replaces the target only once it is
// whole: a save that fails part way (a full disk, no picture to export) leaves the file that
// was there untouched and removes its own. A temporary file that cannot be made, or a target
// that cannot be replaced (a directory, a read-only directory), is a file that could not be
// created: message 1504 with the path, as when Save As creates the file itself.
//
// A target that exists is opened for writing first, without truncating it, as creating it
// would: one this user may not write (read-only, another user's), a FIFO nobody reads or a
// socket is refused before anything is written, and a device is told from a disk file.
namespace {

int WritePictureFile(LPCSTR path, BOOL toDevice, int (*save)(HFILE)) {
  // A picture whose BMP its header fields cannot describe is refused before any file is
  // made (the packed DIB would fail too, after the temporary file was there).
  if (DisplaySurfaces.hbmImage != 0) {
    BITMAP bm{};
    GetObject(DisplaySurfaces.hbmImage, sizeof bm, &bm);
    if (bm.bmBitsPixel != kNoDibDepth && BmpFileSize(bm) == 0) {
      ReportTooLarge(bm);
      return 0;
    }
  }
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
      if (toDevice) return save(existing);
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
  if (save(file) != 1) {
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

}  // namespace

int WriteBmpFile(LPCSTR path, BOOL toDevice) {
  return WritePictureFile(path, toDevice, SaveAsBmp);
}

int WritePngFile(LPCSTR path, BOOL toDevice) {
  return WritePictureFile(path, toDevice, SaveAsPng);
}

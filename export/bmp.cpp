// The picture's files: the BMP (a 14-byte file header and the packed DIB block, whose rows
// are made and written a band at a time) and, for a batch conversion, the PNG the platform
// encodes from the whole block; both replace the file at their path only once they are whole.
#include <algorithm>
#include <cstring>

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
constexpr DWORD kGlobalUnit = 32;  // GlobalSize counts a block in the global heap's 32-byte units
constexpr DWORD kBandBytes = 0x80000;  // the rows of the BMP go out about 512 KB at a time
constexpr DWORD kMaxBandRows = 0x4000;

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

namespace {

// Writes count bytes that go at `at` in the packed DIB's block (moved on past them) in pieces
// of at most kWritePiece that end where WriteHuge's pieces of the whole block would: band
// after band then reaches the file layer as the same writes as one block. True when all were
// written.
bool WriteBlockPieces(HFILE file, const BYTE* bytes, DWORD count, DWORD& at) {
  while (count > 0) {
    const DWORD piece = std::min(count, kWritePiece - at % kWritePiece);
    if (_lwrite(file, bytes, static_cast<UINT>(piece)) != piece) return false;
    bytes += piece;
    at += piece;
    count -= piece;
  }
  return true;
}

}  // namespace

int SaveAsBmp(HFILE file) {
  const HGLOBAL head = MakeDibHeader();
  if (head == 0) {
    _lclose(file);
    return 0;
  }
  auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(head));
  const DWORD headSize = info->biSize + DibColorTableSize(info);
  const DWORD dibSize = PackedDibSize(info);
  // The file holds the whole block a packed DIB of the picture would be, also the zero bytes
  // the global heap rounds its size up by, so bfSize is the file's length. A block whose
  // file length bfSize cannot hold is not written: such a file would lie about its own size.
  const DWORD blockSize =
      dibSize == 0 ? 0 : AddByteCounts(dibSize, kGlobalUnit - 1) & ~(kGlobalUnit - 1);
  const DWORD fileSize = blockSize == 0 ? 0 : AddByteCounts(blockSize, kFileHeaderSize);
  // The rows go out a band at a time through one buffer, which stays in the cache and is
  // faulted in once, instead of through a block of the whole picture that the host must
  // clear first (a 3000x2000 picture's 18 MB at 24 bits). The band's size is left to us:
  // large enough that a call of GetDIBits costs little beside its rows. The buffer holds the
  // header and colour table before the rows, and room for the block's last zero bytes after
  // them, so that the first and the last band go out with them in the same pieces.
  const DWORD stride = DibImageSize(info->biBitCount, static_cast<DWORD>(info->biWidth), 1);
  const auto height = static_cast<DWORD>(info->biHeight);
  // At most kMaxBandRows rows, so a band's row count fits GetDIBits' 16-bit one.
  const DWORD bandRows = stride == 0 ? 0 : std::clamp<DWORD>(kBandBytes / stride, 1, kMaxBandRows);
  const HGLOBAL band = fileSize == 0 || bandRows == 0
                           ? 0
                           : GlobalAlloc(GMEM_MOVEABLE, headSize + bandRows * stride + kGlobalUnit);
  if (band == 0) {
    GlobalUnlock(head);
    GlobalFree(head);
    _lclose(file);
    return 0;
  }
  BITMAPFILEHEADER header = {};
  header.bfType = kBmpType;
  header.bfSize = fileSize;
  header.bfReserved1 = 0;
  header.bfReserved2 = 0;
  header.bfOffBits = headSize + kFileHeaderSize;

  auto* buffer = static_cast<BYTE*>(GlobalLock(band));
  BYTE* rows = buffer + headSize;
  std::memcpy(buffer, info, headSize);
  bool made = true;
  bool written = _lwrite(file, &header, kFileHeaderSize) == kFileHeaderSize;
  DWORD at = 0;  // bytes of the block written
  for (DWORD first = 0; written && first < height; first += bandRows) {
    const DWORD lines = std::min(bandRows, height - first);
    if (GetDibRows(reinterpret_cast<BITMAPINFO*>(info), static_cast<UINT>(first),
                   static_cast<UINT>(lines), rows) != lines) {
      made = false;
      break;
    }
    const BYTE* from = first == 0 ? buffer : rows;
    DWORD count = (first == 0 ? headSize : 0) + lines * stride;
    if (first + lines == height) {
      std::memset(rows + lines * stride, 0, blockSize - dibSize);
      count += blockSize - dibSize;
    }
    written = WriteBlockPieces(file, from, count, at);
  }
  GlobalUnlock(band);
  GlobalFree(band);
  GlobalUnlock(head);
  GlobalFree(head);
  // The file layer may still hold the last bytes written, and a disk that fills as they go
  // out fails the close: that save has failed as much as one whose write fell short.
  if (_lclose(file) != 0) written = false;
  if (!made) return 0;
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

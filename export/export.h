// Export of the picture: the clipboard copy and the BMP and PNG files, all built on the packed
// DIB.
#pragma once

#include "win16/windows.h"

// Command 202: offers CF_BITMAP, CF_DIB and CF_PALETTE, each a new object, in that order.
void CopyToClipboard();
// A new screen-compatible bitmap holding a copy of `bitmap`, or 0.
HBITMAP CopyBitmap(HBITMAP bitmap);
// A new logical palette with the entries of `palette`, or 0.
HPALETTE CopyPalette(HPALETTE palette);
// An unlocked moveable block with the packed DIB of hbmImage (header, colour table, bottom-up
// rows), owned by the caller; 0 when there is no picture, no memory or a 16-bit display.
HGLOBAL MakePackedDib();
// An unlocked moveable block with that DIB's header and colour table only, for GetDibRows; 0
// as for MakePackedDib.
HGLOBAL MakeDibHeader();
// Rows first to first + lines - 1 (counted from the bottom) of that DIB, as `info` (a block
// from MakeDibHeader, locked) describes them, into bits: how many were written, 0 for none.
UINT GetDibRows(BITMAPINFO* info, UINT first, UINT lines, void* bits);
// Colour table entries of a BITMAPINFOHEADER or BITMAPCOREHEADER.
int DibColorCount(const void* header);
// Colour table size in bytes: RGBTRIPLEs for a core header, RGBQUADs otherwise.
WORD DibColorTableSize(const void* header);

// Bytes of the bits of a DIB whose rows are padded to 4 bytes, for a driver that leaves
// biSizeImage at 0; 0 when a 32-bit count cannot hold them.
DWORD DibImageSize(DWORD bitsPerPixel, DWORD width, DWORD height);
// Bytes of a packed DIB with this completed header: header, colour table and bits; 0 when
// biSizeImage is 0 or the sum does not fit 32 bits.
DWORD PackedDibSize(const BITMAPINFOHEADER* header);

// Writes the picture as a BMP file into `file`, which it closes on every path: 1 when the
// whole file was written, else 0 (message 1502 with the path in workBuffer on a short write).
int SaveAsBmp(HFILE file);
// Writes the picture as a BMP file at the DOS path through a temporary file beside it, so
// that the file there is replaced only by a whole BMP: 1 on success, else 0 with the old file
// kept (message 1504 with the path when no file could be created or replaced there: also an
// existing one that cannot be opened for writing or is not a regular file). With toDevice, a
// device at the path (a character device, a FIFO with a reader) is written as a stream
// instead; without it a device is refused like any other file that is not a disk file. The
// path is the one in workBuffer, which SaveAsBmp's disk-full message names.
int WriteBmpFile(LPCSTR path, BOOL toDevice = FALSE);
// The same for a PNG file, encoded by the platform from the packed DIB (batch conversion).
int SaveAsPng(HFILE file);
int WritePngFile(LPCSTR path, BOOL toDevice = FALSE);
// Writes `count` bytes in pieces of at most 32768: the count, or 0 at the first short write.
DWORD WriteHuge(HFILE file, const void* data, DWORD count);

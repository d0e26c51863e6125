// The GIF decoder: the buffered byte source, the descriptors and colour tables with the
// one-line device-independent bitmap, the LZW decoder, the scan-line sink and the stream
// interpreter with its extensions, waits and disposal. The routines take few or no arguments
// and answer with a DecodeStatus or a 1/0 flag. The records they share with the other folders
// (GifReader, the LineDib, ImagePlacement, FrameControl) are declared in app/records/gif.h;
// the LZW decoder's own state is here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/globals.h"
#include "win16/windows.h"

// Invariants the fast decoding path relies on: checked in debug builds and in the sanitizer
// build (which defines QW_GIF_CHECKS), compiled out of release builds.
#if !defined(NDEBUG) || defined(QW_GIF_CHECKS)
#define QW_GIF_ASSERT(cond)                                                             \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)
#else
#define QW_GIF_ASSERT(cond) static_cast<void>(0)
#endif

// ---- Byte source (reader.cpp) ----------------------------------------------------------------

// The next byte of the file (0..255), or StatusEndOfFile, StatusReadError, StatusAborted
// (decoding cleared) or StatusNext (Next seen at a refill).
DecodeStatus ReadGifByte();
// Takes the next waiting message for a pump that runs inside a view (PeekMessage, PM_REMOVE).
// A WM_QUIT is never taken: it is posted again for the main loop, the run is ended as a close
// ends it (quitRequested set, decoding cleared), and the result is FALSE as for an empty
// queue.
BOOL PeekViewMessage(MSG* msg);
// Copies up to `count` bytes that are already in readBuffer to dest and consumes them,
// exactly as that many ReadGifByte calls would; never refills. The count copied: 0 when the
// buffer is empty or decoding was cleared (ReadGifByte then says which). Inline: the LZW
// decoder tops its window up with it every few dozen codes.
inline int TakeBufferedGifBytes(BYTE* dest, int count) {
  // As many ReadGifByte calls as bytes, none of them a refill: nothing can clear decoding in
  // between, so its one check here stands for the check of each byte.
  if (ViewerFlags.decoding == 0) return 0;
  if (count > GifReader.bytesInBuffer) count = GifReader.bytesInBuffer;
  if (count <= 0) return 0;
  std::memcpy(dest, GifReader.readBuffer + GifReader.bufferPos, static_cast<std::size_t>(count));
  GifReader.bufferPos = static_cast<std::uint16_t>(GifReader.bufferPos + count);
  GifReader.bytesInBuffer = static_cast<std::uint16_t>(GifReader.bytesInBuffer - count);
  return count;
}
// Consumes data sub-blocks up to and including the zero-size terminator: 1, or 0 when a
// read failed.
int SkipSubBlocks();

// ---- Descriptors, colour tables and the LineDib (descriptors.cpp) ------------------------------

extern BYTE backgroundIndex;  // background colour index of the logical screen descriptor

// Header, logical screen descriptor and global colour table: screenWidth, screenHeight,
// globalColorCount, backgroundIndex, the LineDib and hpalGlobal. 1, or 0 on failure.
int ReadScreenHeader();
// The image descriptor after its separator and its local colour table: the ImagePlacement
// position, size, interlace flag and local colour count, and hpalLocal. 1, or 0 on failure.
int ReadImageDescriptor();
// Creates the LineDib for a line `width` pixels wide at the depth `colorCount` colours need.
// 1, or 0 when the block cannot be had (the previous LineDib globals are then untouched).
int CreateLineDib(std::uint16_t width, int colorCount);
// Makes the LineDib's header name the colours of the table now in use (biClrUsed and
// biClrImportant), which the line's depth always holds.
void SetLineDibColorCount(int colorCount);
// A logical palette of `count` colours staged in the colour area; then writes the index
// table there. The palette, or 0 on failure (the colour area is then unchanged).
HPALETTE CreateTablePalette(int count);

// ---- Scan lines (scanline.cpp) ------------------------------------------------------------

// Prepares ImagePlacement for the image just described, before its data is decoded.
void SetUpImagePlacement();
// The reference pixel sink: packs one pixel index (its low 8 bits) into the line buffer at
// the LineDib's depth and moves to the next column; at the row's end draws what the row owes
// and moves to the next row. 0 to go on, StatusAborted when decoding was cleared, StatusNext
// when Next was given; both are seen before the pixel is stored. The reference decoder's
// sink; the program itself calls it only from that decoder (see gif/lzw.cpp).
DecodeStatus PutPixel(int p);
// The fast decoder's sink: exactly what `count` PutPixel calls would do with these pixels,
// drawing included, but a span at a time. Only while nothing lets messages run during the
// call, which it asserts: it looks at the flags once, before the first pixel.
DecodeStatus PutPixels(const BYTE* pixels, int count);
// Draws the whole row (wholeRow 1) or the pending opaque run (0) from the line buffer.
void EmitLine(HWND hwnd, int wholeRow);

// ---- LZW decoder (lzw.cpp) -------------------------------------------------------------------

constexpr int kCodeWindowSize = 64;   // bytes of image data held for ReadCode
constexpr int kCodeTableSize = 4096;  // entries of the code table, 12-bit codes
constexpr int kMaxStackDepth = 4095;  // string-stack slots (the 4096th push overflows)

struct CodeTableEntry {
  std::uint16_t prefix;  // code of the entry's string without its last character
  BYTE suffix;           // last character of the entry's string
  BYTE stackByte;        // slot k of the output stack, not part of the entry
};
static_assert(sizeof(CodeTableEntry) == 4);

struct LzwStateRecord {
  std::int16_t codeSize;   // current code width in bits, minimum code size + 1 up to 12
  std::int16_t clearCode;  // 2^M for minimum code size M
  std::int16_t endCode;    // clearCode + 1
  std::int16_t firstFree;  // clearCode + 2: codes below are roots, from it up table strings
  std::int16_t nextFree;   // the next table entry to be filled
  std::int16_t codeLimit;  // nextFree at which codeSize grows (2^codeSize below 12 bits)
  std::int16_t oldCode;    // the previous code, prefix of the next entry
  std::int16_t firstChar;  // first character of the string decoded most recently
  // The image data taken from the sub-blocks, plus three spare bytes so that the four-byte
  // read of a code never leaves the array; what they hold is never part of a code (a code
  // past the fetched data ends the image).
  BYTE codeWindow[kCodeWindowSize + 3];
  std::int16_t bitPos;          // bit of codeWindow where the next code starts
  std::int16_t blockBytesLeft;  // data bytes left in the current sub-block
  std::uint8_t dataEnded;       // the zero-size terminator of the image data was fetched
  std::int16_t windowBits;      // bits of codeWindow that hold fetched data
  std::int16_t minCodeSize;     // M of the image being decoded
  DecodeStatus status;          // the decode's current status
};
extern LzwStateRecord LzwState;

// The reference decoder, which the fast one must match: decodes one image's data, from its
// minimum code size byte, one code at a time with ReadCode and one pixel at a time into
// PutPixel. 0 at the end code, else a negative status.
DecodeStatus DecodeImageData();
// The next code (0..4095), or a negative status.
int ReadCode();
void ResetCodeSize(int minCodeSize);
// The fast decoder, which the stream interpreter runs: the same image from the same bytes,
// the same status and the same drawing, with strings copied into a span of pixels for
// PutPixels.
DecodeStatus DecodeImageStrings();
// The decoder the stream interpreter runs for each image: DecodeImageStrings; the tests and
// the differential fuzzer set DecodeImageData to compare the two.
using ImageDecoder = DecodeStatus (*)();
extern ImageDecoder imageDecoder;

// ---- Stream interpreter (interpret.cpp, plaintext.cpp, disposal.cpp)
// -----------------------------

// Decodes the whole file into the window and the picture: 0, -4, or the failing image's status.
DecodeStatus InterpretGifStream();
// After the label 0xF9: fills FrameControl. 1, or 0 when malformed or unreadable.
int ReadGraphicControl();
// After the label 0x01: renders the text. 1, or 0 when malformed or unreadable.
int DrawPlainText();
// The frame's delay or user-input wait: 0 when over, StatusAborted when decoding was cleared.
DecodeStatus WaitAfterFrame();
// Copies the picture under areaRect into hbmSaved, and back (deleting hbmSaved).
void SaveUnderArea();
void RestoreUnderArea();
// Disposal 2: fills areaRect with the background colour, in the picture and in the window.
void FillAreaWithBackground();

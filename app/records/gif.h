// The GIF decoder's records that other folders use too: the byte source, the LineDib, the
// placement of the image being decoded and the current frame's control. The viewing sequence
// opens the file into GifReader, the drawing surfaces release the LineDib, the main window
// procedure ends a user-input wait through FrameControl. The decoder's routines are in
// gif/gif.h.
#pragma once

#include <cstdint>

#include "win16/windows.h"

// ---- Byte source ---------------------------------------------------------------------------

constexpr int kReadBufferSize = 1024;  // bytes read per refill; the queue is drained per refill

struct GifReaderRecord {
  HFILE fileHandle;               // the open GIF file (opened and closed by the viewer)
  std::uint32_t bytesLeftInFile;  // bytes of the file not yet read into readBuffer
  BYTE readBuffer[kReadBufferSize];
  std::uint16_t bufferPos;      // index in readBuffer of the next unread byte
  std::uint16_t bytesInBuffer;  // unread bytes left in readBuffer, from bufferPos on
};
extern GifReaderRecord GifReader;

// ---- The LineDib ---------------------------------------------------------------------------

// One locked global block holding a BITMAPINFOHEADER, a colour area of tableCapacity 4-byte
// slots (colour tables are staged there as RGBQUADs, then replaced by the DIB_PAL_COLORS index
// words 0, 1, ...) and one scan line of screenWidth bytes. Made by the descriptors, released
// with the decode's surfaces.
extern HGLOBAL hLineDib;            // the block, 0 when there is none
extern BITMAPINFOHEADER* lineDib;   // the locked header (also the BITMAPINFO of SetDIBits)
extern BYTE* lineBits;              // the locked line area, screenWidth bytes
extern std::int16_t tableCapacity;  // colour slots: 2, 16 or 256 for 1, 4 or 8 bits

// ---- Scan lines ----------------------------------------------------------------------------

struct ImagePlacementRecord {
  std::uint16_t imageLeft;  // the image's position on the logical screen
  std::uint16_t imageTop;
  std::uint16_t imageWidth;  // the image's size, as its descriptor gives it
  std::uint16_t imageHeight;
  std::int16_t localColorCount;  // entries of the image's local table, 0 when none
  std::uint16_t imageRight;      // last column, inclusive (left + width - 1, at most 65535)
  std::uint16_t imageBottom;     // last row, inclusive (top + height - 1, at most 65535)
  std::uint16_t curX;            // column of the next pixel
  std::uint16_t curY;            // row of the current scan line
  std::int16_t interlaced;       // the image is stored in four interlace passes
  std::int16_t pass;             // current interlace pass, 0 to 3
  BYTE* writePos;                // byte of lineBits being filled
  std::uint8_t packCount;        // pixels already packed into *writePos (1 and 4 bits)
  std::int32_t runStart;         // line index where the pending opaque run begins, -1 for none
  // What keeps the sink inside its buffer and bounded in time, whatever the input:
  BYTE* lineEnd;                // one past the last byte a pixel may be stored in
  std::uint16_t rowPixelsLeft;  // pixels still to come in the current row
  std::int16_t rowsDone;        // the image has no further visible rows: pixels are dropped
  std::uint16_t depth;          // bits per pixel of the LineDib for this image: 1, 4 or 8
};
extern ImagePlacementRecord ImagePlacement;

// ---- Stream interpreter --------------------------------------------------------------------

struct FrameControlRecord {
  BYTE disposal;          // disposal method 0..7; 2 (background) and 3 (previous) act
  BYTE userInput;         // 0 none, 2 wait for Enter, 10 once Enter was pressed in the wait
  BYTE transparent;       // the frame has a transparent colour
  BYTE transparentIndex;  // that colour's index
  std::uint16_t delay;    // delay after the frame, hundredths of a second
};
extern FrameControlRecord FrameControl;

// Image descriptors read from the file being interpreted (a batch conversion reports it).
extern std::uint16_t imagesRead;

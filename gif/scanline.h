// The pixel sink. PutPixel runs once for every decoded pixel, so it lives here, inline, where
// the LZW decoder's loop can fold it in; the row end and the drawing are in scanline.cpp.
#pragma once

#include "display/display.h"
#include "gif/gif.h"

// Packs one pixel index (its low 8 bits) into the line buffer at the LineDib's depth and
// moves to the next column; at the row's end draws what the row owes and moves to the next
// row. 0 to go on, StatusAborted when decoding was cleared, StatusNext when Next was given;
// both are seen before the pixel is stored. The common case, an opaque 8-bit pixel inside
// the line, is stored right here; the other packings are in StorePixel.
inline DecodeStatus PutPixel(int p) {
  if (ViewerFlags.decoding == 0) return StatusAborted;
  if (ViewerFlags.nextRequested != 0) return StatusNext;
  ImagePlacementRecord& ip = ImagePlacement;
  if (ip.plainBytes && ip.writePos < ip.lineEnd) {
    *ip.writePos++ = static_cast<BYTE>(p);
  } else {
    StorePixel(static_cast<BYTE>(p));
  }
  ++ip.curX;
  if (--ip.rowPixelsLeft != 0) return StatusDone;
  return EndImageRow();
}

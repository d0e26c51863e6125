// The pixel sink. PutPixel runs once for every decoded pixel, so it lives here, inline, where
// the LZW decoder's loop can fold it in; the row end and the drawing are in scanline.cpp.
#pragma once

#include "display/display.h"
#include "gif/gif.h"

// Packs one pixel index (its low 8 bits) into the line buffer at the LineDib's depth and
// moves to the next column; at the row's end draws what the row owes and moves to the next
// row. 0 to go on, StatusAborted when decoding was cleared, StatusNext when Next was given;
// both are seen before the pixel is stored.
inline DecodeStatus PutPixel(int p) {
  if (ViewerFlags.decoding == 0) return StatusAborted;
  if (ViewerFlags.nextRequested != 0) return StatusNext;
  ImagePlacementRecord& ip = ImagePlacement;
  const BYTE v = static_cast<BYTE>(p);
  // Pixels past the line buffer (a row wider than the logical screen, or a row that will
  // never be shown) are dropped: they lie outside the picture.
  if (ip.writePos < ip.lineEnd) {
    if (ip.depth == 8) {
      *ip.writePos = v;
      ++ip.writePos;
    } else if (ip.depth == 4) {
      BYTE nibble = v & 0x0F;
      if (FrameControl.transparent && v == FrameControl.transparentIndex) {
        // The palette entry nearest to what the picture already shows at this point.
        COLORREF shown = GetPixel(DisplaySurfaces.hdcImage, ip.curX, ip.curY);
        nibble = static_cast<BYTE>(GetNearestPaletteIndex(DisplaySurfaces.hpalCurrent, shown)) &
                 0x0F;
      }
      if (ip.packCount == 0) {
        *ip.writePos = static_cast<BYTE>(nibble << 4);
        ip.packCount = 1;
      } else {
        *ip.writePos |= nibble;
        ++ip.writePos;
        ip.packCount = 0;
      }
    } else {
      if (ip.packCount == 0) *ip.writePos = 0;
      // One bit holds only the index's low bit; a larger index must not spill into the
      // neighbouring pixel.
      *ip.writePos |= static_cast<BYTE>((v & 1) << (7 - ip.packCount));
      if (++ip.packCount == 8) {
        ++ip.writePos;
        ip.packCount = 0;
      }
    }
    // Transparency at 8 and at 1 bit: only the runs of opaque pixels are drawn, so the
    // transparent pixels leave what the picture showed. (At 4 bits the nearest index above
    // stands in for them.)
    if (FrameControl.transparent && ip.depth != 4) {
      if (v == FrameControl.transparentIndex) {
        if (ip.runStart >= 0) {
          EmitLine(hwndMain, 0);
          ip.runStart = -1;
        }
      } else if (ip.runStart < 0) {
        ip.runStart = static_cast<std::uint16_t>(ip.curX - ip.imageLeft);
      }
    }
  }
  ++ip.curX;
  if (--ip.rowPixelsLeft != 0) return StatusDone;
  return EndImageRow();
}

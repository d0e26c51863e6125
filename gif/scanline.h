// The pixel sink. PutPixel runs once for every decoded pixel, so it lives here, inline, where
// the LZW decoder's loop can fold it in; the row end and the drawing are in scanline.cpp.
#pragma once

#include "gif/gif.h"

// Packs one pixel index (its low 8 bits) into the line buffer at the LineDib's depth and
// moves to the next column; at the row's end draws what the row owes and moves to the next
// row. 0 to go on, StatusAborted when decoding was cleared, StatusNext when Next was given;
// both are seen before the pixel is stored. The common case, an opaque 8-bit pixel inside
// the line, is stored right here; the other packings are in StorePixel.
// Either flag ends the decode: both are looked at with one branch when neither is set.
inline bool DecodeStopped() {
  return (ViewerFlags.decoding == 0) | (ViewerFlags.nextRequested != 0);
}
inline DecodeStatus StopStatus() {
  return ViewerFlags.decoding == 0 ? StatusAborted : StatusNext;
}

// Whether an 8-bit pixel is only stored: always without transparency; with it, a pixel that
// neither ends the pending opaque run (a transparent one) nor starts one (an opaque one while
// no run is pending). The others go through StorePixel, which draws and starts the runs.
inline bool PlainPixel(BYTE p) {
  return !FrameControl.transparent ||
         ((p == FrameControl.transparentIndex) == (ImagePlacement.runStart < 0));
}

inline DecodeStatus PutPixel(int p) {
  if (DecodeStopped()) return StopStatus();
  ImagePlacementRecord& ip = ImagePlacement;
  if (ip.plainBytes && ip.writePos < ip.lineEnd && PlainPixel(static_cast<BYTE>(p))) {
    *ip.writePos++ = static_cast<BYTE>(p);
  } else {
    StorePixel(static_cast<BYTE>(p));
  }
  ++ip.curX;
  if (--ip.rowPixelsLeft != 0) return StatusDone;
  return EndImageRow();
}

// The transparency work of PutPixel for `count` 8-bit pixels that were stored as plain bytes
// from `first` (the line position of curX) on, inside the line and before the row's last
// pixel, while neither flag was set: draws each opaque run that one of them ended, and
// leaves runStart as the last of them leaves it. curX is that of the first pixel before and
// after; the caller moves it on.
void SettleStoredPixels(const BYTE* first, int count);

// At 4 or 1 bit without transparency, the pixels of the stack that fall inside the line and
// before the row's last pixel, packed into their bytes as StorePixel packs them (from the
// high bits down, a byte cleared before its first pixel), looking at both flags before
// each: how many of the `count` are left (-1 when a flag stopped them).
template <int kBits>
int PutStackedPacked(const CodeTableEntry* stack, int count) {
  constexpr int kPerByte = 8 / kBits;
  constexpr BYTE kMask = (1 << kBits) - 1;
  ImagePlacementRecord& ip = ImagePlacement;
  // The pixels the line still holds: kPerByte a byte from writePos on, less those the byte
  // at writePos holds already.
  const long room = kPerByte * (ip.lineEnd - ip.writePos) - ip.packCount;
  int n = count;
  if (n > ip.rowPixelsLeft - 1) n = ip.rowPixelsLeft - 1;
  if (n > room) n = static_cast<int>(room);
  if (n <= 0) return count;
  BYTE* out = ip.writePos;
  int packCount = ip.packCount;
  int stored = 0;
  bool stopped = false;
  for (; stored < n; ++stored) {
    if (DecodeStopped()) {
      stopped = true;
      break;
    }
    // A value beyond what the bits hold keeps its low bits (as in StorePixel).
    const BYTE v = stack[count - 1 - stored].stackByte & kMask;
    if constexpr (kBits == 4) {
      if (packCount == 0) {
        *out = static_cast<BYTE>(v << 4);
        packCount = 1;
      } else {
        *out++ |= v;
        packCount = 0;
      }
    } else {
      if (packCount == 0) *out = 0;
      *out |= static_cast<BYTE>(v << (7 - packCount));
      if (++packCount == kPerByte) {
        ++out;
        packCount = 0;
      }
    }
  }
  ip.writePos = out;
  ip.packCount = static_cast<std::uint8_t>(packCount);
  ip.curX = static_cast<std::uint16_t>(ip.curX + stored);
  ip.rowPixelsLeft = static_cast<std::uint16_t>(ip.rowPixelsLeft - stored);
  return stopped ? -1 : count - stored;
}

// PutPixel for each character of a string the LZW decoder has unwound onto its stack, which
// holds it last character first: stack[count - 1] is put first. Returns as PutPixel does, at
// the first pixel that does not go on. Plain 8-bit pixels that stay inside the line and
// before the row's last pixel are stored in one loop that still looks at both flags before
// each pixel; the rest go through PutPixel.
inline DecodeStatus PutStackedPixels(const CodeTableEntry* stack, int count) {
  ImagePlacementRecord& ip = ImagePlacement;
  while (count > 0) {
    int n = 0;
    if (!ip.plainBytes && !FrameControl.transparent) {
      count = ip.depth == 4 ? PutStackedPacked<4>(stack, count) : PutStackedPacked<1>(stack, count);
      if (count < 0) return StopStatus();
      if (count == 0) break;
      DecodeStatus r = PutPixel(stack[--count].stackByte);
      if (r != 0) return r;
      continue;
    }
    if (ip.plainBytes) {
      n = count;
      if (n > ip.rowPixelsLeft - 1) n = ip.rowPixelsLeft - 1;
      if (n > ip.lineEnd - ip.writePos) n = static_cast<int>(ip.lineEnd - ip.writePos);
    }
    if (n <= 0) {
      DecodeStatus r = PutPixel(stack[--count].stackByte);
      if (r != 0) return r;
      continue;
    }
    BYTE* out = ip.writePos;
    const CodeTableEntry* next = stack + count;
    int stored = 0;
    bool stopped = false;
    while (stored < n) {
      if (DecodeStopped()) {
        stopped = true;
        break;
      }
      const BYTE v = (next - 1)->stackByte;
      if (!PlainPixel(v)) break;
      *out++ = v;
      --next;
      ++stored;
    }
    ip.writePos = out;
    ip.curX = static_cast<std::uint16_t>(ip.curX + stored);
    ip.rowPixelsLeft = static_cast<std::uint16_t>(ip.rowPixelsLeft - stored);
    if (stopped) return StopStatus();
    count -= stored;
    // A pixel that starts or ends a run goes through PutPixel.
    if (stored < n) {
      DecodeStatus r = PutPixel(stack[--count].stackByte);
      if (r != 0) return r;
    }
  }
  return StatusDone;
}

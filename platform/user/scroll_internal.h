// The standard scroll bars of a window inside USER: their geometry, shared by the drawing
// (nonclient.cpp), the hit test and the mouse tracking (scrolltrack.cpp).
#pragma once

#include <optional>

#include "win16/user.h"

namespace plat::user {

struct Window;

// The parts of a bar, along its length.
enum class BarPart : std::uint8_t { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// A bar in window coordinates: the arrows are squares of the bar's thickness at both ends,
// and the thumb is a square of the same size in the shaft between them (the Windows 3.1
// thumb, whose size does not follow the range). The thumb's offset runs from `arrow` to
// `arrow + travel` as the position runs over the range.
struct BarGeometry {
  RECT bar{};
  RECT thumb{};    // empty when the range is empty or the shaft cannot hold the thumb
  int arrow = 0;   // length of each arrow box
  int length = 0;  // of the whole bar
  int travel = 0;  // how far the thumb can move
  bool vertical = false;
};

// `thumbOffset`: draws the thumb at this offset from the bar's start instead of at the
// position (while the thumb is dragged).
BarGeometry ScrollBarGeometry(const Window& w, int bar, std::optional<int> thumbOffset = {});
// The part under a point in window coordinates.
BarPart ScrollBarPartAt(const BarGeometry& g, POINT pt);
// The thumb's offset for a position, and the position nearest to a thumb offset.
int ThumbOffsetFor(const BarGeometry& g, int min, int max, int pos);
int PositionForOffset(const BarGeometry& g, int min, int max, int offset);
// The thumb offset the tracking loop is dragging on that bar of that window, if any.
std::optional<int> DraggedThumbOffset(HWND hwnd, int bar);
// The mouse went down on a scroll bar at a screen point (WM_NCLBUTTONDOWN with HTHSCROLL or
// HTVSCROLL): tracks the press until the button comes up.
void TrackScrollBar(HWND hwnd, int bar, POINT screen);

}  // namespace plat::user

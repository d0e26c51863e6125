// The standard scroll bars of a window (WS_HSCROLL, WS_VSCROLL).
//
// A bar is shown while its range is not empty: setting a range of min == max hides it and
// any other range shows it. Showing or hiding a bar changes the style bit and the client
// size, which sends WM_SIZE at once (the caller may be inside its own WM_SIZE).

#include "user/scroll_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

// Every value other than SB_HORZ counts as vertical, so SB_BOTH must be split up before it gets
// here.
DWORD StyleBit(int bar) {
  return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

void SetShown(HWND hwnd, int bar, bool show) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  bool shown = (w->style & StyleBit(bar)) != 0;
  // Without a change there is no ClientChanged and so no WM_SIZE, which keeps a WM_SIZE handler
  // that sets the same range again from looping.
  if (shown == show) return;
  // Must be measured before the style bit changes, because the client area depends on it.
  RECT oldClient = ClientInWindow(*w);
  if (show) {
    w->style |= StyleBit(bar);
  } else {
    w->style &= ~StyleBit(bar);
  }
  // The window procedure may run in here and even destroy the window, so w must not be used
  // afterwards; the callers go on with hwnd.
  ClientChanged(hwnd, oldClient);
}

void Redraw(HWND hwnd, BOOL redraw) {
  if (redraw && IsShowing(hwnd)) DrawScrollBars(hwnd);
}

}  // namespace

// The bar lies just outside the client area, along its right or bottom edge. A given thumbOffset,
// counted from the start of the bar, places the thumb there instead of at the stored position.
BarGeometry ScrollBarGeometry(const Window& w, int bar, std::optional<int> thumbOffset) {
  BarGeometry g;
  RECT c = ClientInWindow(w);
  g.vertical = bar == SB_VERT;
  if (g.vertical) {
    g.bar = RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  } else {
    g.bar = RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  }
  g.length = g.vertical ? g.bar.bottom - g.bar.top : g.bar.right - g.bar.left;
  int thickness = g.vertical ? g.bar.right - g.bar.left : g.bar.bottom - g.bar.top;
  // Arrows are square until the bar is too short for two of them, then they share it. With
  // thickness 16, a length of 200 gives arrows of 16 and a travel of 152; a length of 20 gives
  // arrows of 10 and a travel of -16, so no thumb.
  g.arrow = std::min(thickness, g.length / 2);
  g.travel = g.length - 2 * g.arrow - thickness;
  const ScrollBarState& s = w.bars[static_cast<std::size_t>(bar)];
  if (s.max > s.min && g.travel >= 0) {
    int offset = thumbOffset ? std::clamp(*thumbOffset, g.arrow, g.arrow + g.travel)
                             : ThumbOffsetFor(g, s.min, s.max, s.pos);
    if (g.vertical) {
      g.thumb = RECT{g.bar.left, g.bar.top + offset, g.bar.right, g.bar.top + offset + thickness};
    } else {
      g.thumb = RECT{g.bar.left + offset, g.bar.top, g.bar.left + offset + thickness, g.bar.bottom};
    }
  }
  return g;
}

int ThumbOffsetFor(const BarGeometry& g, int min, int max, int pos) {
  if (max <= min) return g.arrow;
  // Computed in long long, since max - min can exceed an int. With arrow 16, travel 152 and range
  // 0 to 100, position 50 gives 16 + 76 = 92.
  long long span = static_cast<long long>(max) - min;
  return g.arrow + static_cast<int>((std::clamp(pos, min, max) - static_cast<long long>(min)) *
                                    g.travel / span);
}

int PositionForOffset(const BarGeometry& g, int min, int max, int offset) {
  if (max <= min || g.travel <= 0) return min;
  long long along = std::clamp(offset - g.arrow, 0, g.travel);
  long long span = static_cast<long long>(max) - min;
  // Adding half the travel rounds to the nearest position and makes up for the rounding down in
  // ThumbOffsetFor. With travel 152 and range 0 to 100, position 33 lies 50 pixels along; this
  // gives 5076 / 152 = 33, where plain division would give 32.
  return min + static_cast<int>((along * span + g.travel / 2) / g.travel);
}

// The point must be in the same coordinates as g.bar. Measuring along and across the bar lets one
// set of tests serve both directions.
BarPart ScrollBarPartAt(const BarGeometry& g, POINT pt) {
  int along = g.vertical ? pt.y - g.bar.top : pt.x - g.bar.left;
  int across = g.vertical ? pt.x - g.bar.left : pt.y - g.bar.top;
  int thickness = g.vertical ? g.bar.right - g.bar.left : g.bar.bottom - g.bar.top;
  if (along < 0 || along >= g.length || across < 0 || across >= thickness) return BarPart::None;
  if (along < g.arrow) return BarPart::LineUp;
  if (along >= g.length - g.arrow) return BarPart::LineDown;
  if (g.thumb.right <= g.thumb.left) return BarPart::None;  // no thumb, no page either
  int thumbStart = g.vertical ? g.thumb.top - g.bar.top : g.thumb.left - g.bar.left;
  int thumbEnd = g.vertical ? g.thumb.bottom - g.bar.top : g.thumb.right - g.bar.left;
  if (along < thumbStart) return BarPart::PageUp;
  if (along >= thumbEnd) return BarPart::PageDown;
  return BarPart::Thumb;
}

}  // namespace plat::user

using namespace plat::user;

int GetScrollPos(HWND hwnd, int bar) {
  Window* w = Find(hwnd);
  if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  return w->bars[static_cast<std::size_t>(bar)].pos;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  Window* w = Find(hwnd);
  if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  ScrollBarState& s = w->bars[static_cast<std::size_t>(bar)];
  int previous = s.pos;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  s.pos = std::clamp(pos, s.min, std::max(s.min, s.max));
  if (s.pos != previous) Redraw(hwnd, redraw);
  return previous;
}

// An unknown window or bar reports 0 and 0, and either pointer may be null.
void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  Window* w = Find(hwnd);
  int lo = 0, hi = 0;
  if (w != nullptr && (bar == SB_HORZ || bar == SB_VERT)) {
    lo = w->bars[static_cast<std::size_t>(bar)].min;
    hi = w->bars[static_cast<std::size_t>(bar)].max;
  }
  if (minPos != nullptr) *minPos = lo;
  if (maxPos != nullptr) *maxPos = hi;
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  Window* w = Find(hwnd);
  if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return;
  // A reversed range is accepted: 100 to 0 is stored as 0 to 100, which the clamp below also
  // needs.
  if (maxPos < minPos) std::swap(minPos, maxPos);
  ScrollBarState& s = w->bars[static_cast<std::size_t>(bar)];
  s.min = minPos;
  s.max = maxPos;
  s.pos = std::clamp(s.pos, s.min, s.max);
  // Comes after the range and position are stored, because a WM_SIZE handler run from here may
  // read or set them again. The reference s must not be used past this point.
  SetShown(hwnd, bar, minPos != maxPos);
  Redraw(hwnd, redraw);
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (bar == SB_BOTH) {
    ShowScrollBar(hwnd, SB_HORZ, show);
    ShowScrollBar(hwnd, SB_VERT, show);
    return;
  }
  if (bar != SB_HORZ && bar != SB_VERT) return;
  // Changes only whether the bar is shown; its range and position stay as they were.
  SetShown(hwnd, bar, show != 0);
  Redraw(hwnd, TRUE);
}

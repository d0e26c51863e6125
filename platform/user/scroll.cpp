// The standard scroll bars of a window (WS_HSCROLL, WS_VSCROLL).
//
// A bar is shown while its range is not empty: setting a range of min == max hides it and
// any other range shows it. Showing or hiding a bar changes the style bit and the client
// size, which sends WM_SIZE at once (the caller may be inside its own WM_SIZE).

#include "user/wnd.h"

namespace plat::user {

namespace {

DWORD StyleBit(int bar) {
  return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

void SetShown(HWND hwnd, int bar, bool show) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  bool shown = (w->style & StyleBit(bar)) != 0;
  if (shown == show) return;
  RECT oldClient = ClientInWindow(*w);
  if (show) {
    w->style |= StyleBit(bar);
  } else {
    w->style &= ~StyleBit(bar);
  }
  ClientChanged(hwnd, oldClient);
}

void Redraw(HWND hwnd, BOOL redraw) {
  if (redraw && IsShowing(hwnd)) DrawScrollBars(hwnd);
}

}  // namespace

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
  s.pos = std::clamp(pos, s.min, std::max(s.min, s.max));
  if (s.pos != previous) Redraw(hwnd, redraw);
  return previous;
}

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
  if (maxPos < minPos) std::swap(minPos, maxPos);
  ScrollBarState& s = w->bars[static_cast<std::size_t>(bar)];
  s.min = minPos;
  s.max = maxPos;
  s.pos = std::clamp(s.pos, s.min, s.max);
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
  SetShown(hwnd, bar, show != 0);
  Redraw(hwnd, TRUE);
}

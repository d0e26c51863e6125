// Mouse tracking of a window's standard scroll bars, a modal loop of its own as on Windows:
//
// - A press on an arrow sends SB_LINEUP or SB_LINEDOWN, a press on the shaft SB_PAGEUP or
//   SB_PAGEDOWN; while the button stays down over that part, the code repeats, first after
//   kFirstRepeat and then every kRepeat milliseconds (a page only while the thumb has not
//   reached the pointer).
// - A press on the thumb drags it: every move that changes the position it stands for sends
//   SB_THUMBTRACK with that position, the release sends SB_THUMBPOSITION with the final one.
//   While it is dragged the thumb is drawn where the pointer holds it, whatever the window
//   does with the position; it follows the pointer only along the bar (it does not snap back
//   when the pointer wanders off the bar).
// - The release always ends with SB_ENDSCROLL.
// The messages go to the window as WM_HSCROLL or WM_VSCROLL (wParam the code, the low word
// of lParam the position for the thumb codes, 0 otherwise), sent, as the bar sends them.
// Other messages arriving meanwhile are dispatched; a system command (the host's close box)
// ends the tracking as a release would and is carried out after it.

#include "user/scroll_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr DWORD kFirstRepeat = 400;
constexpr DWORD kRepeat = 50;

struct Drag {
  bool active = false;
  HWND hwnd = 0;
  int bar = SB_VERT;
  int offset = 0;  // where the dragged thumb is drawn
};

Drag& Dragging() {
  static Drag drag;
  return drag;
}

WPARAM CodeOf(BarPart part) {
  switch (part) {
    case BarPart::LineUp: return SB_LINEUP;
    case BarPart::LineDown: return SB_LINEDOWN;
    case BarPart::PageUp: return SB_PAGEUP;
    case BarPart::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
  }
}

int Along(const BarGeometry& g, POINT windowPt) {
  return g.vertical ? windowPt.y - g.bar.top : windowPt.x - g.bar.left;
}

POINT InWindow(HWND hwnd, POINT screen) {
  RECT outer;
  GetWindowRect(hwnd, &outer);
  return POINT{screen.x - outer.left, screen.y - outer.top};
}

bool IsUp(UINT m) {
  return m == WM_LBUTTONUP || m == WM_NCLBUTTONUP;
}
bool IsMove(UINT m) {
  return m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE;
}

void Redraw(HWND hwnd) {
  if (IsShowing(hwnd)) DrawScrollBars(hwnd);
}

}  // namespace

std::optional<int> DraggedThumbOffset(HWND hwnd, int bar) {
  const Drag& d = Dragging();
  if (d.active && d.hwnd == hwnd && d.bar == bar) return d.offset;
  return std::nullopt;
}

void TrackScrollBar(HWND hwnd, int bar, POINT screen) {
  Window* w = Find(hwnd);
  if (w == nullptr || Dragging().active) return;
  BarGeometry g = ScrollBarGeometry(*w, bar);
  POINT start = InWindow(hwnd, screen);
  BarPart part = ScrollBarPartAt(g, start);
  if (part == BarPart::None) return;
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  const ScrollBarState s = w->bars[static_cast<std::size_t>(bar)];
  SetCapture(hwnd);

  Drag& drag = Dragging();
  int grab = 0;  // where on the thumb the pointer holds it
  int trackPos = s.pos;
  if (part == BarPart::Thumb) {
    int thumbStart = g.vertical ? g.thumb.top - g.bar.top : g.thumb.left - g.bar.left;
    grab = Along(g, start) - thumbStart;
    drag = Drag{true, hwnd, bar, thumbStart};
  } else {
    Send(hwnd, msg, CodeOf(part), 0);
  }
  DWORD nextRepeat = GetTickCount() + kFirstRepeat;
  bool over = true;  // the pointer is over the pressed part (repeats only then)
  POINT last = start;
  bool pending = false;
  MSG pendingMsg{};

  for (;;) {
    if (!IsWindow(hwnd)) break;
    MSG m;
    if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (part == BarPart::Thumb) {
        WaitMessage();
        continue;
      }
      if (over && GetTickCount() - nextRepeat < 0x80000000u) {
        Window* cw = Find(hwnd);
        if (cw == nullptr) break;
        BarGeometry now = ScrollBarGeometry(*cw, bar);
        // A page repeats only while the thumb has not reached the pointer.
        if (ScrollBarPartAt(now, last) == part) Send(hwnd, msg, CodeOf(part), 0);
        nextRepeat = GetTickCount() + kRepeat;
      }
      continue;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.message == WM_SYSCOMMAND) {
      pending = true;
      pendingMsg = m;
      if (part == BarPart::Thumb)
        Send(hwnd, msg, SB_THUMBPOSITION, MAKELPARAM(static_cast<WORD>(trackPos), 0));
      break;
    }
    if (IsMove(m.message) || IsUp(m.message)) {
      last = InWindow(hwnd, m.pt);
      if (part == BarPart::Thumb) {
        Window* cw = Find(hwnd);
        if (cw == nullptr) break;
        BarGeometry now = ScrollBarGeometry(*cw, bar);
        drag.offset = std::clamp(Along(now, last) - grab, now.arrow, now.arrow + now.travel);
        int pos = PositionForOffset(now, s.min, s.max, drag.offset);
        if (IsUp(m.message)) {
          Send(hwnd, msg, SB_THUMBPOSITION, MAKELPARAM(static_cast<WORD>(pos), 0));
          break;
        }
        Redraw(hwnd);
        if (pos != trackPos) {
          trackPos = pos;
          Send(hwnd, msg, SB_THUMBTRACK, MAKELPARAM(static_cast<WORD>(pos), 0));
        }
      } else {
        if (IsUp(m.message)) break;
        if (Window* cw = Find(hwnd))
          over = ScrollBarPartAt(ScrollBarGeometry(*cw, bar), last) == part;
      }
      continue;
    }
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) continue;
    if (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCRBUTTONUP) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  drag = Drag{};
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) {
    Redraw(hwnd);
    Send(hwnd, msg, SB_ENDSCROLL, 0);
  }
  if (pending) DispatchMessage(&pendingMsg);
}

}  // namespace plat::user

// Window positions and sizes: frames and client areas, SetWindowPos, ShowWindow with the
// minimised and maximised states, coordinate conversion, and the trace's `window` event.

#include <exception>

#include "core/rect.h"
#include "core/trace.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

// A minimised top-level window is an icon at the bottom-left of the screen.
constexpr int kIconCell = 36;

// Works from the style bits alone, so it serves both an existing window (FrameOf) and a rectangle
// for a window not yet created (AdjustWindowRect). The tests run from the thickest claim down: a
// sizing frame wins over a dialog frame, which wins over a thin border.
Frame FrameFor(DWORD style, bool hasMenu, bool child) {
  Frame f;
  // DS_MODALFRAME shares the low style bits with the control styles of child windows, so it is
  // read only for a window that is not a child.
  bool popupOrTop = !child;
  if (style & WS_THICKFRAME) {
    f.border = GetSystemMetrics(SM_CXFRAME);
  } else if ((style & WS_CAPTION) == WS_DLGFRAME || (popupOrTop && (style & DS_MODALFRAME) != 0)) {
    f.border = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (style & WS_BORDER) {
    f.border = GetSystemMetrics(SM_CXBORDER);
  }
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; either one alone
  // gives a border without a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) f.caption = GetSystemMetrics(SM_CYCAPTION);
  if (hasMenu && !child) f.menu = GetSystemMetrics(SM_CYMENU);
  f.left = f.border;
  f.right = f.border;
  f.top = f.border + f.caption + f.menu;
  f.bottom = f.border;
  return f;
}

// On a screen 480 pixels high the icon takes {0, 444, 36, 480}.
RECT IconRect(HWND /*hwnd*/) {
  SIZE screen = backend::Current().ScreenSize();
  return RECT{0, screen.cy - kIconCell, kIconCell, screen.cy};
}

WPARAM SizeType(const Window& w) {
  switch (w.state) {
    case ShowState::Minimized: return SIZE_MINIMIZED;
    case ShowState::Maximized: return SIZE_MAXIMIZED;
    default: return SIZE_RESTORED;
  }
}

// Invalidates what a client area gained when it grew from `before` to `after` (both in
// window coordinates, with the same top-left corner), or all of it when the class asks for
// a full redraw or the client area moved.
void InvalidateGained(HWND hwnd, const RECT& before, const RECT& after) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  constexpr UINT kRedrawStyles = 0x0001 | 0x0002;  // CS_VREDRAW | CS_HREDRAW
  if (before.left != after.left || before.top != after.top ||
      (w->cls && (w->cls->style & kRedrawStyles) != 0)) {
    InvalidateClient(hwnd, nullptr, TRUE);
    return;
  }
  // The strips are in client coordinates. Growing from 100x50 to 120x80 gives {100, 0, 120, 80}
  // and {0, 50, 120, 80}, which overlap in the corner; a client area that shrank invalidates
  // nothing.
  int oldW = Width(before), oldH = Height(before);
  int newW = Width(after), newH = Height(after);
  if (newW > oldW) {
    RECT strip{oldW, 0, newW, newH};
    InvalidateClient(hwnd, &strip, TRUE);
  }
  if (newH > oldH) {
    RECT strip{0, oldH, newW, newH};
    InvalidateClient(hwnd, &strip, TRUE);
  }
}

// Reports the client size and the state as they stand now, so callers update the rectangle and the
// state first.
void SendSize(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  RECT c = ClientInWindow(*w);
  Send(hwnd, WM_SIZE, SizeType(*w),
       MAKELPARAM(static_cast<WORD>(Width(c)), static_cast<WORD>(Height(c))));
}

void ShowNow(HWND hwnd) {
  Window* w = Find(hwnd);
  // A window that is already visible gets no second WM_SHOWWINDOW and no repaint.
  if (w == nullptr || w->Visible()) return;
  Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
  // The window procedure may destroy the window while it handles the message, so the old pointer
  // can't be used after Send.
  w = Find(hwnd);
  if (w == nullptr) return;
  w->style |= WS_VISIBLE;
  InvalidateClient(hwnd, nullptr, TRUE);
  for (HWND child : w->children)
    if (Window* c = Find(child); c != nullptr && c->Visible())
      InvalidateClient(child, nullptr, TRUE);
  if (IsShowing(hwnd)) DrawNonClient(hwnd);
  TraceWindow(hwnd);
}

void HideNow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || !w->Visible()) return;
  Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
  w = Find(hwnd);
  if (w == nullptr) return;
  w->style &= ~WS_VISIBLE;
  if (w->IsChild()) {
    // A child's rectangle is already in its parent's client coordinates, so it names the area to
    // repaint there without conversion.
    RECT r = w->rect;
    InvalidateClient(w->parent, &r, TRUE);
  } else if (GetActiveWindow() == hwnd) {
    // The activation goes first to what the owner designates, if the owner is showing, and
    // otherwise to the front-most other showing top-level window. With none left, the active
    // window is not changed here.
    HWND next = 0;
    if (w->owner != 0 && IsShowing(w->owner)) next = ActivationTarget(w->owner, hwnd);
    for (HWND h : TopLevelWindows())
      if (next == 0 && h != hwnd && IsShowing(h)) next = h;
    if (next != 0) SetActiveWindow(next);
  }
  TraceWindow(hwnd);
}

void Minimize(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild() || w->state == ShowState::Minimized) return;
  // Only the normal rectangle is saved. A window that goes from maximised to minimised keeps the
  // one saved earlier, so Restore brings back the normal size.
  if (w->state == ShowState::Normal) w->restoreRect = w->rect;
  // The state changes before ApplyRect, because the client area and the type sent with WM_SIZE are
  // both derived from it.
  w->state = ShowState::Minimized;
  w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
  ApplyRect(hwnd, IconRect(hwnd));
}

void Maximize(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild() || w->state == ShowState::Maximized) return;
  if (w->state == ShowState::Normal) w->restoreRect = w->rect;
  MINMAXINFO info = MinMaxInfo(hwnd);
  // MinMaxInfo sends a message to the window procedure, so the window is looked up again before
  // its state is written.
  w = Find(hwnd);
  if (w == nullptr) return;
  w->state = ShowState::Maximized;
  w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
  // The maximised size is the window's ptMaxSize; the largest tracking size bounds only
  // what the user drags.
  ApplyRect(hwnd,
            RECT{info.ptMaxPosition.x, info.ptMaxPosition.y,
                 info.ptMaxPosition.x + info.ptMaxSize.x, info.ptMaxPosition.y + info.ptMaxSize.y});
}

void Restore(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild() || w->state == ShowState::Normal) return;
  w->state = ShowState::Normal;
  w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  ApplyRect(hwnd, w->restoreRect);
  // ApplyRect measures the old client area with the state already back to normal, so it would take
  // part of the icon for client pixels still worth keeping. The whole client area is invalidated
  // instead.
  InvalidateClient(hwnd, nullptr, TRUE);
}

}  // namespace

Frame FrameOf(const Window& w) {
  // An icon has no frame at all, whatever its style bits say.
  if (w.state == ShowState::Minimized) return Frame{};
  Frame f = FrameFor(w.style, w.menu != 0, w.IsChild());
  // A menu bar that wrapped takes a row of the client area for each further row.
  if (f.menu > 0 && w.menuRows > 1) {
    // With three rows of 19 pixels, extra is 38: FrameFor has already counted the first row. Both
    // menu and top grow, which keeps top equal to border, caption and menu together.
    int extra = (w.menuRows - 1) * GetSystemMetrics(SM_CYMENU);
    f.menu += extra;
    f.top += extra;
  }
  return f;
}

RECT ClientInWindow(const Window& w) {
  RECT outer{0, 0, Width(w.rect), Height(w.rect)};
  if (w.state == ShowState::Minimized) return RECT{0, 0, 0, 0};
  Frame f = FrameOf(w);
  RECT c{outer.left + f.left, outer.top + f.top, outer.right - f.right, outer.bottom - f.bottom};
  if (w.style & WS_VSCROLL) c.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (w.style & WS_HSCROLL) c.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its frame gets an empty client area, not a negative one: with a top of
  // 42 and a bottom edge at 16, bottom becomes 42.
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

// Climbs to the top-level window, which has its own surface and so starts at (0, 0). A child at
// (10, 20) in a parent whose client area begins at (4, 42) lies at (14, 62).
POINT OriginInSurface(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || !w->IsChild()) return POINT{0, 0};
  Window* parent = Find(w->parent);
  if (parent == nullptr) return POINT{0, 0};
  POINT p = OriginInSurface(w->parent);
  RECT pc = ClientInWindow(*parent);
  return POINT{p.x + pc.left + w->rect.left, p.y + pc.top + w->rect.top};
}

RECT ClientInSurface(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return RECT{0, 0, 0, 0};
  POINT o = OriginInSurface(hwnd);
  RECT c = ClientInWindow(*w);
  RECT r{o.x + c.left, o.y + c.top, o.x + c.right, o.y + c.bottom};
  if (w->IsChild()) {
    // The parent's rectangle comes back already clipped to its own ancestors, so one intersection
    // per level is enough.
    RECT p = ClientInSurface(w->parent);
    r.left = std::max(r.left, p.left);
    r.top = std::max(r.top, p.top);
    r.right = std::min(r.right, p.right);
    r.bottom = std::min(r.bottom, p.bottom);
    // A child wholly outside its parent would give crossed edges, such as left 200 and right 150;
    // it becomes an empty rectangle at 200.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
  }
  return r;
}

MINMAXINFO MinMaxInfo(HWND hwnd) {
  MINMAXINFO info{};
  Window* w = Find(hwnd);
  if (w == nullptr) return info;
  SIZE screen = backend::Current().ScreenSize();
  int border = FrameOf(*w).border;
  // FrameOf gives a minimised window no border, so the one it will have when maximised is taken
  // from its style.
  if (w->state == ShowState::Minimized) border = FrameFor(w->style, w->menu != 0, false).border;
  // The frame is pushed just off the screen: with a border of 4 on 640x480, the size is 648x488 at
  // (-4, -4).
  info.ptMaxSize = POINT{screen.cx + 2 * border, screen.cy + 2 * border};
  info.ptMaxPosition = POINT{-border, -border};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  info.ptMaxTrackSize = info.ptMaxSize;
  // The window procedure edits info in place before Send returns; fields it leaves alone keep the
  // defaults set above.
  Send(hwnd, WM_GETMINMAXINFO, 0, PtrToLParam(&info));
  return info;
}

// The user dragging a sizing frame stays within the tracking sizes the window gives in
// WM_GETMINMAXINFO; the program's own SetWindowPos and a maximised window do not.
void ClampTrackSize(HWND hwnd, int& width, int& height) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild() || (w->style & WS_THICKFRAME) == 0 ||
      w->state != ShowState::Normal)
    return;
  MINMAXINFO info = MinMaxInfo(hwnd);
  // std::clamp needs a lower bound no greater than the upper. If the window gives a minimum of 120
  // and a maximum of 100, the minimum wins and the width is 120.
  width = std::clamp(width, info.ptMinTrackSize.x,
                     std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
  height = std::clamp(height, info.ptMinTrackSize.y,
                      std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
}

void ApplyRect(HWND hwnd, const RECT& rect) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  RECT oldRect = w->rect;
  RECT oldClient = ClientInWindow(*w);
  // The rectangle is copied before any message goes out, since Restore passes a reference into the
  // window record itself.
  w->rect = rect;
  if (w->rect.right < w->rect.left) w->rect.right = w->rect.left;
  if (w->rect.bottom < w->rect.top) w->rect.bottom = w->rect.top;
  bool resized = Width(oldRect) != Width(w->rect) || Height(oldRect) != Height(w->rect);
  bool moved = oldRect.left != w->rect.left || oldRect.top != w->rect.top;
  if (resized && w->surface) {
    // A host with no memory for the new size leaves the window its old surface: drawing is
    // clipped to what it has, and the move itself is not refused.
    try {
      // A surface keeps at least one pixel each way, even when the window is empty.
      gdi::ResizeSurface(*w->surface, std::max(Width(w->rect), 1), std::max(Height(w->rect), 1));
    } catch (const std::exception&) {
    }
  }
  // The menu bar may wrap differently at the new width, which changes the client height, so this
  // comes before the new client area is measured.
  if (resized) UpdateMenuRows(hwnd);
  w = Find(hwnd);
  if (w == nullptr) return;
  RECT newClient = ClientInWindow(*w);
  bool clientResized =
      Width(oldClient) != Width(newClient) || Height(oldClient) != Height(newClient);
  if (w->IsChild() && (resized || moved) && w->Visible()) {
    // A child draws on its top-level window's surface, so the parent must repaint the place it
    // left and the child its new one. A top-level window that only moved keeps its pixels and
    // needs neither.
    InvalidateClient(w->parent, &oldRect, TRUE);
    InvalidateClient(hwnd, nullptr, TRUE);
  } else if (resized) {
    InvalidateGained(hwnd, oldClient, newClient);
  }
  if (resized && IsShowing(hwnd)) DrawNonClient(hwnd);
  if (moved)
    Send(hwnd, WM_MOVE, 0,
         MAKELPARAM(static_cast<WORD>(w->rect.left + newClient.left),
                    static_cast<WORD>(w->rect.top + newClient.top)));
  // A WM_MOVE handler may have destroyed the window; SendSize and TraceWindow take the handle and
  // look it up afresh.
  if (resized || clientResized) SendSize(hwnd);
  TraceWindow(hwnd);
}

void ClientChanged(HWND hwnd, const RECT& oldClient) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  // The caller measures oldClient before its change. If a menu bar appears, the top edge moves and
  // everything is invalidated; if a vertical scroll bar goes, only the strip on the right is.
  RECT newClient = ClientInWindow(*w);
  if (SameRect(oldClient, newClient)) return;
  InvalidateGained(hwnd, oldClient, newClient);
  if (IsShowing(hwnd)) DrawNonClient(hwnd);
  SendSize(hwnd);
  // The outer rectangle is unchanged, so there is no window event to emit, but the client area may
  // now cover the screen or have stopped doing so.
  NoteFullScreen(hwnd);
}

// A shown top-level window whose client area covers the whole screen is full screen (the
// SDL backend shows such a window full screen on the host); the trace notes each change.
void NoteFullScreen(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild()) return;
  SIZE screen = backend::Current().ScreenSize();
  RECT c = ClientInWindow(*w);
  int left = w->rect.left + c.left;
  int top = w->rect.top + c.top;
  bool covers = w->Visible() && w->state != ShowState::Minimized && left <= 0 && top <= 0 &&
                w->rect.left + c.right >= screen.cx && w->rect.top + c.bottom >= screen.cy;
  if (covers == w->coversScreen) return;
  w->coversScreen = covers;
  trace::Event("fullscreen").Str("which", w->traceName).Bool("on", covers);
}

void TraceWindow(HWND hwnd) {
  // Comes before the early returns, so that full-screen changes are noted even when no window
  // event follows.
  NoteFullScreen(hwnd);
  Window* w = Find(hwnd);
  if (w == nullptr || w->traceName.empty()) return;
  bool visible = w->Visible();
  // Repeated calls with nothing changed emit nothing; valid is false until the first event, which
  // therefore goes out.
  if (w->traced.valid && SameRect(w->traced.rect, w->rect) && w->traced.visible == visible) return;
  w->traced = Window::Traced{true, w->rect, visible};
  trace::Event("window")
      .Str("which", w->traceName)
      .Int("x", w->rect.left)
      .Int("y", w->rect.top)
      .Int("w", Width(w->rect))
      .Int("h", Height(w->rect))
      .Bool("visible", visible);
}

}  // namespace plat::user

using namespace plat::user;

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  // The result is the visibility before the call, not whether the call succeeded.
  BOOL wasVisible = w->Visible() ? TRUE : FALSE;
  bool child = w->IsChild();
  bool activate = false;
  switch (cmdShow) {
    case SW_HIDE: HideNow(hwnd); return wasVisible;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      Restore(hwnd);
      activate = true;
      break;
    case SW_SHOWNOACTIVATE: Restore(hwnd); break;
    case SW_SHOWMINIMIZED:
      Minimize(hwnd);
      activate = true;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: Minimize(hwnd); break;
    case SW_SHOWMAXIMIZED:
      Maximize(hwnd);
      activate = true;
      break;
    case SW_SHOWNA: break;
    case SW_SHOW:
    default: activate = true; break;
  }
  // The state has already changed by now, so a hidden window shown maximised gets its WM_SIZE
  // before its WM_SHOWWINDOW.
  ShowNow(hwnd);
  // Only SW_MINIMIZE passes the activation on, to the front-most other showing window;
  // SW_SHOWMINNOACTIVE leaves it where it is.
  if (cmdShow == SW_MINIMIZE && GetActiveWindow() == hwnd) {
    for (HWND h : TopLevelWindows())
      if (h != hwnd && IsShowing(h)) {
        SetActiveWindow(h);
        break;
      }
  }
  if (activate && !child && Find(hwnd) != nullptr) SetActiveWindow(hwnd);
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  // Every ancestor up to the top-level window must be visible. A stale handle or a missing parent
  // ends the loop and counts as not visible.
  for (Window* w = Find(hwnd); w != nullptr; w = Find(w->parent)) {
    if (!w->Visible()) return FALSE;
    if (!w->IsChild()) return TRUE;
  }
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr && w->state == ShowState::Minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr && w->state == ShowState::Maximized ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  // A minimised window stays an icon: the new place and size are those it is restored to.
  bool iconic = w->state == ShowState::Minimized;
  RECT base = iconic ? w->restoreRect : w->rect;
  RECT r = base;
  // The move comes first and keeps the size; the size is then measured from the new corner. {10,
  // 10, 110, 60} moved to (30, 40) is {30, 40, 130, 90}, and sized 200x80 it becomes {30, 40, 230,
  // 120}.
  if ((flags & SWP_NOMOVE) == 0) {
    r.right = x + (base.right - base.left);
    r.bottom = y + (base.bottom - base.top);
    r.left = x;
    r.top = y;
  }
  if ((flags & SWP_NOSIZE) == 0) {
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  if (iconic) {
    // Only the saved rectangle changes, so no WM_MOVE or WM_SIZE is sent until the window is
    // restored.
    w->restoreRect = r;
  } else {
    ApplyRect(hwnd, r);
  }
  // Children keep their order among their siblings; only top-level windows are restacked.
  if ((flags & SWP_NOZORDER) == 0) PlaceInZOrder(hwnd, insertAfter);
  if (flags & SWP_SHOWWINDOW) ShowNow(hwnd);
  if (flags & SWP_HIDEWINDOW) HideNow(hwnd);
  // Any of the steps above may have run the window procedure and destroyed the window.
  w = Find(hwnd);
  if (w == nullptr) return FALSE;
  if ((flags & SWP_NOACTIVATE) == 0 && !w->IsChild() && w->Visible()) SetActiveWindow(hwnd);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL /*repaint*/) {
  // SWP_NOZORDER makes the 0 for insertAfter irrelevant. The repaint argument is ignored, as
  // ApplyRect decides what to invalidate.
  return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void GetWindowRect(HWND hwnd, RECT* rect) {
  if (rect == nullptr) return;
  Window* w = Find(hwnd);
  if (w == nullptr) {
    *rect = RECT{0, 0, 0, 0};
    return;
  }
  *rect = w->rect;
  if (w->IsChild()) {
    POINT origin{0, 0};
    // A child's rectangle is relative to its parent's client area, so the screen position of that
    // area's corner is added to all four edges.
    ClientToScreen(w->parent, &origin);
    rect->left += origin.x;
    rect->right += origin.x;
    rect->top += origin.y;
    rect->bottom += origin.y;
  }
}

void GetClientRect(HWND hwnd, RECT* rect) {
  if (rect == nullptr) return;
  Window* w = Find(hwnd);
  if (w == nullptr) {
    *rect = RECT{0, 0, 0, 0};
    return;
  }
  RECT c = ClientInWindow(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// Scroll bars are not part of the result, as on Windows.
void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
  if (rect == nullptr) return;
  // There is no window to ask, so the menu counts as a single row. With a border of 4 and caption
  // and menu of 19 each, {0, 0, 320, 200} becomes {-4, -42, 324, 204}.
  Frame f = FrameFor(style, menu != 0, (style & WS_CHILD) != 0);
  rect->left -= f.left;
  rect->top -= f.top;
  rect->right += f.right;
  rect->bottom += f.bottom;
}

void ClientToScreen(HWND hwnd, POINT* pt) {
  if (pt == nullptr) return;
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  RECT c = ClientInWindow(*w);
  POINT origin{w->rect.left + c.left, w->rect.top + c.top};
  // For a child, origin is still in the parent's client coordinates; the recursion carries it up
  // level by level to the screen.
  if (w->IsChild()) ClientToScreen(w->parent, &origin);
  pt->x += origin.x;
  pt->y += origin.y;
}

void ScreenToClient(HWND hwnd, POINT* pt) {
  if (pt == nullptr) return;
  POINT origin{0, 0};
  if (Find(hwnd) == nullptr) return;
  // Converting (0, 0) yields the client corner on the screen, and subtracting it exactly undoes
  // ClientToScreen. An unknown handle leaves the point unchanged.
  ClientToScreen(hwnd, &origin);
  pt->x -= origin.x;
  pt->y -= origin.y;
}

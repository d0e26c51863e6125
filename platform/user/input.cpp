// Backend events: host and script input becomes queued input messages for the window it is
// meant for; script actions (commands, menu choices, snapshots) are carried out.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "backend/backend.h"
#include "core/identity.h"
#include "user/clipboard_internal.h"
#include "user/dialog_internal.h"
#include "user/drop_internal.h"
#include "user/menu_internal.h"
#include "user/wnd.h"

namespace plat::user {

HWND KeyboardTarget() {
  if (HWND focus = GetFocus(); focus != 0) return focus;
  if (HWND active = GetActiveWindow(); active != 0) return active;
  return MainWindow();
}

namespace {

POINT g_cursor{0, 0};  // screen coordinates of the last mouse event

// The press a second one may make a double click with: the window it went to, its button,
// its time and where it was on the screen. USER decides double clicks itself, as Windows
// does, whatever the host counts as one.
struct LastPress {
  bool valid = false;
  HWND hwnd = 0;
  bool right = false;
  DWORD time = 0;
  POINT at{0, 0};
};
LastPress g_lastPress;

// A press is the second of a double click when it comes to the same window with the same
// button within the double-click time of the first, inside the SM_CXDOUBLECLK by
// SM_CYDOUBLECLK rectangle centred on the first press. The press after a double click starts
// over, so a third press is a single one again.
// Left to us: "inside" takes in the rectangle's edges, half its width (2 pixels) either side.
bool IsSecondPress(HWND hwnd, bool right, POINT at, DWORD now) {
  const LastPress& p = g_lastPress;
  bool second = p.valid && p.hwnd == hwnd && p.right == right &&
                now - p.time <= GetDoubleClickTime() &&
                std::abs(at.x - p.at.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                std::abs(at.y - p.at.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  if (second)
    g_lastPress = LastPress{};
  else
    g_lastPress = LastPress{true, hwnd, right, now, at};
  return second;
}

HWND FindControl(HWND parent, int id) {
  Window* w = Find(parent);
  if (w == nullptr) return 0;
  for (HWND child : w->children) {
    Window* c = Find(child);
    if (c != nullptr && c->id == static_cast<WORD>(id)) return child;
    if (HWND deeper = FindControl(child, id); deeper != 0) return deeper;
  }
  return 0;
}

// The window a script names: main, active, or a control of the active window.
HWND ResolveTarget(const backend::Event& e) {
  switch (e.target) {
    case backend::TargetKind::Main: return MainWindow();
    case backend::TargetKind::Active: {
      HWND active = GetActiveWindow();
      return active != 0 ? active : MainWindow();
    }
    case backend::TargetKind::Control: return FindControl(GetActiveWindow(), e.controlId);
    case backend::TargetKind::Window: return Find(e.window) != nullptr ? e.window : 0;
    case backend::TargetKind::Focus: return KeyboardTarget();
    case backend::TargetKind::Screen: return 0;
  }
  return 0;
}

// Keyboard input is queued for "the focus" (window 0) and goes to the window that has the
// focus when the program takes it from the queue, as typed-ahead keys do: a Tab handled
// earlier may have moved the focus since the key was queued.
void KeyEvent(const backend::Event& e) {
  HWND target = 0;
  // Keys pressed with Alt, Alt itself and F10 are system keys, as on Windows: they reach
  // DefWindowProc, which drives the menu with them.
  bool alt = (e.modifiers & backend::kAlt) != 0 || e.vk == VK_MENU;
  bool sys = alt || e.vk == VK_F10;
  bool down = e.kind == backend::EventKind::KeyDown;
  UINT message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  DWORD lp = 1;  // repeat count
  if (alt) lp |= 1u << 29;
  if (!down) lp |= 3u << 30;
  PostInput(MSG{target, message, static_cast<WPARAM>(e.vk), static_cast<LPARAM>(lp), 0, g_cursor},
            e.modifiers, e.alone);
}

void CharEvent(const backend::Event& e) {
  HWND target = 0;
  PostInput(
      MSG{target, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(e.ch)), 1, 0, g_cursor},
      e.modifiers);
}

// The deepest shown, enabled child of `hwnd` whose rectangle holds the surface point.
HWND ChildAt(HWND hwnd, POINT surfacePt) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  for (HWND child : w->children) {
    Window* c = Find(child);
    if (c == nullptr || !c->Visible() || (c->style & WS_DISABLED) != 0) continue;
    POINT o = OriginInSurface(child);
    RECT r{o.x, o.y, o.x + (c->rect.right - c->rect.left), o.y + (c->rect.bottom - c->rect.top)};
    bool inside = surfacePt.x >= r.left && surfacePt.x < r.right && surfacePt.y >= r.top &&
                  surfacePt.y < r.bottom;
    // A window that answers HTTRANSPARENT (a group box, a static) lets the click through to
    // the windows under it.
    if (inside && Send(child, WM_NCHITTEST, 0, 0) == HTTRANSPARENT) continue;
    if (inside)
      return ChildAt(child, surfacePt) != 0 ? ChildAt(child, surfacePt) : child;
  }
  return 0;
}

WPARAM NonClientHit(HWND hwnd, POINT surfacePt) {
  Window* w = Find(hwnd);
  if (w == nullptr) return HTBORDER;
  POINT o = OriginInSurface(hwnd);
  POINT p{surfacePt.x - o.x, surfacePt.y - o.y};
  RECT c = ClientInWindow(*w);
  Frame f = FrameOf(*w);
  if ((w->style & WS_VSCROLL) && p.x >= c.right && p.y >= c.top && p.y < c.bottom)
    return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && p.y >= c.bottom && p.x >= c.left && p.x < c.right)
    return HTHSCROLL;
  if (f.menu > 0 && p.y >= f.border + f.caption && p.y < f.border + f.caption + f.menu)
    return HTMENU;
  if (f.caption > 0 && p.y >= f.border && p.y < f.border + f.caption) return HTCAPTION;
  return HTBORDER;
}

WPARAM MouseKeys(std::uint8_t modifiers, bool left, bool right) {
  WPARAM keys = 0;
  if (left) keys |= MK_LBUTTON;
  if (right) keys |= MK_RBUTTON;
  if (modifiers & backend::kShift) keys |= MK_SHIFT;
  if (modifiers & backend::kCtrl) keys |= MK_CONTROL;
  return keys;
}

// The top-level window a mouse event is over and the point in its surface; the cursor
// follows. False when the event's window is gone.
bool PointOfMouse(const backend::Event& e, HWND& top, POINT& sp) {
  HWND target = ResolveTarget(e);
  if (target == 0) return false;
  top = TopLevelOf(target);
  sp = POINT{e.x, e.y};
  if (e.target != backend::TargetKind::Window) {
    Window* tw = Find(target);
    POINT o = OriginInSurface(target);
    RECT c = ClientInWindow(*tw);
    sp = POINT{o.x + c.left + e.x, o.y + c.top + e.y};
  }
  Window* topWindow = Find(top);
  if (topWindow == nullptr) return false;
  g_cursor = POINT{topWindow->rect.left + sp.x, topWindow->rect.top + sp.y};
  return true;
}

void MouseEvent(const backend::Event& e) {
  HWND top = 0;
  POINT sp{0, 0};
  if (!PointOfMouse(e, top, sp)) return;
  Window* topWindow = Find(top);
  if ((topWindow->style & WS_DISABLED) != 0) return;  // a modal box owns the input
  bool down = e.kind == backend::EventKind::MouseDown;
  bool right = e.button == backend::MouseButton::Right;
  // A menu popup or a combo box's drop-down list is never activated: its owner stays the
  // active window.
  if (down && GetActiveWindow() != top && !IsMenuPopupWindow(top) && !IsComboDropDown(top))
    SetActiveWindow(top);

  HWND hit = GetCapture();
  bool client = true;
  if (hit == 0) {
    hit = ChildAt(top, sp);
    if (hit == 0) hit = top;
    RECT cs = ClientInSurface(hit);
    client = sp.x >= cs.left && sp.x < cs.right && sp.y >= cs.top && sp.y < cs.bottom;
  }
  Window* hw = Find(hit);
  if (hw == nullptr) return;
  UINT message;
  if (!client) {
    if (e.kind == backend::EventKind::MouseMove)
      message = WM_NCMOUSEMOVE;
    else
      message = down ? (right ? WM_NCRBUTTONDOWN : WM_NCLBUTTONDOWN)
                     : (right ? WM_NCRBUTTONUP : WM_NCLBUTTONUP);
    if (down) g_lastPress = LastPress{};  // a press on the frame comes between two clicks
    PostInput(
        MSG{hit, static_cast<UINT>(message), NonClientHit(hit, sp),
            MAKELPARAM(static_cast<WORD>(g_cursor.x), static_cast<WORD>(g_cursor.y)), 0, g_cursor},
        e.modifiers);
    return;
  }
  switch (e.kind) {
    case backend::EventKind::MouseMove: message = WM_MOUSEMOVE; break;
    case backend::EventKind::MouseDown: {
      bool dbl = IsSecondPress(hit, right, g_cursor, e.time.value_or(GetTickCount())) && hw->cls &&
                 (hw->cls->style & CS_DBLCLKS) != 0;
      message = right ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN)
                      : (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
      break;
    }
    default: message = right ? WM_RBUTTONUP : WM_LBUTTONUP; break;
  }
  POINT cp = g_cursor;
  ScreenToClient(hit, &cp);
  bool leftHeld = !right && down;
  bool rightHeld = right && down;
  PostInput(MSG{hit, message, MouseKeys(e.modifiers, leftHeld, rightHeld),
                MAKELPARAM(static_cast<WORD>(cp.x), static_cast<WORD>(cp.y)), 0, g_cursor},
            e.modifiers);
}

// The wheel scrolls as the mouse drivers of the time made it scroll programs that knew only
// scroll bars: each notch gives three line steps (WM_VSCROLL, or WM_HSCROLL with Shift or
// for a sideways wheel) to the nearest window that has that scroll bar, from the window under
// the pointer up to its top-level window. Nothing happens over a window without one, or
// while a modal box has disabled the window.
constexpr int kLinesPerNotch = 3;
constexpr int kMostNotches = 64;  // of one event; a host never reports more at once

void WheelEvent(const backend::Event& e) {
  HWND top = 0;
  POINT sp{0, 0};
  if (e.notches == 0 || !PointOfMouse(e, top, sp)) return;
  if ((Find(top)->style & WS_DISABLED) != 0) return;
  bool horizontal = e.sideways || (e.modifiers & backend::kShift) != 0;
  DWORD bar = horizontal ? WS_HSCROLL : WS_VSCROLL;
  HWND hit = ChildAt(top, sp);
  if (hit == 0) hit = top;
  Window* w = Find(hit);
  while (w != nullptr && (w->style & bar) == 0) w = w->IsChild() ? Find(w->parent) : nullptr;
  if (w == nullptr) return;
  UINT message = horizontal ? WM_HSCROLL : WM_VSCROLL;
  WPARAM code = e.notches > 0 ? SB_LINEDOWN : SB_LINEUP;
  int steps = kLinesPerNotch * std::min(std::abs(e.notches), kMostNotches);
  for (int i = 0; i < steps; ++i)
    PostInput(MSG{w->self, message, code, 0, 0, g_cursor}, e.modifiers);
}

void SysCommandEvent(const backend::Event& e) {
  HWND target = e.target == backend::TargetKind::Window ? e.window : GetActiveWindow();
  if (target == 0) target = MainWindow();
  if (target == 0) return;
  PostInput(MSG{target, WM_SYSCOMMAND, e.sysCommand, 0, 0, g_cursor}, 0);
}

}  // namespace

void ResetInput() {
  g_lastPress = LastPress{};
}

void HandleBackendEvent(const backend::Event& e) {
  switch (e.kind) {
    case backend::EventKind::KeyDown:
    case backend::EventKind::KeyUp: KeyEvent(e); break;
    case backend::EventKind::Char: CharEvent(e); break;
    case backend::EventKind::MouseDown:
    case backend::EventKind::MouseUp:
    case backend::EventKind::MouseMove: MouseEvent(e); break;
    case backend::EventKind::SysCommand: SysCommandEvent(e); break;
    case backend::EventKind::Wheel: WheelEvent(e); break;
    case backend::EventKind::FocusLost: PostFocusLost(); break;
    case backend::EventKind::Command:
      if (HWND main = MainWindow(); main != 0)
        PostMessage(main, WM_COMMAND, static_cast<WPARAM>(e.id), 0);
      break;
    case backend::EventKind::Menu: {
      // Queued with the other input, so the choice comes after the keys and clicks before
      // it; the window's DefWindowProc makes it (nothing while the window is disabled).
      HWND active = GetActiveWindow();
      HWND owner = active != 0 && GetMenu(active) != 0 ? active : MainWindow();
      if (owner != 0)
        PostInput(MSG{owner, kScriptMenuMessage, static_cast<WPARAM>(e.id), 0, 0, g_cursor}, 0);
      break;
    }
    case backend::EventKind::Snap: {
      if (e.target == backend::TargetKind::Screen) {
        if (!SnapScreen(e.path)) plat::ReportError("script: cannot write the snapshot " + e.path);
        break;
      }
      HWND target = ResolveTarget(e);
      if (target == 0 || !SnapWindow(target, e.clientOnly, e.path))
        ReportError("script: cannot write the snapshot " + e.path);
      break;
    }
    case backend::EventKind::Place:
      // The host window was moved or resized: the window follows, as after a drag of its
      // caption or frame.
      if (Find(e.window) != nullptr) {
        int width = e.width, height = e.height;
        ClampTrackSize(e.window, width, height);
        if (Find(e.window) != nullptr)
          SetWindowPos(e.window, 0, e.x, e.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case backend::EventKind::DropFiles: {
      backend::Event drop = e;
      if (e.target == backend::TargetKind::Window) {
        // The host gives the point in the outer rectangle; the drop keeps client coordinates.
        if (Window* w = Find(e.window); w != nullptr) {
          const RECT c = ClientInWindow(*w);
          drop.x -= c.left;
          drop.y -= c.top;
        }
      }
      DeliverDroppedFiles(ResolveTarget(drop), drop);
      break;
    }
    case backend::EventKind::Clipboard:
      if (!WriteClipboardDib(e.path))
        ReportError("script: the clipboard holds no CF_DIB for " + e.path);
      break;
  }
}

}  // namespace plat::user

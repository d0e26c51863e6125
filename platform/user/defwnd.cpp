// DefWindowProc: what a window does with the messages its procedure passes on.

#include "user/menu_internal.h"
#include "user/scroll_internal.h"
#include "user/wnd.h"

namespace {

using namespace plat::user;

// Alt or F10 went down with no other key since: its release enters menu mode.
bool g_menuKeyAlone = false;

POINT PointOf(LPARAM lp) {
  return POINT{static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lp))),
               static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lp)))};
}

// The menu keys of a child window act on its top-level window, which holds the menu bar.
HWND MenuWindowOf(HWND hwnd) {
  return TopLevelOf(hwnd);
}

LRESULT SysCommand(HWND hwnd, WPARAM command, LPARAM lp) {
  switch (command & 0xFFF0) {
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); break;
    case SC_KEYMENU: MenuKeyCommand(hwnd, static_cast<int>(lp & 0xFF)); break;
    case SC_MOUSEMENU: MenuMouseCommand(hwnd, PointOf(lp)); break;
    default: break;
  }
  return 0;
}

// A press in the non-client area: the menu bar opens its menu, a scroll bar tracks the press.
LRESULT NonClientClick(HWND hwnd, WPARAM hit, LPARAM lp) {
  switch (hit) {
    case HTMENU: Send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lp); break;
    case HTHSCROLL: TrackScrollBar(hwnd, SB_HORZ, PointOf(lp)); break;
    case HTVSCROLL: TrackScrollBar(hwnd, SB_VERT, PointOf(lp)); break;
    default: break;
  }
  return 0;
}

LRESULT SysKeyDown(HWND hwnd, WPARAM vk, LPARAM lp) {
  bool alt = (static_cast<DWORD>(lp) & (1u << 29)) != 0;
  bool repeat = (static_cast<DWORD>(lp) & (1u << 30)) != 0;
  if (vk == static_cast<WPARAM>(VK_MENU) || vk == static_cast<WPARAM>(VK_F10)) {
    if (!repeat) g_menuKeyAlone = true;
    return 0;
  }
  g_menuKeyAlone = false;
  if (alt && vk == static_cast<WPARAM>(VK_F1 + 3))  // Alt+F4 closes the window
    Send(MenuWindowOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

LRESULT SysKeyUp(HWND hwnd, WPARAM vk) {
  // The queue knows what came between the press and the release that DefWindowProc never
  // sees: clicks the window handled itself, a loss of focus, a press that went elsewhere.
  bool alone = g_menuKeyAlone && MenuKeyReleasedAlone();
  g_menuKeyAlone = false;
  if (alone && (vk == static_cast<WPARAM>(VK_MENU) || vk == static_cast<WPARAM>(VK_F10)))
    Send(MenuWindowOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
  return 0;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (Find(hwnd) == nullptr) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND: return SysCommand(hwnd, wp, lp);
    case WM_ERASEBKGND: return DefaultErase(hwnd, wp) ? 1 : 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ACTIVATE:
      if (wp != 0 && HIWORD(static_cast<DWORD>(lp)) == 0) SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE:
      if (IsShowing(hwnd)) DrawFrameAndCaption(hwnd);
      return TRUE;
    case WM_NCPAINT:
      if (IsShowing(hwnd)) DrawNonClient(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN: return NonClientClick(hwnd, wp, lp);
    case WM_KEYDOWN: g_menuKeyAlone = false; return 0;
    case WM_SYSKEYDOWN: return SysKeyDown(hwnd, wp, lp);
    case WM_SYSKEYUP: return SysKeyUp(hwnd, wp);
    // Alt with a character (TranslateMessage of a WM_SYSKEYDOWN): the menu's mnemonic.
    case WM_SYSCHAR:
      Send(MenuWindowOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wp));
      return 0;
    case kScriptMenuMessage: ChooseMenuItem(hwnd, static_cast<UINT>(wp)); return 0;
    case WM_GETMINMAXINFO: return 0;  // the defaults are filled in before the message
    case WM_SETTEXT: SetWindowText(hwnd, LParamTo<const char>(lp)); return TRUE;
    case WM_GETTEXT: return GetWindowText(hwnd, LParamTo<char>(lp), wp);
    case WM_GETTEXTLENGTH: return GetWindowTextLength(hwnd);
    default: return 0;
  }
}

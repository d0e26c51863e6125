// DefWindowProc: what a window does with the messages its procedure passes on.

#include "user/wnd.h"

namespace plat::user {
int ScrollBarHit(HWND hwnd, int bar, POINT pt);
}

namespace {

using namespace plat::user;

constexpr WPARAM kHitHScroll = 6;
constexpr WPARAM kHitVScroll = 7;

LRESULT SysCommand(HWND hwnd, WPARAM command) {
  switch (command & 0xFFF0) {
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); break;
    default: break;
  }
  return 0;
}

// A click on a window scroll bar: a line at the arrows, a page on the shaft, then the end
// of the scroll, as the bar sends them.
LRESULT NonClientClick(HWND hwnd, WPARAM hit, LPARAM lp) {
  if (hit != kHitHScroll && hit != kHitVScroll) return 0;
  RECT outer;
  GetWindowRect(hwnd, &outer);
  POINT pt{static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lp))) - outer.left,
           static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lp))) - outer.top};
  int bar = hit == kHitVScroll ? SB_VERT : SB_HORZ;
  int code = ScrollBarHit(hwnd, bar, pt);
  if (code < 0) return 0;
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  Send(hwnd, msg, static_cast<WPARAM>(code), 0);
  Send(hwnd, msg, SB_ENDSCROLL, 0);
  return 0;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (Find(hwnd) == nullptr) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND: return SysCommand(hwnd, wp);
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
      if (IsShowing(hwnd)) DrawNonClient(hwnd);
      return TRUE;
    case WM_NCPAINT:
      if (IsShowing(hwnd)) DrawNonClient(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN: return NonClientClick(hwnd, wp, lp);
    case WM_GETMINMAXINFO: return 0;  // the defaults are filled in before the message
    case WM_SETTEXT: SetWindowText(hwnd, LParamTo<const char>(lp)); return TRUE;
    case WM_GETTEXT: return GetWindowText(hwnd, LParamTo<char>(lp), wp);
    case WM_GETTEXTLENGTH: return GetWindowTextLength(hwnd);
    default: return 0;
  }
}

// The static control ("STATIC").
//
// Styles (the low four bits choose the kind):
//   SS_LEFT, SS_CENTER, SS_RIGHT   text, word-wrapped, aligned in the control
//   SS_LEFTNOWORDWRAP, SS_SIMPLE   one line of text, cut at the right edge
//   SS_ICON                        the icon its text names, drawn at the top-left; the control
//                                  takes the icon's size
//   SS_BLACKRECT, SS_GRAYRECT, SS_WHITERECT      a filled rectangle
//   SS_BLACKFRAME, SS_GRAYFRAME, SS_WHITEFRAME   a one-pixel frame
//   SS_NOPREFIX                    "&" is shown as it is
// Text is drawn on the background the parent gives in WM_CTLCOLOR (CTLCOLOR_STATIC), grayed
// when the control is disabled. A static never takes the focus and lets mouse clicks through
// to what lies under it.

#include <cstdlib>

#include "user/controls/control_state.h"
#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

struct StaticState {
  HFONT font = 0;
  HICON icon = 0;
};

ControlStates<StaticState>& States() {
  static ControlStates<StaticState> states;
  return states;
}

StaticState* StateOf(HWND hwnd) { return States().Find(hwnd); }
HFONT FontOf(HWND hwnd) { return StateOf(hwnd) != nullptr ? StateOf(hwnd)->font : 0; }
HICON IconOf(HWND hwnd) { return StateOf(hwnd) != nullptr ? StateOf(hwnd)->icon : 0; }

DWORD Kind(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0x0F; }

// The icon a static's text names: a name of the module's icons, or "#32512".."#32516" for the
// predefined ones (which come without an instance).
HICON IconByName(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->title.empty()) return 0;
  const std::string& name = w->title;
  if (name.size() > 1 && name[0] == '#') {
    long number = std::strtol(name.c_str() + 1, nullptr, 10);
    if (HICON predefined = LoadIcon(0, MAKEINTRESOURCE(number)); predefined != 0) return predefined;
  }
  return LoadIcon(w->instance, name.c_str());
}

void TakeIconSize(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  SetWindowPos(hwnd, 0, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaintText(HWND hwnd, HDC dc, const RECT& client, DWORD style) {
  bool owned = false;
  HBRUSH brush = ControlColors(hwnd, dc, CTLCOLOR_STATIC, owned);
  FillRect(dc, &client, brush);
  if (owned) DeleteObject(brush);
  Window* w = Find(hwnd);
  if (w == nullptr || w->title.empty()) return;
  if ((w->style & WS_DISABLED) != 0) SetTextColor(dc, SysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  UINT format = 0;
  switch (style & 0x0F) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
    default: format = DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  RECT r = client;
  std::string text = w->title;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

void PaintIcon(HWND hwnd, HDC dc, const RECT& client) {
  bool owned = false;
  HBRUSH brush = ControlColors(hwnd, dc, CTLCOLOR_STATIC, owned);
  FillRect(dc, &client, brush);
  if (owned) DeleteObject(brush);
  if (HICON icon = IconOf(hwnd); icon != 0) DrawIcon(dc, 0, 0, icon);
}

void PaintRect(HDC dc, const RECT& client, DWORD kind) {
  switch (kind) {
    case SS_BLACKRECT: FillColor(dc, client, SysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillColor(dc, client, SysColor(COLOR_BACKGROUND)); break;
    case SS_WHITERECT: FillColor(dc, client, SysColor(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameColor(dc, client, SysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameColor(dc, client, SysColor(COLOR_BACKGROUND)); break;
    case SS_WHITEFRAME: FrameColor(dc, client, SysColor(COLOR_WINDOW)); break;
    default: break;
  }
}

LRESULT Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HGDIOBJ oldFont = 0;
  if (HFONT font = FontOf(hwnd); font != 0) oldFont = SelectObject(dc, font);
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  switch (style & 0x0F) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: PaintText(hwnd, dc, client, style); break;
    case SS_ICON: PaintIcon(hwnd, dc, client); break;
    default: PaintRect(dc, client, style & 0x0F); break;
  }
  if (oldFont != 0) SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT OnCreate(HWND hwnd) {
  StaticState* s = StateOf(hwnd);
  if (s == nullptr) return -1;
  if (Kind(hwnd) == SS_ICON) {
    s->icon = IconByName(hwnd);
    if (s->icon != 0) TakeIconSize(hwnd);
  }
  return 0;
}

LRESULT SetIcon(HWND hwnd, HICON icon) {
  StaticState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  HICON previous = s->icon;
  s->icon = icon;
  InvalidateRect(hwnd, nullptr, TRUE);
  return previous;
}

void SetFont(HWND hwnd, HFONT font, bool redraw) {
  if (StaticState* s = StateOf(hwnd)) s->font = font;
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: States().Create(hwnd); return DefWindowProc(hwnd, msg, wp, lp);
    case WM_CREATE: return OnCreate(hwnd);
    case WM_NCDESTROY: States().Destroy(hwnd); return 0;
    case WM_PAINT: return Paint(hwnd);
    case WM_ERASEBKGND: return 1;  // the paint routine draws every pixel
    case WM_SETFONT: SetFont(hwnd, static_cast<HFONT>(wp), lp != 0); return 0;
    case WM_GETFONT: return FontOf(hwnd);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case STM_SETICON: return SetIcon(hwnd, static_cast<HICON>(wp));
    case STM_GETICON: return IconOf(hwnd);
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

void RegisterStaticClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = StaticProc;
  wc.lpszClassName = "STATIC";
  RegisterClass(&wc);
}

}  // namespace plat::user

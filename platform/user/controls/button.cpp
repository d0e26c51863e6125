// The button control ("BUTTON").
//
// Styles (the low four bits choose the kind):
//   BS_PUSHBUTTON       a raised face with its text; pressed while the mouse button or Space
//                       is held on it
//   BS_DEFPUSHBUTTON    the same with the thick black border of the default button
//   BS_CHECKBOX         a box with an X when checked; the program checks it
//   BS_AUTOCHECKBOX     the same, toggled by every click
//   BS_RADIOBUTTON      a circle with a dot when checked; the program checks it
//   BS_AUTORADIOBUTTON  the same, checked by a click, which unchecks the other automatic
//                       radio buttons of its group
//   BS_GROUPBOX         a frame with its text in the top edge; takes no input and lets clicks
//                       through to the controls inside it
//   BS_LEFTTEXT         check box and radio button text on the left of the box
// A click (mouse up inside the button, Space released, or the dialog manager's press) sends
// the parent WM_COMMAND with the id in wParam and (button, BN_CLICKED) in lParam.


#include "user/controls/control_state.h"
#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr int kBoxSize = 12;  // check box square and radio circle, in pixels
constexpr int kBoxGap = 4;    // between the box and the text

struct ButtonState {
  HFONT font = 0;
  UINT check = BST_UNCHECKED;
  bool pushed = false;     // drawn pressed
  bool focused = false;
  bool mouseDown = false;  // a mouse press began on the button (capture held)
  bool spaceDown = false;
};

ControlStates<ButtonState>& States() {
  static ControlStates<ButtonState> states;
  return states;
}

ButtonState* StateOf(HWND hwnd) { return States().Find(hwnd); }
DWORD StyleOf(HWND hwnd) { return ControlStyle(hwnd); }
DWORD KindOf(HWND hwnd) { return StyleOf(hwnd) & 0x0F; }

bool IsPush(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }
bool IsCheck(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
         kind == BS_AUTO3STATE;
}
bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

std::string TextOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w == nullptr ? std::string() : w->title;
}

// ---- Painting, one routine per kind ----------------------------------------------------------

// The text's extent as drawn (prefix marks removed), for the focus rectangle.
RECT TextBox(HDC dc, const std::string& text, const RECT& area, UINT format) {
  RECT r = area;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = area.left;
  if (format & DT_CENTER) x = area.left + (area.right - area.left - w) / 2;
  int y = area.top + (area.bottom - area.top - h) / 2;
  return RECT{x, y, x + w, y + h};
}

void DrawLabel(HWND hwnd, HDC dc, const std::string& text, const RECT& area, UINT format,
               bool focused) {
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, SysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT r = area;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  if (focused && !text.empty()) {
    RECT box = TextBox(dc, text, area, format);
    RECT focus{box.left - 1, box.top, box.right + 1, box.bottom};
    DrawFocusRect(dc, &focus);
  }
}

void PaintPush(HWND hwnd, HDC dc, const RECT& client, const ButtonState& s, bool isDefault) {
  bool owned = false;
  HBRUSH back = ControlColors(hwnd, dc, CTLCOLOR_BTN, owned);
  FillRect(dc, &client, back);  // shows in the cut corners
  if (owned) DeleteObject(back);
  COLORREF black = SysColor(COLOR_WINDOWFRAME);
  const RECT& r = client;
  // The outline, its corner pixels left out as the classic buttons have it.
  FillColor(dc, RECT{r.left + 1, r.top, r.right - 1, r.top + 1}, black);
  FillColor(dc, RECT{r.left + 1, r.bottom - 1, r.right - 1, r.bottom}, black);
  FillColor(dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, black);
  FillColor(dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, black);
  RECT face{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  if (isDefault) {
    FrameColor(dc, face, black);
    face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
  }
  FillColor(dc, face, SysColor(COLOR_BTNFACE));
  COLORREF light = SysColor(COLOR_BTNHIGHLIGHT), shadow = SysColor(COLOR_BTNSHADOW);
  int shift = 0;
  if (s.pushed) {
    // Pressed: the shadow runs along the top and left, and the text moves down and right.
    FillColor(dc, RECT{face.left, face.top, face.right, face.top + 1}, shadow);
    FillColor(dc, RECT{face.left, face.top, face.left + 1, face.bottom}, shadow);
    shift = 1;
  } else {
    FillColor(dc, RECT{face.left, face.top, face.right - 1, face.top + 2}, light);
    FillColor(dc, RECT{face.left, face.top, face.left + 2, face.bottom - 1}, light);
    FillColor(dc, RECT{face.left + 1, face.bottom - 2, face.right, face.bottom}, shadow);
    FillColor(dc, RECT{face.right - 2, face.top + 1, face.right, face.bottom}, shadow);
    FillColor(dc, RECT{face.left, face.bottom - 1, face.left + 1, face.bottom}, shadow);
    FillColor(dc, RECT{face.right - 1, face.top, face.right, face.top + 1}, shadow);
  }
  SetTextColor(dc, SysColor(COLOR_BTNTEXT));
  RECT label{face.left + shift, face.top + shift, face.right + shift, face.bottom + shift};
  DrawLabel(hwnd, dc, TextOf(hwnd), label, DT_CENTER | DT_VCENTER | DT_SINGLELINE, s.focused);
}

// The box and the label area of a check box or radio button.
void SplitBox(const RECT& client, bool leftText, RECT& box, RECT& label) {
  int top = client.top + (client.bottom - client.top - kBoxSize) / 2;
  if (leftText) {
    box = RECT{client.right - kBoxSize, top, client.right, top + kBoxSize};
    label = RECT{client.left, client.top, box.left - kBoxGap, client.bottom};
  } else {
    box = RECT{client.left, top, client.left + kBoxSize, top + kBoxSize};
    label = RECT{box.right + kBoxGap, client.top, client.right, client.bottom};
  }
}

// The background of a check box or radio button, and where its box and its label go.
void PaintBoxBackground(HWND hwnd, HDC dc, const RECT& client, RECT& box, RECT& label) {
  bool owned = false;
  HBRUSH back = ControlColors(hwnd, dc, CTLCOLOR_BTN, owned);
  FillRect(dc, &client, back);
  if (owned) DeleteObject(back);
  SplitBox(client, (StyleOf(hwnd) & BS_LEFTTEXT) != 0, box, label);
}

void PaintCheck(HWND hwnd, HDC dc, const RECT& client, const ButtonState& s) {
  RECT box, label;
  PaintBoxBackground(hwnd, dc, client, box, label);
  COLORREF ink = SysColor(COLOR_WINDOWFRAME);
  // A pressed box is gray inside, as the classic check box shows the press.
  FillColor(dc, box, s.pushed ? SysColor(COLOR_BTNFACE) : SysColor(COLOR_WINDOW));
  FrameColor(dc, box, ink);
  if (s.check != BST_UNCHECKED) {
    COLORREF mark = s.check == BST_INDETERMINATE ? SysColor(COLOR_GRAYTEXT) : ink;
    for (int i = 1; i < kBoxSize - 1; ++i) {
      SetPixel(dc, box.left + i, box.top + i, mark);
      SetPixel(dc, box.right - 1 - i, box.top + i, mark);
    }
  }
  DrawLabel(hwnd, dc, TextOf(hwnd), label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, s.focused);
}

void PaintRadio(HWND hwnd, HDC dc, const RECT& client, const ButtonState& s) {
  RECT box, label;
  PaintBoxBackground(hwnd, dc, client, box, label);
  COLORREF ink = SysColor(COLOR_WINDOWFRAME);
  COLORREF inside = s.pushed ? SysColor(COLOR_BTNFACE) : SysColor(COLOR_WINDOW);
  // A circle of diameter kBoxSize: every pixel whose centre is inside is filled, the ring of
  // pixels at the edge is ink, and a checked button has a dot of a third of the size.
  const int d = kBoxSize;
  for (int y = 0; y < d; ++y) {
    for (int x = 0; x < d; ++x) {
      int dx = 2 * x + 1 - d, dy = 2 * y + 1 - d;  // twice the distance from the centre
      int r2 = dx * dx + dy * dy;
      if (r2 > d * d) continue;
      COLORREF c = r2 > (d - 3) * (d - 3) ? ink : inside;
      if (s.check != BST_UNCHECKED && r2 <= (d / 3 + 1) * (d / 3 + 1)) c = ink;
      SetPixel(dc, box.left + x, box.top + y, c);
    }
  }
  DrawLabel(hwnd, dc, TextOf(hwnd), label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, s.focused);
}

void PaintGroup(HWND hwnd, HDC dc, const RECT& client) {
  // Only the frame and the text: what lies inside the box is the dialog's and its controls'.
  bool owned = false;
  HBRUSH back = ControlColors(hwnd, dc, CTLCOLOR_BTN, owned);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  std::string text = TextOf(hwnd);
  int top = text.empty() ? client.top : client.top + tm.tmHeight / 2;
  FrameColor(dc, RECT{client.left, top, client.right, client.bottom}, SysColor(COLOR_WINDOWFRAME));
  if (!text.empty()) {
    RECT area{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
    RECT box = TextBox(dc, text, area, DT_LEFT | DT_SINGLELINE);
    RECT gap{box.left - 2, box.top, box.right + 2, box.bottom};
    FillRect(dc, &gap, back);
    DrawLabel(hwnd, dc, text, area, DT_LEFT | DT_SINGLELINE, false);
  }
  if (owned) DeleteObject(back);
}

LRESULT Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ButtonState* s = StateOf(hwnd);
  if (s != nullptr) {
    RECT client;
    GetClientRect(hwnd, &client);
    HGDIOBJ oldFont = s->font != 0 ? SelectObject(dc, s->font) : 0;
    DWORD kind = KindOf(hwnd);
    if (IsPush(kind)) PaintPush(hwnd, dc, client, *s, kind == BS_DEFPUSHBUTTON);
    else if (IsCheck(kind)) PaintCheck(hwnd, dc, client, *s);
    else if (IsRadio(kind)) PaintRadio(hwnd, dc, client, *s);
    else if (kind == BS_GROUPBOX) PaintGroup(hwnd, dc, client);
    if (oldFont != 0) SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// ---- Input ----------------------------------------------------------------------------------

void SetPushed(HWND hwnd, bool pushed) {
  ButtonState* s = StateOf(hwnd);
  if (s == nullptr || s->pushed == pushed) return;
  s->pushed = pushed;
  Redraw(hwnd);
}

void SetCheck(HWND hwnd, UINT check) {
  ButtonState* s = StateOf(hwnd);
  if (s == nullptr) return;
  DWORD kind = KindOf(hwnd);
  if (!IsCheck(kind) && !IsRadio(kind)) return;
  if (kind != BS_3STATE && kind != BS_AUTO3STATE && check > BST_CHECKED) check = BST_CHECKED;
  if (s->check == check) return;
  s->check = check;
  Redraw(hwnd);
}

// An automatic radio button that is checked unchecks the other automatic radio buttons of
// its group.
void CheckInGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  SetCheck(hwnd, BST_CHECKED);
  if (parent == 0) return;
  for (HWND other = GetNextDlgGroupItem(parent, hwnd, FALSE); other != 0 && other != hwnd;
       other = GetNextDlgGroupItem(parent, other, FALSE)) {
    if (KindOf(other) == BS_AUTORADIOBUTTON && StateOf(other) != nullptr)
      SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// What a click does: automatic kinds change their state, then the parent hears of it. The
// parent may destroy the button while it handles the notification, so nothing of the
// button is touched after it.
void Click(HWND hwnd) {
  ButtonState* s = StateOf(hwnd);
  if (s == nullptr) return;
  switch (KindOf(hwnd)) {
    case BS_AUTOCHECKBOX: SetCheck(hwnd, s->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED); break;
    case BS_AUTO3STATE: SetCheck(hwnd, (s->check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: CheckInGroup(hwnd); break;
    default: break;
  }
  NotifyParent(hwnd, BN_CLICKED);
}

bool Inside(HWND hwnd, LPARAM lp) {
  RECT client;
  GetClientRect(hwnd, &client);
  int x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lp)));
  int y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lp)));
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

LRESULT OnButtonDown(HWND hwnd) {
  if (KindOf(hwnd) == BS_GROUPBOX) return 0;
  SetFocus(hwnd);
  ButtonState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  s->mouseDown = true;
  SetCapture(hwnd);
  SetPushed(hwnd, true);
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, LPARAM lp) {
  ButtonState* s = StateOf(hwnd);
  if (s != nullptr && s->mouseDown) SetPushed(hwnd, Inside(hwnd, lp));
  return 0;
}

LRESULT OnButtonUp(HWND hwnd, LPARAM lp) {
  ButtonState* s = StateOf(hwnd);
  if (s == nullptr || !s->mouseDown) return 0;
  s->mouseDown = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  bool clicked = s->pushed && Inside(hwnd, lp);
  SetPushed(hwnd, false);
  if (clicked) Click(hwnd);
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, WPARAM vk) {
  ButtonState* s = StateOf(hwnd);
  if (s == nullptr || vk != VK_SPACE || KindOf(hwnd) == BS_GROUPBOX) return 0;
  s->spaceDown = true;
  SetPushed(hwnd, true);
  return 0;
}

LRESULT OnKeyUp(HWND hwnd, WPARAM vk) {
  ButtonState* s = StateOf(hwnd);
  if (s == nullptr || vk != VK_SPACE || !s->spaceDown) return 0;
  s->spaceDown = false;
  bool clicked = s->pushed;
  SetPushed(hwnd, false);
  if (clicked) Click(hwnd);
  return 0;
}

LRESULT OnFocus(HWND hwnd, bool gained) {
  ButtonState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  s->focused = gained;
  if (!gained) {
    // Losing the focus cancels a press in progress.
    s->spaceDown = false;
    if (s->mouseDown && GetCapture() == hwnd) ReleaseCapture();
    s->mouseDown = false;
    s->pushed = false;
  }
  Redraw(hwnd);
  return 0;
}

LRESULT DialogCode(HWND hwnd) {
  switch (KindOf(hwnd)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

LRESULT SetStyle(HWND hwnd, WPARAM style, LPARAM redraw) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  w->style = (w->style & ~0xFFFFu) | (static_cast<DWORD>(style) & 0xFFFF);
  if (redraw) Redraw(hwnd);
  return 0;
}

LRESULT GetState(HWND hwnd) {
  ButtonState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  return static_cast<LRESULT>(s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0));
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: States().Create(hwnd); return DefWindowProc(hwnd, msg, wp, lp);
    case WM_NCDESTROY: States().Destroy(hwnd); return 0;
    case WM_PAINT: return Paint(hwnd);
    case WM_ERASEBKGND: return 1;  // painted whole, or (a group box) not at all inside
    case WM_SETFONT:
      if (ButtonState* s = StateOf(hwnd)) s->font = static_cast<HFONT>(wp);
      if (lp != 0) Redraw(hwnd);
      return 0;
    case WM_GETFONT: return StateOf(hwnd) != nullptr ? StateOf(hwnd)->font : 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, lp);
    case WM_LBUTTONUP: return OnButtonUp(hwnd, lp);
    case WM_KEYDOWN: return OnKeyDown(hwnd, wp);
    case WM_KEYUP: return OnKeyUp(hwnd, wp);
    case WM_SETFOCUS: return OnFocus(hwnd, true);
    case WM_KILLFOCUS: return OnFocus(hwnd, false);
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_GETDLGCODE: return DialogCode(hwnd);
    case WM_NCHITTEST: return KindOf(hwnd) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case BM_GETCHECK: return StateOf(hwnd) != nullptr ? StateOf(hwnd)->check : 0;
    case BM_SETCHECK: SetCheck(hwnd, wp); return 0;
    case BM_GETSTATE: return GetState(hwnd);
    case BM_SETSTATE: SetPushed(hwnd, wp != 0); return 0;
    case BM_SETSTYLE: return SetStyle(hwnd, wp, lp);
    case kButtonClick: Click(hwnd); return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

void RegisterButtonClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = ButtonProc;
  wc.lpszClassName = "BUTTON";
  RegisterClass(&wc);
}

}  // namespace plat::user

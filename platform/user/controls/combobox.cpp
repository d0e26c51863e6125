// The combo box control ("COMBOBOX"), of the drop-down-list kind: a selection field with a
// button, and a list that drops down below it.
//
// Styles:
//   CBS_DROPDOWNLIST  the field shows the selected item; the list drops down from the button,
//                     F4 or Alt+Down (the other kinds are drawn and driven the same way)
//   CBS_SORT          items are kept in the list box's sort order
// The height the control is created with is the field and the list together: the control
// keeps the field's height (a font height and a margin) and the rest is the list's.
//
// The list is a list box of its own (class COMBOLBOX, the list box's procedure) in a popup
// window, made with the control and destroyed with it, hidden while it is closed; it holds the
// items and the selection, and the CB_ messages are its LB_ ones. Open, it shows over
// everything and may reach past the dialog's edges. While it is open the combo box holds the
// mouse capture: a press in the list and a release on an item choose it; a press anywhere
// else closes the list; a press on its scroll bar scrolls it. Enter and Escape close it. The
// arrows, Home, End, Page Up, Page Down and a first letter change the selection whether the
// list is open or not, and tell the parent (CBN_SELCHANGE) as a choice with the mouse does.
// CBN_DROPDOWN comes before the list opens, CBN_CLOSEUP after it closed. Messages from the
// program never notify. The list itself takes no input (the combo box keeps the focus and the
// mouse), so the notifications are the combo box's own.
//
// Choices made where Windows leaves room:
// - The list is as tall as the items need, up to the height the template gave it (one item
//   at least); it opens above the field when there is no room below on the screen.
// - Escape keeps the selection the arrows made while the list was open.
// - The window text (WM_GETTEXT) is the selected item's text.
// - The list sorts its items when the control was made with CBS_SORT: the style is read once,
//   when the list is made.
// - A combo box whose list cannot be made is not made either (WM_CREATE fails): it could hold
//   no item.

#include <algorithm>

#include "user/controls/control_state.h"
#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr int kFieldMargin = 3;  // pixels above and below the text in the field
constexpr int kTextIndent = 2;

struct ComboState {
  HFONT font = 0;
  int itemHeight = 16;
  int totalHeight = 0;  // as created: the field and the list
  HWND list = 0;        // the drop-down list, for the control's whole life
  bool dropped = false;
  // While the list is open: the selection the field shows. The list's own selection follows
  // the mouse over its items until one is chosen, and goes back to this one when none is.
  int chosen = -1;
  bool focused = false;
  bool tracking = false;  // the button is held after a press that opened the list or is in it
};

ControlStates<ComboState>& States() {
  static ControlStates<ComboState> states;
  return states;
}

ComboState* StateOf(HWND hwnd) { return States().Find(hwnd); }
int IndexOf(WPARAM wp) { return static_cast<std::int16_t>(wp); }
WPARAM IndexParam(int i) { return static_cast<WPARAM>(static_cast<WORD>(i)); }

// The list, or 0 once it is gone (its owner, the dialog, destroys it before the control).
HWND ListOf(const ComboState& s) { return s.list != 0 && Find(s.list) != nullptr ? s.list : 0; }
bool Dropped(const ComboState& s) { return s.dropped && ListOf(s) != 0; }

LRESULT ToList(const ComboState& s, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  HWND list = ListOf(s);
  return list != 0 ? SendMessage(list, msg, wp, lp) : LB_ERR;
}

int Count(const ComboState& s) {
  return static_cast<int>(std::max<LRESULT>(0, ToList(s, LB_GETCOUNT)));
}
bool Valid(const ComboState& s, int i) { return i >= 0 && i < Count(s); }

// The selection: the list's, or while it is open the one the field shows.
int Current(const ComboState& s) {
  if (Dropped(s)) return s.chosen;
  return static_cast<int>(std::max<LRESULT>(-1, ToList(s, LB_GETCURSEL)));
}

std::string ItemText(const ComboState& s, int i) {
  LRESULT length = ToList(s, LB_GETTEXTLEN, IndexParam(i));
  if (length < 0) return "";
  std::string text(static_cast<std::size_t>(length) + 1, '\0');  // LB_GETTEXT adds the terminator
  ToList(s, LB_GETTEXT, IndexParam(i), PtrToLParam(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

int FieldHeight(const ComboState& s) { return s.itemHeight + 2 * kFieldMargin; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// The window text shows the selection.
void ShowSelection(HWND hwnd, const ComboState& s) {
  int current = Current(s);
  if (Window* w = Find(hwnd)) w->title = current >= 0 ? ItemText(s, current) : "";
  Redraw(hwnd);
}

void Select(HWND hwnd, ComboState& s, int i) {
  int selection = Valid(s, i) ? i : -1;
  if (Dropped(s)) s.chosen = selection;
  ToList(s, LB_SETCURSEL, IndexParam(selection));
  ShowSelection(hwnd, s);
}

// ---- The drop-down list ---------------------------------------------------------------------

// The open list as it is each time it opens: scrolled to the top, then to the selection, which
// it highlights.
void ShowChosen(const ComboState& s) {
  ToList(s, LB_SETTOPINDEX, 0);
  ToList(s, LB_SETCURSEL, IndexParam(s.chosen));
}

RECT ListPlace(HWND hwnd, const ComboState& s) {
  RECT field;
  GetWindowRect(hwnd, &field);
  int border = GetSystemMetrics(SM_CYBORDER);
  int room = std::max(s.itemHeight, s.totalHeight - FieldHeight(s) - 2 * border);
  int rows = std::clamp(Count(s), 1, std::max(1, room / std::max(1, s.itemHeight)));
  int height = rows * s.itemHeight + 2 * border;
  int width = field.right - field.left;
  SIZE screen = backend::Current().ScreenSize();
  int x = std::clamp(static_cast<int>(field.left), 0, std::max(0, static_cast<int>(screen.cx) - width));
  int y = field.bottom;
  if (y + height > screen.cy && field.top - height >= 0) y = field.top - height;
  return RECT{x, y, x + width, y + height};
}

void CloseUp(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || !s->dropped) return;
  s->dropped = false;
  s->tracking = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (HWND list = ListOf(*s)) {
    ShowWindow(list, SW_HIDE);
    SendMessage(list, LB_SETCURSEL, IndexParam(s->chosen), 0);
  }
  Redraw(hwnd);
  NotifyParent(hwnd, CBN_CLOSEUP);
}

void DropDown(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || s->dropped) return;
  NotifyParent(hwnd, CBN_DROPDOWN);
  s = StateOf(hwnd);
  if (s == nullptr || s->dropped || !IsWindowVisible(hwnd)) return;
  HWND list = ListOf(*s);
  if (list == 0) return;
  s->chosen = Current(*s);
  RECT r = ListPlace(hwnd, *s);
  SetWindowPos(list, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
  ShowChosen(*s);
  s->dropped = true;
  ShowWindow(list, SW_SHOWNA);
  UpdateWindow(list);  // painted at once: the host is never shown what it held last time
  SetCapture(hwnd);
  Redraw(hwnd);
}

// The list's item under a screen point, or -1 when the point is not on the list's items.
int ListItemAt(const ComboState& s, POINT screen) {
  if (!Dropped(s)) return -1;
  POINT p = screen;
  ScreenToClient(s.list, &p);
  RECT client;
  GetClientRect(s.list, &client);
  if (p.x < 0 || p.x >= client.right || p.y < 0 || p.y >= client.bottom) return -1;
  int h = std::max<int>(1, static_cast<int>(ToList(s, LB_GETITEMHEIGHT)));
  int i = static_cast<int>(ToList(s, LB_GETTOPINDEX)) + p.y / h;
  return Valid(s, i) ? i : -1;
}

bool OnListFrame(const ComboState& s, POINT screen) {
  if (!Dropped(s)) return false;
  RECT r;
  GetWindowRect(s.list, &r);
  return screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
}

// A user's change of selection: shown, and told to the parent.
void Choose(HWND hwnd, int i) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || !Valid(*s, i)) return;
  bool changed = i != Current(*s);
  Select(hwnd, *s, i);
  if (Dropped(*s)) ToList(*s, LB_SETCARETINDEX, IndexParam(i));
  if (changed) NotifyParent(hwnd, CBN_SELCHANGE);
}

// ---- Painting ---------------------------------------------------------------------------------

RECT ButtonRect(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  int width = std::min(static_cast<int>(client.right), GetSystemMetrics(SM_CXVSCROLL));
  return RECT{client.right - width, 0, client.right, client.bottom};
}

// The button: a raised box with an arrow pointing down over a short bar.
void PaintButton(HDC dc, RECT r) {
  DrawRaisedBox(dc, r);
  int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  RECT arrow{r.left, r.top - 1, r.right, r.bottom - 3};
  DrawArrow(dc, arrow, ArrowDir::Down, SysColor(COLOR_BTNTEXT));
  int cx = (r.left + r.right) / 2, bar = (arrow.top + arrow.bottom) / 2 + size / 2 + 3;
  FillColor(dc, RECT{cx - size + 1, bar, cx + size, bar + 2}, SysColor(COLOR_BTNTEXT));
}

LRESULT Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ComboState* s = StateOf(hwnd);
  if (s != nullptr) {
    RECT client;
    GetClientRect(hwnd, &client);
    HGDIOBJ oldFont = s->font != 0 ? SelectObject(dc, s->font) : 0;
    bool owned = false;
    HBRUSH back = ControlColors(hwnd, dc, CTLCOLOR_LISTBOX, owned);
    RECT button = ButtonRect(hwnd);
    RECT field{client.left, client.top, button.left + 1, client.bottom};
    FillRect(dc, &field, back);
    if (owned) DeleteObject(back);
    FrameColor(dc, field, SysColor(COLOR_WINDOWFRAME));
    COLORREF text = IsWindowEnabled(hwnd) ? GetTextColor(dc) : SysColor(COLOR_GRAYTEXT);
    RECT inner{field.left + 2, field.top + 2, field.right - 2, field.bottom - 2};
    if (s->focused && !Dropped(*s)) {
      FillColor(dc, inner, SysColor(COLOR_HIGHLIGHT));
      text = SysColor(COLOR_HIGHLIGHTTEXT);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    if (int current = Current(*s); current >= 0) {
      const std::string item = ItemText(*s, current);
      RECT area{inner.left + kTextIndent - 1, inner.top, inner.right, inner.bottom};
      DrawText(dc, item.c_str(), static_cast<int>(item.size()), &area,
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    }
    if (s->focused && !Dropped(*s)) DrawFocusRect(dc, &inner);
    PaintButton(dc, button);
    if (oldFont != 0) SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

// ---- Mouse ----------------------------------------------------------------------------------

POINT ScreenPoint(HWND hwnd, LPARAM lp) {
  POINT p{static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lp))),
          static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lp)))};
  ClientToScreen(hwnd, &p);
  return p;
}

LRESULT OnButtonDown(HWND hwnd, LPARAM lp) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  POINT at = ScreenPoint(hwnd, lp);
  if (!Dropped(*s)) {
    if (GetFocus() != hwnd) SetFocus(hwnd);
    DropDown(hwnd);
    if (ComboState* now = StateOf(hwnd); now != nullptr && Dropped(*now)) now->tracking = true;
    return 0;
  }
  if (int item = ListItemAt(*s, at); item >= 0) {
    s->tracking = true;
    ToList(*s, LB_SETCURSEL, IndexParam(item));
  } else if (OnListFrame(*s, at)) {
    // The list's own scroll bar: it tracks the press itself, then the list is ours again.
    SendMessage(s->list, WM_NCLBUTTONDOWN, HTVSCROLL,
                MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
    if (ComboState* now = StateOf(hwnd); now != nullptr && Dropped(*now)) SetCapture(hwnd);
  } else {
    CloseUp(hwnd);  // on the field or anywhere else
  }
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, LPARAM lp) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || !s->tracking || !Dropped(*s)) return 0;
  int i = ListItemAt(*s, ScreenPoint(hwnd, lp));
  if (i >= 0) ToList(*s, LB_SETCURSEL, IndexParam(i));
  return 0;
}

LRESULT OnButtonUp(HWND hwnd, LPARAM lp) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || !s->tracking) return 0;
  s->tracking = false;
  int i = ListItemAt(*s, ScreenPoint(hwnd, lp));
  if (i < 0) return 0;  // released on the field or off the list: the list stays open
  CloseUp(hwnd);
  Choose(hwnd, i);
  return 0;
}

// ---- Keyboard -------------------------------------------------------------------------------

int PageRows(const ComboState& s) {
  int room = s.totalHeight - FieldHeight(s);
  return std::max(1, room / std::max(1, s.itemHeight) - 1);
}

void Toggle(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return;
  if (Dropped(*s)) CloseUp(hwnd);
  else DropDown(hwnd);
}

LRESULT OnKeyDown(HWND hwnd, WPARAM vk) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  int last = Count(*s) - 1;
  int cur = Current(*s);
  switch (vk) {
    case VK_F4: Toggle(hwnd); break;
    case VK_RETURN:
    case VK_ESCAPE: CloseUp(hwnd); break;
    case VK_UP:
    case VK_LEFT: Choose(hwnd, std::max(0, cur - 1)); break;
    case VK_DOWN:
    case VK_RIGHT: Choose(hwnd, std::min(last, cur + 1)); break;
    case VK_PRIOR: Choose(hwnd, std::max(0, cur - PageRows(*s))); break;
    case VK_NEXT: Choose(hwnd, std::min(last, cur + PageRows(*s))); break;
    case VK_HOME: Choose(hwnd, 0); break;
    case VK_END: Choose(hwnd, last); break;
    default: break;
  }
  return 0;
}

LRESULT OnSysKeyDown(HWND hwnd, WPARAM vk, LPARAM lp) {
  if (vk == VK_DOWN || vk == VK_UP) {
    Toggle(hwnd);
    return 0;
  }
  return DefWindowProc(hwnd, WM_SYSKEYDOWN, vk, lp);
}

// A character chooses the next item that begins with it, as the list's own search finds it.
LRESULT OnChar(HWND hwnd, WPARAM ch) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || ch <= ' ' || ch > 0xFF) return 0;
  char text[2] = {static_cast<char>(ch), 0};
  LRESULT i = ToList(*s, LB_FINDSTRING, IndexParam(Current(*s)), PtrToLParam(text));
  if (i >= 0) Choose(hwnd, static_cast<int>(i));
  return 0;
}

LRESULT OnFocus(HWND hwnd, bool gained) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  s->focused = gained;
  if (!gained) CloseUp(hwnd);
  Redraw(hwnd);
  NotifyParent(hwnd, gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
  return 0;
}

// While the list is open, Enter and Escape are the combo box's (they close the list), not
// the dialog's.
LRESULT DialogCode(HWND hwnd, LPARAM lp) {
  LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  ComboState* s = StateOf(hwnd);
  const MSG* msg = LParamTo<const MSG>(lp);
  if (s != nullptr && Dropped(*s) && msg != nullptr && msg->message == WM_KEYDOWN &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
    code |= DLGC_WANTMESSAGE;
  return code;
}

// ---- Messages -------------------------------------------------------------------------------

// The control keeps the field's height; the rest of what it was made with is the list's.
void FitField(HWND hwnd, ComboState& s) {
  RECT r;
  GetWindowRect(hwnd, &r);
  SetWindowPos(hwnd, 0, 0, 0, r.right - r.left, FieldHeight(s),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The list: a popup owned by the control's top-level window, hidden until it drops. It has the
// scroll bar the control was made with, and never changes its height by itself: the control
// sizes it each time it opens.
HWND MakeList(HWND hwnd, DWORD style, int width) {
  DWORD listStyle = WS_POPUP | WS_BORDER | LBS_NOINTEGRALHEIGHT | (style & WS_VSCROLL);
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  return CreateWindow(kComboListClass, "", listStyle, 0, 0, std::max(width, 1),
                      2 * GetSystemMetrics(SM_CYBORDER) + 1, TopLevelOf(hwnd), 0, 0, nullptr);
}

LRESULT OnCreate(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return -1;
  s->itemHeight = std::max(1, static_cast<int>(FontBaseUnits(0).cy));
  RECT r;
  GetWindowRect(hwnd, &r);
  s->totalHeight = r.bottom - r.top;
  // The field draws its own frame and the list has the bar: the control's window keeps
  // neither a border nor scroll bars of its own.
  DWORD style = ControlStyle(hwnd);
  if (Window* w = Find(hwnd)) w->style &= ~(WS_VSCROLL | WS_HSCROLL | WS_BORDER);
  HWND list = MakeList(hwnd, style, r.right - r.left);
  s = StateOf(hwnd);
  if (list == 0 || s == nullptr) return -1;
  s->list = list;
  FitField(hwnd, *s);
  return 0;
}

void OnDestroy(HWND hwnd) {
  CloseUp(hwnd);
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return;
  HWND list = ListOf(*s);
  s->list = 0;
  if (list != 0) DestroyWindow(list);
}

void SetFont(HWND hwnd, HFONT font, bool redraw) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return;
  s->font = font;
  s->itemHeight = std::max(1, static_cast<int>(FontBaseUnits(font).cy));
  FitField(hwnd, *s);
  ToList(*s, WM_SETFONT, font, Dropped(*s) ? TRUE : FALSE);
  if (redraw) Redraw(hwnd);
}

// A change of the items (CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_DIR: the list's
// LB_ twin). The list moves its selection with its item, or drops it with it; while the list is
// open the field's selection takes the place of the highlight for the change, and the list then
// shows it as it does on opening.
LRESULT ChangeItems(HWND hwnd, UINT listMsg, WPARAM wp, LPARAM lp) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return CB_ERR;
  bool open = Dropped(*s);
  if (open) ToList(*s, LB_SETCURSEL, IndexParam(s->chosen));
  LRESULT result = ToList(*s, listMsg, wp, lp);
  if (open) {
    s->chosen = static_cast<int>(std::max<LRESULT>(-1, ToList(*s, LB_GETCURSEL)));
    ShowChosen(*s);
  }
  if (listMsg == LB_DELETESTRING) ShowSelection(hwnd, *s);
  return result;
}

LRESULT ResetContent(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  ToList(*s, LB_RESETCONTENT);
  s->chosen = -1;
  ShowSelection(hwnd, *s);
  return CB_OKAY;
}

LRESULT SetCurSel(HWND hwnd, int i) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return CB_ERR;
  Select(hwnd, *s, i);
  return Valid(*s, i) ? i : CB_ERR;  // -1 clears the selection and answers CB_ERR
}

// CB_SELECTSTRING: the first item after wParam that begins with the text, without regard to
// case, becomes the selection; when none does, the selection stays.
LRESULT SelectString(HWND hwnd, WPARAM start, LPARAM lp) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return CB_ERR;
  LRESULT found = ToList(*s, LB_FINDSTRING, start, lp);
  if (found < 0) return CB_ERR;
  return SetCurSel(hwnd, static_cast<int>(found));
}

LRESULT ShowDropDown(HWND hwnd, WPARAM show) {
  if (show) DropDown(hwnd);
  else CloseUp(hwnd);
  return TRUE;
}

LRESULT GetCurSel(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  return s == nullptr || Current(*s) < 0 ? CB_ERR : Current(*s);
}

LRESULT GetDroppedState(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  return s != nullptr && Dropped(*s) ? TRUE : FALSE;
}

LRESULT GetDroppedControlRect(HWND hwnd, LPARAM lp) {
  ComboState* s = StateOf(hwnd);
  RECT* out = LParamTo<RECT>(lp);
  if (s == nullptr || out == nullptr) return CB_ERR;
  RECT field;
  GetWindowRect(hwnd, &field);
  RECT list = ListPlace(hwnd, *s);
  *out = RECT{field.left, std::min(field.top, list.top), field.right, std::max(field.bottom, list.bottom)};
  return CB_OKAY;
}

// A message the list answers as it is (its LB_ twin takes the same parameters and answers
// the same values: LB_ERR is CB_ERR).
LRESULT Forward(HWND hwnd, UINT listMsg, WPARAM wp, LPARAM lp) {
  ComboState* s = StateOf(hwnd);
  return s == nullptr ? CB_ERR : ToList(*s, listMsg, wp, lp);
}

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: States().Create(hwnd); return DefWindowProc(hwnd, msg, wp, lp);
    case WM_CREATE: return OnCreate(hwnd);
    case WM_DESTROY: OnDestroy(hwnd); return 0;
    case WM_NCDESTROY: States().Destroy(hwnd); return 0;
    case WM_PAINT: return Paint(hwnd);
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: SetFont(hwnd, static_cast<HFONT>(wp), lp != 0); return 0;
    case WM_GETFONT: return StateOf(hwnd) != nullptr ? StateOf(hwnd)->font : 0;
    case WM_SETTEXT: return CB_ERR;  // the field shows an item, nothing else
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd, lp);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, lp);
    case WM_LBUTTONUP: return OnButtonUp(hwnd, lp);
    case WM_KEYDOWN: return OnKeyDown(hwnd, wp);
    case WM_SYSKEYDOWN: return OnSysKeyDown(hwnd, wp, lp);
    case WM_CHAR: return OnChar(hwnd, wp);
    case WM_SETFOCUS: return OnFocus(hwnd, true);
    case WM_KILLFOCUS: return OnFocus(hwnd, false);
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_GETDLGCODE: return DialogCode(hwnd, lp);
    case CB_ADDSTRING: return ChangeItems(hwnd, LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING: return ChangeItems(hwnd, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING: return ChangeItems(hwnd, LB_DELETESTRING, wp, lp);
    case CB_DIR: return ChangeItems(hwnd, LB_DIR, wp, lp);
    case CB_RESETCONTENT: return ResetContent(hwnd);
    case CB_GETCOUNT: return Forward(hwnd, LB_GETCOUNT, wp, lp);
    case CB_GETCURSEL: return GetCurSel(hwnd);
    case CB_SETCURSEL: return SetCurSel(hwnd, IndexOf(wp));
    case CB_GETLBTEXT: return Forward(hwnd, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return Forward(hwnd, LB_GETTEXTLEN, wp, lp);
    case CB_GETITEMDATA: return Forward(hwnd, LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA: return Forward(hwnd, LB_SETITEMDATA, wp, lp);
    case CB_FINDSTRING: return Forward(hwnd, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return Forward(hwnd, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SELECTSTRING: return SelectString(hwnd, wp, lp);
    case CB_SHOWDROPDOWN: return ShowDropDown(hwnd, wp);
    case CB_GETDROPPEDSTATE: return GetDroppedState(hwnd);
    case CB_GETDROPPEDCONTROLRECT: return GetDroppedControlRect(hwnd, lp);
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

bool IsComboDropDown(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr && w->Visible() && w->cls && w->cls == FindClass(kComboListClass);
}

void RegisterComboBoxClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = ComboBoxProc;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = "COMBOBOX";
  RegisterClass(&wc);
}

}  // namespace plat::user

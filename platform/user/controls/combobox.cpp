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
// The list is a popup window of its own (class COMBOLBOX, the list box's procedure), made when
// it opens and destroyed when it closes, so it shows over everything and may reach past the
// dialog's edges. While it is open the combo box holds the mouse capture: a press in the list
// and a release on an item choose it; a press anywhere else closes the list; a press on its
// scroll bar scrolls it. Enter and Escape close it. The arrows, Home, End, Page Up, Page Down
// and a first letter change the selection whether the list is open or not, and tell the
// parent (CBN_SELCHANGE) as a choice with the mouse does. CBN_DROPDOWN comes before the list
// opens, CBN_CLOSEUP after it closed. Messages from the program never notify.
//
// Choices made where Windows leaves room:
// - The list is as tall as the items need, up to the height the template gave it (one item
//   at least); it opens above the field when there is no room below on the screen.
// - Escape keeps the selection the arrows made while the list was open.
// - The window text (WM_GETTEXT) is the selected item's text.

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
  std::vector<std::string> items;
  int current = -1;
  int totalHeight = 0;  // as created: the field and the list
  DWORD listBar = 0;    // WS_VSCROLL when the control was made with it: the list's, not its own
  HWND list = 0;        // the drop-down list while it is open
  bool focused = false;
  bool tracking = false;  // the button is held after a press that opened the list or is in it
};

ControlStates<ComboState>& States() {
  static ControlStates<ComboState> states;
  return states;
}

ComboState* StateOf(HWND hwnd) { return States().Find(hwnd); }
DWORD StyleOf(HWND hwnd) { return ControlStyle(hwnd); }
int Count(const ComboState& s) { return static_cast<int>(s.items.size()); }
bool Valid(const ComboState& s, int i) { return i >= 0 && i < Count(s); }
int IndexOf(WPARAM wp) { return static_cast<std::int16_t>(wp); }
bool Dropped(const ComboState& s) { return s.list != 0 && Find(s.list) != nullptr; }

int FieldHeight(const ComboState& s) { return s.itemHeight + 2 * kFieldMargin; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// The selection, and the window text that shows it.
void Select(HWND hwnd, ComboState& s, int i) {
  s.current = Valid(s, i) ? i : -1;
  if (Window* w = Find(hwnd)) w->title = s.current >= 0 ? s.items[static_cast<std::size_t>(i)] : "";
  if (Dropped(s)) SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(s.current), 0);
  Redraw(hwnd);
}

std::function<const std::string&(int)> TextsOf(const ComboState& s) {
  return [&s](int i) -> const std::string& { return s.items[static_cast<std::size_t>(i)]; };
}

int Search(const ComboState& s, int start, std::string_view prefix, bool exact) {
  return SearchListTexts(Count(s), TextsOf(s), start, prefix, exact);
}

// ---- The drop-down list ---------------------------------------------------------------------

void FillList(const ComboState& s) {
  SendMessage(s.list, WM_SETREDRAW, FALSE, 0);
  SendMessage(s.list, LB_RESETCONTENT, 0, 0);
  for (const std::string& item : s.items) SendMessage(s.list, LB_ADDSTRING, 0, PtrToLParam(item.c_str()));
  SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(s.current), 0);
  SendMessage(s.list, WM_SETREDRAW, TRUE, 0);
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
  if (s == nullptr || s->list == 0) return;
  HWND list = s->list;
  s->list = 0;
  s->tracking = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (Find(list) != nullptr) DestroyWindow(list);
  Redraw(hwnd);
  NotifyParent(hwnd, CBN_CLOSEUP);
}

void DropDown(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || Dropped(*s)) return;
  NotifyParent(hwnd, CBN_DROPDOWN);
  s = StateOf(hwnd);
  if (s == nullptr || !IsWindowVisible(hwnd)) return;
  RECT r = ListPlace(hwnd, *s);
  HWND list = CreateWindow(kComboListClass, "", WS_POPUP | WS_BORDER | s->listBar, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, TopLevelOf(hwnd), 0, 0, nullptr);
  s = StateOf(hwnd);
  if (list == 0 || s == nullptr) return;
  s->list = list;
  SendMessage(list, WM_SETFONT, s->font, FALSE);
  FillList(*s);
  ShowWindow(list, SW_SHOWNA);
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
  int h = std::max<int>(1, static_cast<int>(SendMessage(s.list, LB_GETITEMHEIGHT, 0, 0)));
  int i = static_cast<int>(SendMessage(s.list, LB_GETTOPINDEX, 0, 0)) + p.y / h;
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
  bool changed = i != s->current;
  Select(hwnd, *s, i);
  if (Dropped(*s)) SendMessage(s->list, LB_SETCARETINDEX, static_cast<WPARAM>(i), 0);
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
    if (Valid(*s, s->current)) {
      const std::string& item = s->items[static_cast<std::size_t>(s->current)];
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
  if (ListItemAt(*s, at) >= 0) {
    s->tracking = true;
    SendMessage(s->list, LB_SETCURSEL, static_cast<WPARAM>(ListItemAt(*s, at)), 0);
  } else if (OnListFrame(*s, at)) {
    // The list's own scroll bar: it tracks the press itself, then the list is ours again.
    HWND list = s->list;
    SendMessage(list, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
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
  if (i >= 0) SendMessage(s->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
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
  int cur = s->current;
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

LRESULT OnChar(HWND hwnd, WPARAM ch) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || ch <= ' ' || ch > 0xFF) return 0;
  char text[2] = {static_cast<char>(ch), 0};
  int i = Search(*s, s->current, text, false);
  if (i >= 0) Choose(hwnd, i);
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

LRESULT OnCreate(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return -1;
  s->itemHeight = std::max(1, static_cast<int>(FontBaseUnits(0).cy));
  RECT r;
  GetWindowRect(hwnd, &r);
  s->totalHeight = r.bottom - r.top;
  // The field draws its own frame and the list has the bar: the control's window keeps
  // neither a border nor scroll bars of its own.
  if (Window* w = Find(hwnd)) {
    s->listBar = w->style & WS_VSCROLL;
    w->style &= ~(WS_VSCROLL | WS_HSCROLL | WS_BORDER);
  }
  FitField(hwnd, *s);
  return 0;
}

void SetFont(HWND hwnd, HFONT font, bool redraw) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return;
  s->font = font;
  s->itemHeight = std::max(1, static_cast<int>(FontBaseUnits(font).cy));
  FitField(hwnd, *s);
  if (Dropped(*s)) SendMessage(s->list, WM_SETFONT, font, TRUE);
  if (redraw) Redraw(hwnd);
}

LRESULT Insert(HWND hwnd, int at, LPARAM lp, bool sorted) {
  ComboState* s = StateOf(hwnd);
  const char* text = LParamTo<const char>(lp);
  if (s == nullptr) return CB_ERR;
  std::string item = text != nullptr ? text : "";
  at = ListInsertPlace(Count(*s), TextsOf(*s), item, at, sorted);
  if (at < 0) return at;
  s->items.insert(s->items.begin() + at, std::move(item));
  if (s->current >= at) ++s->current;
  if (Dropped(*s)) FillList(*s);
  return at;
}

LRESULT Delete(HWND hwnd, int at) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || !Valid(*s, at)) return CB_ERR;
  s->items.erase(s->items.begin() + at);
  int cur = s->current == at ? -1 : s->current > at ? s->current - 1 : s->current;
  Select(hwnd, *s, cur);
  if (Dropped(*s)) FillList(*s);
  return Count(*s);
}

LRESULT ResetContent(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  s->items.clear();
  Select(hwnd, *s, -1);
  if (Dropped(*s)) FillList(*s);
  return CB_OKAY;
}

LRESULT SetCurSel(HWND hwnd, int i) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr) return CB_ERR;
  Select(hwnd, *s, i);
  return Valid(*s, i) ? i : CB_ERR;  // -1 clears the selection and answers CB_ERR
}

LRESULT GetLbText(HWND hwnd, int i, LPARAM lp) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || !Valid(*s, i)) return CB_ERR;
  return CopyListText(s->items[static_cast<std::size_t>(i)], lp);
}

LRESULT GetLbTextLen(HWND hwnd, int i) {
  ComboState* s = StateOf(hwnd);
  if (s == nullptr || !Valid(*s, i)) return CB_ERR;
  return static_cast<LRESULT>(s->items[static_cast<std::size_t>(i)].size());
}

LRESULT FindString(HWND hwnd, int start, LPARAM lp, bool exact) {
  ComboState* s = StateOf(hwnd);
  const char* text = LParamTo<const char>(lp);
  if (s == nullptr) return CB_ERR;
  int i = Search(*s, start, text != nullptr ? text : "", exact);
  return i < 0 ? CB_ERR : i;
}

// CB_SELECTSTRING: the first item after wParam that begins with the text, without regard to
// case, becomes the selection; when none does, the selection stays.
LRESULT SelectString(HWND hwnd, int start, LPARAM lp) {
  LRESULT found = FindString(hwnd, start, lp, false);
  if (found == CB_ERR) return CB_ERR;
  return SetCurSel(hwnd, static_cast<int>(found));
}

LRESULT ShowDropDown(HWND hwnd, WPARAM show) {
  if (show) DropDown(hwnd);
  else CloseUp(hwnd);
  return TRUE;
}

LRESULT GetCount(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  return s == nullptr ? CB_ERR : Count(*s);
}

LRESULT GetCurSel(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  return s == nullptr || s->current < 0 ? CB_ERR : s->current;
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

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: States().Create(hwnd); return DefWindowProc(hwnd, msg, wp, lp);
    case WM_CREATE: return OnCreate(hwnd);
    case WM_DESTROY: CloseUp(hwnd); return 0;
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
    case CB_ADDSTRING: return Insert(hwnd, -1, lp, (StyleOf(hwnd) & CBS_SORT) != 0);
    case CB_INSERTSTRING: return Insert(hwnd, IndexOf(wp), lp, false);
    case CB_DELETESTRING: return Delete(hwnd, IndexOf(wp));
    case CB_RESETCONTENT: return ResetContent(hwnd);
    case CB_GETCOUNT: return GetCount(hwnd);
    case CB_GETCURSEL: return GetCurSel(hwnd);
    case CB_SETCURSEL: return SetCurSel(hwnd, IndexOf(wp));
    case CB_GETLBTEXT: return GetLbText(hwnd, IndexOf(wp), lp);
    case CB_GETLBTEXTLEN: return GetLbTextLen(hwnd, IndexOf(wp));
    case CB_FINDSTRING: return FindString(hwnd, IndexOf(wp), lp, false);
    case CB_FINDSTRINGEXACT: return FindString(hwnd, IndexOf(wp), lp, true);
    case CB_SELECTSTRING: return SelectString(hwnd, IndexOf(wp), lp);
    case CB_SHOWDROPDOWN: return ShowDropDown(hwnd, wp);
    case CB_GETDROPPEDSTATE: return GetDroppedState(hwnd);
    case CB_GETDROPPEDCONTROLRECT: return GetDroppedControlRect(hwnd, lp);
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

bool IsComboDropDown(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr && w->cls && w->cls == FindClass(kComboListClass);
}

void RegisterComboBoxClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = ComboBoxProc;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = "COMBOBOX";
  RegisterClass(&wc);
}

}  // namespace plat::user

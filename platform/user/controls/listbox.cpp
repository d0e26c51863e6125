// The list box control ("LISTBOX"; "COMBOLBOX" is the same control as a combo box's drop-down
// list).
//
// Styles:
//   LBS_NOTIFY       LBN_SELCHANGE and LBN_DBLCLK go to the parent (WM_COMMAND: wParam the
//                    id, lParam MAKELONG(list box, code)) when the user changes the selection
//                    or double-clicks; messages from the program never notify
//   LBS_SORT         items are kept in case-insensitive byte order of their texts, lowered
//                    (so "[..]" comes before "[abc]"); equal texts keep the order they came in
//   LBS_MULTIPLESEL  a click or Space toggles an item; the arrows move only the caret
//   LBS_EXTENDEDSEL  a click selects one item, Ctrl+click toggles one, Shift+click and
//                    Shift+arrows select from the anchor to the item; a drag selects the
//                    range it covers. With LBS_MULTIPLESEL as well, this one wins.
//   LBS_NOREDRAW     the list is not redrawn as it changes (until WM_SETREDRAW TRUE)
//   WS_VSCROLL       the platform's standard vertical bar, shown while the items do not fit
//   LBS_NOINTEGRALHEIGHT  the height stays as made; without it the list is made shorter, to
//                    whole items, when it is made and when its font changes
// Without either selection style, one item at most is selected and it is the caret item.
// Items are drawn one font height apart in the font WM_SETFONT gave (the system font before),
// the selected ones inverted in COLOR_HIGHLIGHT and COLOR_HIGHLIGHTTEXT, and the caret item
// wears the focus rectangle while the list has the focus.
//
// Choices made where Windows leaves room:
// - LB_GETCURSEL in a list with several selections answers the caret item (LB_ERR when empty);
//   LB_SETCURSEL, LB_GETSELCOUNT and LB_GETSELITEMS belong to one kind each and answer LB_ERR
//   in the other, as on Windows.
// - LB_SELECTSTRING in a list with several selections moves the caret to the item found and
//   shows it, leaving the selection alone.
// - A press below the last item counts as on the last item.
// - At most kMaxItems items (the 16-bit signed index); more answer LB_ERRSPACE.
// - LB_GETTEXT copies the whole text and its terminator, as on Windows: the caller sizes its
//   buffer with LB_GETTEXTLEN.

#include <algorithm>
#include <optional>

#include "user/controls/control_state.h"
#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr int kTextIndent = 2;  // pixels between the left edge and an item's text
constexpr int kMaxItems = 0x7FFF;  // the indices are 16-bit and signed

enum class SelectionKind : std::uint8_t { Single, Multiple, Extended };

struct Item {
  std::string text;
  bool selected = false;
  DWORD data = 0;  // LB_SETITEMDATA
};

struct ListBoxState {
  HFONT font = 0;
  int itemHeight = 16;
  std::vector<Item> items;
  int top = 0;      // the first item shown
  int caret = 0;    // the item with the focus rectangle
  int anchor = 0;   // where an extended range starts
  bool focused = false;
  bool redraw = true;
  bool wantsBar = false;  // created with WS_VSCROLL
  int madeHeight = 0;     // the outer height it was made with
  bool tracking = false;  // the button is held after a press in the list
  std::vector<bool> base;  // extended tracking: the selection the range is laid over
  bool rangeSelects = true;  // extended tracking: the range selects (else it clears)
};

ControlStates<ListBoxState>& States() {
  static ControlStates<ListBoxState> states;
  return states;
}

ListBoxState* StateOf(HWND hwnd) { return States().Find(hwnd); }
DWORD StyleOf(HWND hwnd) { return ControlStyle(hwnd); }

SelectionKind KindOf(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  if (style & LBS_EXTENDEDSEL) return SelectionKind::Extended;
  if (style & LBS_MULTIPLESEL) return SelectionKind::Multiple;
  return SelectionKind::Single;
}

int Count(const ListBoxState& s) { return static_cast<int>(s.items.size()); }

// A 16-bit index as the messages carry it (-1, 0xFFFF, meaning none or all).
int IndexOf(WPARAM wp) { return static_cast<std::int16_t>(wp); }

bool Valid(const ListBoxState& s, int i) { return i >= 0 && i < Count(s); }

std::string Lowered(std::string_view text) {
  std::string out(text);
  AnsiLower(out.data());
  return out;
}

// The sort order: bytes compared unsigned after lowering, so "[..]" comes before "[abc]" and
// "A.GIF" between them.
bool TextBefore(const std::string& a, const std::string& b) {
  std::string la = Lowered(a), lb = Lowered(b);
  return std::lexicographical_compare(la.begin(), la.end(), lb.begin(), lb.end(),
                                      [](char x, char y) {
                                        return static_cast<unsigned char>(x) <
                                               static_cast<unsigned char>(y);
                                      });
}

// The first item after `start` (-1: from the first) whose text begins with `prefix` (with
// `exact`, is `prefix`), regardless of case, going round past the end; -1 if none.
int Search(const ListBoxState& s, int start, std::string_view prefix, bool exact) {
  const int count = Count(s);
  if (count <= 0) return -1;
  std::string want = Lowered(prefix);
  int from = start >= 0 && start < count ? start + 1 : 0;
  for (int k = 0; k < count; ++k) {
    int i = (from + k) % count;
    std::string text = Lowered(s.items[static_cast<std::size_t>(i)].text);
    if (exact ? text == want : text.compare(0, want.size(), want) == 0) return i;
  }
  return -1;
}

// Where a new item goes: with `sorted` after the items that sort before it or equal it, else
// at `at` (-1: the end). -1 when `at` lies outside the list, LB_ERRSPACE when it is full.
int InsertPlace(const ListBoxState& s, const std::string& text, int at, bool sorted) {
  const int count = Count(s);
  if (count >= kMaxItems) return LB_ERRSPACE;
  if (sorted) {
    int lo = 0, hi = count;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      if (TextBefore(text, s.items[static_cast<std::size_t>(mid)].text)) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }
  if (at == -1) return count;
  return at >= 0 && at <= count ? at : -1;
}

int ClientHeight(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r.bottom - r.top;
}

// Whole items the list shows at once (at least one).
int PageSize(HWND hwnd, const ListBoxState& s) {
  return std::max(1, ClientHeight(hwnd) / std::max(1, s.itemHeight));
}

int MaxTop(HWND hwnd, const ListBoxState& s) { return std::max(0, Count(s) - PageSize(hwnd, s)); }

void Redraw(HWND hwnd) {
  ListBoxState* s = StateOf(hwnd);
  if (s != nullptr && s->redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

void UpdateScrollBar(HWND hwnd, ListBoxState& s) {
  s.top = std::clamp(s.top, 0, MaxTop(hwnd, s));
  if (!s.wantsBar || !s.redraw) return;
  SetScrollRange(hwnd, SB_VERT, 0, MaxTop(hwnd, s), FALSE);
  SetScrollPos(hwnd, SB_VERT, s.top, TRUE);
}

void SetTop(HWND hwnd, ListBoxState& s, int top) {
  top = std::clamp(top, 0, MaxTop(hwnd, s));
  if (top == s.top) return;
  s.top = top;
  UpdateScrollBar(hwnd, s);
  Redraw(hwnd);
}

void ShowItem(HWND hwnd, ListBoxState& s, int i) {
  if (!Valid(s, i)) return;
  if (i < s.top) SetTop(hwnd, s, i);
  else if (i >= s.top + PageSize(hwnd, s)) SetTop(hwnd, s, i - PageSize(hwnd, s) + 1);
}

std::vector<bool> Selection(const ListBoxState& s) {
  std::vector<bool> out;
  out.reserve(s.items.size());
  for (const Item& item : s.items) out.push_back(item.selected);
  return out;
}

void SelectOnly(ListBoxState& s, int i) {
  for (int k = 0; k < Count(s); ++k) s.items[static_cast<std::size_t>(k)].selected = k == i;
}

// The anchor-to-`to` range laid over `base`: selected, or cleared when `selects` is false.
void SelectRange(ListBoxState& s, const std::vector<bool>& base, int to, bool selects) {
  int lo = std::min(s.anchor, to), hi = std::max(s.anchor, to);
  for (int k = 0; k < Count(s); ++k) {
    bool inRange = k >= lo && k <= hi;
    bool was = static_cast<std::size_t>(k) < base.size() && base[static_cast<std::size_t>(k)];
    s.items[static_cast<std::size_t>(k)].selected = inRange ? selects : was;
  }
}

void Notify(HWND hwnd, WORD code) {
  if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, code);
}

// After a user action: redraws, and tells the parent when the selection changed. The parent
// may destroy the list while it is told, so this comes last.
void Finish(HWND hwnd, const std::vector<bool>& before) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr) return;
  Redraw(hwnd);
  if (Selection(*s) != before) Notify(hwnd, LBN_SELCHANGE);
}

// ---- Painting ---------------------------------------------------------------------------------

RECT ItemRect(HWND hwnd, const ListBoxState& s, int i) {
  RECT client;
  GetClientRect(hwnd, &client);
  int y = (i - s.top) * s.itemHeight;
  return RECT{0, y, client.right, y + s.itemHeight};
}

LRESULT Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ListBoxState* s = StateOf(hwnd);
  if (s != nullptr) {
    RECT client;
    GetClientRect(hwnd, &client);
    HGDIOBJ oldFont = s->font != 0 ? SelectObject(dc, s->font) : 0;
    bool owned = false;
    HBRUSH back = ControlColors(hwnd, dc, CTLCOLOR_LISTBOX, owned);
    FillRect(dc, &client, back);
    if (owned) DeleteObject(back);
    COLORREF text = IsWindowEnabled(hwnd) ? GetTextColor(dc) : SysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    int last = std::min(Count(*s), s->top + PageSize(hwnd, *s) + 1);
    for (int i = s->top; i < last; ++i) {
      const Item& item = s->items[static_cast<std::size_t>(i)];
      RECT r = ItemRect(hwnd, *s, i);
      if (item.selected) FillColor(dc, r, SysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, item.selected ? SysColor(COLOR_HIGHLIGHTTEXT) : text);
      TextOut(dc, kTextIndent, r.top, item.text.c_str(), static_cast<int>(item.text.size()));
    }
    // The caret item wears the focus rectangle; an empty list shows it where the first item
    // would be.
    if (s->focused && s->caret >= s->top && s->caret < s->top + PageSize(hwnd, *s) + 1) {
      RECT r = ItemRect(hwnd, *s, s->caret);
      DrawFocusRect(dc, &r);
    }
    if (oldFont != 0) SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

// ---- Mouse ----------------------------------------------------------------------------------

int ClientY(LPARAM lp) { return static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lp))); }

// The item at client y, scrolling the list one item when y lies above or below it (a drag
// past an edge); -1 for an empty list.
int ItemAtY(HWND hwnd, ListBoxState& s, int y, bool scroll) {
  if (Count(s) == 0) return -1;
  if (y < 0) {
    if (scroll) SetTop(hwnd, s, s.top - 1);
    return s.top;
  }
  int i = s.top + y / std::max(1, s.itemHeight);
  if (scroll && y >= ClientHeight(hwnd)) {
    SetTop(hwnd, s, s.top + 1);
    i = std::min(Count(s) - 1, s.top + PageSize(hwnd, s) - 1);
  }
  return std::min(i, Count(s) - 1);
}

LRESULT OnButtonDown(HWND hwnd, WPARAM keys, LPARAM lp, bool doubleClick) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  int i = ItemAtY(hwnd, *s, ClientY(lp), false);
  if (i < 0) return 0;
  std::vector<bool> before = Selection(*s);
  bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
  switch (KindOf(hwnd)) {
    case SelectionKind::Single: SelectOnly(*s, i); break;
    case SelectionKind::Multiple:
      // The second press of a double click leaves the item as the first press made it.
      if (!doubleClick) s->items[static_cast<std::size_t>(i)].selected = !before[static_cast<std::size_t>(i)];
      s->anchor = i;
      break;
    case SelectionKind::Extended:
      if (shift) {
        s->anchor = std::clamp(s->anchor, 0, Count(*s) - 1);
        s->base = ctrl ? before : std::vector<bool>(before.size(), false);
        s->rangeSelects = true;
      } else {
        s->anchor = i;
        s->base = ctrl ? before : std::vector<bool>(before.size(), false);
        s->rangeSelects = ctrl && !doubleClick ? !before[static_cast<std::size_t>(i)] : true;
      }
      SelectRange(*s, s->base, i, s->rangeSelects);
      break;
  }
  s->caret = i;
  s->tracking = true;
  SetCapture(hwnd);
  Finish(hwnd, before);
  if (doubleClick && StateOf(hwnd) != nullptr) Notify(hwnd, LBN_DBLCLK);
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, LPARAM lp) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || !s->tracking) return 0;
  int i = ItemAtY(hwnd, *s, ClientY(lp), true);
  if (i < 0 || i == s->caret) return 0;
  std::vector<bool> before = Selection(*s);
  switch (KindOf(hwnd)) {
    case SelectionKind::Single: SelectOnly(*s, i); break;
    case SelectionKind::Multiple: break;  // the drag only moves the caret
    case SelectionKind::Extended: SelectRange(*s, s->base, i, s->rangeSelects); break;
  }
  s->caret = i;
  Finish(hwnd, before);
  return 0;
}

LRESULT OnButtonUp(HWND hwnd) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || !s->tracking) return 0;
  s->tracking = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  return 0;
}

// ---- Keyboard -------------------------------------------------------------------------------

// Moves the caret to `to` as a key does: in a single list it selects; in an extended list it
// selects that item alone, or with Shift the range from the anchor, or with Ctrl nothing.
void KeyTo(HWND hwnd, ListBoxState& s, int to, bool shift, bool ctrl) {
  if (Count(s) == 0) return;
  to = std::clamp(to, 0, Count(s) - 1);
  std::vector<bool> before = Selection(s);
  switch (KindOf(hwnd)) {
    case SelectionKind::Single: SelectOnly(s, to); break;
    case SelectionKind::Multiple: break;
    case SelectionKind::Extended:
      if (shift) {
        SelectRange(s, ctrl ? before : std::vector<bool>(before.size(), false), to, true);
      } else if (!ctrl) {
        SelectOnly(s, to);
        s.anchor = to;
      }
      break;
  }
  s.caret = to;
  ShowItem(hwnd, s, to);
  Finish(hwnd, before);
}

LRESULT OnKeyDown(HWND hwnd, WPARAM vk) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || Count(*s) == 0) return 0;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int page = PageSize(hwnd, *s);
  int caret = std::clamp(s->caret, 0, Count(*s) - 1);
  switch (vk) {
    case VK_UP:
    case VK_LEFT: KeyTo(hwnd, *s, caret - 1, shift, ctrl); break;
    case VK_DOWN:
    case VK_RIGHT: KeyTo(hwnd, *s, caret + 1, shift, ctrl); break;
    case VK_PRIOR: KeyTo(hwnd, *s, caret - std::max(1, page - 1), shift, ctrl); break;
    case VK_NEXT: KeyTo(hwnd, *s, caret + std::max(1, page - 1), shift, ctrl); break;
    case VK_HOME: KeyTo(hwnd, *s, 0, shift, ctrl); break;
    case VK_END: KeyTo(hwnd, *s, Count(*s) - 1, shift, ctrl); break;
    case VK_SPACE: {
      SelectionKind kind = KindOf(hwnd);
      if (kind == SelectionKind::Single) break;
      std::vector<bool> before = Selection(*s);
      Item& item = s->items[static_cast<std::size_t>(caret)];
      if (kind == SelectionKind::Multiple || ctrl) item.selected = !item.selected;
      else SelectOnly(*s, caret);
      s->anchor = caret;
      Finish(hwnd, before);
      break;
    }
    default: break;
  }
  return 0;
}

// A character moves to the next item that begins with it.
LRESULT OnChar(HWND hwnd, WPARAM ch) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || ch <= ' ' || ch > 0xFF) return 0;
  char text[2] = {static_cast<char>(ch), 0};
  int i = Search(*s, s->caret, text, false);
  if (i >= 0) KeyTo(hwnd, *s, i, false, false);
  return 0;
}

LRESULT OnVScroll(HWND hwnd, WPARAM code, LPARAM lp) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  int page = std::max(1, PageSize(hwnd, *s) - 1);
  switch (code) {
    case SB_LINEUP: SetTop(hwnd, *s, s->top - 1); break;
    case SB_LINEDOWN: SetTop(hwnd, *s, s->top + 1); break;
    case SB_PAGEUP: SetTop(hwnd, *s, s->top - page); break;
    case SB_PAGEDOWN: SetTop(hwnd, *s, s->top + page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetTop(hwnd, *s, LOWORD(static_cast<DWORD>(lp))); break;
    case SB_TOP: SetTop(hwnd, *s, 0); break;
    case SB_BOTTOM: SetTop(hwnd, *s, Count(*s)); break;
    default: break;
  }
  return 0;
}

LRESULT OnFocus(HWND hwnd, bool gained) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  s->focused = gained;
  if (!gained && s->tracking) OnButtonUp(hwnd);
  Redraw(hwnd);
  NotifyParent(hwnd, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
  return 0;
}

// ---- Messages -------------------------------------------------------------------------------

// Shortens the list to whole items (from the height it was made with, so a change of font
// does not shorten it again and again).
void FitWholeItems(HWND hwnd, ListBoxState& s) {
  if (StyleOf(hwnd) & LBS_NOINTEGRALHEIGHT) return;
  RECT outer;
  GetWindowRect(hwnd, &outer);
  int frame = (outer.bottom - outer.top) - ClientHeight(hwnd);
  int client = s.madeHeight - frame;
  if (client <= s.itemHeight) return;
  int height = frame + client - client % s.itemHeight;
  if (height != outer.bottom - outer.top)
    SetWindowPos(hwnd, 0, 0, 0, outer.right - outer.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetFont(HWND hwnd, HFONT font, bool redraw) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr) return;
  s->font = font;
  s->itemHeight = std::max(1, static_cast<int>(FontBaseUnits(font).cy));
  FitWholeItems(hwnd, *s);
  UpdateScrollBar(hwnd, *s);
  if (redraw) Redraw(hwnd);
}

// Items at or after `at` moved by `by` (an insertion or a removal there): the caret and the
// anchor follow their items.
void Shift(ListBoxState& s, int at, int by) {
  if (s.caret >= at) s.caret = std::max(at, s.caret + by);
  if (s.anchor >= at) s.anchor = std::max(at, s.anchor + by);
  s.caret = std::clamp(s.caret, 0, std::max(0, Count(s) - 1));
  s.anchor = std::clamp(s.anchor, 0, std::max(0, Count(s) - 1));
}

LRESULT Insert(HWND hwnd, int at, LPARAM lp, bool sorted) {
  ListBoxState* s = StateOf(hwnd);
  const char* text = LParamTo<const char>(lp);
  if (s == nullptr) return LB_ERR;
  Item item{text != nullptr ? text : "", false, 0};
  at = InsertPlace(*s, item.text, at, sorted);
  if (at < 0) return at;
  s->items.insert(s->items.begin() + at, std::move(item));
  if (Count(*s) > 1) Shift(*s, at, 1);
  UpdateScrollBar(hwnd, *s);
  Redraw(hwnd);
  return at;
}

LRESULT Delete(HWND hwnd, int at) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || !Valid(*s, at)) return LB_ERR;
  s->items.erase(s->items.begin() + at);
  Shift(*s, at + 1, -1);
  UpdateScrollBar(hwnd, *s);
  Redraw(hwnd);
  return Count(*s);
}

LRESULT ResetContent(HWND hwnd) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  s->items.clear();
  s->top = s->caret = s->anchor = 0;
  UpdateScrollBar(hwnd, *s);
  Redraw(hwnd);
  return 0;
}

LRESULT SetCurSel(HWND hwnd, int i) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || KindOf(hwnd) != SelectionKind::Single) return LB_ERR;
  SelectOnly(*s, Valid(*s, i) ? i : -1);
  Redraw(hwnd);
  if (!Valid(*s, i)) return LB_ERR;  // -1 clears the selection and answers LB_ERR
  s->caret = s->anchor = i;
  ShowItem(hwnd, *s, i);
  return i;
}

LRESULT GetCurSel(HWND hwnd) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || Count(*s) == 0) return LB_ERR;
  if (KindOf(hwnd) != SelectionKind::Single) return s->caret;
  for (int i = 0; i < Count(*s); ++i)
    if (s->items[static_cast<std::size_t>(i)].selected) return i;
  return LB_ERR;
}

// LB_SETSEL: wParam select or clear, lParam's low word the item or -1 for all.
LRESULT SetSel(HWND hwnd, WPARAM select, LPARAM lp) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || KindOf(hwnd) == SelectionKind::Single) return LB_ERR;
  int i = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lp)));
  if (i == -1) {
    for (Item& item : s->items) item.selected = select != 0;
  } else {
    if (!Valid(*s, i)) return LB_ERR;
    s->items[static_cast<std::size_t>(i)].selected = select != 0;
    s->caret = i;
  }
  Redraw(hwnd);
  return 0;
}

// LB_SELITEMRANGE: wParam select or clear, lParam MAKELONG(first, last).
LRESULT SelItemRange(HWND hwnd, WPARAM select, LPARAM lp) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || KindOf(hwnd) == SelectionKind::Single) return LB_ERR;
  int first = LOWORD(static_cast<DWORD>(lp)), last = HIWORD(static_cast<DWORD>(lp));
  for (int i = std::max(0, first); i <= last && i < Count(*s); ++i)
    s->items[static_cast<std::size_t>(i)].selected = select != 0;
  Redraw(hwnd);
  return 0;
}

LRESULT GetSelCount(HWND hwnd) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || KindOf(hwnd) == SelectionKind::Single) return LB_ERR;
  return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; });
}

// LB_GETSELITEMS: at most wParam indices into the int array lParam names.
LRESULT GetSelItems(HWND hwnd, WPARAM capacity, LPARAM lp) {
  ListBoxState* s = StateOf(hwnd);
  int* out = LParamTo<int>(lp);
  if (s == nullptr || KindOf(hwnd) == SelectionKind::Single || out == nullptr) return LB_ERR;
  int n = 0;
  for (int i = 0; i < Count(*s) && n < capacity; ++i)
    if (s->items[static_cast<std::size_t>(i)].selected) out[n++] = i;
  return n;
}

// The whole text and its terminator, as Windows copies it: the caller sizes the buffer with
// LB_GETTEXTLEN.
LRESULT GetText(HWND hwnd, int i, LPARAM lp) {
  ListBoxState* s = StateOf(hwnd);
  char* out = LParamTo<char>(lp);
  if (s == nullptr || !Valid(*s, i) || out == nullptr) return LB_ERR;
  const std::string& text = s->items[static_cast<std::size_t>(i)].text;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = '\0';
  return static_cast<LRESULT>(text.size());
}

LRESULT FindString(HWND hwnd, int start, LPARAM lp, bool exact) {
  ListBoxState* s = StateOf(hwnd);
  const char* text = LParamTo<const char>(lp);
  if (s == nullptr) return LB_ERR;
  int i = Search(*s, start, text != nullptr ? text : "", exact);
  return i < 0 ? LB_ERR : i;
}

LRESULT SelectString(HWND hwnd, int start, LPARAM lp) {
  ListBoxState* s = StateOf(hwnd);
  LRESULT found = FindString(hwnd, start, lp, false);
  if (s == nullptr || found == LB_ERR) return LB_ERR;
  int i = static_cast<int>(found);
  if (KindOf(hwnd) == SelectionKind::Single) return SetCurSel(hwnd, i);
  s->caret = i;
  ShowItem(hwnd, *s, i);
  Redraw(hwnd);
  return i;
}

LRESULT SetTopIndex(HWND hwnd, int i) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || !Valid(*s, i)) return LB_ERR;
  SetTop(hwnd, *s, i);
  return 0;
}

LRESULT SetCaretIndex(HWND hwnd, int i) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || !Valid(*s, i)) return LB_ERR;
  s->caret = i;
  ShowItem(hwnd, *s, i);
  Redraw(hwnd);
  return 0;
}

LRESULT GetItemRect(HWND hwnd, int i, LPARAM lp) {
  ListBoxState* s = StateOf(hwnd);
  RECT* out = LParamTo<RECT>(lp);
  if (s == nullptr || !Valid(*s, i) || out == nullptr) return LB_ERR;
  *out = ItemRect(hwnd, *s, i);
  return 0;
}

LRESULT ItemData(HWND hwnd, int i, std::optional<LPARAM> set) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || !Valid(*s, i)) return LB_ERR;
  DWORD& data = s->items[static_cast<std::size_t>(i)].data;
  if (set) data = static_cast<DWORD>(*set);
  return set ? 0 : static_cast<LRESULT>(data);
}

LRESULT OnSetRedraw(HWND hwnd, WPARAM on) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  s->redraw = on != 0;
  if (s->redraw) {
    UpdateScrollBar(hwnd, *s);
    Redraw(hwnd);
  }
  return 0;
}

LRESULT OnCreate(HWND hwnd) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr) return -1;
  DWORD style = StyleOf(hwnd);
  s->wantsBar = (style & WS_VSCROLL) != 0;
  s->redraw = (style & LBS_NOREDRAW) == 0;
  s->itemHeight = std::max(1, static_cast<int>(FontBaseUnits(0).cy));
  RECT outer;
  GetWindowRect(hwnd, &outer);
  s->madeHeight = outer.bottom - outer.top;
  FitWholeItems(hwnd, *s);
  // The bar shows only while the items do not fit.
  if (s->wantsBar) SetScrollRange(hwnd, SB_VERT, 0, 0, FALSE);
  return 0;
}

LRESULT GetCount(HWND hwnd) {
  ListBoxState* s = StateOf(hwnd);
  return s == nullptr ? LB_ERR : Count(*s);
}

LRESULT GetSel(HWND hwnd, int i) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || !Valid(*s, i)) return LB_ERR;
  return s->items[static_cast<std::size_t>(i)].selected ? 1 : 0;
}

LRESULT GetTextLen(HWND hwnd, int i) {
  ListBoxState* s = StateOf(hwnd);
  if (s == nullptr || !Valid(*s, i)) return LB_ERR;
  return static_cast<LRESULT>(s->items[static_cast<std::size_t>(i)].text.size());
}

LRESULT OnSize(HWND hwnd) {
  if (ListBoxState* s = StateOf(hwnd)) UpdateScrollBar(hwnd, *s);
  return 0;
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: States().Create(hwnd); return DefWindowProc(hwnd, msg, wp, lp);
    case WM_CREATE: return OnCreate(hwnd);
    case WM_NCDESTROY: States().Destroy(hwnd); return 0;
    case WM_PAINT: return Paint(hwnd);
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: return OnSize(hwnd);
    case WM_SETFONT: SetFont(hwnd, static_cast<HFONT>(wp), lp != 0); return 0;
    case WM_GETFONT: return StateOf(hwnd) != nullptr ? StateOf(hwnd)->font : 0;
    case WM_SETREDRAW: return OnSetRedraw(hwnd, wp);
    case WM_LBUTTONDOWN: return OnButtonDown(hwnd, wp, lp, false);
    case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd, wp, lp, true);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, lp);
    case WM_LBUTTONUP: return OnButtonUp(hwnd);
    case WM_KEYDOWN: return OnKeyDown(hwnd, wp);
    case WM_CHAR: return OnChar(hwnd, wp);
    case WM_VSCROLL: return OnVScroll(hwnd, wp, lp);
    case WM_SETFOCUS: return OnFocus(hwnd, true);
    case WM_KILLFOCUS: return OnFocus(hwnd, false);
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return Insert(hwnd, -1, lp, (StyleOf(hwnd) & LBS_SORT) != 0);
    case LB_INSERTSTRING: return Insert(hwnd, IndexOf(wp), lp, false);
    case LB_DELETESTRING: return Delete(hwnd, IndexOf(wp));
    case LB_RESETCONTENT: return ResetContent(hwnd);
    case LB_SETSEL: return SetSel(hwnd, wp, lp);
    case LB_SETCURSEL: return SetCurSel(hwnd, IndexOf(wp));
    case LB_GETSEL: return GetSel(hwnd, IndexOf(wp));
    case LB_GETCURSEL: return GetCurSel(hwnd);
    case LB_GETTEXT: return GetText(hwnd, IndexOf(wp), lp);
    case LB_GETTEXTLEN: return GetTextLen(hwnd, IndexOf(wp));
    case LB_GETCOUNT: return GetCount(hwnd);
    case LB_SELECTSTRING: return SelectString(hwnd, IndexOf(wp), lp);
    case LB_FINDSTRING: return FindString(hwnd, IndexOf(wp), lp, false);
    case LB_FINDSTRINGEXACT: return FindString(hwnd, IndexOf(wp), lp, true);
    case LB_GETTOPINDEX: return StateOf(hwnd) != nullptr ? StateOf(hwnd)->top : LB_ERR;
    case LB_SETTOPINDEX: return SetTopIndex(hwnd, IndexOf(wp));
    case LB_GETSELCOUNT: return GetSelCount(hwnd);
    case LB_GETSELITEMS: return GetSelItems(hwnd, wp, lp);
    case LB_SELITEMRANGE: return SelItemRange(hwnd, wp, lp);
    case LB_GETCARETINDEX: return StateOf(hwnd) != nullptr ? StateOf(hwnd)->caret : LB_ERR;
    case LB_SETCARETINDEX: return SetCaretIndex(hwnd, IndexOf(wp));
    case LB_GETITEMRECT: return GetItemRect(hwnd, IndexOf(wp), lp);
    case LB_GETITEMHEIGHT: return StateOf(hwnd) != nullptr ? StateOf(hwnd)->itemHeight : LB_ERR;
    case LB_GETITEMDATA: return ItemData(hwnd, IndexOf(wp), std::nullopt);
    case LB_SETITEMDATA: return ItemData(hwnd, IndexOf(wp), lp);
    case LB_DIR: return AddDirectoryItems(hwnd, static_cast<UINT>(wp), LParamTo<const char>(lp));
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

void RegisterListBoxClass() {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ListBoxProc;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = "LISTBOX";
  RegisterClass(&wc);
  wc.lpszClassName = kComboListClass;
  RegisterClass(&wc);
}

}  // namespace plat::user

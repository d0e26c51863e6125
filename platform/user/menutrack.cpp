// The menu loop: the menu bar and its popups driven by the mouse, the keyboard and the
// script, as a modal loop of its own that pumps the queue the way Windows' menu loop does.
//
// - The loop starts from DefWindowProc: a button press on the menu bar (WM_NCLBUTTONDOWN
//   with HTMENU, then WM_SYSCOMMAND SC_MOUSEMENU), Alt or F10 released alone, or Alt with a
//   letter (WM_SYSCHAR, then WM_SYSCOMMAND SC_KEYMENU). It sends WM_INITMENU once, then
//   WM_INITMENUPOPUP before each popup opens, and WM_MENUSELECT as the selection moves
//   (wParam the item's command or the popup's handle, lParam its flags and menu; flags 0xFFFF
//   when the menu closes).
// - While it runs, the loop takes every message itself: keyboard and mouse input drive the
//   menu, every other message is dispatched, so posted messages and painting go on. It holds
//   the mouse capture, so all mouse input reaches it with its screen point.
// - A choice closes the menu first and then posts WM_COMMAND (wParam the command, lParam 0),
//   so a loop that reads the queue sees it as Windows delivers it. A grayed or disabled item,
//   or an item of a grayed popup, gives no command.
// - Each open popup is a top-level popup window of its own (its own surface), shown without
//   being activated and destroyed when it closes.
//
// Choices made where Windows leaves room:
// - A click outside the bar and the popups closes the menu, and the click is used up.
// - Releasing the button over a grayed item or a separator leaves the menu open; Enter or a
//   mnemonic on a grayed item closes it without a command.
// - A mnemonic that matches nothing beeps and leaves the menu as it is.
// - A system command (the host's close box, the end-of-script close) or the script's `menu`
//   arriving while the menu is open closes the menu first and is then carried out.

#include <cctype>

#include "user/menu_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr char kPopupClass[] = "#MenuPopup";

struct Level {
  HMENU menu = 0;
  HWND window = 0;
  int selected = -1;
};

struct Tracker {
  bool active = false;
  HWND owner = 0;
  HMENU bar = 0;
  int barSel = -1;
  bool dropped = false;       // moving along the bar opens each popup
  std::vector<Level> levels;  // the open popups, the first one belongs to the bar item
  bool done = false;
  bool closeOnUp = false;  // the press was on the bar item whose popup was already open
  UINT chosen = 0;
  bool haveChoice = false;
  bool havePending = false;
  MSG pending{};  // a message to carry out once the menu has closed
};

Tracker& State() {
  static Tracker tracker;  // one menu is tracked at a time, as on Windows
  return tracker;
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    for (const Level& level : State().levels)
      if (level.window == hwnd) DrawPopupMenu(hwnd, level.menu, level.selected);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

bool EnsurePopupClass() {
  if (FindClass(kPopupClass)) return true;
  WNDCLASS wc{};
  wc.lpfnWndProc = PopupProc;
  wc.lpszClassName = kPopupClass;
  return RegisterClass(&wc) != 0;
}

Menu* MenuOf(HMENU menu) {
  return FindMenu(menu);
}

MenuItem* ItemAt(HMENU menu, int index) {
  Menu* m = MenuOf(menu);
  if (m == nullptr || index < 0 || index >= static_cast<int>(m->items.size())) return nullptr;
  return &m->items[static_cast<std::size_t>(index)];
}

bool Inactive(const MenuItem& item) {
  return (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
}
bool Separator(const MenuItem& item) {
  return (item.flags & MF_SEPARATOR) != 0;
}
bool OpensPopup(const MenuItem& item) {
  return (item.flags & MF_POPUP) != 0 && item.popup != 0;
}

void SendMenuSelect(HMENU menu, int index) {
  Tracker& t = State();
  MenuItem* item = ItemAt(menu, index);
  if (item == nullptr) return;
  WPARAM wp = OpensPopup(*item) ? static_cast<WPARAM>(item->popup) : static_cast<WPARAM>(item->id);
  Send(t.owner, WM_MENUSELECT, wp, MAKELPARAM(static_cast<WORD>(item->flags & 0xFFFF), menu));
}

void RedrawBar() {
  if (IsShowing(State().owner)) DrawMenuBarRow(State().owner);
}

void RedrawLevel(std::size_t n) {
  Tracker& t = State();
  if (n < t.levels.size())
    DrawPopupMenu(t.levels[n].window, t.levels[n].menu, t.levels[n].selected);
}

void CloseLevelsFrom(std::size_t n) {
  Tracker& t = State();
  while (t.levels.size() > n) {
    HWND window = t.levels.back().window;
    t.levels.pop_back();
    DestroyWindow(window);
  }
}

// Opens a popup at a screen point (moved left or up to stay on the screen).
void OpenPopup(HMENU popup, int index, POINT at, bool selectFirst, bool selectLast = false) {
  Tracker& t = State();
  Send(t.owner, WM_INITMENUPOPUP, popup, MAKELPARAM(static_cast<WORD>(index), 0));
  Menu* m = MenuOf(popup);
  if (!t.active || m == nullptr || !EnsurePopupClass()) return;
  PopupLayout layout = LayOutPopup(t.owner, popup);
  SIZE screen = backend::Current().ScreenSize();
  int x = std::max(0, std::min(at.x, static_cast<int>(screen.cx) - layout.width));
  int y = std::max(0, std::min(at.y, static_cast<int>(screen.cy) - layout.height));
  HWND window = CreateWindow(kPopupClass, "", WS_POPUP | WS_BORDER, x, y, layout.width,
                             layout.height, t.owner, 0, 0, nullptr);
  if (window == 0) return;
  Level level{popup, window, -1};
  if (selectFirst || selectLast) {
    int count = static_cast<int>(m->items.size());
    for (int k = 0; k < count; ++k) {
      int i = selectLast ? count - 1 - k : k;
      if (!Separator(m->items[static_cast<std::size_t>(i)])) {
        level.selected = i;
        break;
      }
    }
  }
  t.levels.push_back(level);
  ShowWindow(window, SW_SHOWNA);
  RedrawLevel(t.levels.size() - 1);
  if (level.selected >= 0) SendMenuSelect(popup, level.selected);
}

// Selects bar item i; with `open`, its popup drops down (not for a grayed popup).
void SelectBar(int i, bool open, bool selectFirst, bool selectLast = false) {
  Tracker& t = State();
  MenuItem* item = ItemAt(t.bar, i);
  if (item == nullptr) return;
  if (i != t.barSel || t.levels.empty()) CloseLevelsFrom(0);
  bool changed = i != t.barSel;
  t.barSel = i;
  if (changed) {
    RedrawBar();
    SendMenuSelect(t.bar, i);
  }
  item = ItemAt(t.bar, i);
  if (item == nullptr || !open || !OpensPopup(*item) || Inactive(*item) || !t.levels.empty())
    return;
  Window* w = Find(t.owner);
  if (w == nullptr) return;
  LayOutMenuBar(t.owner);
  item = ItemAt(t.bar, i);
  if (item == nullptr) return;
  // The popup drops from its own item, on whichever row of the bar that item lies.
  OpenPopup(item->popup, i, POINT{w->rect.left + item->left, w->rect.top + item->bottom},
            selectFirst, selectLast);
}

void SelectInLevel(std::size_t n, int index) {
  Tracker& t = State();
  if (n >= t.levels.size()) return;
  CloseLevelsFrom(n + 1);
  if (t.levels[n].selected == index) return;
  t.levels[n].selected = index;
  RedrawLevel(n);
  if (index >= 0) SendMenuSelect(t.levels[n].menu, index);
}

// Opens the nested popup of the selected item of level n.
void OpenNested(std::size_t n, bool selectFirst) {
  Tracker& t = State();
  if (n >= t.levels.size() || t.levels.size() > n + 1) return;
  MenuItem* item = ItemAt(t.levels[n].menu, t.levels[n].selected);
  Window* pw = Find(t.levels[n].window);
  if (item == nullptr || pw == nullptr || !OpensPopup(*item) || Inactive(*item)) return;
  PopupLayout layout = LayOutPopup(t.owner, t.levels[n].menu);
  RECT r = layout.items[static_cast<std::size_t>(t.levels[n].selected)];
  OpenPopup(item->popup, t.levels[n].selected, POINT{pw->rect.right - 2, pw->rect.top + r.top},
            selectFirst);
}

void End(UINT command = 0, bool choose = false) {
  Tracker& t = State();
  t.done = true;
  t.haveChoice = choose;
  t.chosen = command;
}

// Chooses an item: its command when it is enabled, nothing otherwise. `stayWhenInactive`:
// a mouse release on a grayed item leaves the menu open.
void ChooseItem(const MenuItem& item, bool stayWhenInactive) {
  if (Inactive(item)) {
    if (!stayWhenInactive) End();
    return;
  }
  End(item.id, true);
}

bool Begin(HWND owner) {
  Tracker& t = State();
  if (t.active) return false;
  HMENU bar = GetMenu(owner);
  if (bar == 0) return false;
  t = Tracker{};
  t.active = true;
  t.owner = owner;
  t.bar = bar;
  SetCapture(owner);
  Send(owner, WM_INITMENU, bar, 0);
  t.bar = GetMenu(owner);
  if (t.bar == 0 || !IsWindow(owner)) t.done = true;
  return true;
}

// Closes everything and carries out the choice and the pending message.
void Finish() {
  Tracker& t = State();
  CloseLevelsFrom(0);
  t.barSel = -1;
  HWND owner = t.owner;
  if (GetCapture() == owner) ReleaseCapture();
  if (IsWindow(owner)) {
    RedrawBar();
    Send(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  }
  bool choose = t.haveChoice && IsWindow(owner);
  UINT command = t.chosen;
  bool pending = t.havePending;
  MSG message = t.pending;
  t = Tracker{};
  if (choose) PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(command), 0);
  if (pending) DispatchMessage(&message);
}

// ---- Keyboard -------------------------------------------------------------------------------

int Step(HMENU menu, int from, int delta) {
  Menu* m = MenuOf(menu);
  if (m == nullptr || m->items.empty()) return -1;
  int count = static_cast<int>(m->items.size());
  int i = from;
  for (int k = 0; k < count; ++k) {
    i = ((i < 0 ? (delta > 0 ? -1 : 0) : i) + delta + count) % count;
    if (!Separator(m->items[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

int FindMnemonic(HMENU menu, char ch) {
  Menu* m = MenuOf(menu);
  if (m == nullptr) return -1;
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if (!Separator(m->items[i]) && MnemonicOf(m->items[i].text) == ch) return static_cast<int>(i);
  return -1;
}

void MoveOnBar(int delta) {
  Tracker& t = State();
  int next = Step(t.bar, t.barSel, delta);
  if (next >= 0) SelectBar(next, t.dropped, true);
}

void OnMnemonic(char ch) {
  Tracker& t = State();
  if (t.levels.empty()) {
    int i = FindMnemonic(t.bar, ch);
    if (i < 0) {
      MessageBeep(0);
      return;
    }
    MenuItem* item = ItemAt(t.bar, i);
    if (OpensPopup(*item)) {
      t.dropped = true;
      SelectBar(i, true, true);
    } else {
      SelectBar(i, false, false);
      if (MenuItem* again = ItemAt(t.bar, i)) ChooseItem(*again, false);
    }
    return;
  }
  std::size_t n = t.levels.size() - 1;
  int i = FindMnemonic(t.levels[n].menu, ch);
  if (i < 0) {
    MessageBeep(0);
    return;
  }
  SelectInLevel(n, i);
  MenuItem* item = ItemAt(t.levels[n].menu, i);
  if (item == nullptr) return;
  if (OpensPopup(*item))
    OpenNested(n, true);
  else
    ChooseItem(*item, false);
}

void OnKey(int vk) {
  Tracker& t = State();
  std::size_t depth = t.levels.size();
  switch (vk) {
    case VK_MENU:
    case VK_F10: End(); return;
    case VK_ESCAPE:
      if (depth > 1) {
        CloseLevelsFrom(depth - 1);
      } else if (depth == 1) {
        CloseLevelsFrom(0);
        t.dropped = false;
      } else {
        End();
      }
      return;
    case VK_LEFT:
      if (depth > 1)
        CloseLevelsFrom(depth - 1);
      else
        MoveOnBar(-1);
      return;
    case VK_RIGHT: {
      if (depth > 0) {
        MenuItem* item = ItemAt(t.levels[depth - 1].menu, t.levels[depth - 1].selected);
        if (item != nullptr && OpensPopup(*item) && !Inactive(*item)) {
          OpenNested(depth - 1, true);
          return;
        }
      }
      MoveOnBar(+1);
      return;
    }
    case VK_UP:
    case VK_DOWN: {
      int delta = vk == VK_DOWN ? 1 : -1;
      if (depth == 0) {
        t.dropped = true;
        SelectBar(t.barSel, true, vk == VK_DOWN, vk == VK_UP);
        return;
      }
      Level& level = t.levels[depth - 1];
      int next = Step(level.menu, level.selected, delta);
      if (next >= 0) SelectInLevel(depth - 1, next);
      return;
    }
    case VK_RETURN: {
      if (depth == 0) {
        MenuItem* item = ItemAt(t.bar, t.barSel);
        if (item == nullptr) return;
        if (OpensPopup(*item)) {
          t.dropped = true;
          SelectBar(t.barSel, true, true);
        } else {
          ChooseItem(*item, false);
        }
        return;
      }
      MenuItem* item = ItemAt(t.levels[depth - 1].menu, t.levels[depth - 1].selected);
      if (item == nullptr) return;
      if (OpensPopup(*item))
        OpenNested(depth - 1, true);
      else
        ChooseItem(*item, false);
      return;
    }
    default:
      if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) OnMnemonic(static_cast<char>(vk));
      return;
  }
}

// ---- Mouse ----------------------------------------------------------------------------------

struct Hit {
  enum class Kind { None, Bar, Popup } kind = Kind::None;
  std::size_t level = 0;
  int index = -1;
};

Hit HitTest(POINT pt) {
  Tracker& t = State();
  for (std::size_t n = t.levels.size(); n-- > 0;) {
    Window* w = Find(t.levels[n].window);
    if (w == nullptr) continue;
    if (pt.x < w->rect.left || pt.x >= w->rect.right || pt.y < w->rect.top ||
        pt.y >= w->rect.bottom)
      continue;
    Hit hit{Hit::Kind::Popup, n, -1};
    PopupLayout layout = LayOutPopup(t.owner, t.levels[n].menu);
    int y = pt.y - w->rect.top;
    for (std::size_t i = 0; i < layout.items.size(); ++i)
      if (y >= layout.items[i].top && y < layout.items[i].bottom) hit.index = static_cast<int>(i);
    return hit;
  }
  int i = MenuBarItemAt(t.owner, pt);
  if (i >= 0) return Hit{Hit::Kind::Bar, 0, i};
  Window* w = Find(t.owner);
  if (w != nullptr) {
    RECT row = LayOutMenuBar(t.owner);
    int x = pt.x - w->rect.left, y = pt.y - w->rect.top;
    if (x >= row.left && x < row.right && y >= row.top && y < row.bottom)
      return Hit{Hit::Kind::Bar, 0, -1};
  }
  return Hit{};
}

// Points at an item of an open popup: it becomes the selection, and a nested popup opens.
void PointAtPopupItem(const Hit& hit) {
  Tracker& t = State();
  MenuItem* item = ItemAt(t.levels[hit.level].menu, hit.index);
  if (item == nullptr || Separator(*item)) {
    SelectInLevel(hit.level, -1);
    return;
  }
  SelectInLevel(hit.level, hit.index);
  if (OpensPopup(*item)) OpenNested(hit.level, false);
}

void OnMouseDown(POINT pt) {
  Tracker& t = State();
  Hit hit = HitTest(pt);
  t.closeOnUp = false;
  switch (hit.kind) {
    case Hit::Kind::Bar:
      if (hit.index < 0) {
        End();
      } else if (hit.index == t.barSel && !t.levels.empty()) {
        t.closeOnUp = true;  // a second click on the open item closes the menu
      } else {
        t.dropped = true;
        SelectBar(hit.index, true, false);
      }
      return;
    case Hit::Kind::Popup: PointAtPopupItem(hit); return;
    case Hit::Kind::None: End(); return;
  }
}

void OnMouseUp(POINT pt) {
  Tracker& t = State();
  Hit hit = HitTest(pt);
  switch (hit.kind) {
    case Hit::Kind::Bar: {
      if (hit.index < 0) return;
      if (hit.index != t.barSel) {
        SelectBar(hit.index, true, false);
        return;
      }
      if (t.closeOnUp) {
        End();
        return;
      }
      MenuItem* item = ItemAt(t.bar, hit.index);
      if (item != nullptr && !OpensPopup(*item)) {
        // A command on the bar itself: chosen when enabled; a grayed one ends the menu.
        ChooseItem(*item, false);
      }
      return;
    }
    case Hit::Kind::Popup: {
      MenuItem* item = ItemAt(t.levels[hit.level].menu, hit.index);
      if (item == nullptr || Separator(*item) || OpensPopup(*item)) return;
      ChooseItem(*item, true);
      return;
    }
    case Hit::Kind::None: End(); return;
  }
}

void OnMouseMove(POINT pt, bool held) {
  Tracker& t = State();
  Hit hit = HitTest(pt);
  if (hit.kind == Hit::Kind::Bar && hit.index >= 0 && hit.index != t.barSel &&
      (t.dropped || held)) {
    t.dropped = true;
    SelectBar(hit.index, true, false);
  } else if (hit.kind == Hit::Kind::Popup) {
    PointAtPopupItem(hit);
  }
}

bool IsMouseDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN ||
         m == WM_RBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCLBUTTONDBLCLK ||
         m == WM_NCRBUTTONDOWN;
}
bool IsMouseUp(UINT m) {
  return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_NCLBUTTONUP || m == WM_NCRBUTTONUP;
}

void Handle(const MSG& m) {
  Tracker& t = State();
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: OnKey(static_cast<int>(m.wParam)); return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR: return;
    case WM_MOUSEMOVE: OnMouseMove(m.pt, (m.wParam & (MK_LBUTTON | MK_RBUTTON)) != 0); return;
    case WM_NCMOUSEMOVE: OnMouseMove(m.pt, false); return;
    case WM_SYSCOMMAND:
    case kScriptMenuMessage:
      t.havePending = true;
      t.pending = m;
      End();
      return;
    default: break;
  }
  if (IsMouseDown(m.message)) {
    OnMouseDown(m.pt);
  } else if (IsMouseUp(m.message)) {
    OnMouseUp(m.pt);
  } else {
    DispatchMessage(&m);
  }
}

// The loop itself: runs until a choice, a close or the end of the owner.
void Run() {
  Tracker& t = State();
  while (!t.done) {
    if (!IsWindow(t.owner)) break;
    MSG m;
    if (!GetMessage(&m, 0, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));  // for the loop that called us
      break;
    }
    Handle(m);
  }
  Finish();
}

// The bar item and the chain of popups down to the item with this command: the positions,
// the bar's first. Empty when the menu has no such item.
bool PathTo(HMENU menu, UINT id, std::vector<int>& path) {
  Menu* m = MenuOf(menu);
  if (m == nullptr) return false;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& item = m->items[i];
    path.push_back(static_cast<int>(i));
    if (OpensPopup(item)) {
      if (PathTo(item.popup, id, path)) return true;
    } else if (!Separator(item) && item.id == id) {
      return true;
    }
    path.pop_back();
  }
  return false;
}

}  // namespace

int HighlightedBarItem(HWND hwnd) {
  const Tracker& t = State();
  return t.active && t.owner == hwnd ? t.barSel : -1;
}

std::vector<HWND> OpenMenuPopups(HWND owner) {
  std::vector<HWND> out;
  const Tracker& t = State();
  if (!t.active || t.owner != owner) return out;
  for (const Level& level : t.levels) out.push_back(level.window);
  return out;
}

bool IsMenuPopupWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr && w->cls && w->cls->name == kPopupClass;
}

void MenuKeyCommand(HWND hwnd, int ch) {
  if (GetMenu(hwnd) == 0 || !IsWindowEnabled(hwnd)) return;
  if (ch != 0) {
    // Alt with a letter: only a letter that names a bar item enters the menu.
    char upper = static_cast<char>(std::toupper(ch & 0xFF));
    if (FindMnemonic(GetMenu(hwnd), upper) < 0) {
      if (ch != ' ') MessageBeep(0);
      return;
    }
    if (!Begin(hwnd)) return;
    if (!State().done) OnMnemonic(upper);
  } else {
    if (!Begin(hwnd)) return;
    if (!State().done) SelectBar(Step(State().bar, -1, 1), false, false);
  }
  Run();
}

void MenuMouseCommand(HWND hwnd, POINT screen) {
  if (GetMenu(hwnd) == 0 || !IsWindowEnabled(hwnd)) return;
  if (MenuBarItemAt(hwnd, screen) < 0) return;
  if (!Begin(hwnd)) return;
  if (!State().done) OnMouseDown(screen);
  Run();
}

// The script's choice: the bar item is selected, the popups down to the item open (each
// after its WM_INITMENUPOPUP), the item is selected and chosen, and the menu closes. No
// loop is needed, as no input is waited for.
bool ChooseMenuItem(HWND hwnd, UINT id) {
  HMENU menu = GetMenu(hwnd);
  std::vector<int> path;
  if (menu == 0 || !PathTo(menu, id, path) || !IsWindowEnabled(hwnd)) return false;
  if (!Begin(hwnd)) return false;
  Tracker& t = State();
  if (!t.done) {
    SelectBar(path[0], true, false);
    for (std::size_t n = 0; n + 1 < path.size() && n < t.levels.size(); ++n) {
      SelectInLevel(n, path[n + 1]);
      if (n + 2 < path.size()) OpenNested(n, false);
    }
    // The window may have changed the menu as it opened: the item is looked for again, and
    // it must be enabled, as must every popup above it.
    path.clear();
    if (PathTo(t.bar, id, path) && path.size() == t.levels.size() + 1 &&
        MenuCommandEnabled(t.bar, id))
      End(id, true);
    else
      End();
  }
  bool chosen = t.haveChoice;
  Finish();
  return chosen;
}

}  // namespace plat::user

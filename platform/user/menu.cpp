// Menus: menu objects built from resource tables, item states, the menu bar row of a window
// and choosing an item.

#include "core/trace.h"
#include "user/menu_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED;
constexpr int kBarItemPad = 8;  // blank on each side of a menu bar item's text

MenuItem* ItemByPosition(HMENU menu, UINT position) {
  Menu* m = FindMenu(menu);
  if (m == nullptr || position >= m->items.size()) return nullptr;
  return &m->items[position];
}

HMENU Build(const std::vector<MenuItemSpec>& specs) {
  auto menu = std::make_unique<Menu>();
  for (const auto& spec : specs) {
    MenuItem item;
    item.text = spec.text;
    item.id = static_cast<WORD>(spec.id);
    item.flags = static_cast<UINT>(spec.flags & ~MF_POPUP);
    if (!spec.popup.empty()) {
      item.popup = Build(spec.popup);
      if (item.popup == 0) return 0;
      item.flags |= MF_POPUP;
    }
    menu->items.push_back(std::move(item));
  }
  return Handles().Add(Kind::Menu, std::move(menu));
}

// The text without its mnemonic marks, the position of the underlined character (or -1),
// and the part before a tab only.
std::string DisplayText(const std::string& text, int* mnemonic) {
  std::string out;
  *mnemonic = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\t') break;
    if (c == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && *mnemonic < 0) *mnemonic = static_cast<int>(out.size());
      out += text[i];
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

Menu* FindMenu(HMENU menu) {
  if (menu == 0 || Handles().KindOf(menu) != Kind::Menu) return nullptr;
  return Handles().As<Menu>(menu, Kind::Menu);
}

MenuItem* FindMenuItem(HMENU menu, UINT id, HMENU* owner) {
  Menu* m = FindMenu(menu);
  if (m == nullptr) return nullptr;
  for (auto& item : m->items) {
    if ((item.flags & MF_POPUP) != 0) {
      if (MenuItem* found = FindMenuItem(item.popup, id, owner)) return found;
    } else if ((item.flags & MF_SEPARATOR) == 0 && item.id == id) {
      if (owner != nullptr) *owner = menu;
      return &item;
    }
  }
  return nullptr;
}

bool MenuCommandEnabled(HMENU menu, UINT id) {
  Menu* m = FindMenu(menu);
  if (m == nullptr) return true;
  for (auto& item : m->items) {
    if ((item.flags & MF_POPUP) != 0) {
      if (FindMenuItem(item.popup, id) != nullptr)
        return (item.flags & kStateFlags) == 0 && MenuCommandEnabled(item.popup, id);
    } else if ((item.flags & MF_SEPARATOR) == 0 && item.id == id) {
      return (item.flags & kStateFlags) == 0;
    }
  }
  return true;
}

void DestroyMenuTree(HMENU menu) {
  Menu* m = FindMenu(menu);
  if (m == nullptr) return;
  std::vector<HMENU> popups;
  for (auto& item : m->items)
    if (item.popup != 0) popups.push_back(item.popup);
  Handles().Remove(menu, Kind::Menu);
  for (HMENU popup : popups) DestroyMenuTree(popup);
}

HMENU BuildMenu(const std::vector<MenuItemSpec>& items) {
  return Build(items);
}

bool ChooseMenuItem(HWND hwnd, UINT id) {
  HMENU menu = GetMenu(hwnd);
  if (menu == 0 || FindMenuItem(menu, id) == nullptr) return false;
  // Opening the menu: the window may change item states as the menu opens.
  Send(hwnd, WM_INITMENU, menu, 0);
  Menu* m = FindMenu(menu);
  if (m == nullptr) return false;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& item = m->items[i];
    if ((item.flags & MF_POPUP) != 0 && FindMenuItem(item.popup, id) != nullptr) {
      Send(hwnd, WM_INITMENUPOPUP, item.popup, MAKELPARAM(static_cast<WORD>(i), 0));
      break;
    }
  }
  if (!MenuCommandEnabled(GetMenu(hwnd), id) || FindMenuItem(GetMenu(hwnd), id) == nullptr)
    return false;
  return PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(id), 0) != 0;
}

void DrawMenuBarRow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild()) return;
  Menu* m = FindMenu(w->menu);
  Frame f = FrameOf(*w);
  if (m == nullptr || f.menu == 0) return;
  HDC dc = MakeWindowDC(hwnd);
  if (dc == 0) return;
  int width = w->rect.right - w->rect.left;
  RECT row{f.border, f.border + f.caption, width - f.border, f.border + f.caption + f.menu};
  HBRUSH face = CreateSolidBrush(SysColor(COLOR_MENU));
  FillRect(dc, &row, face);
  DeleteObject(face);
  HBRUSH line = CreateSolidBrush(SysColor(COLOR_WINDOWFRAME));
  RECT bottom{row.left, row.bottom - 1, row.right, row.bottom};
  FillRect(dc, &bottom, line);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int x = row.left;
  int textTop = row.top + std::max(0, (f.menu - 1 - tm.tmHeight) / 2);
  for (auto& item : m->items) {
    int mnemonic = -1;
    std::string text = DisplayText(item.text, &mnemonic);
    int textWidth = LOWORD(GetTextExtent(dc, text.c_str(), static_cast<int>(text.size())));
    item.left = x;
    item.right = x + textWidth + 2 * kBarItemPad;
    bool grayed = (item.flags & MF_GRAYED) != 0;
    COLORREF color = SysColor(grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
    SetTextColor(dc, color);
    TextOut(dc, x + kBarItemPad, textTop, text.c_str(), static_cast<int>(text.size()));
    if (mnemonic >= 0) {
      int ux = LOWORD(GetTextExtent(dc, text.c_str(), mnemonic));
      int uw = LOWORD(GetTextExtent(dc, text.c_str() + mnemonic, 1));
      int uy = textTop + tm.tmAscent + 1;
      RECT underline{x + kBarItemPad + ux, uy, x + kBarItemPad + ux + uw, uy + 1};
      HBRUSH ub = CreateSolidBrush(color);
      FillRect(dc, &underline, ub);
      DeleteObject(ub);
    }
    x = item.right;
  }
  SelectObject(dc, oldFont);
  DeleteObject(line);
  ReleaseInternalDC(dc);
}

}  // namespace plat::user

using namespace plat::user;

HMENU GetMenu(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild()) return 0;
  return FindMenu(w->menu) != nullptr ? w->menu : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild()) return FALSE;
  if (menu != 0 && FindMenu(menu) == nullptr) return FALSE;
  RECT oldClient = ClientInWindow(*w);
  w->menu = menu;
  ClientChanged(hwnd, oldClient);
  return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
  if (FindMenu(menu) == nullptr) return FALSE;
  DestroyMenuTree(menu);
  return TRUE;
}

// Returns the item's previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED) or -1 when the menu
// has no such item. The trace records every change of state.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags) {
  MenuItem* item = (flags & MF_BYPOSITION) != 0 ? ItemByPosition(menu, id) : FindMenuItem(menu, id);
  if (item == nullptr) return -1;
  UINT previous = item->flags & kStateFlags;
  UINT state = flags & kStateFlags;
  item->flags = (item->flags & ~kStateFlags) | state;
  if (state != previous && (item->flags & MF_POPUP) == 0) {
    const char* name = (state & MF_GRAYED) != 0 ? "grayed" : state != 0 ? "disabled" : "enabled";
    plat::trace::Event("menu").Int("id", item->id).Str("state", name);
  }
  return static_cast<BOOL>(previous);
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  MenuItem* item = (flags & MF_BYPOSITION) != 0 ? ItemByPosition(menu, id) : FindMenuItem(menu, id);
  if (item == nullptr) return static_cast<UINT>(-1);
  if ((item->flags & MF_POPUP) != 0) {
    Menu* popup = FindMenu(item->popup);
    UINT count = popup != nullptr ? static_cast<UINT>(popup->items.size()) : 0;
    return static_cast<UINT>((count << 8) | (item->flags & 0xFF));
  }
  return item->flags;
}

void DrawMenuBar(HWND hwnd) {
  if (IsShowing(hwnd)) DrawMenuBarRow(hwnd);
}

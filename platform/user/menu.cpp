// Menus: menu objects built from resource tables, item states, the menu bar row of a window
// and choosing an item.

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/trace.h"
#include "gdi/font.h"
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

void Fill(HDC dc, RECT r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Draws an item's label at x, y with its mnemonic underlined, in `color`.
void DrawLabel(HDC dc, int x, int y, const ItemText& text, COLORREF color, int ascent) {
  SetTextColor(dc, color);
  TextOut(dc, x, y, text.label.c_str(), static_cast<int>(text.label.size()));
  if (text.mnemonic < 0) return;
  int ux = LOWORD(GetTextExtent(dc, text.label.c_str(), text.mnemonic));
  int uw = LOWORD(GetTextExtent(dc, text.label.c_str() + text.mnemonic, 1));
  int uy = y + ascent + 1;
  Fill(dc, RECT{x + ux, uy, x + ux + uw, uy + 1}, color);
}

// A DC with the system font selected, for measuring and drawing menus; the menus of every
// window use the system font, as on Windows 3.1. Menus place their labels by the font's
// height and ascent alone, which it asks for without the rest of GetTextMetrics (whose
// widest advance can cost a strike's second file).
class MenuDC {
 public:
  explicit MenuDC(HWND hwnd) : dc_(MakeWindowDC(hwnd)) {
    if (dc_ == 0) return;
    oldFont_ = SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc_, TRANSPARENT);
    plat::gdi::SelectedFontHeights(dc_, heights_.height, heights_.ascent);
  }
  ~MenuDC() {
    if (dc_ == 0) return;
    SelectObject(dc_, oldFont_);
    ReleaseInternalDC(dc_);
  }
  MenuDC(const MenuDC&) = delete;
  MenuDC& operator=(const MenuDC&) = delete;
  HDC get() const { return dc_; }
  struct Heights {
    int height = 0;  // the cell: ascent and descent
    int ascent = 0;
  };
  const Heights& heights() const { return heights_; }
  int Width(const std::string& text) const {
    return LOWORD(GetTextExtent(dc_, text.c_str(), static_cast<int>(text.size())));
  }

 private:
  HDC dc_ = 0;
  HGDIOBJ oldFont_ = 0;
  Heights heights_;
};

// Popup menus: a one-pixel frame, a column on the left for the check mark, the labels, the
// accelerator texts in a column of their own after the longest label, and a margin on the
// right that also holds the arrow of a nested popup.
constexpr int kPopupFrame = 1;
constexpr int kCheckColumn = 14;
constexpr int kPopupRightMargin = 16;
constexpr int kAccelGap = 16;
constexpr int kSeparatorHeight = 8;

int PopupItemHeight(const MenuDC::Heights& font) {
  return font.height + 2;
}

// A check mark in a box of the check column: two strokes, two pixels thick.
void DrawCheck(HDC dc, int x, int y, COLORREF color) {
  for (int i = 0; i < 3; ++i) Fill(dc, RECT{x + i, y + 3 + i, x + i + 1, y + 5 + i}, color);
  for (int i = 0; i < 5; ++i) Fill(dc, RECT{x + 3 + i, y + 4 - i, x + 4 + i, y + 6 - i}, color);
}

// The right-pointing triangle of an item that opens a nested popup.
void DrawSubmenuArrow(HDC dc, int x, int cy, COLORREF color) {
  for (int i = 0; i < 4; ++i) Fill(dc, RECT{x + i, cy - 3 + i, x + i + 1, cy + 4 - i}, color);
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

ItemText SplitItemText(const std::string& text) {
  ItemText out;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\t') break;
    if (c == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && out.mnemonic < 0) out.mnemonic = static_cast<int>(out.label.size());
      out.label += text[i];
      continue;
    }
    out.label += c;
  }
  if (i < text.size()) out.accel = text.substr(i + 1);
  return out;
}

char MnemonicOf(const std::string& text) {
  ItemText t = SplitItemText(text);
  if (t.mnemonic < 0) return 0;
  return static_cast<char>(
      std::toupper(static_cast<unsigned char>(t.label[static_cast<std::size_t>(t.mnemonic)])));
}

namespace {

// Places the bar's items in rows of `width` pixels starting at (left, top): side by side,
// each its label with a blank on both sides; an item that does not fit in what is left of
// its row starts the next row, as the Windows 3.1 bar wraps (an item wider than a whole row
// stays alone on its row, cut off at the edge). Returns the number of rows, at least one.
int PlaceBarItems(HWND hwnd, Menu& m, int left, int top, int width) {
  const int rowHeight = GetSystemMetrics(SM_CYMENU);
  // The bar is laid out at every change of the window's size and every time it is drawn:
  // a label is measured once, and the DC made only for that.
  std::optional<MenuDC> mdc;
  int rows = 1;
  int x = left;
  for (auto& item : m.items) {
    if (item.barLabelWidth < 0) {
      if (!mdc) mdc.emplace(hwnd);
      if (mdc->get() != 0) item.barLabelWidth = mdc->Width(SplitItemText(item.text).label);
    }
    int textWidth = std::max(item.barLabelWidth, 0);  // no DC: measured as nothing, for now
    int itemWidth = textWidth + 2 * kBarItemPad;
    if (x > left && x + itemWidth > left + width) {
      ++rows;
      x = left;
    }
    item.left = x;
    item.right = x + itemWidth;
    item.top = top + (rows - 1) * rowHeight;
    item.bottom = item.top + rowHeight;
    x = item.right;
  }
  return rows;
}

}  // namespace

bool UpdateMenuRows(HWND hwnd) {
  Window* w = Find(hwnd);
  // An icon keeps the rows of the window it is restored to.
  if (w == nullptr || w->IsChild() || w->state == ShowState::Minimized) return false;
  Menu* m = FindMenu(w->menu);
  int rows = 1;
  if (m != nullptr) {
    Frame f = FrameOf(*w);
    int width = w->rect.right - w->rect.left - 2 * f.border;
    rows = PlaceBarItems(hwnd, *m, f.border, f.border + f.caption, width);
  }
  if (rows == w->menuRows) return false;
  w->menuRows = rows;
  return true;
}

// The bar's rows, in window coordinates; empty without a bar.
RECT LayOutMenuBar(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild()) return RECT{0, 0, 0, 0};
  Menu* m = FindMenu(w->menu);
  Frame f = FrameOf(*w);
  if (m == nullptr || f.menu == 0) return RECT{0, 0, 0, 0};
  int width = w->rect.right - w->rect.left;
  RECT bar{f.border, f.border + f.caption, width - f.border, f.border + f.caption + f.menu};
  PlaceBarItems(hwnd, *m, bar.left, bar.top, bar.right - bar.left);
  return bar;
}

int MenuBarItemAt(HWND hwnd, POINT screen) {
  Window* w = Find(hwnd);
  if (w == nullptr) return -1;
  RECT bar = LayOutMenuBar(hwnd);
  Menu* m = FindMenu(w->menu);
  if (m == nullptr) return -1;
  int x = screen.x - w->rect.left;
  int y = screen.y - w->rect.top;
  if (y < bar.top || y >= bar.bottom || x < bar.left || x >= bar.right) return -1;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& item = m->items[i];
    if (x >= item.left && x < item.right && y >= item.top && y < item.bottom)
      return static_cast<int>(i);
  }
  return -1;
}

void DrawMenuBarRow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild()) return;
  RECT bar = LayOutMenuBar(hwnd);
  Menu* m = FindMenu(w->menu);
  if (m == nullptr || bar.bottom <= bar.top) return;
  MenuDC mdc(hwnd);
  HDC dc = mdc.get();
  if (dc == 0) return;
  const MenuDC::Heights& font = mdc.heights();
  Fill(dc, bar, SysColor(COLOR_MENU));
  Fill(dc, RECT{bar.left, bar.bottom - 1, bar.right, bar.bottom}, SysColor(COLOR_WINDOWFRAME));
  int highlighted = HighlightedBarItem(hwnd);
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& item = m->items[i];
    ItemText text = SplitItemText(item.text);
    bool selected = static_cast<int>(i) == highlighted;
    int height = item.bottom - item.top;
    int textTop = item.top + std::max(0, (height - 1 - font.height) / 2);
    // The selected item is shown in the highlight colours; a grayed one keeps its gray text.
    if (selected)
      Fill(dc,
           RECT{item.left, item.top, std::min(item.right, static_cast<int>(bar.right)),
                std::min(item.bottom, static_cast<int>(bar.bottom) - 1)},
           SysColor(COLOR_HIGHLIGHT));
    COLORREF color = SysColor((item.flags & MF_GRAYED) != 0 ? COLOR_GRAYTEXT
                              : selected                    ? COLOR_HIGHLIGHTTEXT
                                                            : COLOR_MENUTEXT);
    DrawLabel(dc, item.left + kBarItemPad, textTop, text, color, font.ascent);
  }
}

PopupLayout LayOutPopup(HWND window, HMENU menu) {
  PopupLayout layout;
  Menu* m = FindMenu(menu);
  if (m == nullptr) return layout;
  MenuDC dc(window);
  MenuDC::Heights font = dc.heights();
  if (dc.get() == 0) font.height = 16;
  int labelWidth = 0, accelWidth = 0;
  for (const auto& item : m->items) {
    if ((item.flags & MF_SEPARATOR) != 0) continue;
    ItemText text = SplitItemText(item.text);
    if (dc.get() != 0) {
      labelWidth = std::max(labelWidth, dc.Width(text.label));
      if (!text.accel.empty()) accelWidth = std::max(accelWidth, dc.Width(text.accel));
    }
  }
  int y = kPopupFrame;
  for (const auto& item : m->items) {
    int h = (item.flags & MF_SEPARATOR) != 0 ? kSeparatorHeight : PopupItemHeight(font);
    layout.items.push_back(RECT{kPopupFrame, y, 0, y + h});
    y += h;
  }
  layout.accelX = kPopupFrame + kCheckColumn + labelWidth + kAccelGap;
  layout.width =
      layout.accelX + (accelWidth > 0 ? accelWidth : -kAccelGap) + kPopupRightMargin + kPopupFrame;
  layout.height = y + kPopupFrame;
  for (RECT& r : layout.items) r.right = layout.width - kPopupFrame;
  return layout;
}

void DrawPopupMenu(HWND window, HMENU menu, int selected) {
  Window* w = Find(window);
  Menu* m = FindMenu(menu);
  if (w == nullptr || m == nullptr || !IsShowing(window)) return;
  PopupLayout layout = LayOutPopup(window, menu);
  MenuDC mdc(window);
  HDC dc = mdc.get();
  if (dc == 0) return;
  const MenuDC::Heights& font = mdc.heights();
  int width = w->rect.right - w->rect.left;
  int height = w->rect.bottom - w->rect.top;
  Fill(dc, RECT{0, 0, width, height}, SysColor(COLOR_MENU));
  COLORREF frame = SysColor(COLOR_WINDOWFRAME);
  Fill(dc, RECT{0, 0, width, 1}, frame);
  Fill(dc, RECT{0, height - 1, width, height}, frame);
  Fill(dc, RECT{0, 0, 1, height}, frame);
  Fill(dc, RECT{width - 1, 0, width, height}, frame);
  for (std::size_t i = 0; i < m->items.size() && i < layout.items.size(); ++i) {
    const MenuItem& item = m->items[i];
    RECT r = layout.items[i];
    if ((item.flags & MF_SEPARATOR) != 0) {
      int mid = (r.top + r.bottom) / 2;
      Fill(dc, RECT{r.left, mid, r.right, mid + 1}, SysColor(COLOR_MENUTEXT));
      continue;
    }
    bool isSelected = static_cast<int>(i) == selected;
    if (isSelected) Fill(dc, r, SysColor(COLOR_HIGHLIGHT));
    COLORREF color = SysColor((item.flags & MF_GRAYED) != 0 ? COLOR_GRAYTEXT
                              : isSelected                  ? COLOR_HIGHLIGHTTEXT
                                                            : COLOR_MENUTEXT);
    ItemText text = SplitItemText(item.text);
    int textTop = r.top + (r.bottom - r.top - font.height) / 2;
    DrawLabel(dc, r.left + kCheckColumn, textTop, text, color, font.ascent);
    if (!text.accel.empty()) {
      SetTextColor(dc, color);
      TextOut(dc, layout.accelX, textTop, text.accel.c_str(), static_cast<int>(text.accel.size()));
    }
    int cy = (r.top + r.bottom) / 2;
    if ((item.flags & MF_CHECKED) != 0) DrawCheck(dc, r.left + 3, cy - 5, color);
    if ((item.flags & MF_POPUP) != 0) DrawSubmenuArrow(dc, r.right - 10, cy, color);
  }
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
  UpdateMenuRows(hwnd);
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

// The bar is laid out again first: when its items now take another number of rows, the
// client area changes with it (and the window hears of that by WM_SIZE).
void DrawMenuBar(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  RECT oldClient = ClientInWindow(*w);
  if (UpdateMenuRows(hwnd)) ClientChanged(hwnd, oldClient);
  if (IsShowing(hwnd)) DrawMenuBarRow(hwnd);
}

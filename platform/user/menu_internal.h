// Menus inside USER: building menus from resource tables, the layout and drawing of the menu
// bar and of popup menus (menu.cpp), and the modal menu loop that the mouse, the keyboard
// and the script drive (menutrack.cpp).
#pragma once

#include <string>
#include <vector>

#include "win16/user.h"

namespace plat::user {

struct MenuItemSpec {
  std::string text;    // with '&' before the mnemonic and '\t' before accelerator text
  int id = 0;          // command number (0 for popups and separators)
  unsigned flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR (MF_POPUP implied)
  std::vector<MenuItemSpec> popup;  // non-empty: the item opens this popup
};

// Makes a menu (and its popups) from the items; 0 when no handle is left.
HMENU BuildMenu(const std::vector<MenuItemSpec>& items);

// The script's `menu ID`, posted as input to the window whose menu holds the item, so that
// the choice is made in order with the other input when the program reads its queue. The
// window's DefWindowProc chooses the item as a user would. A number of the system range
// that Windows leaves unused.
constexpr UINT kScriptMenuMessage = 0x01F0;

// ---- Layout and drawing (menu.cpp) ----------------------------------------------------------

// An item's text split for display: the label without its '&' marks, the index of the
// underlined character in it (-1 for none), and the accelerator text after a tab.
struct ItemText {
  std::string label;
  int mnemonic = -1;
  std::string accel;
};
ItemText SplitItemText(const std::string& text);
// The upper-case mnemonic character of an item's text, or 0.
char MnemonicOf(const std::string& text);

// Lays the menu bar of a top-level window out (each item's left and right edge, in window
// coordinates) and returns the bar row, also in window coordinates; empty without a bar.
RECT LayOutMenuBar(HWND hwnd);
// The index of the bar item under a point in screen coordinates, or -1.
int MenuBarItemAt(HWND hwnd, POINT screen);

// A popup menu's size and the places of its items, relative to the popup window's outer
// top-left corner; `window` is any window whose DC can measure text.
struct PopupLayout {
  int width = 0;
  int height = 0;
  std::vector<RECT> items;
  int accelX = 0;  // where the accelerator texts start
};
PopupLayout LayOutPopup(HWND window, HMENU menu);
// Draws a popup menu into its window with item `selected` highlighted (-1 for none).
void DrawPopupMenu(HWND window, HMENU menu, int selected);

// ---- The menu loop (menutrack.cpp) ----------------------------------------------------------

// The bar item the open menu highlights in this window's menu bar, or -1.
int HighlightedBarItem(HWND hwnd);
// The popup menu windows open over this top-level window, the first popup first.
std::vector<HWND> OpenMenuPopups(HWND owner);
// Whether the window is one of the menu loop's popup windows (they are never activated).
bool IsMenuPopupWindow(HWND hwnd);
// Keyboard entry (WM_SYSCOMMAND SC_KEYMENU): `ch` 0 enters menu mode on the first bar item;
// a character opens the bar item with that mnemonic or chooses it when it is a command.
void MenuKeyCommand(HWND hwnd, int ch);
// Mouse entry (WM_SYSCOMMAND SC_MOUSEMENU): the button went down at a screen point on the
// menu bar.
void MenuMouseCommand(HWND hwnd, POINT screen);

}  // namespace plat::user

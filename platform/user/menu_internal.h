// Building menus from resource tables: the resource loader converts a menu template into
// this form and USER makes the menu objects.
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

}  // namespace plat::user

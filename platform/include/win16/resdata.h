// The module's resources as compiled tables. The resource compiler (tools/rc) turns the
// resource script into one generated source that defines plat::res::kModule; the platform's
// LoadString, LoadMenu, LoadAccelerators, LoadIcon and DialogBox read it through the lookups
// below. Everything here is plain constant data, so the tables cost nothing at start-up.
//
// Resource names are stored upper case, as a resource compiler stores them; a resource named
// by a number is stored as "#123", the form a MAKEINTRESOURCE name is looked up under.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "win16/types.h"

namespace plat::res {

struct StringResource {
  WORD id;
  const char* text;  // without the terminator's length limit: at most 255 characters
};

// A menu item; a popup's items are in their own array. flags hold the MF_ bits of the
// template (MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, ...).
struct MenuItemResource {
  const char* text;  // "" for a separator
  WORD id;           // 0 for popups and separators
  WORD flags;
  const MenuItemResource* popup;  // the popup's items, or nullptr
  int popupCount;
};

struct MenuResource {
  const char* name;
  const MenuItemResource* items;  // the menu bar
  int count;
};

struct AccelResource {
  BYTE flags;  // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
  WORD key;    // a virtual key with FVIRTKEY, otherwise a character code
  WORD command;
};

struct AccelTableResource {
  const char* name;
  const AccelResource* entries;
  int count;
};

// A 32x32 image of 16 colours with its transparency mask, rows top-down.
constexpr int kIconSize = 32;
constexpr int kIconPixels = kIconSize * kIconSize;
constexpr int kIconColors = 16;
struct IconResource {
  const char* name;
  std::uint32_t colors[kIconColors];  // 0x00RRGGBB
  std::uint8_t pixels[kIconPixels];   // colour index per pixel
  std::uint8_t mask[kIconPixels];     // 1 where the pixel is transparent
};

// A dialog control: its window class (lower case: "button", "static", "edit", "listbox",
// "combobox", "scrollbar" or a registered class), its text (for an SS_ICON static the icon's
// name), its number (-1 for controls the code never addresses), its place and size in dialog
// units and its full window style (WS_CHILD and WS_VISIBLE included).
struct DialogControl {
  const char* className;
  const char* text;
  int id;
  int x;
  int y;
  int cx;
  int cy;
  DWORD style;
};

struct DialogTemplate {
  const char* name;
  DWORD style;  // DS_SETFONT is set when the template names a font
  int x;
  int y;
  int cx;
  int cy;
  const char* caption;
  const char* menu;       // "" for none
  const char* className;  // "" for the dialog manager's own class
  int pointSize;          // 0 when the template names no font
  const char* faceName;   // "" when the template names no font
  const DialogControl* controls;
  int controlCount;
};

struct ModuleResources {
  const StringResource* strings;  // sorted by id
  int stringCount;
  const MenuResource* menus;
  int menuCount;
  const AccelTableResource* accelerators;
  int acceleratorCount;
  const IconResource* icons;
  int iconCount;
  const DialogTemplate* dialogs;
  int dialogCount;
};

// Defined by the generated resource source.
extern const ModuleResources kModule;

// ---- Lookups (platform/user/resources.cpp) ----------------------------------------------------
// The key a resource name or MAKEINTRESOURCE value is looked up under: the name upper case,
// or "#123" for a number (also for a name written "#123").
std::string ResourceKey(LPCSTR nameOrId);
const char* FindString(WORD id);  // nullptr when the table has no such string
// Names compare case-insensitively; "#123" names a numbered resource.
const MenuResource* FindMenu(std::string_view name);
const AccelTableResource* FindAccelerators(std::string_view name);
const IconResource* FindIcon(std::string_view name);
const DialogTemplate* FindDialog(std::string_view name);

}  // namespace plat::res

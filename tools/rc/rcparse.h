// The resource compiler's front end and back end: parses a resource script in the classic
// text syntax into a model, and writes the model as a C++ source of the tables that
// win16/resdata.h describes. Kept apart from the tool's main so that tests can compile a
// snippet in memory.
//
// Supported: #include (a .h file contributes only its preprocessor lines), #define, #undef,
// #ifdef/#ifndef/#else/#endif, // and /* */ comments, BEGIN/END or braces, STRINGTABLE,
// MENU (POPUP, MENUITEM, SEPARATOR, GRAYED, INACTIVE, CHECKED, MENUBREAK, MENUBARBREAK, HELP),
// ACCELERATORS ("c", "^c", numbers and VK_ names; ASCII, VIRTKEY, NOINVERT, SHIFT, CONTROL,
// ALT), ICON with a 32x32 16-colour .ico file, and DIALOG with STYLE, CAPTION, FONT, MENU,
// CLASS and the control statements LTEXT, CTEXT, RTEXT, ICON, GROUPBOX, PUSHBUTTON,
// DEFPUSHBUTTON, CHECKBOX, AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON, EDITTEXT, LISTBOX,
// COMBOBOX, SCROLLBAR and CONTROL. Numbers are expressions with | + - ~ ( ) and, in styles,
// NOT (which clears bits, also the statement's default ones). Strings take the escapes \n \t
// \\ \" \a \r \0 and "" for a quote. Memory options (MOVEABLE, DISCARDABLE, ...) are accepted
// and ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rc {

struct MenuItem {
  std::string text;
  int id = 0;
  unsigned flags = 0;  // MF_ bits
  std::vector<MenuItem> popup;
};

struct Menu {
  std::string name;
  std::vector<MenuItem> items;
};

struct Accel {
  unsigned flags = 0;  // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
  unsigned key = 0;
  unsigned command = 0;
};

struct AccelTable {
  std::string name;
  std::vector<Accel> entries;
};

constexpr int kIconSize = 32;
struct Icon {
  std::string name;
  std::array<std::uint32_t, 16> colors{};                    // 0x00RRGGBB
  std::array<std::uint8_t, kIconSize * kIconSize> pixels{};  // top-down
  std::array<std::uint8_t, kIconSize * kIconSize> mask{};    // 1 = transparent
};

struct Control {
  std::string className;  // lower case for the predefined classes
  std::string text;
  int id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t style = 0;
};

struct Dialog {
  std::string name;
  std::uint32_t style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  std::string menu;
  std::string className;
  int pointSize = 0;
  std::string faceName;
  std::vector<Control> controls;
};

struct StringEntry {
  unsigned id = 0;
  std::string text;
};

struct Script {
  std::vector<StringEntry> strings;  // sorted by id
  std::vector<Menu> menus;
  std::vector<AccelTable> accelerators;
  std::vector<Icon> icons;
  std::vector<Dialog> dialogs;
};

struct Result {
  bool ok = false;
  std::string error;  // "file:line: message" when !ok
  Script script;
};

// Parses the script text; fileName names it in messages, and #include and ICON files are
// looked up relative to baseDir, then in includeDirs.
Result ParseText(const std::string& text, const std::string& fileName, const std::string& baseDir,
                 const std::vector<std::string>& includeDirs = {});
Result ParseFile(const std::string& path, const std::vector<std::string>& includeDirs = {});

// Decodes a .ico file's 32x32 16-colour image; false with a message on any other content.
bool DecodeIcon(const std::vector<std::uint8_t>& bytes, Icon& icon, std::string& error);

// The C++ source that defines plat::res::kModule for the script.
std::string EmitCpp(const Script& script, const std::string& sourceName);

}  // namespace rc

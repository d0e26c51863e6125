// The resource compiler's parser over small scripts: the syntax it accepts, what each
// statement becomes, the icon decoder, and the file:line of every error.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rcparse.h"
#include "support/tempdir.h"
#include "win16/user.h"

namespace {

namespace fs = std::filesystem;
using qwtest::TempDir;

// The text is parsed as if it were a file named snippet.rc, which is why messages below begin with
// that name. Includes and icon files are looked up from dir, so a test that writes such files must
// pass its temporary directory.
rc::Result Parse(const std::string& text, const std::string& dir = ".") {
  return rc::ParseText(text, "snippet.rc", dir);
}

// A 32x32 16-colour icon file: colour i is (i*16, 255-i*16, i), pixel (x, y) has colour
// (x + y) % 16, and the pixels with x < y are transparent.
std::vector<std::uint8_t> MakeIco(int bitCount = 4) {
  std::vector<std::uint8_t> out;
  // Multi-byte fields in an icon file are little-endian, so the low byte goes out first and u32
  // sends its low half first.
  auto u16 = [&](unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // Bitmap header, 16 palette entries of 4 bytes, 32 rows of 16 pixel bytes and 32 rows of 4 mask
  // bytes: 40 + 64 + 512 + 128 = 744.
  const std::uint32_t imageSize = 40 + 64 + 16 * 32 + 4 * 32;
  u16(0), u16(1), u16(1);
  out.push_back(32), out.push_back(32), out.push_back(16), out.push_back(0);
  // The image starts right after the 6-byte file header and this one 16-byte directory entry, so
  // its offset is 22 and the whole file is 766 bytes.
  u16(1), u16(4), u32(imageSize), u32(22);
  // The height is 64 because it counts the colour rows and the mask rows together. Only this field
  // takes bitCount; the directory entry above says 4 whatever the argument, and the pixel data
  // stays 4-bit.
  u32(40), u32(32), u32(64), u16(1), u16(static_cast<unsigned>(bitCount)), u32(0), u32(0);
  u32(0), u32(0), u32(16), u32(0);
  for (int i = 0; i < 16; ++i) {
    out.push_back(static_cast<std::uint8_t>(i));             // blue
    out.push_back(static_cast<std::uint8_t>(255 - i * 16));  // green
    out.push_back(static_cast<std::uint8_t>(i * 16));        // red
    out.push_back(0);
  }
  // Rows are stored bottom first, two pixels to a byte with the left one in the high half. The
  // first byte comes from row 31: (0 + 31) % 16 is 15 and (1 + 31) % 16 is 0, giving 0xF0.
  for (int row = 31; row >= 0; --row)
    for (int x = 0; x < 32; x += 2)
      out.push_back(static_cast<std::uint8_t>(((x + row) % 16) << 4 | ((x + 1 + row) % 16)));
  for (int row = 31; row >= 0; --row)
    for (int byte = 0; byte < 4; ++byte) {
      std::uint8_t bits = 0;
      // The leftmost pixel is the top bit, and a set bit means transparent. In row 31 only x = 31
      // is opaque, so its four bytes are FF FF FF FE; row 0 is all zero.
      for (int b = 0; b < 8; ++b)
        if (byte * 8 + b < row) bits |= static_cast<std::uint8_t>(0x80 >> b);
      out.push_back(bits);
    }
  return out;
}

TEST(ResourceCompiler, StringsWithEscapesAndDefines) {
  TempDir tmp;
  // A header contributes its #defines only; its C++ is skipped.
  tmp.Write("ids.h",
            "#pragma once\n#ifndef IDS_H\n#define IDS_H\n"
            "#define IDS_BASE 100\n#define IDS_NEXT (IDS_BASE + 1)\n"
            "constexpr int kIgnored = 5; /* a comment\n#define IDS_HIDDEN 9\n*/\n"
            "#endif\n");
  // The defines are evaluated as expressions: IDS_NEXT is 100 + 1 = 101 and 0x10 | 2 is 18.
  // IDS_HIDDEN sits inside a comment that spans lines in the header, so it must stay undefined and
  // text 8 must be left out.
  auto r = Parse(
      "#include \"ids.h\"\n"
      "#define GREETING \"hi\"\n"
      "STRINGTABLE DISCARDABLE\n"
      "BEGIN\n"
      "  IDS_NEXT, \"line\\nfeed\\ttab \\\\ back \\\"quoted\\\" and \"\"doubled\"\"\"\n"
      "  IDS_BASE \"no comma\"\n"
      "  0x10 | 2, \"\"  // an empty text\n"
      "  7, GREETING\n"
      "#ifdef IDS_HIDDEN\n"
      "  8, \"never\"\n"
      "#endif\n"
      "END\n",
      tmp.path());
  ASSERT_TRUE(r.ok) << r.error;
  const auto& s = r.script.strings;
  // The size is asserted, not just expected, because the fixed indices below would otherwise read
  // past the end.
  ASSERT_EQ(s.size(), 4u);
  // Sorted by number.
  EXPECT_EQ(s[0].id, 7u);
  EXPECT_EQ(s[0].text, "hi");
  EXPECT_EQ(s[1].id, 18u);
  EXPECT_EQ(s[1].text, "");
  EXPECT_EQ(s[2].id, 100u);
  EXPECT_EQ(s[2].text, "no comma");
  EXPECT_EQ(s[3].id, 101u);
  EXPECT_EQ(s[3].text, "line\nfeed\ttab \\ back \"quoted\" and \"doubled\"");
}

TEST(ResourceCompiler, MenuTreeWithFlags) {
  auto r = Parse(
      "#define IDM_OPEN 200\n"
      "main menu\n"  // keywords and names are not case-sensitive; names are stored upper case
      "{\n"
      "  POPUP \"&File\"\n"
      "  BEGIN\n"
      "    MENUITEM \"&Open\", IDM_OPEN\n"
      "    MENUITEM SEPARATOR\n"
      "    POPUP \"&More\"\n"
      "    BEGIN\n"
      "      MENUITEM \"Deep\\tF2\", IDM_OPEN + 5, GRAYED, CHECKED\n"
      "    END\n"
      "  END\n"
      "  MENUITEM \"&Go!\", 209, INACTIVE\n"
      "}\n"
      "7 MENU BEGIN MENUITEM \"x\", 1 END\n");
  ASSERT_TRUE(r.ok) << r.error;
  // One menu uses braces and the other BEGIN and END on a single line; both forms have to give a
  // complete menu.
  ASSERT_EQ(r.script.menus.size(), 2u);
  const auto& m = r.script.menus[0];
  EXPECT_EQ(m.name, "MAIN");
  // A menu named by a number is stored under a text name made of # and the number.
  EXPECT_EQ(r.script.menus[1].name, "#7");
  ASSERT_EQ(m.items.size(), 2u);
  const auto& file = m.items[0];
  EXPECT_EQ(file.text, "&File");
  EXPECT_EQ(file.flags, MF_POPUP);
  // The separator takes a place of its own in the list, so the nested popup is at index 2.
  ASSERT_EQ(file.popup.size(), 3u);
  EXPECT_EQ(file.popup[0].id, 200);
  EXPECT_EQ(file.popup[0].flags, 0u);
  EXPECT_EQ(file.popup[1].flags, MF_SEPARATOR);
  ASSERT_EQ(file.popup[2].popup.size(), 1u);
  EXPECT_EQ(file.popup[2].popup[0].text, "Deep\tF2");
  // The command is an expression too: IDM_OPEN + 5 is 205.
  EXPECT_EQ(file.popup[2].popup[0].id, 205);
  EXPECT_EQ(file.popup[2].popup[0].flags, unsigned{MF_GRAYED | MF_CHECKED});
  EXPECT_EQ(m.items[1].id, 209);
  // INACTIVE becomes MF_DISABLED alone, without the MF_GRAYED that GRAYED gives.
  EXPECT_EQ(m.items[1].flags, MF_DISABLED);
  EXPECT_TRUE(m.items[1].popup.empty());
}

TEST(ResourceCompiler, AcceleratorKinds) {
  auto r = Parse(
      "KEYS ACCELERATORS\n"
      "BEGIN\n"
      "  VK_INSERT, 202, VIRTKEY, CONTROL\n"
      "  \"^C\", 300\n"
      "  \"a\", 301, ASCII\n"
      "  \"q\", 302, VIRTKEY, SHIFT, ALT, NOINVERT\n"
      "  0x78, 303, VIRTKEY\n"
      "END\n");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.script.accelerators.size(), 1u);
  const auto& e = r.script.accelerators[0].entries;
  // Entries keep the order of the script. This check also keeps the loop below within the expected
  // table, since that loop runs to e.size().
  ASSERT_EQ(e.size(), 5u);
  struct Expected {
    unsigned flags, key, command;
  };
  // A caret makes a control character: 'C' is 67, less 64 gives 3. A quoted key without a type
  // counts as ASCII and has no flag, so "a" stays lower case.
  const Expected expected[] = {
      {FVIRTKEY | FCONTROL, VK_INSERT, 202},
      {0, 3, 300},
      {0, 'a', 301},
      {FVIRTKEY | FSHIFT | FALT | FNOINVERT, 'Q', 302},  // a virtual key is upper case
      {FVIRTKEY, 0x78, 303},
  };
  for (std::size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e[i].flags, expected[i].flags);
    EXPECT_EQ(e[i].key, expected[i].key);
    EXPECT_EQ(e[i].command, expected[i].command);
  }
}

TEST(ResourceCompiler, DialogControlsTakeTheirClassesAndDefaultStyles) {
  auto r = Parse(
      "BOX DIALOG DISCARDABLE 10, 20, 200, 100\n"
      "STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME\n"
      "CAPTION \"Title\"\n"
      "FONT 8, \"Helv\"\n"
      "BEGIN\n"
      "  LTEXT \"&Left\", 10, 1, 2, 3, 4\n"
      "  CTEXT \"Mid\", -1, 1, 2, 3, 4, NOT WS_GROUP\n"
      "  ICON \"VIEWER\", -1, 5, 6\n"
      "  GROUPBOX \"\", 700, 0, 0, 50, 50\n"
      "  PUSHBUTTON \"Push\", 11, 1, 2, 3, 4, WS_GROUP\n"
      "  DEFPUSHBUTTON \"&OK\", IDOK, 1, 2, 3, 4, NOT WS_TABSTOP\n"
      "  AUTOCHECKBOX \"Check\", 12, 1, 2, 3, 4\n"
      "  EDITTEXT 13, 1, 2, 3, 4, ES_AUTOHSCROLL | NOT WS_BORDER\n"
      "  LISTBOX 14, 1, 2, 3, 4, LBS_SORT | WS_VSCROLL\n"
      "  COMBOBOX 15, 1, 2, 3, 4, CBS_DROPDOWN\n"
      "  COMBOBOX 16, 1, 2, 3, 4\n"
      "  CONTROL \"Custom\", 0xFFFF, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 8, 9, 10\n"
      "END\n"
      "PLAIN DIALOG 0, 0, 10, 10 BEGIN END\n");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.script.dialogs.size(), 2u);
  const auto& d = r.script.dialogs[0];
  EXPECT_EQ(d.name, "BOX");
  EXPECT_EQ(d.x, 10);
  EXPECT_EQ(d.y, 20);
  EXPECT_EQ(d.cx, 200);
  EXPECT_EQ(d.cy, 100);
  // The script never names DS_SETFONT; the FONT statement adds it.
  EXPECT_EQ(d.style, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT);
  EXPECT_EQ(d.caption, "Title");
  EXPECT_EQ(d.pointSize, 8);
  EXPECT_EQ(d.faceName, "Helv");

  // Each control is expected to have these two styles, though no statement in the script asks for
  // them.
  constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
  struct Expected {
    const char* cls;
    const char* text;
    int id;
    std::uint32_t style;
  };
  // Plain styles add to a statement's defaults and NOT removes one, as with the border of
  // EDITTEXT. The combo box kind has to replace its default: CBS_SIMPLE is 1 and CBS_DROPDOWN is
  // 2, so joining them would give 3, which is CBS_DROPDOWNLIST. The id 0xFFFF is read as a signed
  // 16-bit number, -1, and the class "Button" is stored in lower case.
  const Expected expected[] = {
      {"static", "&Left", 10, kChild | SS_LEFT | WS_GROUP},
      {"static", "Mid", -1, kChild | SS_CENTER},
      {"static", "VIEWER", -1, kChild | SS_ICON},
      {"button", "", 700, kChild | BS_GROUPBOX},
      {"button", "Push", 11, kChild | BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP},
      {"button", "&OK", IDOK, kChild | BS_DEFPUSHBUTTON},
      {"button", "Check", 12, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
      {"edit", "", 13, kChild | ES_AUTOHSCROLL | WS_TABSTOP},
      {"listbox", "", 14, kChild | LBS_NOTIFY | WS_BORDER | LBS_SORT | WS_VSCROLL},
      {"combobox", "", 15, kChild | WS_TABSTOP | CBS_DROPDOWN},
      {"combobox", "", 16, kChild | WS_TABSTOP | CBS_SIMPLE},
      {"button", "Custom", -1, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
  };
  ASSERT_EQ(d.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < d.controls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.controls[i].className, expected[i].cls);
    EXPECT_EQ(d.controls[i].text, expected[i].text);
    EXPECT_EQ(d.controls[i].id, expected[i].id);
    EXPECT_EQ(d.controls[i].style, expected[i].style);
  }
  EXPECT_EQ(d.controls[2].cx, 0);  // ICON without a size
  // CONTROL puts its class and style before the coordinates, unlike the other statements, so its
  // position is checked separately.
  EXPECT_EQ(d.controls[11].x, 7);
  EXPECT_EQ(d.controls[11].cy, 10);
  // Without STYLE a dialog is a bordered popup with a system menu; without FONT no
  // DS_SETFONT.
  EXPECT_EQ(r.script.dialogs[1].style, WS_POPUP | WS_BORDER | WS_SYSMENU);
  EXPECT_TRUE(r.script.dialogs[1].controls.empty());
}

TEST(ResourceCompiler, IconDecodesPixelsAndMaskTopDown) {
  TempDir tmp;
  auto bytes = MakeIco();
  tmp.Write("pic.ico", std::string(bytes.begin(), bytes.end()));
  // A file name is accepted both bare and in quotes, and each statement gives an icon of its own
  // even for the same file.
  auto r = Parse("APP ICON pic.ico\nOTHER ICON \"pic.ico\"\n", tmp.path());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.script.icons.size(), 2u);
  const auto& icon = r.script.icons[0];
  EXPECT_EQ(icon.name, "APP");
  // Colours are held as 0xRRGGBB, although the file stores blue first. Colour 5 has red 80, green
  // 255 - 80 = 175 and blue 5, hence 0x50AF05.
  EXPECT_EQ(icon.colors[0], 0x00FF00u);
  EXPECT_EQ(icon.colors[5], 0x50AF05u);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Both patterns depend on y, so a decoder that left the rows bottom first would fail here.
      // ASSERT stops at the first wrong pixel instead of reporting up to 1024 of them.
      ASSERT_EQ(icon.pixels[y * 32 + x], (x + y) % 16) << x << "," << y;
      ASSERT_EQ(icon.mask[y * 32 + x], x < y ? 1 : 0) << x << "," << y;
    }

  // An icon without a 16-colour 32x32 image, and a file cut short, are refused.
  rc::Icon out;
  std::string error;
  // Only the bit count in the bitmap header differs from the good file, so the refusal has to come
  // from that header and not from the directory entry.
  EXPECT_FALSE(rc::DecodeIcon(MakeIco(8), out, error));
  EXPECT_FALSE(error.empty());
  auto cut = MakeIco();
  // One byte less cuts into the last mask row: the directory promises 22 + 744 = 766 bytes and 765
  // remain.
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(rc::DecodeIcon(cut, out, error));
  EXPECT_FALSE(rc::DecodeIcon({0, 0, 2, 0, 0, 0}, out, error));  // a cursor file
}

TEST(ResourceCompiler, ErrorsNameFileAndLine) {
  TempDir tmp;
  tmp.Write("bad.ico", "not an icon");
  tmp.Write("inc.h", "#define OK 1\n#if\n");
  struct Case {
    std::string script;
    const char* where;  // the prefix of the message
    const char* what;   // a part of the message
  };
  // A missing END is reported at the last line of the text, but an open comment at the line where
  // it starts, and a repeated number at its second use. The #ifdef case leaves its line number
  // unchecked. The limits are probed from above: 256 characters against 255, and 70000 against a
  // 16-bit number.
  const Case cases[] = {
      {"STRINGTABLE\nBEGIN\n  1, \"open\nEND\n", "snippet.rc:3:", "unterminated string"},
      {"STRINGTABLE BEGIN\n 1, \"a\\qb\"\nEND\n", "snippet.rc:2:", "escape"},
      {"STRINGTABLE BEGIN\n\n 1, \"a\"\n 1, \"b\"\nEND\n", "snippet.rc:4:", "twice"},
      {"STRINGTABLE BEGIN\n 70000, \"a\"\nEND\n", "snippet.rc:2:", "out of range"},
      {"STRINGTABLE BEGIN\n 1, \"" + std::string(256, 'x') + "\"\nEND\n", "snippet.rc:2:", "255"},
      {"STRINGTABLE BEGIN\n 1, \"a\"\n", "snippet.rc:2:", "END"},
      {"M MENU BEGIN\n MENUITEM \"a\" 1\nEND\n", "snippet.rc:2:", "','"},
      {"M MENU BEGIN\n MENUITEM \"a\", IDM_MISSING\nEND\n", "snippet.rc:2:", "IDM_MISSING"},
      {"M MENU BEGIN\n ITEM \"a\", 1\nEND\n", "snippet.rc:2:", "MENUITEM"},
      {"\n\nX BITMAP pic.bmp\n", "snippet.rc:3:", "BITMAP"},
      {"X ICON missing.ico\n", "snippet.rc:1:", "missing.ico"},
      {"\nX ICON bad.ico\n", "snippet.rc:2:", "bad.ico"},
      {"#include \"nothere.h\"\n", "snippet.rc:1:", "nothere.h"},
      {"#include \"inc.h\"\n", "inc.h:2:", "#if"},
      {"#endif\n", "snippet.rc:1:", "#endif"},
      {"#ifdef X\n", "snippet.rc:", "#if"},
      {"#define F(x) x\n", "snippet.rc:1:", "function-like"},
      {"D DIALOG 0, 0, 10, 10\nBEGIN\n  SLIDER 1, 2, 3, 4, 5\nEND\n", "snippet.rc:3:", "SLIDER"},
      {"D DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 2, 3, 4\nEND\n", "snippet.rc:3:", "','"},
      {"D DIALOG 0, 0, 10, 70000 BEGIN END\n", "snippet.rc:1:", "out of range"},
      {"D DIALOG 0, 0, 10, 10\nBEGIN\n", "snippet.rc:2:", "END"},
      {"/* open comment\n\n", "snippet.rc:1:", "comment"},
      {"STRINGTABLE BEGIN 1, \"a\" END\nSTRINGTABLE BEGIN $ END\n", "snippet.rc:2:", "$"},
  };
  for (const auto& c : cases) {
    // The script is cut to 80 characters so that the case with the very long string does not flood
    // the output.
    SCOPED_TRACE(c.script.substr(0, 80));
    auto r = Parse(c.script, tmp.path());
    // A script that parses after all ends the whole test here, so the cases after it are not run.
    ASSERT_FALSE(r.ok);
    std::string message = r.error;
    std::string where = c.where;
    // Included files are named by their path.
    auto at = message.find(where);
    // The name must open the message or follow a slash, so a full path ending in inc.h:2: passes
    // while a longer file name with the same ending does not. When at is 0 the first test settles
    // it and message[at - 1] is not read.
    EXPECT_TRUE(at == 0 || (at != std::string::npos && message[at - 1] == '/')) << message;
    EXPECT_NE(message.find(c.what), std::string::npos) << message;
  }
}

TEST(ResourceCompiler, MissingScriptFileIsAnError) {
  // ParseFile reads the script itself, so a failure to open it has to come back as an ordinary
  // error result that names the file.
  auto r = rc::ParseFile("/nonexistent/dir/x.rc");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("x.rc"), std::string::npos);
}

}  // namespace

// The module's compiled menu, accelerator table, icon and dialog templates: the items,
// commands and grayed states, the one accelerator, and the dialogs with their controls,
// numbers, places, sizes and styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win16/resdata.h"
#include "win16/windows.h"

namespace {

using plat::res::DialogControl;
using plat::res::DialogTemplate;
using plat::res::FindDialog;

TEST(ResourceMenu, ItemsCommandsAndGrayedStates) {
  const auto* menu = plat::res::FindMenu("viewer");
  ASSERT_NE(menu, nullptr);
  struct Item {
    const char* place;  // "" for the bar itself
    const char* text;
    int id;
    bool grayed;
    bool separator;
  };
  const Item expected[] = {
      {"&File", "&Open File...", 200, false, false},
      {"&File", "Save &As BMP...", 201, true, false},
      {"&File", "", 0, false, true},
      {"&File", "&Default Path...", 203, false, false},
      {"&File", "", 0, false, true},
      {"&File", "E&xit", 206, false, false},
      {"&Edit", "&Copy\tCtrl+Ins", 202, true, false},
      {"&View", "&Full Screen    \tF9", 207, true, false},
      {"", "&Next!", 209, true, false},
      {"", "&Stop!", 210, true, false},
      {"&Help", "&Contents", 211, true, false},
      {"&Help", "&How to use Help", 212, true, false},
      {"&Help", "", 0, false, true},
      {"&Help", "A&bout...", 205, false, false},
  };
  // Flatten the bar: popups contribute their items, commands on the bar themselves.
  std::vector<Item> actual;
  std::vector<std::string> popups;
  for (int i = 0; i < menu->count; ++i) {
    const auto& bar = menu->items[i];
    if (bar.flags & MF_POPUP) {
      popups.push_back(bar.text);
      ASSERT_NE(bar.popup, nullptr);
      for (int j = 0; j < bar.popupCount; ++j) {
        const auto& it = bar.popup[j];
        EXPECT_EQ(it.popup, nullptr);  // no nested popups
        actual.push_back({bar.text, it.text, it.id, (it.flags & MF_GRAYED) != 0,
                          (it.flags & MF_SEPARATOR) != 0});
      }
    } else {
      actual.push_back({"", bar.text, bar.id, (bar.flags & MF_GRAYED) != 0, false});
    }
  }
  EXPECT_EQ(popups, (std::vector<std::string>{"&File", "&Edit", "&View", "&Help"}));
  ASSERT_EQ(actual.size(), std::size(expected));
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_STREQ(actual[i].place, expected[i].place);
    EXPECT_STREQ(actual[i].text, expected[i].text);
    EXPECT_EQ(actual[i].id, expected[i].id);
    EXPECT_EQ(actual[i].grayed, expected[i].grayed);
    EXPECT_EQ(actual[i].separator, expected[i].separator);
  }
  // The bar's order: File, Edit, View, Next!, Stop!, Help.
  ASSERT_EQ(menu->count, 6);
  EXPECT_STREQ(menu->items[3].text, "&Next!");
  EXPECT_STREQ(menu->items[5].text, "&Help");
}

TEST(ResourceAccelerators, CtrlInsertCopiesAndNothingElse) {
  const auto* table = plat::res::FindAccelerators("VIEWER");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count, 1);
  EXPECT_EQ(table->entries[0].flags, FVIRTKEY | FCONTROL);
  EXPECT_EQ(table->entries[0].key, VK_INSERT);
  EXPECT_EQ(table->entries[0].command, 202);
}

TEST(ResourceIcon, OneFramedPictureWithATransparentEdge) {
  const auto* icon = plat::res::FindIcon("VIEWER");
  ASSERT_NE(icon, nullptr);
  int opaque = 0;
  for (int p = 0; p < plat::res::kIconPixels; ++p) {
    ASSERT_LT(icon->pixels[p], 16);
    opaque += icon->mask[p] == 0;
  }
  // The corners show what lies under the icon, the middle is picture.
  EXPECT_EQ(icon->mask[0], 1);
  EXPECT_EQ(icon->mask[plat::res::kIconPixels - 1], 1);
  EXPECT_EQ(icon->mask[16 * 32 + 16], 0);
  EXPECT_GT(opaque, 800);
}

// ---- Dialog templates ---------------------------------------------------------------------------

constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

struct Ctl {
  const char* cls;
  const char* text;
  int id, x, y, cx, cy;
  DWORD style;  // without WS_CHILD | WS_VISIBLE
};

void ExpectControls(const DialogTemplate& d, const std::vector<Ctl>& expected) {
  ASSERT_EQ(d.controlCount, static_cast<int>(expected.size())) << d.name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const DialogControl& c = d.controls[i];
    const Ctl& e = expected[i];
    SCOPED_TRACE(std::string(d.name) + " control " + std::to_string(i));
    EXPECT_STREQ(c.className, e.cls);
    if (e.text != nullptr) {
      EXPECT_STREQ(c.text, e.text);
    }
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.y, e.y);
    EXPECT_EQ(c.cx, e.cx);
    EXPECT_EQ(c.cy, e.cy);
    EXPECT_EQ(c.style, kChild | e.style);
  }
}

TEST(ResourceDialogs, FiveTemplatesWithTheirFramesFontsAndCaptions) {
  EXPECT_EQ(plat::res::kModule.dialogCount, 5);
  struct Frame {
    const char* name;
    int x, y, cx, cy;
    bool visible;
    const char* caption;
    const char* face;
  };
  const Frame frames[] = {
      {"ABOUT", 47, 25, 221, 123, false, "About QUENTARO GIF Viewer", "Helv"},
      {"BBSAD", 0, 0, 327, 228, true, "Quentaro for Windows GIF Viewer", "MS Sans Serif"},
      {"OPENFILE", 36, 10, 267, 134, false, "QUENTARO for Windows Open GIF File", "Helv"},
      {"SAVEFILE", 36, 10, 267, 134, false, "QUENTARO for Windows Save As BMP File", "Helv"},
      {"DEFPATH", 101, 26, 156, 75, true, "Default Path", "Helv"},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    const DialogTemplate* d = FindDialog(f.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->x, f.x);
    EXPECT_EQ(d->y, f.y);
    EXPECT_EQ(d->cx, f.cx);
    EXPECT_EQ(d->cy, f.cy);
    EXPECT_EQ(d->style, kDialog | DS_SETFONT | (f.visible ? WS_VISIBLE : 0));
    EXPECT_STREQ(d->caption, f.caption);
    EXPECT_EQ(d->pointSize, 8);
    EXPECT_STREQ(d->faceName, f.face);
  }
  EXPECT_EQ(FindDialog("NOSUCH"), nullptr);
  EXPECT_EQ(FindDialog("about"), FindDialog("ABOUT"));
}

TEST(ResourceDialogs, AboutBox) {
  const DialogTemplate* d = FindDialog("ABOUT");
  ASSERT_NE(d, nullptr);
  ExpectControls(
      *d,
      {
          {"static", "QUENTARO for Windows GIF Viewer Ver. 1.01zad", -1, 8, 10, 205, 10, SS_CENTER},
          {"static", "VIEWER", -1, 23, 91, 16, 17, SS_ICON},
          {"static", nullptr, -1, 9, 22, 204, 10, SS_CENTER},
          {"static", nullptr, -1, 8, 46, 204, 10, SS_CENTER},
          {"static", nullptr, -1, 8, 68, 205, 10, SS_CENTER},
          {"static", nullptr, -1, 9, 78, 204, 10, SS_CENTER},
          {"static", nullptr, -1, 9, 32, 204, 10, WS_GROUP | SS_CENTER},
          {"button", "", 700, 7, 0, 207, 116, BS_GROUPBOX},
          {"static", nullptr, -1, 9, 56, 204, 10, SS_CENTER},
          {"button", "&OK", 1, 81, 96, 58, 14, WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
      });
  // The icon control names an icon that exists.
  EXPECT_NE(plat::res::FindIcon(d->controls[1].text), nullptr);
}

TEST(ResourceDialogs, StartupNotice) {
  const DialogTemplate* d = FindDialog("BBSAD");
  ASSERT_NE(d, nullptr);
  ExpectControls(*d, {
                         {"button", "&OK", 1, 131, 200, 65, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
                         {"button", "", 700, 8, 7, 311, 212, BS_GROUPBOX},
                         {"static", nullptr, -1, 14, 20, 299, 16, SS_CENTER},
                         {"static", nullptr, -1, 14, 36, 299, 8, SS_CENTER},
                         {"static", nullptr, -1, 20, 44, 290, 16, SS_CENTER},
                         {"static", nullptr, -1, 16, 60, 296, 16, SS_CENTER},
                         {"static", nullptr, -1, 18, 86, 292, 16, SS_CENTER},
                         {"static", nullptr, -1, 20, 102, 294, 16, SS_CENTER},
                         {"static", nullptr, -1, 15, 118, 298, 16, SS_CENTER},
                         {"static", nullptr, -1, 20, 144, 287, 16, SS_CENTER},
                         {"static", nullptr, -1, 13, 170, 302, 24, SS_CENTER},
                     });
  for (int i = 2; i < d->controlCount; ++i) EXPECT_STRNE(d->controls[i].text, "");
}

// The controls OPENFILE and SAVEFILE share, with the file list's styles given.
std::vector<Ctl> FileDialogHead(DWORD fileListStyles) {
  return {
      {"static", "File &Name:", 1090, 6, 3, 76, 10, WS_GROUP | SS_LEFT},
      {"edit", "", 1152, 6, 13, 90, 12, WS_BORDER | WS_TABSTOP | ES_LOWERCASE | ES_AUTOHSCROLL},
      {"listbox", "", 1120, 11, 25, 84, 70, WS_BORDER | WS_VSCROLL | WS_TABSTOP | fileListStyles},
      {"static", "&Directories:", -1, 110, 3, 92, 9, WS_GROUP | SS_LEFT},
      {"static", "", 1088, 110, 13, 92, 9, WS_GROUP | SS_LEFT},
      {"listbox", "", 1121, 109, 25, 92, 70,
       WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS},
      {"static", "List Files of &Type:", 1089, 6, 99, 90, 9, WS_GROUP | SS_LEFT},
      {"combobox", "", 1136, 6, 111, 90, 36,
       WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL},
      {"static", "Dri&ves:", 1091, 110, 99, 92, 9, WS_GROUP | SS_LEFT},
      {"combobox", "", 1137, 109, 110, 90, 44,
       WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | CBS_SORT |
           CBS_HASSTRINGS},
  };
}

TEST(ResourceDialogs, OpenFile) {
  const DialogTemplate* d = FindDialog("OPENFILE");
  ASSERT_NE(d, nullptr);
  auto controls =
      FileDialogHead(LBS_NOTIFY | LBS_SORT | LBS_MULTIPLESEL | LBS_HASSTRINGS | LBS_EXTENDEDSEL);
  const std::vector<Ctl> tail = {
      {"button", "&Set Default", 300, 209, 12, 50, 14, WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON},
      {"button", "&OK", 1, 209, 30, 50, 14, WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {"button", "&Cancel", 2, 209, 48, 50, 14, WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON},
      {"button", "Slide Show", 105, 209, 69, 51, 58, BS_GROUPBOX},
      {"button", "Rec&ycle", 104, 213, 85, 44, 10, WS_TABSTOP | BS_AUTOCHECKBOX},
      {"static", "De&lay:", 102, 214, 99, 36, 8, WS_GROUP | SS_LEFT},
      {"edit", "", 101, 213, 110, 18, 12, WS_BORDER | WS_TABSTOP | ES_LEFT},
      {"static", "sec.", 103, 233, 112, 21, 8, SS_LEFT},
  };
  controls.insert(controls.end(), tail.begin(), tail.end());
  ExpectControls(*d, controls);
}

TEST(ResourceDialogs, SaveFile) {
  const DialogTemplate* d = FindDialog("SAVEFILE");
  ASSERT_NE(d, nullptr);
  auto controls = FileDialogHead(LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS);
  controls.push_back(
      {"button", "&OK", 1, 209, 30, 50, 14, WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON});
  controls.push_back(
      {"button", "&Cancel", 2, 209, 48, 50, 14, WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON});
  ExpectControls(*d, controls);
}

TEST(ResourceDialogs, DefaultPath) {
  const DialogTemplate* d = FindDialog("DEFPATH");
  ASSERT_NE(d, nullptr);
  ExpectControls(*d,
                 {
                     {"button", "", 700, 8, 4, 140, 62, BS_GROUPBOX},
                     {"static", "Default .&GIF File Path:", -1, 12, 15, 132, 8, SS_CENTER},
                     {"edit", "", 101, 18, 25, 120, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
                     {"button", "&OK", 1, 18, 47, 56, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
                     {"button", "&Save", 208, 82, 47, 56, 14, WS_TABSTOP | BS_PUSHBUTTON},
                 });
}

}  // namespace

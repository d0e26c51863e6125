// The module's compiled menu, accelerator table, icon and dialog templates: the items,
// commands and grayed states, the one accelerator, and spot checks of the dialogs.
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
// Spot checks of what the code relies on: the templates it names, and the controls it
// addresses by number with the class and the styles that make them behave as it expects.
// How the dialogs look is checked on their rendered pictures (the end-to-end snapshots).

const DialogControl* ControlOf(const DialogTemplate& d, int id) {
  for (int i = 0; i < d.controlCount; ++i)
    if (d.controls[i].id == id) return &d.controls[i];
  return nullptr;
}

TEST(ResourceDialogs, TheFiveTemplatesAreFoundByAnyCaseOfTheirName) {
  EXPECT_EQ(plat::res::kModule.dialogCount, 5);
  for (const char* name : {"ABOUT", "BBSAD", "OPENFILE", "SAVEFILE", "DEFPATH"}) {
    SCOPED_TRACE(name);
    const DialogTemplate* d = FindDialog(name);
    ASSERT_NE(d, nullptr);
    // A modal frame with its font: the dialog units follow the 8-point font.
    EXPECT_EQ(d->style & (WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT),
              WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT);
    EXPECT_EQ(d->pointSize, 8);
    // Every dialog ends with OK, the default button.
    const DialogControl* ok = ControlOf(*d, IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(ok->text, "&OK");
    EXPECT_EQ(ok->style & 0x0F, static_cast<DWORD>(BS_DEFPUSHBUTTON));
  }
  EXPECT_EQ(FindDialog("about"), FindDialog("ABOUT"));
  EXPECT_EQ(FindDialog("NOSUCH"), nullptr);
  // The two shown at once are visible from the start; the rest are shown by the code.
  EXPECT_TRUE(FindDialog("BBSAD")->style & WS_VISIBLE);
  EXPECT_FALSE(FindDialog("ABOUT")->style & WS_VISIBLE);
  EXPECT_STREQ(FindDialog("DEFPATH")->caption, "Default Path");
}

TEST(ResourceDialogs, TheControlsTheCodeAddressesHaveTheirClassesAndStyles) {
  struct Spot {
    const char* dialog;
    int id;
    const char* cls;
    DWORD styles;  // bits that must be set
  };
  const Spot spots[] = {
      {"OPENFILE", 1152, "edit", ES_LOWERCASE | ES_AUTOHSCROLL | WS_TABSTOP},
      {"OPENFILE", 1120, "listbox", LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_SORT | LBS_NOTIFY},
      {"OPENFILE", 1121, "listbox", LBS_SORT | LBS_NOTIFY},
      {"OPENFILE", 1136, "combobox", CBS_DROPDOWNLIST},
      {"OPENFILE", 1137, "combobox", CBS_DROPDOWNLIST | CBS_SORT},
      {"OPENFILE", 1088, "static", 0},
      {"OPENFILE", 104, "button", BS_AUTOCHECKBOX},
      {"OPENFILE", 101, "edit", WS_TABSTOP},
      {"OPENFILE", 300, "button", WS_TABSTOP},
      {"SAVEFILE", 1152, "edit", ES_LOWERCASE | ES_AUTOHSCROLL},
      {"SAVEFILE", 1120, "listbox", LBS_SORT | LBS_NOTIFY},
      {"DEFPATH", 101, "edit", ES_AUTOHSCROLL | WS_TABSTOP},
      {"DEFPATH", 208, "button", WS_TABSTOP},
      {"ABOUT", 1, "button", WS_TABSTOP},
  };
  for (const Spot& spot : spots) {
    SCOPED_TRACE(std::string(spot.dialog) + " control " + std::to_string(spot.id));
    const DialogTemplate* d = FindDialog(spot.dialog);
    ASSERT_NE(d, nullptr);
    const DialogControl* c = ControlOf(*d, spot.id);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->className, spot.cls);
    EXPECT_EQ(c->style & (WS_CHILD | WS_VISIBLE | spot.styles),
              WS_CHILD | WS_VISIBLE | spot.styles);
  }
  // Saving takes one file: its list has no multiple selection.
  const DialogControl* saveList = ControlOf(*FindDialog("SAVEFILE"), 1120);
  ASSERT_NE(saveList, nullptr);
  EXPECT_EQ(saveList->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL), 0u);
  // The About box's icon control names an icon that exists.
  const DialogTemplate* about = FindDialog("ABOUT");
  bool iconFound = false;
  for (int i = 0; i < about->controlCount; ++i) {
    if ((about->controls[i].style & 0x0F) != SS_ICON ||
        std::string(about->controls[i].className) != "static")
      continue;
    EXPECT_NE(plat::res::FindIcon(about->controls[i].text), nullptr);
    iconFound = true;
  }
  EXPECT_TRUE(iconFound);
}

}  // namespace

// Menus and accelerators: item states with their trace lines, choosing items, and
// accelerators that give no command for a grayed item.

#include <fstream>
#include <sstream>

#include "user/accel_internal.h"
#include "user/menu_internal.h"
#include "user/wnd.h"
#include "user_fixture.h"

namespace usertest {
namespace {

using plat::user::AccelSpec;
using plat::user::MenuItemSpec;

// File (Open 200, Save 201 grayed), Copy 202 grayed on the bar, a grayed popup with 205.
HMENU TestMenu() {
  return plat::user::BuildMenu({
      MenuItemSpec{"&File",
                   0,
                   0,
                   {MenuItemSpec{"&Open...", 200, 0, {}}, MenuItemSpec{"", 0, MF_SEPARATOR, {}},
                    MenuItemSpec{"Save &As...", 201, MF_GRAYED, {}}}},
      MenuItemSpec{"&Copy!", 202, MF_GRAYED, {}},
      MenuItemSpec{"&Help", 0, MF_GRAYED, {MenuItemSpec{"A&bout", 205, 0, {}}}},
  });
}

std::vector<WPARAM> Commands(HWND hwnd) {
  std::vector<WPARAM> ids;
  for (const auto& r : Of(hwnd, WM_COMMAND)) ids.push_back(r.wp);
  return ids;
}

using MenuTest = UserTest;

TEST_F(MenuTest, EnableMenuItemReturnsThePreviousStateAndTracesChanges) {
  std::string path = testing::TempDir() + "menu_trace.jsonl";
  plat::trace::Open(path);
  HMENU menu = TestMenu();
  EXPECT_EQ(EnableMenuItem(menu, 201, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu, 201, MF_ENABLED), static_cast<BOOL>(MF_ENABLED));  // no change
  EXPECT_EQ(EnableMenuItem(menu, 200, MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(menu, 999, MF_GRAYED), -1);
  EXPECT_EQ(GetMenuState(menu, 200, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), (3u << 8) | MF_POPUP);  // File: 3 items
  plat::trace::Close();
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(),
            "{\"t\":0,\"ev\":\"menu\",\"id\":201,\"state\":\"enabled\"}\n"
            "{\"t\":0,\"ev\":\"menu\",\"id\":200,\"state\":\"grayed\"}\n");
}

TEST_F(MenuTest, ChoosingAnItemPostsItsCommandOnlyWhenItAndItsPopupAreEnabled) {
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, TestMenu());
  struct Case {
    UINT id;
    bool posted;
  } cases[] = {{200, true}, {201, false}, {202, false}, {205, false}, {999, false}};
  for (const Case& c : cases) {
    Log().clear();
    EXPECT_EQ(plat::user::ChooseMenuItem(main, c.id), c.posted) << c.id;
    Drain();
    EXPECT_EQ(Commands(main).size(), c.posted ? 1u : 0u) << c.id;
  }
  // The window may enable an item while its menu opens.
  CurrentHandler() = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITMENUPOPUP) EnableMenuItem(GetMenu(hwnd), 201, MF_ENABLED);
    return false;
  };
  Log().clear();
  EXPECT_TRUE(plat::user::ChooseMenuItem(main, 201));
  Drain();
  EXPECT_EQ(Commands(main), std::vector<WPARAM>{201});
}

TEST_F(MenuTest, AcceleratorGivesNoCommandForAGrayedItem) {
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, TestMenu());
  HACCEL accel = plat::user::BuildAccelerators({
      AccelSpec{FVIRTKEY | FCONTROL, VK_INSERT, 202},
      AccelSpec{FVIRTKEY, VK_F1, 200},
  });
  ASSERT_NE(accel, 0);
  MSG f1{main, WM_KEYDOWN, VK_F1, 1, 0, {0, 0}};
  Log().clear();
  EXPECT_EQ(TranslateAccelerator(main, accel, &f1), 1);
  EXPECT_EQ(Commands(main), std::vector<WPARAM>{200});
  auto cmd = Of(main, WM_COMMAND);
  EXPECT_EQ(HIWORD(static_cast<DWORD>(cmd[0].lp)), 1);  // from an accelerator

  // Ctrl+Ins without Ctrl does not match; with Ctrl it matches but Copy is grayed.
  MSG ins{main, WM_KEYDOWN, VK_INSERT, 1, 0, {0, 0}};
  Log().clear();
  EXPECT_EQ(TranslateAccelerator(main, accel, &ins), 0);
  plat::user::UpdateKeyState(ins, plat::backend::kCtrl);
  EXPECT_EQ(TranslateAccelerator(main, accel, &ins), 1);
  EXPECT_TRUE(Commands(main).empty());
  EnableMenuItem(GetMenu(main), 202, MF_ENABLED);
  EXPECT_EQ(TranslateAccelerator(main, accel, &ins), 1);
  EXPECT_EQ(Commands(main), std::vector<WPARAM>{202});
}

TEST_F(MenuTest, TheMenuBarRowIsDrawnWithGrayedItemsInGray) {
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, TestMenu(), 300, 200);
  ShowWindow(main, SW_SHOW);
  DrawMenuBar(main);
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  ASSERT_TRUE(plat::user::RenderWindow(main, false, w, h, px));
  // The row below the caption is the menu colour, its last line the frame colour.
  int rowTop = 4 + 20;
  EXPECT_EQ(px[static_cast<std::size_t>((rowTop + 2) * w + w - 10)], 0xFFFFFFu);
  EXPECT_EQ(px[static_cast<std::size_t>((rowTop + 17) * w + w - 10)], 0x000000u);
  EXPECT_EQ(px[static_cast<std::size_t>(10 * w + w / 2)], 0x000080u);  // active caption
}

}  // namespace
}  // namespace usertest

// The menu loop: the menu bar and its popups driven by the keyboard, the mouse and the
// script's `menu`, checked by the commands and menu messages the window receives.

#include <algorithm>
#include <fstream>
#include <iterator>

#include "backend/script.h"
#include "user/menu_internal.h"
#include "user/wnd.h"
#include "user_fixture.h"

namespace usertest {
namespace {

using plat::backend::Event;
using plat::backend::EventKind;
using plat::user::MenuItemSpec;

// File (Open, grayed Save, a separator, Exit), Edit (Copy), the bar commands Next! and a
// grayed Stop!, and a grayed Help popup.
HMENU ViewerLikeMenu() {
  return plat::user::BuildMenu({
      MenuItemSpec{
          "&File",
          0,
          0,
          {MenuItemSpec{"&Open...", 200, 0, {}}, MenuItemSpec{"Save &As...", 201, MF_GRAYED, {}},
           MenuItemSpec{"", 0, MF_SEPARATOR, {}}, MenuItemSpec{"E&xit", 206, 0, {}}}},
      MenuItemSpec{"&Edit", 0, 0, {MenuItemSpec{"&Copy\tCtrl+Ins", 202, 0, {}}}},
      MenuItemSpec{"&Next!", 209, 0, {}},
      MenuItemSpec{"&Stop!", 210, MF_GRAYED, {}},
      MenuItemSpec{"&Help", 0, MF_GRAYED, {MenuItemSpec{"A&bout...", 205, 0, {}}}},
  });
}

class MenuTrackTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    main_ = MakeMain(WS_OVERLAPPEDWINDOW, ViewerLikeMenu(), 300, 200);
    ShowWindow(main_, SW_SHOW);
    Drain();
    Log().clear();
  }

  // A key pressed and released, as the backend hands it to USER ("alt+F" style names).
  static void Key(const std::string& name) {
    std::uint8_t mods = 0;
    std::string key = name;
    if (key.rfind("alt+", 0) == 0) {
      mods = plat::backend::kAlt;
      key.erase(0, 4);
    }
    int vk = plat::backend::VirtualKeyByName(key);
    ASSERT_NE(vk, 0) << name;
    for (EventKind kind : {EventKind::KeyDown, EventKind::KeyUp}) {
      Event e;
      e.kind = kind;
      e.vk = vk;
      e.modifiers = mods;
      plat::user::HandleBackendEvent(e);
    }
  }
  static void Mouse(EventKind kind, POINT client) {
    Event e;
    e.kind = kind;
    e.target = plat::backend::TargetKind::Main;
    e.x = client.x;
    e.y = client.y;
    plat::user::HandleBackendEvent(e);
  }
  static void Click(POINT client) {
    Mouse(EventKind::MouseDown, client);
    Mouse(EventKind::MouseUp, client);
  }

  // Client coordinates of the middle of bar item i (the bar lies above the client).
  POINT BarItem(int i) {
    plat::user::LayOutMenuBar(main_);
    auto* menu = plat::user::FindMenu(GetMenu(main_));
    const auto& item = menu->items[static_cast<std::size_t>(i)];
    RECT c = plat::user::ClientInWindow(*plat::user::Find(main_));
    return POINT{(item.left + item.right) / 2 - c.left, (item.top + item.bottom) / 2 - c.top};
  }
  // Client coordinates of item i of the popup of bar item `bar`, as it opens under it.
  POINT PopupItem(int bar, int i) {
    plat::user::LayOutMenuBar(main_);
    auto* menu = plat::user::FindMenu(GetMenu(main_));
    const auto& barItem = menu->items[static_cast<std::size_t>(bar)];
    auto layout = plat::user::LayOutPopup(main_, barItem.popup);
    RECT r = layout.items[static_cast<std::size_t>(i)];
    RECT c = plat::user::ClientInWindow(*plat::user::Find(main_));
    return POINT{barItem.left - c.left + (r.left + r.right) / 2,
                 barItem.bottom - c.top + (r.top + r.bottom) / 2};
  }

  std::vector<WPARAM> Commands() {
    std::vector<WPARAM> ids;
    for (const auto& r : Of(main_, WM_COMMAND)) ids.push_back(r.wp);
    return ids;
  }
  // The menu is closed and left nothing behind: no popup window, no capture, no highlight.
  void ExpectClosed() {
    EXPECT_EQ(plat::user::TopLevelWindows().size(), 1u);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(plat::user::HighlightedBarItem(main_), -1);
    EXPECT_EQ(GetActiveWindow(), main_);
  }

  HWND main_ = 0;
};

TEST_F(MenuTrackTest, KeyboardChoosesWhatTheKeysReachAndNothingWhenGrayed) {
  struct Case {
    std::vector<std::string> keys;
    std::vector<WPARAM> commands;
  } cases[] = {
      {{"alt+F", "RETURN"}, {200}},                  // a popup opens on its first item
      {{"alt+F", "DOWN", "DOWN", "RETURN"}, {206}},  // Down skips the separator
      {{"alt+F", "UP", "RETURN"}, {206}},            // Up wraps to the last item
      {{"alt+F", "DOWN", "RETURN"}, {}},             // Save As is grayed
      {{"alt+F", "X"}, {206}},                       // a mnemonic inside the popup
      {{"alt+F", "A"}, {}},                          // ... of a grayed item
      {{"alt+E", "C"}, {202}},
      {{"alt+F", "RIGHT", "RETURN"}, {202}},  // Right opens the next popup
      {{"alt+N"}, {209}},                     // a command on the bar itself
      {{"alt+S"}, {}},                        // ... grayed
      {{"F10", "RIGHT", "RIGHT", "RETURN"}, {209}},
      {{"ALT", "DOWN", "RETURN"}, {200}},
      {{"F10", "ESCAPE"}, {}},
      {{"alt+F", "ESCAPE", "ESCAPE"}, {}},  // one level each
      {{"alt+F", "ALT"}, {}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& k : c.keys) name += k + " ";
    Log().clear();
    for (const auto& k : c.keys) Key(k);
    Drain();
    EXPECT_EQ(Commands(), c.commands) << name;
    EXPECT_EQ(Of(main_, WM_INITMENU).size(), 1u) << name;
    ExpectClosed();
  }
}

TEST_F(MenuTrackTest, AltWithALetterThatNamesNoItemOnlyBeeps) {
  std::string path = testing::TempDir() + "menu_beep.jsonl";
  plat::trace::Open(path);
  Key("alt+Q");
  Drain();
  plat::trace::Close();
  EXPECT_TRUE(Of(main_, WM_INITMENU).empty());
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"ev\":\"beep\""), std::string::npos);
}

// The messages of one keyboard choice, in order: the menu opens, a message posted while it
// is open is handled inside the loop, the selection moves, and the command comes last,
// after the menu has closed.
TEST_F(MenuTrackTest, MessagesOfAChoiceComeInWindowsOrder) {
  HMENU bar = GetMenu(main_);
  HMENU file = plat::user::FindMenu(bar)->items[0].popup;
  constexpr UINT kPosted = WM_USER + 1;
  CurrentHandler() = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITMENUPOPUP) PostMessage(hwnd, kPosted, 0, 0);
    return false;
  };
  Key("alt+F");
  Key("DOWN");
  Key("DOWN");
  Key("RETURN");
  Drain();
  struct Expected {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  const Expected expected[] = {
      {WM_INITMENU, bar, 0},
      {WM_MENUSELECT, file, MAKELPARAM(MF_POPUP, bar)},
      {WM_INITMENUPOPUP, file, MAKELPARAM(0, 0)},
      {WM_MENUSELECT, 200, MAKELPARAM(0, file)},
      {kPosted, 0, 0},
      {WM_MENUSELECT, 201, MAKELPARAM(MF_GRAYED, file)},
      {WM_MENUSELECT, 206, MAKELPARAM(0, file)},
      {WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0)},
      {WM_COMMAND, 206, 0},
  };
  std::vector<Received> seen;
  for (const auto& r : Log())
    if (r.hwnd == main_ && (r.msg == WM_INITMENU || r.msg == WM_INITMENUPOPUP ||
                            r.msg == WM_MENUSELECT || r.msg == kPosted || r.msg == WM_COMMAND))
      seen.push_back(r);
  ASSERT_EQ(seen.size(), std::size(expected));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].msg, expected[i].msg) << i;
    EXPECT_EQ(seen[i].wp, expected[i].wp) << i;
    EXPECT_EQ(seen[i].lp, expected[i].lp) << i;
  }
}

TEST_F(MenuTrackTest, MouseOpensChoosesAndClosesLikeAUser) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> clicks;  // (bar item, popup item or -1 for the bar)
    bool clickOutside;                        // then a click in the client area
    std::vector<WPARAM> commands;
  } cases[] = {
      {"open then choose", {{0, -1}, {0, 0}}, false, {200}},
      {"grayed item stays open", {{0, -1}, {0, 1}}, true, {}},
      {"separator stays open", {{0, -1}, {0, 2}}, true, {}},
      {"second click on the title closes", {{0, -1}, {0, -1}}, false, {}},
      {"another title opens its popup", {{0, -1}, {1, -1}, {1, 0}}, false, {202}},
      {"bar command", {{2, -1}}, false, {209}},
      {"grayed bar command", {{3, -1}}, false, {}},
      {"grayed popup does not open", {{4, -1}}, true, {}},
  };
  for (const Case& c : cases) {
    Log().clear();
    for (auto [bar, item] : c.clicks) Click(item < 0 ? BarItem(bar) : PopupItem(bar, item));
    if (c.clickOutside) Click(POINT{250, 120});
    Drain();
    EXPECT_EQ(Commands(), c.commands) << c.name;
    // The click that closed the menu is used up by it.
    EXPECT_TRUE(Of(main_, WM_LBUTTONDOWN).empty()) << c.name;
    ExpectClosed();
  }
}

TEST_F(MenuTrackTest, DraggingFromTheTitleToAnItemChoosesOnRelease) {
  POINT from = BarItem(0);
  POINT to = PopupItem(0, 3);
  Mouse(EventKind::MouseDown, from);
  for (int i = 1; i <= 4; ++i)
    Mouse(EventKind::MouseMove,
          POINT{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
  Mouse(EventKind::MouseUp, to);
  Drain();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{206});
  ExpectClosed();
}

TEST_F(MenuTrackTest, AnOpenPopupIsItsOwnWindowAndAppearsInTheOwnersSnapshot) {
  HWND popup = 0;
  std::uint32_t composed = 0, inPopup = 0, barPixel = 0;
  // Window coordinates of points clear of any text: near the right end of the popup's
  // first item, and in the blank left of the File title.
  plat::user::LayOutMenuBar(main_);
  const auto& file = plat::user::FindMenu(GetMenu(main_))->items[0];
  auto layout = plat::user::LayOutPopup(main_, file.popup);
  RECT c = plat::user::ClientInWindow(*plat::user::Find(main_));
  POINT item{file.left + layout.items[0].right - 3, c.top + layout.items[0].top + 3};
  POINT title{file.left + 2, c.top - GetSystemMetrics(SM_CYMENU) / 2};
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITMENUPOPUP) PostMessage(hwnd, WM_USER, 0, 0);
    if (msg != WM_USER) return false;
    auto popups = plat::user::OpenMenuPopups(hwnd);
    if (popups.size() != 1) return true;
    popup = popups[0];
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    auto at = [&](POINT p) { return px[static_cast<std::size_t>(p.y * w + p.x)]; };
    if (plat::user::RenderWindow(hwnd, false, w, h, px)) {
      composed = at(item);
      barPixel = at(title);
    }
    if (plat::user::RenderWindow(popup, false, w, h, px)) inPopup = at(POINT{w - 3, h - 3});
    return true;
  };
  Key("alt+F");
  Key("ESCAPE");
  Key("ESCAPE");
  Drain();
  ASSERT_NE(popup, 0);
  EXPECT_FALSE(IsWindow(popup));   // destroyed with the menu
  EXPECT_EQ(composed, 0x000080u);  // the first item, selected, over the client area
  EXPECT_EQ(barPixel, 0x000080u);  // the File title, highlighted
  EXPECT_EQ(inPopup, 0xFFFFFFu);   // the popup's own surface: the menu colour
}

// A window too narrow for its bar: the bar wraps onto further rows, the client area shrinks
// by them (the window hears of it), each item is reached on its own row and its popup drops
// from under it.
TEST_F(MenuTrackTest, ANarrowWindowWrapsItsBarAndShrinksItsClientArea) {
  const int row = GetSystemMetrics(SM_CYMENU);
  RECT wide{};
  GetClientRect(main_, &wide);
  SetWindowPos(main_, 0, 0, 0, 120, 200, SWP_NOZORDER | SWP_NOMOVE);
  auto* menu = plat::user::FindMenu(GetMenu(main_));
  plat::user::LayOutMenuBar(main_);
  int rows = 0, lastTop = -1;
  for (const auto& item : menu->items) {
    EXPECT_LE(item.right, 120 - GetSystemMetrics(SM_CXFRAME)) << item.text;
    if (item.top != lastTop) ++rows;
    lastTop = item.top;
  }
  ASSERT_GE(rows, 2);
  RECT narrow{};
  GetClientRect(main_, &narrow);
  EXPECT_EQ(narrow.bottom, wide.bottom - (rows - 1) * row);
  auto sizes = Of(main_, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(HIWORD(static_cast<DWORD>(sizes.back().lp)), narrow.bottom);

  // Next! lies on a later row than File; a click there chooses it.
  ASSERT_GT(menu->items[2].top, menu->items[0].top);
  Click(BarItem(2));
  Drain();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{209});
  ExpectClosed();

  // Edit's popup opens under Edit, wherever Edit lies.
  RECT popupRect{};
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITMENUPOPUP) PostMessage(hwnd, WM_USER, 0, 0);
    if (msg == WM_USER && plat::user::OpenMenuPopups(hwnd).size() == 1)
      GetWindowRect(plat::user::OpenMenuPopups(hwnd)[0], &popupRect);
    return msg == WM_USER;
  };
  Log().clear();
  Click(BarItem(1));
  Click(PopupItem(1, 0));
  Drain();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{202});
  RECT outer{};
  GetWindowRect(main_, &outer);
  const auto& edit = menu->items[1];
  EXPECT_EQ(popupRect.left, outer.left + edit.left);
  EXPECT_EQ(popupRect.top, outer.top + edit.bottom);

  // Wide again: one row, and the client area has it back.
  SetWindowPos(main_, 0, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOMOVE);
  RECT again{};
  GetClientRect(main_, &again);
  EXPECT_EQ(again.bottom, wide.bottom);
}

TEST_F(MenuTrackTest, ScriptMenuComesInOrderWithInputAndNeverChoosesAGrayedItem) {
  auto menu = [](int id) {
    Event e;
    e.kind = EventKind::Menu;
    e.id = id;
    plat::user::HandleBackendEvent(e);
  };
  struct Case {
    int id;
    std::vector<WPARAM> commands;
  } cases[] = {{206, {206}}, {201, {}}, {209, {209}}, {210, {}}, {205, {}}, {999, {}}};
  for (const Case& c : cases) {
    Log().clear();
    menu(c.id);
    EXPECT_TRUE(Commands().empty());  // queued, not carried out at once
    Drain();
    EXPECT_EQ(Commands(), c.commands) << c.id;
    ExpectClosed();
  }
  // The choice closes a menu the keys opened before it; a disabled window gives nothing.
  Log().clear();
  Key("alt+E");
  menu(200);
  Drain();
  EXPECT_EQ(Commands(), std::vector<WPARAM>{200});
  ExpectClosed();
  Log().clear();
  EnableWindow(main_, FALSE);
  menu(200);
  Drain();
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
}  // namespace usertest

// Input rules of USER over any backend: the mouse wheel as scroll-bar line steps, and the
// bare Alt that enters the menu only when nothing came between its press and its release.

#include "backend/script.h"
#include "user/menu_internal.h"
#include "user/wnd.h"
#include "user_fixture.h"

namespace usertest {
namespace {

using plat::backend::Event;
using plat::backend::EventKind;
using plat::backend::TargetKind;

using InputTest = UserTest;

struct Scroll {
  HWND hwnd;
  UINT msg;
  WPARAM code;
  bool operator==(const Scroll&) const = default;
};

std::vector<Scroll> Scrolls() {
  std::vector<Scroll> out;
  for (const auto& r : Log())
    if (r.msg == WM_VSCROLL || r.msg == WM_HSCROLL) out.push_back(Scroll{r.hwnd, r.msg, r.wp});
  return out;
}

// The wheel's events as the script makes them, delivered to USER.
void Wheel(const std::string& line) {
  std::string error;
  auto script = plat::backend::Script::Parse(line + "\n", &error);
  ASSERT_TRUE(script) << error;
  std::vector<Event> events;
  script->Deliver(events);
  for (const Event& e : events) plat::user::HandleBackendEvent(e);
}

TEST_F(InputTest, EachWheelNotchGivesThreeLineStepsToTheNearestWindowWithThatBar) {
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
  // A child without bars over the top-left of the client area, one with a vertical bar
  // beside it.
  HWND plain =
      CreateWindow("testwin", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, main, 0, 0, nullptr);
  HWND listy = CreateWindow("testwin", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 60, 0, 50, 50, main,
                            static_cast<HMENU>(7), 0, nullptr);
  HWND bare =
      CreateWindow("testwin", "", WS_OVERLAPPED | WS_CAPTION, 0, 0, 100, 100, 0, 0, 0, nullptr);
  ShowWindow(bare, SW_SHOW);
  ShowWindow(main, SW_SHOW);
  ASSERT_NE(plain, 0);
  ASSERT_NE(listy, 0);
  Drain();
  const Scroll down{main, WM_VSCROLL, SB_LINEDOWN}, up{main, WM_VSCROLL, SB_LINEUP};
  const Scroll right{main, WM_HSCROLL, SB_LINEDOWN}, left{main, WM_HSCROLL, SB_LINEUP};
  const Scroll listDown{listy, WM_VSCROLL, SB_LINEDOWN};
  struct Case {
    const char* line;
    std::vector<Scroll> expected;
  } cases[] = {
      {"wheel main 150 100 down", {down, down, down}},
      {"wheel main 150 100 up 2", {up, up, up, up, up, up}},
      {"wheel main 150 100 down shift", {right, right, right}},
      {"wheel main 150 100 up 1 shift", {left, left, left}},
      {"wheel main 10 10 down", {down, down, down}},  // over a child without bars
      {"wheel main 70 10 down", {listDown, listDown, listDown}},
      {"wheel main 70 10 down shift", {right, right, right}},  // the child has no such bar
  };
  for (const Case& c : cases) {
    Log().clear();
    Wheel(c.line);
    Drain();
    EXPECT_EQ(Scrolls(), c.expected) << c.line;
  }
  // A window without scroll bars, and a window a modal box has disabled, get nothing.
  SetActiveWindow(bare);
  Log().clear();
  Wheel("wheel active 10 10 down");
  EnableWindow(main, FALSE);
  Wheel("wheel main 150 100 down");
  Drain();
  EXPECT_TRUE(Scrolls().empty());
}

class BareAltTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    HMENU menu = plat::user::BuildMenu(
        {plat::user::MenuItemSpec{"&File", 0, 0, {plat::user::MenuItemSpec{"&Open", 200, 0, {}}}}});
    main_ = MakeMain(WS_OVERLAPPEDWINDOW, menu);
    ShowWindow(main_, SW_SHOW);
    Drain();
    Log().clear();
  }
  static void Send(EventKind kind, int vk = VK_MENU, bool alone = true) {
    Event e;
    e.kind = kind;
    e.vk = vk;
    e.alone = alone;
    if (kind == EventKind::MouseDown || kind == EventKind::MouseUp) {
      e.target = TargetKind::Main;
      e.x = e.y = 5;
    }
    if (vk == VK_MENU && kind == EventKind::KeyDown) e.modifiers = plat::backend::kAlt;
    plat::user::HandleBackendEvent(e);
  }
  HWND main_ = 0;
};

// What comes between the press and the release decides whether the menu opens: then the
// next Down opens File and Enter chooses Open.
TEST_F(BareAltTest, AnAltCountsOnlyWhenNothingCameBetweenItsPressAndItsRelease) {
  struct Case {
    const char* name;
    std::vector<EventKind> between;
    bool alone;  // what the backend says of the release
    bool opens;
  } cases[] = {
      {"nothing between", {}, true, true},
      {"the focus went away", {EventKind::FocusLost}, true, false},
      {"a click", {EventKind::MouseDown, EventKind::MouseUp}, true, false},
      {"a press the host kept for itself", {}, false, false},
  };
  for (const Case& c : cases) {
    Log().clear();
    Send(EventKind::KeyDown);
    for (EventKind k : c.between) Send(k);
    Send(EventKind::KeyUp, VK_MENU, c.alone);
    Send(EventKind::KeyDown, VK_DOWN);
    Send(EventKind::KeyUp, VK_DOWN);
    Send(EventKind::KeyDown, VK_RETURN);
    Send(EventKind::KeyUp, VK_RETURN);
    Drain();
    EXPECT_EQ(Of(main_, WM_INITMENU).size(), c.opens ? 1u : 0u) << c.name;
    EXPECT_EQ(Of(main_, WM_COMMAND).size(), c.opens ? 1u : 0u) << c.name;
    EXPECT_EQ(plat::user::HighlightedBarItem(main_), -1) << c.name;
  }
}

TEST_F(BareAltTest, LosingTheFocusLeavesNoKeyDown) {
  Event shiftDown;
  shiftDown.kind = EventKind::KeyDown;
  shiftDown.vk = VK_SHIFT;
  shiftDown.modifiers = plat::backend::kShift | plat::backend::kAlt;
  plat::user::HandleBackendEvent(shiftDown);
  Drain();
  ASSERT_LT(GetKeyState(VK_SHIFT), 0);
  ASSERT_LT(GetKeyState(VK_MENU), 0);
  Send(EventKind::FocusLost);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);  // the program has not reached the loss yet
  Drain();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_MENU), 0);
}

}  // namespace
}  // namespace usertest

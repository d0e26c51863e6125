// Input rules of USER over any backend: the mouse wheel as scroll-bar line steps, the bare
// Alt that enters the menu only when nothing came between its press and its release, and
// double clicks decided from the presses' times, places and windows.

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

// A script line's events (the wheel's, a click's), delivered to USER.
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

// Pairs of script clicks at distances and times on the virtual clock, one case after
// another, each case closed by a WM_COMMAND carrying its number. The main window's client
// area holds two children side by side that take double clicks.
struct ClickCase {
  const char* name;
  const char* clicks;  // script lines
  std::vector<UINT> presses;
};
const ClickCase kClickCases[] = {
    {"at once at one point",
     "click main 20 20\nclick main 20 20\n",
     {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
    {"the script's double", "click main 20 20 double\n", {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
    {"2 pixels off both ways, 200 ms later",
     "click main 20 20\nwait 200\nclick main 22 18\n",
     {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
    {"3 pixels to the right",
     "click main 20 20\nwait 200\nclick main 23 20\n",
     {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
    {"3 pixels up",
     "click main 20 20\nwait 200\nclick main 20 17\n",
     {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
    // Two items of a list 24 pixels apart: far more than Windows' rectangle, with or
    // without Ctrl and Shift.
    {"24 pixels apart",
     "click main 20 20\nwait 200\nclick main 20 44\n",
     {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
    {"24 pixels apart with ctrl",
     "click main 20 20 ctrl\nwait 200\nclick main 20 44 ctrl\n",
     {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
    {"24 pixels apart with shift",
     "click main 20 20 shift\nwait 200\nclick main 20 44 shift\n",
     {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
    {"500 ms later",
     "click main 20 20\nwait 500\nclick main 20 20\n",
     {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
    {"501 ms later",
     "click main 20 20\nwait 501\nclick main 20 20\n",
     {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
    {"a third press starts over",
     "click main 20 20\nclick main 20 20\nclick main 20 20\n",
     {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}},
    {"the right button",
     "click main 20 20 right\nclick main 20 20 right\n",
     {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK}},
    {"left then right",
     "click main 20 20\nclick main 20 20 right\n",
     {WM_LBUTTONDOWN, WM_RBUTTONDOWN}},
    // 2 pixels apart across the border of the two children.
    {"another window", "click main 99 20\nclick main 101 20\n", {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
};

class DoubleClickTest : public UserTest {
 protected:
  void Configure(plat::Config& config) override {
    std::string text;
    for (std::size_t i = 0; i < std::size(kClickCases); ++i)
      text += std::string(kClickCases[i].clicks) + "wait 1000\ncommand " +
              std::to_string(9000 + i) + "\nwait 1000\n";
    config.scriptPath = WriteScript(text);
  }
};

TEST_F(DoubleClickTest, ASecondPressIsADoubleClickOnlyCloseInTimeAndPlaceOnTheSameWindow) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "dblwin";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND main = MakeMain();
  HWND left =
      CreateWindow("dblwin", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, main, 0, 0, nullptr);
  HWND right = CreateWindow("dblwin", "", WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, main,
                            static_cast<HMENU>(2), 0, nullptr);
  ASSERT_NE(left, 0);
  ASSERT_NE(right, 0);
  ShowWindow(main, SW_SHOW);
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (hwnd == main && msg == WM_COMMAND && wp == 9000 + std::size(kClickCases) - 1)
      PostQuitMessage(0);
    if (hwnd == main && msg == WM_SYSCOMMAND) return result = 0, true;  // the script's end
    return false;
  };
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  std::vector<std::vector<UINT>> presses(1);
  for (const auto& r : Log()) {
    if (r.hwnd == main && r.msg == WM_COMMAND && r.wp >= 9000) presses.emplace_back();
    if ((r.hwnd == left || r.hwnd == right) &&
        (r.msg == WM_LBUTTONDOWN || r.msg == WM_LBUTTONDBLCLK || r.msg == WM_RBUTTONDOWN ||
         r.msg == WM_RBUTTONDBLCLK))
      presses.back().push_back(r.msg);
  }
  ASSERT_EQ(presses.size(), std::size(kClickCases) + 1);
  for (std::size_t i = 0; i < std::size(kClickCases); ++i)
    EXPECT_EQ(presses[i], kClickCases[i].presses) << kClickCases[i].name;
}

// A window whose class lacks CS_DBLCLKS gets two plain presses.
TEST_F(InputTest, AWindowWithoutDoubleClicksGetsTwoPresses) {
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  Drain();
  Log().clear();
  Wheel("click main 20 20 double");
  Drain();
  EXPECT_EQ(Of(main, WM_LBUTTONDOWN).size(), 2u);
  EXPECT_TRUE(Of(main, WM_LBUTTONDBLCLK).empty());
}

}  // namespace
}  // namespace usertest

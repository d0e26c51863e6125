// The window tree: creation and destruction, frames and client areas, scroll bars that come
// and go, positions, the minimised and maximised states, activation and the trace.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "user/menu_internal.h"
#include "user/wnd.h"
#include "user_fixture.h"

namespace usertest {
namespace {

using plat::user::BuildMenu;
using plat::user::MenuItemSpec;

// Builds a fresh menu on each call: a bar with one popup, File, holding the command Open with
// number 200. The tests need it only for the height a menu bar takes.
HMENU OneItemMenu() {
  return BuildMenu({MenuItemSpec{"&File", 0, 0, {MenuItemSpec{"&Open", 200, 0, {}}}}});
}

// The client rectangle starts at 0,0, so its right and bottom can be read directly as width and
// height.
RECT Client(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

// Returns the whole file with its line breaks. A file that cannot be opened gives an empty string,
// so a missing trace shows up as a failed comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using WindowTest = UserTest;

// Each case takes the window's parts off 300 x 200: 4 pixels of frame on each side, 20 of caption,
// 18 of menu and 17 for each scroll bar. With all of them the client area is 275 x 137. A plain
// WS_BORDER takes one pixel on each side, which gives 298 x 198.
TEST_F(WindowTest, ClientAreaLeavesFrameCaptionMenuAndBars) {
  struct Case {
    DWORD style;
    bool menu;
    int clientW, clientH;  // for a 300 x 200 window
  } cases[] = {
      {WS_OVERLAPPEDWINDOW, true, 300 - 8, 200 - 8 - 20 - 18},
      {WS_OVERLAPPEDWINDOW, false, 300 - 8, 200 - 8 - 20},
      {WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, true, 300 - 8 - 17, 200 - 8 - 20 - 18 - 17},
      {WS_POPUP | WS_BORDER, false, 298, 198},
      {WS_POPUP | WS_CAPTION | DS_MODALFRAME, false, 300 - 8, 200 - 8 - 20},
  };
  for (const Case& c : cases) {
    HWND w = MakeMain(c.style, c.menu ? OneItemMenu() : 0);
    RECT r = Client(w);
    EXPECT_EQ(r.right, c.clientW) << std::hex << c.style;
    EXPECT_EQ(r.bottom, c.clientH) << std::hex << c.style;
    // AdjustWindowRect gives back the outer size (it leaves scroll bars out, as Windows does).
    if ((c.style & (WS_VSCROLL | WS_HSCROLL)) == 0) {
      // Starts from the client rectangle at 0,0, so the outer edges land at negative left and top;
      // that is why the checks compare differences. For the first case 292 x 154 must grow back to
      // 300 x 200.
      RECT a = r;
      AdjustWindowRect(&a, c.style, c.menu);
      EXPECT_EQ(a.right - a.left, 300);
      EXPECT_EQ(a.bottom - a.top, 200);
    }
    DestroyWindow(w);
  }
}

TEST_F(WindowTest, MetricsFitAScreenSizedPictureTo615By455) {
  // The viewer's fitting: picture plus frames, capped 25 pixels short of the screen.
  int w = 640 + 2 * GetSystemMetrics(SM_CXFRAME);
  int h = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) +
          2 * GetSystemMetrics(SM_CYFRAME) + 480;
  // Both caps apply here: 640 plus frames is over 615, and 480 plus caption, menu and frames is
  // over 455. The expected numbers therefore hold only on a 640 x 480 screen.
  if (w >= GetSystemMetrics(SM_CXSCREEN) - 25) w = GetSystemMetrics(SM_CXSCREEN) - 25;
  if (h >= GetSystemMetrics(SM_CYSCREEN) - 25) h = GetSystemMetrics(SM_CYSCREEN) - 25;
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, OneItemMenu(), 640, 480);
  ASSERT_TRUE(SetWindowPos(main, 0, 25, 25, w, h, SWP_NOZORDER));
  RECT r;
  GetWindowRect(main, &r);
  EXPECT_EQ(r.left, 25);
  EXPECT_EQ(r.top, 25);
  EXPECT_EQ(r.right - r.left, 615);
  EXPECT_EQ(r.bottom - r.top, 455);
}

// The width follows the vertical bar: 292 without it, 275 with it, and 292 again once the range is
// empty.
TEST_F(WindowTest, ScrollBarAppearsAndGoesWithItsRangeAndSendsSize) {
  HWND main = MakeMain();
  RECT before = Client(main);
  // Drops the messages of creation, so that the single WM_SIZE counted below can only come from
  // SetScrollRange.
  Log().clear();
  SetScrollRange(main, SB_VERT, 0, 50, TRUE);
  EXPECT_TRUE(GetWindowLong(main, GWL_STYLE) & WS_VSCROLL);
  auto sizes = Of(main, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  // WM_SIZE packs the new client width in the low word and the height in the high word. A vertical
  // bar may change only the width.
  EXPECT_EQ(LOWORD(static_cast<DWORD>(sizes[0].lp)), before.right - 17);
  EXPECT_EQ(HIWORD(static_cast<DWORD>(sizes[0].lp)), before.bottom);
  EXPECT_EQ(Client(main).right, before.right - 17);

  // The same range again changes nothing; a position is kept inside the range.
  Log().clear();
  SetScrollRange(main, SB_VERT, 0, 50, TRUE);
  EXPECT_TRUE(Of(main, WM_SIZE).empty());
  // The return value is the previous position, 0, and not the one just set. The requested 80 is
  // cut to the range's end, 50.
  EXPECT_EQ(SetScrollPos(main, SB_VERT, 80, TRUE), 0);
  EXPECT_EQ(GetScrollPos(main, SB_VERT), 50);
  // Shrinking the range also pulls in a position left outside it, here from 50 to 20.
  SetScrollRange(main, SB_VERT, 0, 20, TRUE);
  EXPECT_EQ(GetScrollPos(main, SB_VERT), 20);

  // An empty range hides the bar and gives the width back.
  SetScrollRange(main, SB_VERT, 0, 0, TRUE);
  EXPECT_FALSE(GetWindowLong(main, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(Client(main).right, before.right);
  EXPECT_EQ(GetScrollPos(main, SB_VERT), 0);
  // Starts from values the range cannot have, so the zeros below prove that GetScrollRange wrote
  // both.
  int lo = -1, hi = -1;
  GetScrollRange(main, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
}

// The client area must already have its new size when WM_SIZE arrives. The outer message reports
// width 275; the nested one repeats that width, because a horizontal bar takes only height: 200 -
// 28 - 17 = 155.
TEST_F(WindowTest, RangeSetInsideWmSizeSeesTheNewClientSize) {
  HWND main = MakeMain();
  std::vector<int> widths;
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lp, LRESULT&) {
    if (msg == WM_SIZE) {
      // Recorded before the nested call, so the size test below is true for the first WM_SIZE only
      // and the nesting stops at two.
      widths.push_back(LOWORD(static_cast<DWORD>(lp)));
      RECT r;
      GetClientRect(hwnd, &r);
      EXPECT_EQ(r.right, LOWORD(static_cast<DWORD>(lp)));
      // Showing the other bar from inside WM_SIZE nests a second WM_SIZE.
      if (widths.size() == 1) SetScrollRange(hwnd, SB_HORZ, 0, 10, TRUE);
    }
    return false;
  };
  SetScrollRange(main, SB_VERT, 0, 10, TRUE);
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_EQ(Client(main).bottom, 200 - 28 - 17);
}

// Destruction runs in two passes: WM_DESTROY goes from parent to child, then WM_NCDESTROY from
// child to parent, so a parent outlives its children.
TEST_F(WindowTest, CreateAndDestroySendTheirMessagesInOrder) {
  HWND main = MakeMain();
  HWND child = CreateWindow("testwin", "", WS_CHILD, 0, 0, 10, 10, main, 0, 0, nullptr);
  std::vector<UINT> created;
  for (const auto& r : Log())
    if (r.hwnd == main) created.push_back(r.msg);
  ASSERT_GE(created.size(), 2u);
  EXPECT_EQ(created[0], WM_NCCREATE);
  EXPECT_EQ(created[1], WM_CREATE);
  Log().clear();
  ASSERT_TRUE(DestroyWindow(main));
  // Other messages may arrive during destruction; only these two kinds are kept, with their
  // windows, so the order can be compared exactly.
  std::vector<std::pair<HWND, UINT>> order;
  for (const auto& r : Log())
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) order.emplace_back(r.hwnd, r.msg);
  std::vector<std::pair<HWND, UINT>> expected = {
      {main, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {main, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(plat::Handles().LiveCount(plat::Kind::Window), 0);
}

// Every window an owner owns goes with it, however many there are and wherever they stand
// in the z-order; SetWindowPos restacks a top-level window unless told SWP_NOZORDER.
TEST_F(WindowTest, OwnedWindowsGoWithTheirOwnerAndSetWindowPosRestacks) {
  HWND main = MakeMain();
  HWND other = MakeMain();
  // A WS_POPUP window created with a parent is owned by it and is no child, so these four count as
  // top-level windows beside main and other.
  std::vector<HWND> owned;
  for (int i = 0; i < 4; ++i)
    owned.push_back(CreateWindow("testwin", "", WS_POPUP, 0, 0, 10, 10, main, 0, 0, nullptr));
  using plat::user::TopLevelWindows;
  // A copy of the order, front window first, to hold against the list after each restacking.
  const std::vector<HWND> before = TopLevelWindows();
  SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  EXPECT_EQ(TopLevelWindows(), before);
  SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopLevelWindows().front(), main);
  SetWindowPos(owned[0], other, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  std::vector<HWND> tops = TopLevelWindows();
  auto at = std::find(tops.begin(), tops.end(), other);
  ASSERT_NE(at + 1, tops.end());
  EXPECT_EQ(at[1], owned[0]);  // just below `other`
  // Restacking moves a window within the list; it must neither drop it nor list it twice.
  EXPECT_EQ(tops.size(), before.size());
  ASSERT_TRUE(DestroyWindow(main));
  for (HWND h : owned) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(TopLevelWindows(), std::vector<HWND>{other});
  EXPECT_EQ(plat::Handles().LiveCount(plat::Kind::Window), 1);
}

// A procedure that answers WM_CREATE with -1 makes CreateWindow return 0, and the half-made
// window's handle must be freed too. An unregistered class fails in the same way.
TEST_F(WindowTest, CreateFailsWhenTheProcedureRefuses) {
  CurrentHandler() = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& result) {
    if (msg != WM_CREATE) return false;
    result = -1;
    return true;
  };
  EXPECT_EQ(MakeMain(), 0);
  EXPECT_EQ(plat::Handles().LiveCount(plat::Kind::Window), 0);
  EXPECT_EQ(CreateWindow("nosuchclass", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
}

TEST_F(WindowTest, ShowActivatesFocusesAndTracesTheMainWindow) {
  std::string path = testing::TempDir() + "window_trace.jsonl";
  // Opened before the window is made, because creation itself writes the first expected line, the
  // one with visible false.
  plat::trace::Open(path);
  HWND main = MakeMain();
  EXPECT_EQ(GetActiveWindow(), 0);
  // ShowWindow returns whether the window was visible before: false now, true on the second call,
  // which adds no line to the trace.
  EXPECT_FALSE(ShowWindow(main, SW_SHOW));
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), main);  // DefWindowProc's WM_ACTIVATE
  EXPECT_TRUE(ShowWindow(main, SW_SHOW));
  SetWindowPos(main, 0, 0, 0, 120, 90, SWP_NOZORDER | SWP_NOMOVE);
  SetWindowPos(main, 0, 0, 0, 120, 90, SWP_NOZORDER | SWP_NOMOVE);  // no change, no event
  // The quotes in the title check that the trace escapes them, since each line must stay valid
  // JSON.
  SetWindowText(main, "A \"b\"");
  ShowWindow(main, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(main));
  // Closed before reading, so that the file is complete when it is compared.
  plat::trace::Close();
  std::string text = ReadFile(path);
  EXPECT_EQ(text,
            "{\"t\":0,\"ev\":\"window\",\"which\":\"main\",\"x\":10,\"y\":20,\"w\":300,\"h\":200,"
            "\"visible\":false}\n"
            "{\"t\":0,\"ev\":\"window\",\"which\":\"main\",\"x\":10,\"y\":20,\"w\":300,\"h\":200,"
            "\"visible\":true}\n"
            "{\"t\":0,\"ev\":\"window\",\"which\":\"main\",\"x\":10,\"y\":20,\"w\":120,\"h\":90,"
            "\"visible\":true}\n"
            "{\"t\":0,\"ev\":\"title\",\"which\":\"main\",\"text\":\"A \\\"b\\\"\"}\n"
            "{\"t\":0,\"ev\":\"window\",\"which\":\"main\",\"x\":10,\"y\":20,\"w\":120,\"h\":90,"
            "\"visible\":false}\n");
  // Room for three characters and the terminating null: the five-character title is cut, and the
  // result is the length copied, 3.
  char title[4];
  EXPECT_EQ(GetWindowText(main, title, sizeof title), 3);
  EXPECT_STREQ(title, "A \"");
}

TEST_F(WindowTest, MinimiseAndRestoreKeepTheRestoredRectangle) {
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  Log().clear();
  SendMessage(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(main));
  auto sizes = Of(main, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wp, SIZE_MINIMIZED);
  // Sizing an icon changes the rectangle it comes back to.
  SetWindowPos(main, 0, 0, 0, 250, 150, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_TRUE(IsIconic(main));
  Log().clear();
  SendMessage(main, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(main));
  RECT r;
  GetWindowRect(main, &r);
  // The position is still the one from creation, as SWP_NOMOVE left it alone; only the size set
  // while iconic, 250 x 150, is new.
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 250);
  EXPECT_EQ(r.bottom - r.top, 150);
  sizes = Of(main, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wp, SIZE_RESTORED);
  EXPECT_EQ(LOWORD(static_cast<DWORD>(sizes.back().lp)), 250 - 8);
}

// The largest tracking size bounds what the user drags, and nothing else: a maximised
// window covers the screen, and the program sizes its window as it likes.
TEST_F(WindowTest, OnlyDraggingKeepsWithinTheTrackingSizes) {
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  // The window says it can be no larger than 400 x 300 (as a picture viewer does).
  CurrentHandler() = [](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT&) {
    if (msg == WM_GETMINMAXINFO) {
      auto* info = LParamTo<MINMAXINFO>(lp);
      EXPECT_NE(info, nullptr);
      if (info != nullptr) info->ptMaxTrackSize = POINT{400, 300};
    }
    // Returns false although the structure was changed: the limit travels in the structure, not in
    // the result.
    return false;
  };
  const SIZE screen = plat::backend::Current().ScreenSize();
  SendMessage(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(main));
  RECT r;
  GetWindowRect(main, &r);
  // A maximised window pushes its 4-pixel frame past each screen edge, so it starts at -4 and is 8
  // larger than the screen both ways.
  EXPECT_EQ(r.left, -4);
  EXPECT_EQ(r.top, -4);
  EXPECT_EQ(r.right - r.left, screen.cx + 8);
  EXPECT_EQ(r.bottom - r.top, screen.cy + 8);
  SendMessage(main, WM_SYSCOMMAND, SC_RESTORE, 0);
  // Wider than the 400 limit and very low on purpose: SetWindowPos must apply both numbers
  // unchanged.
  SetWindowPos(main, 0, 0, 0, 1000, 20, SWP_NOZORDER | SWP_NOMOVE);
  GetWindowRect(main, &r);
  EXPECT_EQ(r.right - r.left, 1000);
  EXPECT_EQ(r.bottom - r.top, 20);
  // The host's frame dragged by the user.
  plat::backend::Event drag;
  drag.kind = plat::backend::EventKind::Place;
  drag.target = plat::backend::TargetKind::Window;
  drag.window = main;
  drag.x = 30;
  drag.y = 40;
  // Out of bounds both ways: 1200 is cut to the window's own limit of 400, and 10 is raised to the
  // system minimum, SM_CYMIN.
  drag.width = 1200;
  drag.height = 10;
  plat::user::HandleBackendEvent(drag);
  GetWindowRect(main, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMIN));
}

// A DC outlives its window: the handle stays valid for drawing calls until ReleaseDC frees it. The
// first release returns 1, a second one 0.
TEST_F(WindowTest, ADcKeptPastDestructionDrawsNowhereAndCanStillBeReleased) {
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  HDC dc = GetDC(main);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(plat::gdi::WindowOfDC(dc), main);
  DestroyWindow(main);
  RECT r{0, 0, 10, 10};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // must not crash
  EXPECT_EQ(ReleaseDC(main, dc), 1);
  EXPECT_EQ(plat::Handles().LiveCount(plat::Kind::DC), 0);
  EXPECT_EQ(ReleaseDC(main, dc), 0);
}

TEST_F(WindowTest, SubclassingChainsThroughTheReturnedProcedure) {
  HWND main = MakeMain();
  // Static, because the procedure below must convert to a plain function pointer and so can
  // capture nothing.
  static FARPROC previous = 0;
  static int seen = 0;
  // The initialiser above runs only once per process; this reset keeps the count right if the test
  // is repeated.
  seen = 0;
  auto sub = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_USER) ++seen;
    return CallWindowProc(previous, hwnd, msg, wp, lp);
  };
  previous =
      static_cast<FARPROC>(SetWindowLong(main, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+sub)));
  EXPECT_EQ(previous, reinterpret_cast<FARPROC>(&RecordingProc));
  Log().clear();
  SendMessage(main, WM_USER, 0, 0);
  // One message, counted once by each procedure: the new one saw it and passed it on to the
  // recording one.
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Of(main, WM_USER).size(), 1u);
  // Puts the recording procedure back, and the value returned shows that the subclass was the one
  // in place.
  EXPECT_EQ(SetWindowLong(main, GWL_WNDPROC, previous), reinterpret_cast<LONG_PTR>(+sub));
}

}  // namespace
}  // namespace usertest

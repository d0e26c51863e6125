// Window scroll bars under the mouse: clicks on the arrows and the shaft, thumb drags, and
// the WM_HSCROLL/WM_VSCROLL sequences they send. Script coordinates are client coordinates
// of the window; points past the client's right or bottom edge land on the bars.

#include <algorithm>
#include <ostream>

#include "user/scroll_internal.h"
#include "user/wnd.h"
#include "user_fixture.h"

namespace usertest {
namespace {

using plat::backend::Event;
using plat::backend::EventKind;

struct Scroll {
  UINT msg;
  WPARAM code;
  int pos;  // low word of lParam
  bool operator==(const Scroll&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Scroll& s) {
  return os << (s.msg == WM_VSCROLL ? "V" : "H") << "(" << s.code << "," << s.pos << ")";
}

class ScrollBarTrackTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    main_ = MakeMain(WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, 0, 300, 200);
    SetScrollRange(main_, SB_VERT, 0, 100, FALSE);
    SetScrollRange(main_, SB_HORZ, 0, 100, FALSE);
    ShowWindow(main_, SW_SHOW);
    Drain();
    GetClientRect(main_, &client_);
    Log().clear();
  }
  static void Mouse(EventKind kind, int x, int y) {
    Event e;
    e.kind = kind;
    e.target = plat::backend::TargetKind::Main;
    e.x = x;
    e.y = y;
    plat::user::HandleBackendEvent(e);
  }
  // The script's drag: down, four moves, up.
  static void DragLine(int x1, int y1, int x2, int y2) {
    Mouse(EventKind::MouseDown, x1, y1);
    for (int i = 1; i <= 4; ++i)
      Mouse(EventKind::MouseMove, x1 + (x2 - x1) * i / 4, y1 + (y2 - y1) * i / 4);
    Mouse(EventKind::MouseUp, x2, y2);
  }
  std::vector<Scroll> Scrolls() {
    std::vector<Scroll> out;
    for (const auto& r : Log())
      if (r.hwnd == main_ && (r.msg == WM_VSCROLL || r.msg == WM_HSCROLL))
        out.push_back(Scroll{r.msg, r.wp, LOWORD(static_cast<DWORD>(r.lp))});
    return out;
  }
  // How far the thumb travels along the vertical bar.
  int Travel() const { return client_.bottom - 3 * GetSystemMetrics(SM_CYVSCROLL); }

  HWND main_ = 0;
  RECT client_{};
};

TEST_F(ScrollBarTrackTest, ClicksOnArrowsAndShaftSendLinesAndPagesThenTheEnd) {
  int w = client_.right, h = client_.bottom, bar = GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    const char* name;
    int pos;  // vertical position before the click
    int x, y;
    std::vector<Scroll> expected;
  } cases[] = {
      {"up arrow", 0, w + bar / 2, 3, {{WM_VSCROLL, SB_LINEUP, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
      {"down arrow",
       0,
       w + bar / 2,
       h - 3,
       {{WM_VSCROLL, SB_LINEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
      {"shaft below the thumb",
       0,
       w + 2,
       h / 2,
       {{WM_VSCROLL, SB_PAGEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
      {"shaft above the thumb",
       100,
       w + 2,
       h / 2,
       {{WM_VSCROLL, SB_PAGEUP, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
      {"left arrow",
       0,
       3,
       h + bar / 2,
       {{WM_HSCROLL, SB_LINEUP, 0}, {WM_HSCROLL, SB_ENDSCROLL, 0}}},
      {"horizontal shaft",
       0,
       w / 2,
       h + 2,
       {{WM_HSCROLL, SB_PAGEDOWN, 0}, {WM_HSCROLL, SB_ENDSCROLL, 0}}},
      {"the corner between the bars", 0, w + 3, h + 3, {}},
  };
  for (const Case& c : cases) {
    SetScrollPos(main_, SB_VERT, c.pos, FALSE);
    Log().clear();
    Mouse(EventKind::MouseDown, c.x, c.y);
    Mouse(EventKind::MouseUp, c.x, c.y);
    Drain();
    EXPECT_EQ(Scrolls(), c.expected) << c.name;
    EXPECT_EQ(GetCapture(), 0) << c.name;
  }
}

TEST_F(ScrollBarTrackTest, DraggingTheThumbTracksThePositionAndEndsWhereItWasReleased) {
  int x = client_.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
  int y = GetSystemMetrics(SM_CYVSCROLL) + 8;  // on the thumb at position 0
  // The window follows the thumb as the viewer does.
  CurrentHandler() = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT&) {
    if (msg == WM_VSCROLL && (wp == SB_THUMBTRACK || wp == SB_THUMBPOSITION))
      SetScrollPos(hwnd, SB_VERT, LOWORD(static_cast<DWORD>(lp)), TRUE);
    return false;
  };
  ASSERT_EQ(Travel(), 104);  // so the four moves of 13 pixels fall on 12.5, 25, 37.5 and 50
  DragLine(x, y, x, y + Travel() / 2);
  Drain();
  // Each move gives the nearest position (halves up).
  const std::vector<Scroll> expected = {
      {WM_VSCROLL, SB_THUMBTRACK, 13},    {WM_VSCROLL, SB_THUMBTRACK, 25},
      {WM_VSCROLL, SB_THUMBTRACK, 38},    {WM_VSCROLL, SB_THUMBTRACK, 50},
      {WM_VSCROLL, SB_THUMBPOSITION, 50}, {WM_VSCROLL, SB_ENDSCROLL, 0},
  };
  EXPECT_EQ(Scrolls(), expected);
  EXPECT_EQ(GetScrollPos(main_, SB_VERT), 50);

  // Dragged past the end, the thumb stops at the range's maximum; a move that does not
  // change the position sends nothing.
  Log().clear();
  y += Travel() / 2;
  DragLine(x, y, x, y + 3 * Travel());
  Drain();
  auto seen = Scrolls();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[seen.size() - 2], (Scroll{WM_VSCROLL, SB_THUMBPOSITION, 100}));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), Scroll{WM_VSCROLL, SB_THUMBTRACK, 100}), 1);
  EXPECT_EQ(GetCapture(), 0);
}

TEST_F(ScrollBarTrackTest, TheDraggedThumbIsDrawnUnderThePointer) {
  // A window that ignores the thumb: the bar still shows the thumb where it is dragged,
  // and back at the position once released.
  int x = client_.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
  int y = GetSystemMetrics(SM_CYVSCROLL) + 8;
  int to = y + Travel() / 2;
  int edge = GetSystemMetrics(SM_CYVSCROLL) + Travel() / 2;  // the dragged thumb's top line
  std::uint32_t during = 0;
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
    if (msg == WM_VSCROLL && wp == SB_THUMBPOSITION) {
      int w = 0, h = 0;
      std::vector<std::uint32_t> px;
      RECT c = plat::user::ClientInWindow(*plat::user::Find(hwnd));
      if (plat::user::RenderWindow(hwnd, false, w, h, px))
        during = px[static_cast<std::size_t>((c.top + edge) * w + c.left + client_.right + 8)];
    }
    return false;
  };
  DragLine(x, y, x, to);
  Drain();
  EXPECT_EQ(during, 0x000000u);  // the thumb's outline
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  RECT c = plat::user::ClientInWindow(*plat::user::Find(main_));
  ASSERT_TRUE(plat::user::RenderWindow(main_, false, w, h, px));
  EXPECT_EQ(px[static_cast<std::size_t>((c.top + edge) * w + c.left + client_.right + 8)],
            0xC0C0C0u);  // the shaft again
}

TEST(ScrollBarGeometryTest, PositionsAndThumbOffsetsMapBothWays) {
  plat::user::BarGeometry g;
  g.arrow = 17;
  g.travel = 104;
  struct Case {
    int min, max, pos, offset;
  } cases[] = {{0, 100, 0, 17},  {0, 100, 100, 121}, {0, 100, 50, 69},
               {-50, 50, 0, 69}, {0, 1000, 500, 69}, {0, 3, 1, 51}};
  for (const Case& c : cases) {
    EXPECT_EQ(plat::user::ThumbOffsetFor(g, c.min, c.max, c.pos), c.offset) << c.pos;
    EXPECT_EQ(plat::user::PositionForOffset(g, c.min, c.max, c.offset), c.pos) << c.pos;
  }
  // Offsets past either end give the range's ends.
  EXPECT_EQ(plat::user::PositionForOffset(g, 0, 100, 0), 0);
  EXPECT_EQ(plat::user::PositionForOffset(g, 0, 100, 500), 100);
}

}  // namespace
}  // namespace usertest

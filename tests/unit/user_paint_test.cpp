// Painting: window DCs at the client origin, BeginPaint's erase flag and paint rectangle,
// and ScrollWindow moving pixels and invalidating the uncovered strip.

#include <functional>

#include "user/wnd.h"
#include "user_fixture.h"

namespace usertest {
namespace {

class PaintTest : public UserTest {
 protected:
  // The client area's pixels as the platform shows them.
  std::vector<std::uint32_t> ClientPixels(HWND hwnd, int& w, int& h) {
    std::vector<std::uint32_t> rgb;
    EXPECT_TRUE(plat::user::RenderWindow(hwnd, true, w, h, rgb));
    return rgb;
  }
  void Fill(HDC dc, RECT r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
};

TEST_F(PaintTest, WindowDcDrawsAtTheClientOriginAndOnlyInsideTheClient) {
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, 0, 100, 80);
  ShowWindow(main, SW_SHOW);
  HDC dc = GetDC(main);
  Fill(dc, RECT{-50, -50, 500, 500}, RGB(255, 0, 0));
  Fill(dc, RECT{0, 0, 1, 1}, RGB(0, 0, 255));
  ReleaseDC(main, dc);
  int w = 0, h = 0;
  auto client = ClientPixels(main, w, h);
  ASSERT_EQ(w, 92);
  ASSERT_EQ(h, 52);
  EXPECT_EQ(client[0], 0x0000FFu);
  EXPECT_EQ(client[1], 0xFF0000u);
  EXPECT_EQ(client.back(), 0xFF0000u);
  // The frame around the client area was not painted over.
  std::vector<std::uint32_t> whole;
  ASSERT_TRUE(plat::user::RenderWindow(main, false, w, h, whole));
  ASSERT_EQ(w, 100);
  EXPECT_NE(whole[0], 0xFF0000u);
  EXPECT_NE(whole.back(), 0xFF0000u);
}

TEST_F(PaintTest, BeginPaintErasesWithTheClassBrushUntilItIsRemoved) {
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  struct Seen {
    BOOL fErase;
    RECT rc;
  };
  std::vector<Seen> seen;
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    seen.push_back({ps.fErase, ps.rcPaint});
    EndPaint(hwnd, &ps);
    return true;
  };
  Drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].fErase);  // the white class brush erased it
  SetClassWord(main, GCW_HBRBACKGROUND, 0);
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  InvalidateRect(main, &a, TRUE);
  InvalidateRect(main, &b, FALSE);
  Drain();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[1].fErase);  // nobody erased: the window must
  EXPECT_EQ(seen[1].rc.left, 10);
  EXPECT_EQ(seen[1].rc.top, 5);
  EXPECT_EQ(seen[1].rc.right, 40);
  EXPECT_EQ(seen[1].rc.bottom, 20);
  int before = plat::Handles().LiveCount(plat::Kind::DC);
  EXPECT_EQ(before, 0);
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnceAndValidateRectTrims) {
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  ValidateRect(main, nullptr);
  RECT r{0, 0, 50, 50};
  InvalidateRect(main, &r, FALSE);
  RECT top{0, 0, 100, 20};
  ValidateRect(main, &top);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(main, &u, FALSE));
  EXPECT_EQ(u.top, 20);
  EXPECT_EQ(u.bottom, 50);
  Log().clear();
  UpdateWindow(main);
  EXPECT_EQ(Of(main, WM_PAINT).size(), 1u);
  EXPECT_FALSE(GetUpdateRect(main, &u, FALSE));
  UpdateWindow(main);
  EXPECT_EQ(Of(main, WM_PAINT).size(), 1u);  // nothing left to paint
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, 0, 108, 128);  // client 100 x 100
  ShowWindow(main, SW_SHOW);
  ValidateRect(main, nullptr);
  HDC dc = GetDC(main);
  Fill(dc, RECT{0, 0, 100, 100}, RGB(0, 0, 0));
  Fill(dc, RECT{0, 40, 100, 41}, RGB(0, 255, 0));  // a marker row at y = 40
  ReleaseDC(main, dc);
  ScrollWindow(main, 0, -16, nullptr, nullptr);  // content moves up by 16
  int w = 0, h = 0;
  auto px = ClientPixels(main, w, h);
  ASSERT_EQ(w, 100);
  EXPECT_EQ(px[static_cast<std::size_t>(24 * w + 50)], 0x00FF00u);
  EXPECT_EQ(px[static_cast<std::size_t>(40 * w + 50)], 0x000000u);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(main, &u, FALSE));
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.top, 84);
  EXPECT_EQ(u.right, 100);
  EXPECT_EQ(u.bottom, 100);

  ValidateRect(main, nullptr);
  ScrollWindow(main, 21, 0, nullptr, nullptr);
  px = ClientPixels(main, w, h);
  EXPECT_EQ(px[static_cast<std::size_t>(24 * w + 21)], 0x00FF00u);
  ASSERT_TRUE(GetUpdateRect(main, &u, FALSE));
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.right, 21);
}

TEST_F(PaintTest, HiddenWindowDrawingIsDiscarded) {
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, 0, 50, 50);
  HDC dc = GetDC(main);  // taken while hidden, as the viewer does before showing
  Fill(dc, RECT{0, 0, 100, 100}, RGB(255, 0, 0));
  ShowWindow(main, SW_SHOW);
  ValidateRect(main, nullptr);
  int w = 0, h = 0;
  auto px = ClientPixels(main, w, h);
  EXPECT_NE(px[0], 0xFF0000u);
  Fill(dc, RECT{0, 0, 100, 100}, RGB(255, 0, 0));  // the same DC draws once shown
  px = ClientPixels(main, w, h);
  EXPECT_EQ(px[0], 0xFF0000u);
  ReleaseDC(main, dc);
}

// One DC taken once and kept, as the decoder keeps its window DC for a whole picture: after
// every change of the window it draws at the client origin now and only inside the client
// area now, and nowhere while the window is hidden or minimised.
TEST_F(PaintTest, AKeptWindowDcFollowsEveryChangeOfTheWindow) {
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, 0, 120, 90);
  ShowWindow(main, SW_SHOW);
  HDC kept = GetDC(main);
  constexpr std::uint32_t kRed = 0xFF0000u, kBlue = 0x0000FFu;
  struct Step {
    const char* name;
    std::function<void()> change;
    bool shown;
  };
  const Step steps[] = {
      {"as created", [] {}, true},
      {"resized", [&] { SetWindowPos(main, 0, 0, 0, 160, 70, SWP_NOMOVE | SWP_NOZORDER); }, true},
      {"vertical scroll bar", [&] { SetScrollRange(main, SB_VERT, 0, 50, TRUE); }, true},
      {"both scroll bars", [&] { SetScrollRange(main, SB_HORZ, 0, 50, TRUE); }, true},
      {"scroll bars gone",
       [&] {
         SetScrollRange(main, SB_VERT, 0, 0, TRUE);
         SetScrollRange(main, SB_HORZ, 0, 0, TRUE);
       },
       true},
      {"moved and grown", [&] { SetWindowPos(main, 0, 30, 40, 200, 150, SWP_NOZORDER); }, true},
      {"minimised", [&] { ShowWindow(main, SW_MINIMIZE); }, false},
      {"restored", [&] { ShowWindow(main, SW_RESTORE); }, true},
      {"hidden", [&] { ShowWindow(main, SW_HIDE); }, false},
      {"shown again", [&] { ShowWindow(main, SW_SHOW); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    Drain();
    // The frame and the client area as they are before drawing.
    int w = 0, h = 0;
    std::vector<std::uint32_t> before;
    ASSERT_TRUE(plat::user::RenderWindow(main, false, w, h, before));
    Fill(kept, RECT{-500, -500, 1000, 1000}, RGB(255, 0, 0));
    Fill(kept, RECT{0, 0, 1, 1}, RGB(0, 0, 255));
    std::vector<std::uint32_t> after;
    int aw = 0, ah = 0;
    ASSERT_TRUE(plat::user::RenderWindow(main, false, aw, ah, after));
    ASSERT_EQ(aw, w);
    ASSERT_EQ(ah, h);
    if (!step.shown) {
      EXPECT_EQ(after, before);
      continue;
    }
    // Every pixel outside the client area is as it was; every one inside is red, but the
    // client origin's, which is blue.
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    RECT outer;
    GetWindowRect(main, &outer);
    RECT client;
    GetClientRect(main, &client);
    const int cx = origin.x - outer.left, cy = origin.y - outer.top;
    ASSERT_GT(client.right, 0);
    ASSERT_GT(client.bottom, 0);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= cx && x < cx + client.right && y >= cy && y < cy + client.bottom;
        const std::uint32_t want = !inside                ? before[std::size_t(y * w + x)]
                                   : (x == cx && y == cy) ? kBlue
                                                          : kRed;
        if (after[std::size_t(y * w + x)] != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
  ReleaseDC(main, kept);
}

// A conversion has no display: what is drawn through a window's DC is lost, while the same
// drawing into a bitmap is kept, and the window is shown as usual.
class BatchPaintTest : public PaintTest {
 protected:
  void Configure(plat::Config& config) override { config.batchOutput = "C:\\out.bmp"; }
};

TEST_F(BatchPaintTest, WindowDrawingIsLostAndBitmapDrawingKept) {
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, 0, 100, 80);
  ShowWindow(main, SW_SHOW);
  ASSERT_TRUE(IsWindowVisible(main));
  int w = 0, h = 0;
  const auto before = ClientPixels(main, w, h);
  HDC dc = GetDC(main);
  Fill(dc, RECT{0, 0, 500, 500}, RGB(255, 0, 0));
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ kept = SelectObject(memory, bitmap);
  Fill(memory, RECT{0, 0, 4, 4}, RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(memory, 3, 3), RGB(255, 0, 0));
  SelectObject(memory, kept);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(main, dc);
  EXPECT_EQ(ClientPixels(main, w, h), before);
}

}  // namespace
}  // namespace usertest

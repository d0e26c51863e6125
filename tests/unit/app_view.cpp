// The main window's view of the picture: scroll steps, the handlers that wait for a
// picture, the largest tracking size and the palette messages.
#include <vector>

#include "app/globals.h"
#include "app_fixture.h"
#include "display/display.h"

namespace {

using apptest::AppTest;
using apptest::BootOptions;

TEST(AppScrollDistance, LinesPagesAndTheThumb) {
  struct Case {
    int code, extent, position, thumb, distance;
  };
  // The numbers fit a line of extent / 16 + 1 and a page of extent / 2 + 1, in whole numbers: 320
  // gives 21 and 161, 10 gives 1 and 6. The added one keeps a step from being zero even at extent
  // 0. A thumb code gives thumb minus position, as 20 - 50 = -30, and the remaining codes give no
  // movement.
  const Case cases[] = {
      {SB_LINEUP, 320, 50, 0, -21},       {SB_LINEDOWN, 320, 50, 0, 21},
      {SB_PAGEUP, 320, 50, 0, -161},      {SB_PAGEDOWN, 320, 50, 0, 161},
      {SB_LINEDOWN, 10, 0, 0, 1},         {SB_PAGEDOWN, 10, 0, 0, 6},
      {SB_LINEDOWN, 0, 0, 0, 1},          {SB_THUMBTRACK, 320, 50, 20, -30},
      {SB_THUMBPOSITION, 320, 5, 90, 85}, {SB_TOP, 320, 50, 0, 0},
      {SB_BOTTOM, 320, 50, 0, 0},         {SB_ENDSCROLL, 320, 50, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollDistance(c.code, c.extent, c.position, c.thumb), c.distance)
        << "code " << c.code << ", extent " << c.extent;
  }
}

class AppViewTest : public AppTest {
 protected:
  // A picture on the screen, finished: its surfaces made and the decode ones released.
  void ShowPicture(int width, int height, HPALETTE palette = 0) {
    // The size must be in place before CreateSurfaces, which takes no arguments and works from
    // these fields.
    DisplaySurfaces.screenWidth = static_cast<std::uint16_t>(width);
    DisplaySurfaces.screenHeight = static_cast<std::uint16_t>(height);
    ASSERT_EQ(CreateSurfaces(), 1);
    DisplaySurfaces.hpalGlobal = palette;
    // This leaves the state of a finished decode, with the picture kept for the view handlers.
    ReleaseDecodeSurfaces();
  }
  // Builds a palette whose red values are shifted by the seed, so two palettes with different
  // seeds differ at the same index. The caller owns the handle.
  static HPALETTE MakePalette(int count, int seed) {
    // LOGPALETTE already contains one entry, so the block has room for one more than count.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    // Windows requires this version number in a logical palette.
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i) {
      // The casts let green wrap at 256: entry 83 has 3 * 83 + 7 = 256, stored as 0. With 200
      // entries the red values stay distinct for seeds 0 and 40.
      log->palPalEntry[i] = {static_cast<BYTE>(i + seed), static_cast<BYTE>(3 * i + 7),
                             static_cast<BYTE>(200 - i), 0};
    }
    return CreatePalette(log);
  }
  // Counting removes the messages, so a call also empties the queue of scroll messages for what
  // follows.
  static int PostedCount() {
    int count = 0;
    MSG msg;
    // Only the scroll messages: a pending paint would be found again and again.
    while (PeekMessage(&msg, hwndMain, WM_HSCROLL, WM_VSCROLL, PM_REMOVE)) ++count;
    return count;
  }
};

TEST_F(AppViewTest, WithoutAPictureTheViewHandlersDoNothing) {
  ShowWindow(hwndMain, SW_SHOW);
  // A sent message is handled before SendMessage returns, so anything the handler posts is already
  // in the queue when it is counted.
  SendMessage(hwndMain, WM_KEYDOWN, VK_DOWN, 0);
  SendMessage(hwndMain, WM_KEYUP, VK_DOWN, 0);
  EXPECT_EQ(PostedCount(), 0);
  MINMAXINFO info = {};
  // Arbitrary values, there to show that the handler leaves the structure alone without a picture.
  info.ptMaxTrackSize = {1234, 567};
  EXPECT_EQ(SendMessage(hwndMain, WM_GETMINMAXINFO, 0, PtrToLParam(&info)), 0);
  EXPECT_EQ(info.ptMaxTrackSize.x, 1234);
  // A paint request is only validated.
  InvalidateRect(hwndMain, nullptr, TRUE);
  // UpdateWindow sends the paint message at once. An empty update region afterwards means the
  // handler validated it; otherwise Windows would keep asking for a paint.
  UpdateWindow(hwndMain);
  EXPECT_FALSE(GetUpdateRect(hwndMain, nullptr, FALSE));
}

TEST_F(AppViewTest, ScrollKeysPostTheirCodesAndTheirEnd) {
  ShowPicture(1000, 1000);
  struct Case {
    WPARAM key;
    UINT message;
    WPARAM code;
  };
  // Home and End page sideways, while Page Up and Page Down move vertically.
  const Case cases[] = {
      {VK_PRIOR, WM_VSCROLL, SB_PAGEUP}, {VK_NEXT, WM_VSCROLL, SB_PAGEDOWN},
      {VK_HOME, WM_HSCROLL, SB_PAGEUP},  {VK_END, WM_HSCROLL, SB_PAGEDOWN},
      {VK_LEFT, WM_HSCROLL, SB_LINEUP},  {VK_RIGHT, WM_HSCROLL, SB_LINEDOWN},
      {VK_UP, WM_VSCROLL, SB_LINEUP},    {VK_DOWN, WM_VSCROLL, SB_LINEDOWN},
  };
  for (const Case& c : cases) {
    SendMessage(hwndMain, WM_KEYDOWN, c.key, 0);
    SendMessage(hwndMain, WM_KEYUP, c.key, 0);
    MSG down;
    MSG up;
    // The queue keeps its order, so the first message comes from the key going down and the second
    // from its release. These checks are fatal because the structures hold nothing usable when no
    // message is found.
    ASSERT_TRUE(PeekMessage(&down, hwndMain, WM_HSCROLL, WM_VSCROLL, PM_REMOVE)) << c.key;
    ASSERT_TRUE(PeekMessage(&up, hwndMain, WM_HSCROLL, WM_VSCROLL, PM_REMOVE)) << c.key;
    EXPECT_EQ(down.message, c.message) << c.key;
    EXPECT_EQ(down.wParam, c.code) << c.key;
    EXPECT_EQ(up.message, c.message) << c.key;
    EXPECT_EQ(up.wParam, static_cast<WPARAM>(SB_ENDSCROLL)) << c.key;
  }
  SendMessage(hwndMain, WM_KEYDOWN, 'A', 0);
  SendMessage(hwndMain, WM_KEYDOWN, VK_RETURN, 0);
  // Besides the two keys without a scroll meaning, this confirms that no case above posted more
  // than its two messages.
  EXPECT_EQ(PostedCount(), 0);
}

TEST_F(AppViewTest, PageDownNearTheEndStopsAtTheMaximum) {
  ShowPicture(300, 1000);
  int minPos = 0;
  int maxPos = 0;
  GetScrollRange(hwndMain, SB_VERT, &minPos, &maxPos);
  // The steps below need room: maxPos - 3 has to be a valid position, and so does 2.
  ASSERT_GT(maxPos, 10);
  // The scroll code travels in wParam and the thumb position in the low word of lParam.
  SendMessage(hwndMain, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(maxPos - 3, 0));
  EXPECT_EQ(GetScrollPos(hwndMain, SB_VERT), maxPos - 3);
  // Three units from the end a whole page does not fit, so the position is held at the maximum;
  // the line step after it has to stay there.
  SendMessage(hwndMain, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(GetScrollPos(hwndMain, SB_VERT), maxPos);
  SendMessage(hwndMain, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(GetScrollPos(hwndMain, SB_VERT), maxPos);
  // Tracking moves the position to 2 at once, and a page up from there must stop at 0 instead of
  // going negative.
  SendMessage(hwndMain, WM_VSCROLL, SB_THUMBTRACK, MAKELPARAM(2, 0));
  SendMessage(hwndMain, WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(GetScrollPos(hwndMain, SB_VERT), 0);
}

TEST_F(AppViewTest, TrackingSizeIsThePictureWithItsFrame) {
  ShowPicture(300, 200);
  MINMAXINFO info = {};
  info.ptMaxSize = {111, 222};
  info.ptMaxTrackSize = {5000, 5000};
  SendMessage(hwndMain, WM_GETMINMAXINFO, 0, PtrToLParam(&info));
  // The limit is that of the whole window, so the frame counts on both sides, and the height also
  // takes in the caption and the menu bar.
  EXPECT_EQ(info.ptMaxTrackSize.x, 300 + 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(info.ptMaxTrackSize.y, 200 + GetSystemMetrics(SM_CYCAPTION) +
                                       GetSystemMetrics(SM_CYMENU) +
                                       2 * GetSystemMetrics(SM_CYFRAME));
  EXPECT_EQ(info.ptMaxSize.x, 111);  // the rest as Windows filled it
}

TEST_F(AppViewTest, PaletteIsRealisedOnRequestAndTakenBackAfterAnotherWindow) {
  BootOptions eightBits;
  // At eight bits a pixel the screen has a system palette, without which realising one would
  // change nothing.
  eightBits.depth = 8;
  Boot(eightBits);
  // Without a global palette there is nothing to realise.
  ShowPicture(300, 32);
  EXPECT_EQ(SendMessage(hwndMain, WM_QUERYNEWPALETTE, 0, 0), 0);

  ShowPicture(300, 32, MakePalette(200, 0));
  // The handler answers 1 when realising changed colours, and only then is a repaint requested.
  EXPECT_EQ(SendMessage(hwndMain, WM_QUERYNEWPALETTE, 0, 0), 1);
  EXPECT_TRUE(GetUpdateRect(hwndMain, nullptr, FALSE));  // repainted in the new colours
  UpdateWindow(hwndMain);
  EXPECT_EQ(SendMessage(hwndMain, WM_QUERYNEWPALETTE, 0, 0), 0);  // nothing left to change

  // Another palette takes the system palette; the change is told to the main window,
  // which realises its own again, so asking once more changes nothing.
  const HPALETTE other = MakePalette(200, 40);
  const HDC screen = GetDC(0);
  const HPALETTE old = SelectPalette(screen, other, FALSE);
  EXPECT_NE(RealizePalette(screen), 0u);
  // The old palette goes back into the device context first, since a GDI object should not be
  // deleted while it is selected.
  SelectPalette(screen, old, FALSE);
  ReleaseDC(0, screen);
  DeleteObject(other);
  // A 1 here would mean that the main window had not taken its colours back when it was told of
  // the change.
  EXPECT_EQ(SendMessage(hwndMain, WM_QUERYNEWPALETTE, 0, 0), 0);
  ReleaseAllSurfaces();
}

}  // namespace

// Surfaces, window fitting, scroll ranges and the caption.
#include <string>

#include "app/commands.h"
#include "app/globals.h"
#include "display/display.h"
#include "app_fixture.h"
#include "viewer/viewer.h"

namespace {

using apptest::AppTest;
using apptest::BootOptions;

// Picture only records a size and a colour count in the global DisplaySurfaces. No window is sized
// and no bitmap made until the test calls CreateSurfaces, which reads those values.
class AppSurfacesTest : public AppTest {
 protected:
  void Picture(int width, int height, int colors = 256) {
    DisplaySurfaces.screenWidth = static_cast<std::uint16_t>(width);
    DisplaySurfaces.screenHeight = static_cast<std::uint16_t>(height);
    DisplaySurfaces.globalColorCount = static_cast<std::int16_t>(colors);
  }
};

TEST_F(AppSurfacesTest, FullScreenPictureIsFittedInsideTheScreen) {
  struct Case {
    int instance;
    int x, width;
  };
  // In both cases the window ends exactly at the screen's edge: 25 + 615 and 50 + 590 are 640, and
  // 25 + 455 is 480. The second instance starts 25 pixels further right and is narrower by the
  // same amount.
  const Case cases[] = {{0, 25, 615}, {1, 50, 590}};
  for (const Case& c : cases) {
    // Each case needs a fresh start, because CreateSurfaces places the window for the first
    // picture and leaves it where it is for later ones.
    Boot(BootOptions{});
    instanceIndex = static_cast<std::int16_t>(c.instance);
    Picture(640, 480);
    ASSERT_EQ(CreateSurfaces(), 1);
    const RECT r = WindowRect();
    EXPECT_EQ(r.left, c.x);
    EXPECT_EQ(r.top, 25);
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, 455);
    EXPECT_EQ(DisplaySurfaces.fittedWidth, c.width);
    EXPECT_TRUE(IsWindowVisible(hwndMain));
    EXPECT_EQ(ViewerFlags.imageShown, 1);
  }
}

TEST_F(AppSurfacesTest, SmallPictureGetsItsOwnSizeAndTheMenuOfADecode) {
  Picture(100, 80);
  // Enabled beforehand, so that finding it grayed afterwards shows that CreateSurfaces did it.
  EnableMenuItem(GetMenu(hwndMain), kCmdSaveAs, MF_ENABLED);
  ASSERT_EQ(CreateSurfaces(), 1);
  const RECT r = WindowRect();
  // The window is larger than the picture by its frame on both sides, and in height also by the
  // caption and the menu, which leaves a client area of 100 by 80.
  EXPECT_EQ(r.right - r.left, 100 + 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) +
                                  2 * GetSystemMetrics(SM_CYFRAME) + 80);
  for (UINT id : {kCmdSaveAs, kCmdCopy, kCmdOpen, kCmdFullScreen}) EXPECT_TRUE(Grayed(id)) << id;
  EXPECT_NE(DisplaySurfaces.hbmImage, 0);
  EXPECT_NE(DisplaySurfaces.hbmLine, 0);
  EXPECT_NE(DisplaySurfaces.hdcImage, 0);
  EXPECT_NE(DisplaySurfaces.hdcLine, 0);
  EXPECT_NE(DisplaySurfaces.hdcWindow, 0);
}

TEST_F(AppSurfacesTest, FullScreenIsOfferedOnlyForPicturesCoveringTheScreen) {
  struct Case {
    int width, height;
    bool offered;
  };
  // 639x480 and 640x479 are each one pixel short in one direction: both width and height must
  // reach the screen's size, and a larger picture counts too.
  const Case cases[] = {{640, 480, true}, {639, 480, false}, {640, 479, false}, {800, 600, true}};
  for (const Case& c : cases) {
    Boot(BootOptions{});
    Picture(c.width, c.height);
    ASSERT_EQ(CreateSurfaces(), 1);
    EXPECT_EQ(!Grayed(kCmdFullScreen), c.offered) << c.width << "x" << c.height;
  }
}

TEST_F(AppSurfacesTest, SecondPictureIsSizedButNotMoved) {
  Picture(100, 80);
  ASSERT_EQ(CreateSurfaces(), 1);
  ReleaseDecodeSurfaces();
  // The window is moved by hand between the pictures, so 200 and 150 can survive only if
  // CreateSurfaces leaves the position alone. SWP_NOSIZE makes the two zeros after them
  // meaningless.
  SetWindowPos(hwndMain, 0, 200, 150, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  Picture(120, 90);
  ASSERT_EQ(CreateSurfaces(), 1);
  const RECT r = WindowRect();
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 150);
  EXPECT_EQ(r.right - r.left, 120 + 2 * GetSystemMetrics(SM_CXFRAME));
}

TEST_F(AppSurfacesTest, ReleasingTwiceIsHarmlessAndKeepsThePicture) {
  // Counted before anything is created; the same counts at the end show that every object made in
  // between was given back.
  const auto before = plat::LiveObjectCounts();
  Picture(64, 64);
  ViewerFlags.decoding = 1;
  ASSERT_EQ(CreateSurfaces(), 1);
  // The handle is kept to show that the decode's DCs and line bitmap go while the very same
  // picture bitmap stays. The picture also remains marked as shown until ReleaseAllSurfaces.
  const HBITMAP picture = DisplaySurfaces.hbmImage;
  ReleaseDecodeSurfaces();
  ReleaseDecodeSurfaces();
  EXPECT_EQ(DisplaySurfaces.hdcWindow, 0);
  EXPECT_EQ(DisplaySurfaces.hdcImage, 0);
  EXPECT_EQ(DisplaySurfaces.hdcLine, 0);
  EXPECT_EQ(DisplaySurfaces.hbmLine, 0);
  EXPECT_EQ(DisplaySurfaces.hbmImage, picture);
  EXPECT_EQ(ViewerFlags.decoding, 0);
  EXPECT_EQ(ViewerFlags.imageShown, 1);
  EXPECT_FALSE(Grayed(kCmdOpen));
  ReleaseAllSurfaces();
  EXPECT_EQ(DisplaySurfaces.hbmImage, 0);
  EXPECT_EQ(ViewerFlags.imageShown, 0);
  EXPECT_EQ(plat::LiveObjectCounts(), before);
}

TEST_F(AppSurfacesTest, FailureLeavesPartsThatReleaseAllGivesBack) {
  const auto before = plat::LiveObjectCounts();
  Picture(64, 64);
  ViewerFlags.decoding = 1;
  // The second CreateCompatibleDC call fails, after the picture bitmap has been made.
  // CreateSurfaces returns 0 and keeps what it has so far, so a caller must use ReleaseAllSurfaces
  // after a failure.
  plat::FailNth(plat::Fault::CreateCompatibleDC, 2);  // the image DC
  EXPECT_EQ(CreateSurfaces(), 0);
  EXPECT_NE(DisplaySurfaces.hbmImage, 0);
  ReleaseAllSurfaces();
  EXPECT_EQ(plat::LiveObjectCounts(), before);
}

TEST_F(AppSurfacesTest, ReleaseAllAfterAnAbortedDecodeFreesTheDecodeSurfaces) {
  // Closing the window during a decode clears `decoding` before the surfaces go.
  const auto before = plat::LiveObjectCounts();
  Picture(64, 64);
  ASSERT_EQ(CreateSurfaces(), 1);
  // With the flag already 0 and the surfaces still held, ReleaseAllSurfaces has to go by the
  // handles and not by the flag.
  ViewerFlags.decoding = 0;
  ReleaseAllSurfaces();
  EXPECT_EQ(DisplaySurfaces.hdcImage, 0);
  EXPECT_EQ(plat::LiveObjectCounts(), before);
}

class AppScrollRangesTest : public AppSurfacesTest {
 protected:
  // Returns the upper end of a bar's range through maxPos and checks that the lower end is 0.
  // Starting at -1 makes the check fail if GetScrollRange writes nothing.
  void Range(int bar, int* maxPos) {
    int minPos = -1;
    GetScrollRange(hwndMain, bar, &minPos, maxPos);
    EXPECT_EQ(minPos, 0);
  }
};

TEST_F(AppScrollRangesTest, SmallPictureHasNoRanges) {
  Picture(100, 80);
  ASSERT_EQ(CreateSurfaces(), 1);
  int v = -1, h = -1;
  Range(SB_VERT, &v);
  Range(SB_HORZ, &h);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(AppScrollRangesTest, LargePictureRangesLeaveTheClientAreaFull) {
  Picture(1000, 800);
  ASSERT_EQ(CreateSurfaces(), 1);
  RECT client;
  GetClientRect(hwndMain, &client);
  int v = -1, h = -1;
  Range(SB_VERT, &v);
  Range(SB_HORZ, &h);
  // The range is the part of the picture that does not fit. With a client area 300 high it would
  // end at 500, where rows 500 to 799 fill the window to its last line.
  EXPECT_EQ(v, 800 - client.bottom);
  EXPECT_EQ(h, 1000 - client.right);
}

// A bar that appears in one direction can make the other one necessary, whichever comes
// first; the ranges then count the room both bars take, so the scroll position at the end of
// each range shows the picture's last row and column.
TEST_F(AppScrollRangesTest, EveryPixelCanBeScrolledIntoViewWhicheverBarComesFirst) {
  // A picture without scroll bars fixes the window's size first. The cases below change only the
  // recorded picture size, so full stays the area the bars have to share.
  Picture(100, 80);
  ASSERT_EQ(CreateSurfaces(), 1);
  RECT full;
  GetFullClientRect(hwndMain, &full);
  // In the first case the picture is exactly as wide as the full area, so it is the vertical bar's
  // own width that makes the horizontal one necessary. The second case is the same thing turned
  // round.
  const struct {
    const char* what;
    int width, height;
  } cases[] = {
      {"taller: the vertical bar comes first", full.right, full.bottom + 50},
      {"wider: the horizontal bar comes first", full.right + 50, full.bottom},
      {"a bar's width taller", full.right, full.bottom + GetSystemMetrics(SM_CYHSCROLL)},
      {"both from the start", full.right + 50, full.bottom + 50},
  };
  for (const auto& c : cases) {
    Picture(c.width, c.height);
    UpdateScrollRanges(hwndMain);
    RECT client;
    GetClientRect(hwndMain, &client);
    int v = -1, h = -1;
    Range(SB_VERT, &v);
    Range(SB_HORZ, &h);
    // Take a full area of 600x400 and bars 16 thick. A 600x450 picture leaves a client area of
    // 584x384, so the ranges must end at 450 - 384 = 66 and 600 - 584 = 16. Counting just the
    // first bar would leave the last 16 columns out of reach.
    EXPECT_EQ(v + client.bottom, c.height) << c.what;
    EXPECT_EQ(h + client.right, c.width) << c.what;
    // Both bars are shown, each taking its own room.
    EXPECT_EQ(client.right, full.right - GetSystemMetrics(SM_CXVSCROLL)) << c.what;
    EXPECT_EQ(client.bottom, full.bottom - GetSystemMetrics(SM_CYHSCROLL)) << c.what;
  }
}

TEST_F(AppScrollRangesTest, BusyCountKeepsItFromRunningInsideItself) {
  Picture(1000, 800);
  ASSERT_EQ(CreateSurfaces(), 1);
  Picture(100, 80);
  // While the count is nonzero UpdateScrollRanges changes nothing, so the range of the 1000x800
  // picture is still there although the 100x80 one needs none.
  scrollRangesBusy = 1;
  UpdateScrollRanges(hwndMain);
  int v = -1;
  Range(SB_VERT, &v);
  EXPECT_GT(v, 0);
  // The count is global, so it is put back or later updates would be skipped as well.
  scrollRangesBusy = 0;
}

class AppCaptionTest : public AppSurfacesTest {
 protected:
  void SetUp() override {
    AppSurfacesTest::SetUp();
    CopyText(currentFile, kPathSize, "C:\\GIFS\\PIC.GIF");
    Picture(640, 480, 256);
  }
  // The margin SetViewerCaption keeps for the frame and the caption's boxes.
  static int Margin() {
    return 3 * GetSystemMetrics(SM_CXSIZE) + 2 * (GetSystemMetrics(SM_CXFRAME) + 1);
  }
  // Text width in the system font, taken from the low word of GetTextExtent; the high word is the
  // height. The old font is selected again before the DC is released.
  static int Measure(const std::string& text) {
    const HDC dc = GetDC(hwndMain);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const int width = LOWORD(GetTextExtent(dc, text.c_str(), static_cast<int>(text.size())));
    SelectObject(dc, old);
    ReleaseDC(hwndMain, dc);
    return width;
  }
};

TEST_F(AppCaptionTest, LongestTitleThatFitsIsTaken) {
  const std::string longCaption = "QUENTARO for Windows GIF Viewer  - (pic.gif 640x480x256)";
  const std::string middleCaption = "QUENTARO GIF Viewer  - (pic.gif 640x480x256)";
  const std::string shortCaption = "DI Zozude  - (pic.gif 640x480x256)";
  struct Case {
    int width;
    std::string title;
  };
  // A caption must be narrower than the room left: one pixel more than its width fits it.
  const Case cases[] = {
      {Measure(longCaption) + Margin() + 1, longCaption},
      {Measure(longCaption) + Margin(), middleCaption},
      {Measure(middleCaption) + Margin() + 1, middleCaption},
      {Measure(middleCaption) + Margin(), shortCaption},
      {Measure(shortCaption) + Margin() + 1, shortCaption},
      {Measure(shortCaption) + Margin(), "DI Zozude "},
  };
  // The cases come in pairs around a limit. With one pixel to spare a title is taken, and at
  // exactly its width plus the margin the next shorter one replaces it, down to the bare name
  // without picture details.
  for (const Case& c : cases) {
    SetViewerCaption(hwndMain, 0, c.width);
    EXPECT_EQ(WindowTitle(), c.title) << c.width;
  }
  // Setting the caption also rewrites the file name in currentFile in lower case, while the
  // directory part keeps its capitals.
  EXPECT_STREQ(currentFile, "C:\\GIFS\\pic.gif");
}

TEST_F(AppCaptionTest, NameAfterADriveAndNoGlobalTable) {
  // Without a backslash the name starts after the drive's colon. A colour count of 0 is shown as
  // it is.
  CopyText(currentFile, kPathSize, "A:X.GIF");
  Picture(10, 20, 0);
  SetViewerCaption(hwndMain, 0, 2000);
  EXPECT_EQ(WindowTitle(), "QUENTARO for Windows GIF Viewer  - (x.gif 10x20x0)");
}

TEST_F(AppCaptionTest, NoRoomGivesTheShortTitle) {
  // Zero, exactly the margin and a negative width all leave no room for text. The negative one
  // must not be taken for a very large width.
  for (int width : {0, Margin(), -50}) {
    SetViewerCaption(hwndMain, 0, width);
    EXPECT_EQ(WindowTitle(), "DI Zozude ") << width;
  }
}

TEST_F(AppCaptionTest, MinimisedFormAndOtherForms) {
  SetViewerCaption(hwndMain, 0, 2000);
  // The wide title from the call before must still be there, which shows that form 2 neither sets
  // nor clears anything.
  SetViewerCaption(hwndMain, 2, 2000);  // any other form does nothing
  EXPECT_EQ(WindowTitle(), "QUENTARO for Windows GIF Viewer  - (pic.gif 640x480x256)");
  SetViewerCaption(hwndMain, 1);
  EXPECT_EQ(WindowTitle(), "DI Zozude ");
}

TEST_F(AppCaptionTest, IconicWindowGetsTheShortCaptionFromTheSurfaces) {
  // The test never calls SetViewerCaption: with the window minimised, CreateSurfaces has to choose
  // the short caption by itself.
  ShowWindow(hwndMain, SW_SHOWMINIMIZED);
  ASSERT_TRUE(IsIconic(hwndMain));
  ViewerFlags.imageShown = 1;
  ASSERT_EQ(CreateSurfaces(), 1);
  EXPECT_EQ(WindowTitle(), "DI Zozude ");
}

}  // namespace

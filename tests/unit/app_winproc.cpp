// The main window procedure: close protocol, Next and Stop, Enter for a frame's wait, and
// the caption on the system commands.
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/commands.h"
#include "app/globals.h"
#include "display/display.h"
#include "gif/gif.h"
#include "app_fixture.h"
#include "support/gifwriter.h"
#include "viewer/viewer.h"

namespace {

using apptest::AppTest;

class AppWinProcTest : public AppTest {};

TEST_F(AppWinProcTest, CloseDuringWorkIsDeferred) {
  for (int which = 0; which < 2; ++which) {
    // The first pass has a decode running and the second a slide pause; either is enough to put
    // off the close.
    ViewerFlags.decoding = which == 0;
    ViewerFlags.slideWaiting = which == 1;
    ViewerFlags.quitRequested = 0;
    // The answer 1 goes with a close that is only noted: the quit flag is set and the decoding
    // flag cleared, which leaves the running work to finish up.
    EXPECT_EQ(SendMessage(hwndMain, WM_CLOSE, 0, 0), 1);
    EXPECT_EQ(ViewerFlags.quitRequested, 1);
    EXPECT_EQ(ViewerFlags.decoding, 0);
    EXPECT_TRUE(IsWindow(hwndMain));
  }
  // The second pass left this flag set, and Exit would be deferred as well while it stands.
  ViewerFlags.slideWaiting = 0;
  EXPECT_EQ(SendMessage(hwndMain, WM_COMMAND, kCmdExit, 0), 0);  // nothing runs: closes
  EXPECT_FALSE(IsWindow(hwndMain));
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(AppWinProcTest, CloseWhenIdleReleasesThePicture) {
  // Taken before the surfaces exist, so that a bitmap or palette left behind by the close would
  // show as a difference.
  const auto before = plat::LiveObjectCounts();
  DisplaySurfaces.screenWidth = 32;
  DisplaySurfaces.screenHeight = 32;
  ASSERT_EQ(CreateSurfaces(), 1);
  ReleaseDecodeSurfaces();
  SendMessage(hwndMain, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwndMain));
  EXPECT_EQ(DisplaySurfaces.hbmImage, 0);
  auto after = plat::LiveObjectCounts();
  auto expected = before;
  // Only the window count may differ, so it is copied over and every other kind of object must
  // match exactly.
  expected["windows"] = after["windows"];  // the main window is gone as well
  EXPECT_EQ(after, expected);
}

TEST_F(AppWinProcTest, NextAndStopOnlySetFlags) {
  EnableMenuItem(GetMenu(hwndMain), kCmdNext, MF_ENABLED);
  EnableMenuItem(GetMenu(hwndMain), kCmdStop, MF_ENABLED);
  SendMessage(hwndMain, WM_COMMAND, kCmdNext, 0);
  EXPECT_EQ(ViewerFlags.nextRequested, 1);
  SendMessage(hwndMain, WM_COMMAND, kCmdStop, 0);
  EXPECT_EQ(ViewerFlags.stopRequested, 1);
  // Next grays itself when it is chosen, which keeps a second request from being made before the
  // first is served.
  EXPECT_TRUE(Grayed(kCmdNext));
  EXPECT_FALSE(Grayed(kCmdStop));  // stays until the show actually stops
}

TEST_F(AppWinProcTest, EnterEndsOnlyAUserInputWait) {
  struct Case {
    int imageShown;
    BYTE userInput;
    WPARAM character;
    BYTE after;
  };
  // Enter, character 13, turns a waiting 2 into 10, but only while a picture is shown. A 0 stays
  // 0, and another character leaves the wait in place.
  const Case cases[] = {{1, 2, 13, 10}, {0, 2, 13, 2}, {1, 0, 13, 0}, {1, 2, 'a', 2}};
  for (const Case& c : cases) {
    ViewerFlags.imageShown = static_cast<std::int16_t>(c.imageShown);
    FrameControl.userInput = c.userInput;
    EXPECT_EQ(SendMessage(hwndMain, WM_CHAR, c.character, 0), 0);
    EXPECT_EQ(FrameControl.userInput, c.after);
  }
}

TEST_F(AppWinProcTest, MinimiseAndRestoreSetTheCaption) {
  // The caption is made from these fields alone, so no picture has to be decoded.
  CopyText(currentFile, kPathSize, "C:\\P.GIF");
  DisplaySurfaces.screenWidth = 640;
  DisplaySurfaces.screenHeight = 480;
  DisplaySurfaces.globalColorCount = 16;
  DisplaySurfaces.fittedWidth = 615;
  ShowWindow(hwndMain, SW_SHOW);
  SendMessage(hwndMain, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_EQ(WindowTitle(), "DI Zozude ");
  // Windows uses the low four bits of a system command itself, so a handler must mask them off
  // before comparing.
  SendMessage(hwndMain, WM_SYSCOMMAND, SC_RESTORE | 0x0002, 0);  // low bits are ignored
  // The file name appears in small letters and without its directory. The two blanks are the one
  // that ends the long title and the one in the caption format.
  EXPECT_EQ(WindowTitle(), "QUENTARO for Windows GIF Viewer  - (p.gif 640x480x16)");
}

TEST_F(AppWinProcTest, ViewCommandShowsTheList) {
  qwtest::ImageDesc image;
  image.width = 2;
  image.height = 2;
  image.pixels = {0, 1, 1, 0};
  qwtest::GifWriter writer("89a");
  writer.Screen({.width = 2, .height = 2, .globalTable = qwtest::TestPalette(2)})
      .Image(image)
      .Trailer();
  ASSERT_TRUE(writer.WriteFile(HostPath("C:\\v.gif")));
  CopyText(fileList, kFileListSize, "C:\\v.gif");
  // The picture is viewed inside the call, so everything checked below is settled when SendMessage
  // returns.
  EXPECT_EQ(SendMessage(hwndMain, WM_COMMAND, kCmdViewList, 0), 0);
  EXPECT_TRUE(IsWindowVisible(hwndMain));
  EXPECT_EQ(ViewerFlags.imageShown, 1);
  EXPECT_FALSE(Grayed(kCmdSaveAs));  // the trailer was reached
  EXPECT_FALSE(Grayed(kCmdOpen));
}

}  // namespace

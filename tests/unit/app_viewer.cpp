// The viewing sequence over real GIF files on the temporary C: drive.
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/globals.h"
#include "app_fixture.h"
#include "display/display.h"
#include "support/gifwriter.h"
#include "user/wnd.h"
#include "viewer/viewer.h"

namespace {

using apptest::AppTest;
using apptest::BootOptions;

// Every case starts with two pictures in C:\gifs and one in the root, and with a zero delay so
// that lists run without pausing. The files outlast a second Boot, but the delay does not, because
// ResetApplication clears ViewerSettings.
class AppViewerTest : public AppTest {
 protected:
  void WriteGif(const std::string& dosPath) {
    qwtest::ImageDesc image;
    image.width = 2;
    image.height = 2;
    image.pixels = {0, 1, 1, 0};
    qwtest::GifWriter writer("89a");
    writer.Screen({.width = 2, .height = 2, .globalTable = qwtest::TestPalette(2)})
        .Image(image)
        .Trailer();
    // Creates C:\gifs on first use; for a file in the root the parent is the drive directory
    // itself, which already exists.
    std::filesystem::create_directories(std::filesystem::path(HostPath(dosPath)).parent_path());
    ASSERT_TRUE(writer.WriteFile(HostPath(dosPath)));
  }
  // Paths of the files opened for reading, in order.
  std::vector<std::string> Opened() const {
    // Reads the paths from the trace, so they appear as the application passed them, and files
    // opened in other modes are left out.
    std::vector<std::string> paths;
    for (const auto& event : Events("file")) {
      if (event.Str("mode") == "read") paths.push_back(event.Str("path"));
    }
    return paths;
  }
  void List(const char* text) { CopyText(fileList, kFileListSize, text); }
  // Starts both items enabled, so that a grayed item afterwards can only be the work of the code
  // under test.
  void EnableNextAndStop() {
    EnableMenuItem(GetMenu(hwndMain), kCmdNext, MF_ENABLED);
    EnableMenuItem(GetMenu(hwndMain), kCmdStop, MF_ENABLED);
  }
  void SetUp() override {
    AppTest::SetUp();
    WriteGif("C:\\gifs\\a.gif");
    WriteGif("C:\\gifs\\b.gif");
    WriteGif("C:\\a.gif");
    ViewerSettings.slideDelay = 0;
  }
};

// A list without a blank is one whole path, not a directory followed by names, and so skips the
// graying that goes with the last name of a list.
TEST_F(AppViewerTest, SinglePathIsViewedOnceWithoutTouchingNextAndStop) {
  List("C:\\gifs\\a.gif");
  EnableNextAndStop();
  EXPECT_EQ(ViewFileList(), StatusOk);
  EXPECT_EQ(Opened(), std::vector<std::string>{"C:\\gifs\\a.gif"});
  EXPECT_FALSE(Grayed(kCmdNext));
  EXPECT_FALSE(Grayed(kCmdStop));
  EXPECT_STREQ(currentFile, "C:\\gifs\\a.gif");
  EXPECT_NE(DisplaySurfaces.hbmImage, 0);
}

TEST_F(AppViewerTest, ListJoinsNamesToTheDirectoryAndGraysAtTheLastName) {
  // The directory is given with and without its closing backslash; both must join to
  // C:\gifs\a.gif, with neither a missing nor a doubled separator.
  for (const char* list : {"C:\\gifs a.gif b.gif", "C:\\gifs\\ a.gif b.gif"}) {
    // Booting again empties the trace, so Opened reports this list alone; the delay has to be set
    // again after it.
    Boot(BootOptions{});
    ViewerSettings.slideDelay = 0;
    List(list);
    EnableNextAndStop();
    EXPECT_EQ(ViewFileList(), StatusOk) << list;
    const std::vector<std::string> expected = {"C:\\gifs\\a.gif", "C:\\gifs\\b.gif"};
    EXPECT_EQ(Opened(), expected) << list;
    EXPECT_TRUE(Grayed(kCmdNext));
    EXPECT_TRUE(Grayed(kCmdStop));
  }
}

// The blank after a.gif marks it as not the last name, so the graying is never reached. The empty
// remainder ends the list quietly, unlike an empty name between two others.
TEST_F(AppViewerTest, ListWithATrailingBlankNeverReachesItsLastName) {
  List("C:\\gifs a.gif ");
  EnableNextAndStop();
  EXPECT_EQ(ViewFileList(), StatusOk);
  EXPECT_EQ(Opened(), std::vector<std::string>{"C:\\gifs\\a.gif"});
  EXPECT_FALSE(Grayed(kCmdNext));
}

TEST_F(AppViewerTest, EmptyDirectoryMeansTheRootOfTheCurrentDrive) {
  // The leading blank leaves the directory part empty, and joining adds just the backslash: "" and
  // "a.gif" give \a.gif, with no drive letter.
  List(" a.gif");
  EXPECT_EQ(ViewFileList(), StatusOk);
  EXPECT_EQ(Opened(), std::vector<std::string>{"\\a.gif"});
}

TEST_F(AppViewerTest, EmptyNameIsRefusedAndEndsTheRun) {
  List("C:\\gifs a.gif  b.gif");
  EXPECT_EQ(ViewFileList(), StatusDone);
  EXPECT_EQ(Opened(), std::vector<std::string>{"C:\\gifs\\a.gif"});
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot recognize file - C:\\gifs\\"});
}

// The extension is checked before the file is opened: a.bmp does not exist either, yet its message
// is about recognizing, not opening. The check accepts capitals too.
TEST_F(AppViewerTest, ViewFileChecksTheExtensionAndOpensTheFile) {
  struct Case {
    const char* path;
    DecodeStatus result;
    const char* message;  // nullptr: none
  };
  WriteGif("C:\\gifs\\UPPER.GIF");
  const Case cases[] = {
      {"C:\\gifs\\UPPER.GIF", StatusOk, nullptr},
      {"C:\\gifs\\a.bmp", StatusDone, "Cannot recognize file - C:\\gifs\\a.bmp"},
      {"C:\\gifs\\none.gif", StatusDone, "Cannot open file - C:\\gifs\\none.gif"},
  };
  for (const Case& c : cases) {
    Boot(BootOptions{});
    CopyText(currentFile, kPathSize, c.path);
    EXPECT_EQ(ViewFile(), c.result) << c.path;
    const auto texts = MessageTexts();
    if (c.message == nullptr) {
      EXPECT_TRUE(texts.empty()) << c.path;
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{c.message});
    }
  }
}

TEST_F(AppViewerTest, ViewFileDeletesThePreviousPictureAndReleasesOnQuit) {
  CopyText(currentFile, kPathSize, "C:\\gifs\\a.gif");
  ASSERT_EQ(ViewFile(), StatusOk);
  // Both counts are taken with one picture loaded, so a bitmap left over from the first view would
  // make the second count differ.
  const auto afterFirst = plat::LiveObjectCounts();
  ASSERT_EQ(ViewFile(), StatusOk);
  EXPECT_EQ(plat::LiveObjectCounts(), afterFirst);  // the first picture is gone
  // With a quit pending the file is still viewed and returns StatusOk, but the picture is released
  // before ViewFile returns.
  ViewerFlags.quitRequested = 1;
  ASSERT_EQ(ViewFile(), StatusOk);
  EXPECT_EQ(DisplaySurfaces.hbmImage, 0);
  EXPECT_EQ(ViewerFlags.imageShown, 0);
}

// Save As and Copy export the picture on the screen: a later file of a list that fails in
// its header leaves none (the earlier one is deleted when that file is opened), so both
// are grayed.
TEST_F(AppViewerTest, AFileThatFailsInItsHeaderGraysSaveAsAndCopy) {
  // Six bytes and nothing more: the file ends before any screen size could be read.
  ASSERT_TRUE(qwtest::WriteBytes(HostPath("C:\\gifs\\bad.gif"), {'G', 'I', 'F', '8', '8', 'a'}));
  // A run that succeeds first shows both items enabled, so the graying below is due to bad.gif.
  List("C:\\gifs a.gif");
  ASSERT_EQ(ViewFileList(), StatusOk);
  ASSERT_FALSE(Grayed(kCmdSaveAs));
  ASSERT_FALSE(Grayed(kCmdCopy));
  List("C:\\gifs a.gif bad.gif");
  EXPECT_EQ(ViewFileList(), StatusReadError);
  EXPECT_EQ(DisplaySurfaces.hbmImage, 0);
  EXPECT_TRUE(Grayed(kCmdSaveAs));
  EXPECT_TRUE(Grayed(kCmdCopy));
}

// A picture as large as the screen is shown in a main window of 615 x 455. That window's
// surface holds the picture's colours and those of its own frame, caption, menu bar and
// scroll bars: one byte a pixel while those are at most 256, direct pixels when they pass it.
TEST_F(AppViewerTest, TheWindowOfAScreenSizedPictureTakesOneByteAPixelWhileItsColoursFit) {
  // 200 picture colours leave room for those of the frame within 256; 256 use up the limit alone,
  // so the frame's push the surface to four bytes a pixel.
  struct Case {
    int colors;
    std::size_t bytesPerPixel;
  } cases[] = {{200, 1}, {256, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colors);
    qwtest::ImageDesc image;
    image.width = 640;
    image.height = 480;
    // A fixed seed gives the same noise on every run. The upper bits are used because the low bits
    // of such a generator repeat quickly. The first state is 1025555898, shifted to 15648, which
    // gives index 48 for 200 colours and 32 for 256.
    std::uint32_t state = 7;
    for (int i = 0; i < 640 * 480; ++i) {
      state = state * 1664525u + 1013904223u;
      image.pixels.push_back(static_cast<std::uint8_t>((state >> 16) % c.colors));
    }
    qwtest::GifWriter writer("89a");
    writer.Screen({.width = 640, .height = 480, .globalTable = qwtest::TestPalette(c.colors)})
        .Image(image)
        .Trailer();
    ASSERT_TRUE(writer.WriteFile(HostPath("C:\\noise.gif")));
    CopyText(currentFile, kPathSize, "C:\\noise.gif");
    ASSERT_EQ(ViewFile(), StatusOk);
    const RECT r = WindowRect();
    ASSERT_EQ(r.right - r.left, 615);
    ASSERT_EQ(r.bottom - r.top, 455);
    const plat::gdi::Surface& surface = *plat::user::Find(hwndMain)->surface;
    if (c.bytesPerPixel == 1) {
      EXPECT_GT(surface.colors.size(), static_cast<std::size_t>(c.colors));  // and the frame's
    }
    // Rows carry no padding: 615 x 455 is 279825 bytes at one byte a pixel and 1119300 at four.
    EXPECT_EQ(surface.bits.size(), std::size_t(615) * 455 * c.bytesPerPixel);
  }
}

class AppPauseTest : public AppViewerTest {};

// The flag is looked at before any waiting, so the 100 seconds never start. A result of 0 means
// stop, 1 means go on to the next picture.
TEST_F(AppPauseTest, StopRequestedBeforeThePauseStopsAtOnce) {
  EnableNextAndStop();
  ViewerFlags.stopRequested = 1;
  EXPECT_EQ(SlideShowPause(100), 0);
  EXPECT_TRUE(Grayed(kCmdNext));
  EXPECT_TRUE(Grayed(kCmdStop));
  EXPECT_EQ(ViewerFlags.slideWaiting, 0);
}

TEST_F(AppPauseTest, ZeroSecondsTakesNoMessage) {
  // This key would end a real pause; finding it still queued afterwards shows that a zero pause
  // does not read the queue.
  PostMessage(hwndMain, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(SlideShowPause(0), 1);
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
}

// A click, a key or Next cuts the pause short and the show goes on, with the menu items untouched;
// Escape stops the show and grays them.
TEST_F(AppPauseTest, MessagesThatEndThePause) {
  struct Case {
    UINT message;
    WPARAM wParam;
    DecodeStatus result;
    bool grays;
  };
  const Case cases[] = {
      {WM_LBUTTONDOWN, 0, 1, false},
      {WM_KEYDOWN, 'A', 1, false},
      {WM_COMMAND, kCmdNext, 1, false},
      {WM_KEYDOWN, VK_ESCAPE, 0, true},
  };
  for (const Case& c : cases) {
    Boot(BootOptions{});
    EnableNextAndStop();
    PostMessage(hwndMain, c.message, c.wParam, 0);
    EXPECT_EQ(SlideShowPause(1000), c.result) << c.message << " " << c.wParam;
    EXPECT_EQ(Grayed(kCmdNext), c.grays);
    EXPECT_EQ(ViewerFlags.slideWaiting, 0);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));  // taken, not left behind
  }
}

TEST_F(AppPauseTest, StopDispatchedDuringThePauseIsHonouredAtTheNextMessage) {
  EnableNextAndStop();
  PostMessage(hwndMain, WM_COMMAND, kCmdStop, 0);
  // Stop is only dispatched when it is taken from the queue. WM_NULL has no effect of its own and
  // merely supplies the next message, at which the pause sees the request.
  PostMessage(hwndMain, WM_NULL, 0, 0);
  EXPECT_EQ(SlideShowPause(1000), 0);
  EXPECT_TRUE(Grayed(kCmdNext));
  EXPECT_TRUE(Grayed(kCmdStop));
}

// Closing gives a third result, distinct from stop and go on, and leaves quitRequested set for the
// callers to act on.
TEST_F(AppPauseTest, CloseDuringThePauseAborts) {
  PostMessage(hwndMain, WM_CLOSE, 0, 0);
  EXPECT_EQ(SlideShowPause(1000), StatusAborted);
  EXPECT_EQ(ViewerFlags.quitRequested, 1);
  EXPECT_EQ(ViewerFlags.slideWaiting, 0);
  EXPECT_TRUE(IsWindow(hwndMain));  // the window procedure deferred the close
}

TEST_F(AppPauseTest, TimeRunsOutWithoutInput) {
  const DWORD start = GetTickCount();
  EXPECT_EQ(SlideShowPause(2), 1);
  // The argument is in seconds and ticks are milliseconds, so 2 must take at least 2000. The
  // unsigned difference stays right even if the counter wraps.
  EXPECT_GE(GetTickCount() - start, 2000u);
}

TEST_F(AppViewerTest, RecycledListRunsUntilStopped) {
  // The list of one name comes round again after every pause; Stop ends it at a pause.
  BootOptions options;
  // The command comes after three seconds; with pauses of one second the single name has been
  // opened at least twice by then. The long last wait keeps the backend from closing the window
  // before the run ends.
  options.script = "wait 3000\ncommand 210\nwait 3600000\n";
  Boot(options);
  WriteGif("C:\\gifs\\a.gif");
  ViewerSettings.slideDelay = 1;
  ViewerSettings.recycle = 1;
  List("C:\\gifs a.gif");
  EnableNextAndStop();
  EXPECT_EQ(ViewFileList(), StatusOk);
  EXPECT_GE(Opened().size(), 2u);
  EXPECT_TRUE(Grayed(kCmdNext));
  EXPECT_TRUE(Grayed(kCmdStop));
}

}  // namespace

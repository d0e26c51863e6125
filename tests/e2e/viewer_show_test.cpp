// Slide shows end to end: the list forms, the pause and its settings, Next, Stop, Escape,
// clicks, recycling, closing the window while a picture is read or a pause runs, and a
// list chosen while a pause runs.
#include <algorithm>

#include "viewer_session.h"

namespace qwtest {
namespace {

constexpr char kCloseNotice[] = "key RETURN\n";

int64_t TimeOfOpen(const ViewerRun& r, std::size_t index) {
  std::size_t seen = 0;
  for (const TraceEvent& e : r.Events("file")) {
    if (e.Str("mode") != "read") continue;
    if (seen++ == index) return e.T();
  }
  return -1;
}

// The time of the first change of a menu item to `state` at or after `from`; -1 if none.
int64_t TimeOfMenu(const ViewerRun& r, int id, const std::string& state, int64_t from = 0) {
  for (const TraceEvent& e : r.Events("menu"))
    if (e.Int("id") == id && e.Str("state") == state && e.T() >= from) return e.T();
  return -1;
}

TEST(ViewerShow, NamesWithoutADirectoryAreAListInTheDefaultPath) {
  ViewerSession s;
  s.WriteGif("gifs\\a.gif", BandedGif(64, 48));
  s.WriteGif("gifs\\b.gif", BandedGif(48, 64));
  s.WriteIni("[Viewer]\nGIF Default Path=c:\\gifs\nSlide Show Delay=3\n");
  const ViewerRun r = s.Run(std::string(kCloseNotice) + "wait 10000\n", {"a.gif", "b.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Opened(), (std::vector<std::string>{"c:\\gifs\\a.gif", "c:\\gifs\\b.gif"}));
  // Three virtual seconds between the pictures.
  const int64_t gap = TimeOfOpen(r, 1) - TimeOfOpen(r, 0);
  EXPECT_GE(gap, 3000);
  EXPECT_LT(gap, 3100);
  // Next and Stop are offered for the list and grayed as its last name is taken; Open is
  // grayed while a picture is read and offered again in the pause.
  EXPECT_EQ(r.MenuStates(209), (std::vector<std::string>{"enabled", "grayed"}));
  EXPECT_EQ(r.MenuStates(210), (std::vector<std::string>{"enabled", "grayed"}));
  EXPECT_LE(TimeOfMenu(r, kCmdStop, "grayed"), TimeOfOpen(r, 1));
  EXPECT_EQ(r.MenuStates(200),
            (std::vector<std::string>{"grayed", "enabled", "grayed", "enabled"}));
  // The second picture is sized but not moved.
  const auto windows = r.MainWindow();
  ASSERT_FALSE(windows.empty());
  for (const TraceEvent& e : windows) {
    if (!e.Bool("visible")) continue;
    EXPECT_EQ(e.Int("x"), 25);
    EXPECT_EQ(e.Int("y"), 25);
  }
}

TEST(ViewerShow, OnePathIsViewedOnceWithoutAPause) {
  ViewerSession s;
  s.WriteGif("gifs\\a.gif", BandedGif(64, 48));
  s.WriteIni("[Viewer]\nRecycle=Yes\n");
  const ViewerRun r = s.Run(std::string(kCloseNotice) + "wait 5000\n", {"c:\\gifs\\a.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Opened(), std::vector<std::string>{"c:\\gifs\\a.gif"});
  EXPECT_TRUE(r.MenuStates(209).empty());
}

TEST(ViewerShow, RecycleShowsTheListAgainUntilEscape) {
  ViewerSession s;
  s.WriteGif("gifs\\a.gif", BandedGif(64, 48));
  s.WriteIni("[Viewer]\nSlide Show Delay=1\nRecycle=no\n");  // anything but "No" recycles
  const ViewerRun r = s.Run(std::string(kCloseNotice) + "wait 3500\nkey ESCAPE\nwait 3000\n",
                            {"C:\\gifs", "a.gif"});
  ExpectCleanExit(r);
  const auto opened = r.Opened();
  EXPECT_GE(opened.size(), 3u);
  for (std::size_t i = 0; i < opened.size(); ++i) {
    EXPECT_EQ(opened[i], "C:\\gifs\\a.gif");
    EXPECT_LT(TimeOfOpen(r, i), 3500);
  }
  // Never grayed at the last name; Escape in the pause grays both.
  EXPECT_EQ(r.MenuStates(210), (std::vector<std::string>{"enabled", "grayed"}));
  EXPECT_GE(TimeOfMenu(r, kCmdStop, "grayed"), 3500);
}

TEST(ViewerShow, NextDuringADecodeGoesOnAtOnce) {
  ViewerSession s;
  s.WriteGif("a.gif", NoiseGif(640, 480));
  s.WriteGif("b.gif", BandedGif(64, 48));
  s.WriteIni("[Viewer]\nSlide Show Delay=5\n");
  const ViewerRun r =
      s.Run(std::string(kCloseNotice) + "wait 50\n" + Menu(kCmdNext) + "wait 8000\n",
            {"C:\\", "a.gif", "b.gif"});
  ExpectCleanExit(r);
  ASSERT_EQ(r.Opened(), (std::vector<std::string>{"C:\\a.gif", "C:\\b.gif"}));
  EXPECT_LT(TimeOfOpen(r, 1), 100);  // no pause after the abandoned picture
  // The first picture never reached its trailer: Save As was offered only for the second.
  EXPECT_GT(TimeOfMenu(r, kCmdSaveAs, "enabled"), TimeOfOpen(r, 1));
}

TEST(ViewerShow, StopLetsThePictureFinishAndEndsTheShowAtThePause) {
  ViewerSession s;
  s.WriteGif("a.gif", NoiseGif(640, 480));
  s.WriteGif("b.gif", BandedGif(64, 48));
  s.WriteIni("[Viewer]\nSlide Show Delay=1\n");
  const ViewerRun r =
      s.Run(std::string(kCloseNotice) + "wait 50\n" + Menu(kCmdStop) + "wait 5000\n",
            {"C:\\", "a.gif", "b.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Opened(), std::vector<std::string>{"C:\\a.gif"});
  const int64_t finished = TimeOfMenu(r, kCmdSaveAs, "enabled");
  ASSERT_GT(finished, 50);
  // Next is grayed at once; Stop stays until the pause takes the stop.
  const int64_t nextGrayed = TimeOfMenu(r, kCmdNext, "grayed");
  EXPECT_GE(nextGrayed, 50);
  EXPECT_LT(nextGrayed, finished);
  EXPECT_GE(TimeOfMenu(r, kCmdStop, "grayed"), finished);
}

TEST(ViewerShow, ClicksAndKeysEndThePauseAndEscapeEndsTheShow) {
  ViewerSession s;
  for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif"}) s.WriteGif(name, BandedGif(64, 48));
  s.WriteIni("[Viewer]\nSlide Show Delay=10\n");
  const ViewerRun r = s.Run(std::string(kCloseNotice) +
                                "wait 500\nclick main 10 10\nwait 500\nkey SPACE\n"
                                "wait 500\nkey ESCAPE\nwait 15000\n",
                            {"C:\\", "a.gif", "b.gif", "c.gif", "d.gif"});
  ExpectCleanExit(r);
  ASSERT_EQ(r.Opened(), (std::vector<std::string>{"C:\\a.gif", "C:\\b.gif", "C:\\c.gif"}));
  EXPECT_GE(TimeOfOpen(r, 1), 500);
  EXPECT_LT(TimeOfOpen(r, 1), 600);
  EXPECT_GE(TimeOfOpen(r, 2), 1000);
  EXPECT_LT(TimeOfOpen(r, 2), 1100);
  EXPECT_GE(TimeOfMenu(r, kCmdNext, "grayed"), 1500);
}

TEST(ViewerShow, ClosingDuringADecodeOrAPauseEndsTheProgram) {
  struct Case {
    std::string script;
    bool duringDecode;
  };
  const Case cases[] = {
      {"wait 50\nclose\nwait 5000\n", true},                 // while the first picture is read
      {"wait 50\n" + Menu(kCmdExit) + "wait 5000\n", true},  // Exit from the File menu, the same
      {"wait 1000\nclose\nwait 5000\n", false},              // in the pause after it
  };
  for (const Case& c : cases) {
    ViewerSession s;
    s.WriteGif("a.gif", NoiseGif(640, 480));
    s.WriteGif("b.gif", BandedGif(64, 48));
    s.WriteIni("[Viewer]\nSlide Show Delay=10\n");
    const ViewerRun r = s.Run(std::string(kCloseNotice) + c.script, {"C:\\", "a.gif", "b.gif"});
    ExpectCleanExit(r);
    EXPECT_EQ(r.Opened(), std::vector<std::string>{"C:\\a.gif"}) << c.script;
    const auto exit = r.First("exit");
    ASSERT_TRUE(exit.has_value());
    // The program ends right after the close, not when the script runs out.
    EXPECT_LT(exit->T(), 2000) << c.script;
    // A decode stops at its next read: the picture never reaches its trailer.
    EXPECT_EQ(r.MenuStates(201).empty(), c.duringDecode) << c.script;
  }
}

// Every pump that runs while a file is viewed (the byte source's drain, the wait after a
// frame, the wait for Enter, the slide-show pause) ends the program at the user's close,
// however many closes come at once and whatever the run's status: never a second destroy,
// never a quit lost in a drain, never a window left open over a finished picture.
TEST(ViewerShow, EveryCloseInEveryPumpEndsTheProgram) {
  ImageDesc band;
  band.width = 64;
  band.height = 48;
  band.pixels = std::vector<uint8_t>(64 * 48, 3);
  GifWriter delayed("89a");
  delayed.Screen({.width = 64, .height = 48, .globalTable = TestPalette(16)})
      .Control({.delay = 3000})
      .Image(band)
      .Trailer();
  GifWriter enter("89a");
  enter.Screen({.width = 64, .height = 48, .globalTable = TestPalette(16)})
      .Control({.userInput = true})
      .Image(band)
      .Trailer();
  const struct {
    const char* pump;
    GifWriter gif;
    std::vector<std::string> args;
    int waitMs;
  } pumps[] = {
      {"byte source", NoiseGif(640, 480), {"C:\\a.gif"}, 5},
      {"frame delay", delayed, {"C:\\a.gif"}, 500},
      {"user-input wait", enter, {"C:\\a.gif"}, 500},
      {"slide-show pause", BandedGif(64, 48), {"C:\\", "a.gif", "a.gif"}, 500},
  };
  for (const auto& p : pumps) {
    for (const char* closes : {"close\n", "close\nclose\n", "close\nclose\nclose\n",
                               "close\nmenu 206\n"}) {
      std::string what = std::string(p.pump) + " with " + closes;
      std::replace(what.begin(), what.end(), '\n', ';');
      SCOPED_TRACE(what);
      ViewerSession s;
      s.WriteGif("a.gif", p.gif);
      s.WriteIni("[Viewer]\nSlide Show Delay=10\n");
      const ViewerRun r = s.Run(std::string(kCloseNotice) + "wait " + std::to_string(p.waitMs) +
                                    "\n" + closes + "wait 5000\n",
                                p.args);
      ExpectCleanExit(r);
      const auto exit = r.First("exit");
      ASSERT_TRUE(exit.has_value());
      EXPECT_LT(exit->T(), p.waitMs + 1000) << "the program outlived the close";
    }
  }
}

TEST(ViewerShow, AListViewedInsideAPauseRunsToItsEndAndTheInterruptedOneEnds) {
  ViewerSession s;
  for (const char* name : {"a.gif", "b.gif", "c.gif"}) s.WriteGif(name, BandedGif(64, 48));
  s.WriteIni("[Viewer]\nSlide Show Delay=1\n");
  const ViewerRun r =
      s.Run(std::string(kCloseNotice) + "wait 500\n" + Command(kCmdViewList) + "wait 8000\n",
            {"C:\\", "a.gif", "b.gif", "c.gif"});
  ExpectCleanExit(r);
  const std::vector<std::string> expected = {"C:\\a.gif", "C:\\a.gif", "C:\\b.gif", "C:\\c.gif"};
  EXPECT_EQ(r.Opened(), expected);
}

TEST(ViewerShow, ClosingInsideANestedPauseEndsBothRuns) {
  ViewerSession s;
  for (const char* name : {"a.gif", "b.gif"}) s.WriteGif(name, BandedGif(64, 48));
  s.WriteIni("[Viewer]\nSlide Show Delay=2\n");
  const ViewerRun r = s.Run(std::string(kCloseNotice) + "wait 500\n" + Command(kCmdViewList) +
                                "wait 500\nclose\nwait 8000\n",
                            {"C:\\", "a.gif", "b.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Opened(), (std::vector<std::string>{"C:\\a.gif", "C:\\a.gif"}));
  const auto exit = r.First("exit");
  ASSERT_TRUE(exit.has_value());
  EXPECT_LT(exit->T(), 1500);
}

}  // namespace
}  // namespace qwtest

namespace qwtest {
namespace {

// A later file of a list that fails in its header, while an earlier picture is on the
// screen, shows its message and leaves the window as it is: the program goes on until the
// user closes the window (no Open dialog, no early end).
TEST(ViewerShow, ALaterDamagedFileLeavesTheWindowOpen) {
  ViewerSession s;
  s.WriteGif("a.gif", BandedGif(64, 48));
  GifWriter bad("8Xa");  // not a GIF signature
  bad.Screen({.width = 32, .height = 32, .globalTable = TestPalette(2)}).Trailer();
  s.WriteGif("bad.gif", bad);
  s.WriteIni("[Viewer]\nSlide Show Delay=1\n");
  const ViewerRun r = s.Run(
      std::string(kCloseNotice) + "wait 2000\nkey RETURN\nwait 3000\nsnap main later.png\nclose\n",
      {"C:\\", "a.gif", "bad.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Messages(), std::vector<std::string>{"Gif File error! "});
  EXPECT_TRUE(r.Snap("later.png").has_value()) << "the window was gone before the close";
  const auto exit = r.First("exit");
  ASSERT_TRUE(exit.has_value());
  EXPECT_GE(exit->T(), 5000);
}

// A list command posted while a picture is being read is dropped: one decode at a time, and
// the picture being read is finished with nothing left alive.
TEST(ViewerShow, AListCommandDuringADecodeIsDropped) {
  ViewerSession s;
  s.WriteGif("a.gif", NoiseGif(640, 480));
  const ViewerRun r =
      s.Run(std::string(kCloseNotice) + "wait 20\n" + Command(kCmdViewList) + "wait 3000\n",
            {"C:\\a.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Opened(), std::vector<std::string>{"C:\\a.gif"});
  EXPECT_EQ(r.MenuStates(201), std::vector<std::string>{"enabled"});
}

}  // namespace
}  // namespace qwtest

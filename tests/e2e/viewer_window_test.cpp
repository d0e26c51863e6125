// The main window end to end: fitted to the picture, captioned, scrolled, full screen,
// minimised and maximised, the palette and the help commands.
#include <atomic>
#include <thread>

#include "viewer_session.h"

namespace qwtest {
namespace {

// Every script first closes the start-up notice.
constexpr char kCloseNotice[] = "key RETURN\n";

TEST(ViewerWindow, FitsTheFirstPictureAndCaptionsIt) {
  ViewerSession s;
  s.WriteGif("pic.gif", BandedGif(640, 480));
  const ViewerRun r =
      s.Run(std::string(kCloseNotice) + "wait 500\nsnap main fitted.png\n", {"C:\\PIC.GIF"});
  ExpectCleanExit(r);
  const auto shown = r.First(
      "window", [](const TraceEvent& e) { return e.Str("which") == "main" && e.Bool("visible"); });
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->Int("x"), 25);
  EXPECT_EQ(shown->Int("y"), 25);
  EXPECT_EQ(shown->Int("w"), 615);
  EXPECT_EQ(shown->Int("h"), 455);
  ASSERT_FALSE(r.Titles().empty());
  EXPECT_EQ(r.Titles().back(), "QUENTARO for Windows GIF Viewer  - (pic.gif 640x480x16)");
  // A picture as large as the screen may go full screen.
  EXPECT_EQ(r.MenuStates(207), std::vector<std::string>{"enabled"});
  const auto snap = r.Snap("fitted.png");
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->width, 615);
  EXPECT_EQ(snap->height, 455);
}

}  // namespace
}  // namespace qwtest

namespace qwtest {
namespace {

// Pixel (x, y) of the scroll picture has colour (x + y) % 256 of TestPalette(256), so the
// client's top-left pixel tells the sum of the two scroll positions (modulo 256).
GifWriter DiagonalGif(uint16_t w, uint16_t h) {
  ImageDesc image;
  image.width = w;
  image.height = h;
  image.pixels.resize(std::size_t{w} * h);
  for (uint16_t y = 0; y < h; ++y)
    for (uint16_t x = 0; x < w; ++x)
      image.pixels[std::size_t{y} * w + x] = static_cast<uint8_t>((x + y) % 256);
  GifWriter writer("89a");
  writer.Screen({.width = w, .height = h, .globalTable = TestPalette(256)}).Image(image).Trailer();
  return writer;
}

// The client area must show the picture from (dx, dy) on: every pixel, so that what the
// scroll moved and the strip it repainted are both checked.
void ExpectView(const ViewerRun& r, const std::string& snapName, int dx, int dy) {
  const auto snap = r.Snap(snapName);
  ASSERT_TRUE(snap.has_value()) << snapName;
  const auto palette = TestPalette(256);
  for (int y = 0; y < snap->height; ++y) {
    for (int x = 0; x < snap->width; ++x) {
      const uint32_t expected = ToRgb(palette[static_cast<std::size_t>((x + dx + y + dy) % 256)]);
      if (snap->At(x, y) != expected) {
        ADD_FAILURE() << snapName << ": pixel (" << x << ", " << y << ") is not picture pixel ("
                      << x + dx << ", " << y + dy << ")";
        return;
      }
    }
  }
}

TEST(ViewerWindow, KeysAndBarsScrollByLinesAndPagesWithinTheRange) {
  ViewerSession s;
  s.WriteGif("big.gif", DiagonalGif(1200, 900));
  // The client area of the fitted window, 590 by 392 pixels: lines of 37 and 25 pixels,
  // pages of 296 and 197. The range ends at 1200 - 590 = 610 and 900 - 392 = 508.
  const ViewerRun r =
      s.Run(std::string(kCloseNotice) +
                "wait 500\nsnapclient main s0.png\n"
                "key RIGHT\nkey END\nwait 100\nsnapclient main s1.png\n"
                "key DOWN\nkey NEXT\nwait 100\nsnapclient main s2.png\n"
                "key END\nkey END\nkey END\nkey UP\nwait 100\nsnapclient main s3.png\n"
                "key HOME\nkey LEFT\nkey PRIOR\nwait 100\nsnapclient main s4.png\n"
                // the bar's lower arrow, then its shaft below the thumb
                "click main 598 385\nwait 100\nsnapclient main s5.png\n"
                "click main 598 300\nwait 100\nsnapclient main s6.png\n",
            {"C:\\big.gif"});
  ExpectCleanExit(r);
  const auto s0 = r.Snap("s0.png");
  ASSERT_TRUE(s0.has_value());
  ASSERT_EQ(s0->width, 590);
  ASSERT_EQ(s0->height, 392);
  ExpectView(r, "s0.png", 0, 0);
  ExpectView(r, "s1.png", 37 + 296, 0);
  ExpectView(r, "s2.png", 333, 25 + 197);
  ExpectView(r, "s3.png", 610, 222 - 25);
  ExpectView(r, "s4.png", 610 - 296 - 37, 0);
  ExpectView(r, "s5.png", 277, 25);
  ExpectView(r, "s6.png", 277, 25 + 197);
}

}  // namespace
}  // namespace qwtest

namespace qwtest {
namespace {

std::vector<bool> FullScreenChanges(const ViewerRun& r) {
  std::vector<bool> out;
  for (const TraceEvent& e : r.Events("fullscreen")) out.push_back(e.Bool("on"));
  return out;
}

TEST(ViewerWindow, FullScreenCoversTheScreenAndGivesTheWindowBack) {
  ViewerSession s;
  s.WriteGif("big.gif", DiagonalGif(700, 500));
  // Scrolled first: full screen starts at the picture's corner. Enter stays in full screen
  // (it belongs to a frame's wait); an arrow key leaves it without scrolling; the full-screen
  // command enters again and a right click leaves; F9 enters and F9 leaves.
  const ViewerRun r = s.Run(std::string(kCloseNotice) +
                                "wait 500\nkey DOWN\nkey RIGHT\nwait 100\nsnap main before.png\n"
                                "key F9\nwait 100\nsnapclient main full.png\n"
                                "key RETURN\nwait 100\nsnapclient main enter.png\n"
                                "key LEFT\nwait 100\nsnapclient main back.png\n" +
                                Command(kCmdFullScreen) +
                                "wait 100\nclick main 300 200 right\nwait 100\n"
                                "key F9\nwait 100\nkey F9\nwait 100\n",
                            {"C:\\big.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(FullScreenChanges(r), (std::vector<bool>{true, false, true, false, true, false}));
  const auto windows = r.MainWindow();
  const auto full = r.First("window", [](const TraceEvent& e) { return e.Int("x") < 0; });
  ASSERT_TRUE(full.has_value());
  // The frame, caption and menu bar lie outside the screen.
  EXPECT_EQ(full->Int("x"), -4);
  EXPECT_EQ(full->Int("w"), 640 + 8);
  const auto full1 = r.Snap("full.png");
  ASSERT_TRUE(full1.has_value());
  EXPECT_EQ(full1->width, 640);
  EXPECT_EQ(full1->height, 480);
  ExpectView(r, "full.png", 0, 0);
  ExpectView(r, "enter.png", 0, 0);
  // Back in the fitted window's rectangle, at the picture's corner.
  for (std::size_t i = 0; i + 1 < windows.size(); ++i) {
    if (windows[i].Int("x") >= 0) continue;
    EXPECT_EQ(windows[i + 1].Int("x"), 25);
    EXPECT_EQ(windows[i + 1].Int("y"), 25);
    EXPECT_EQ(windows[i + 1].Int("w"), 615);
    EXPECT_EQ(windows[i + 1].Int("h"), 455);
  }
  ExpectView(r, "back.png", 0, 0);
}

TEST(ViewerWindow, FullScreenNeedsAPictureAsLargeAsTheScreen) {
  ViewerSession s;
  s.WriteGif("narrow.gif", DiagonalGif(639, 500));
  const ViewerRun r = s.Run(std::string(kCloseNotice) + "wait 500\nkey F9\n" +
                                Command(kCmdFullScreen) + Menu(kCmdFullScreen) + "wait 100\n",
                            {"C:\\narrow.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.MenuStates(207), std::vector<std::string>{});  // stays grayed from the start
  EXPECT_TRUE(FullScreenChanges(r).empty());
}

// The caption takes the longest title that fits the fitted window beside the name and the
// size; a window too narrow for any gets the short title alone. Minimised, the window has
// the short title; restored, the full caption again.
TEST(ViewerWindow, CaptionFitsTheWindowAndIsShortWhileMinimised) {
  struct Case {
    uint16_t width;
    std::string caption;
  };
  const Case cases[] = {
      {640, "QUENTARO for Windows GIF Viewer  - (pic.gif 640x100x16)"},
      {400, "QUENTARO GIF Viewer  - (pic.gif 400x100x16)"},
      {330, "DI Zozude  - (pic.gif 330x100x16)"},
      {120, "DI Zozude "},
  };
  for (const Case& c : cases) {
    ViewerSession s;
    s.WriteGif("pic.gif", BandedGif(c.width, 100));
    const ViewerRun r =
        s.Run(std::string(kCloseNotice) + "wait 500\nminimize\nwait 100\nrestore\nwait 100\n",
              {"C:\\PIC.GIF"});
    ExpectCleanExit(r);
    const std::vector<std::string> expected = {c.caption, "DI Zozude ", c.caption};
    EXPECT_EQ(r.Titles(), expected) << c.width;
  }
}

// Maximised, the viewer covers the screen (its frame just outside it), the picture at the
// top-left of its client area as before; the picture's size limits only dragging.
TEST(ViewerWindow, AMaximisedViewerCoversTheScreenWithThePictureAtItsTopLeft) {
  ViewerSession s;
  s.WriteGif("small.gif", BandedGif(300, 200));
  const ViewerRun r = s.Run(std::string(kCloseNotice) +
                                "wait 500\nsnapclient main before.png\nmaximize\nwait 100\n"
                                "snapclient main max.png\n",
                            {"C:\\small.gif"});
  ExpectCleanExit(r);
  const auto windows = r.MainWindow();
  ASSERT_GE(windows.size(), 2u);
  const TraceEvent& fitted = windows[windows.size() - 3];
  const TraceEvent& maximised = windows[windows.size() - 2];  // the last one hides it
  EXPECT_EQ(fitted.Int("w"), 308);
  EXPECT_EQ(maximised.Int("x"), -4);
  EXPECT_EQ(maximised.Int("y"), -4);
  EXPECT_EQ(maximised.Int("w"), 640 + 8);
  EXPECT_EQ(maximised.Int("h"), 480 + 8);
  const auto before = r.Snap("before.png");
  const auto max = r.Snap("max.png");
  ASSERT_TRUE(before && max);
  EXPECT_EQ(max->width, 640);
  for (int y : {0, 100, 199})
    for (int x : {0, 150, 299}) EXPECT_EQ(max->At(x, y), before->At(x, y)) << x << "," << y;
}

TEST(ViewerWindow, HelpCommandsOpenTheHelpFile) {
  ViewerSession s;
  s.WriteGif("pic.gif", BandedGif(64, 64));
  // The items are grayed, so choosing them does nothing; the commands work all the same.
  const ViewerRun r = s.Run(std::string(kCloseNotice) + "wait 500\n" + Menu(kCmdHelpContents) +
                                Command(kCmdHelpContents) + Command(kCmdHelpOnHelp) + "wait 100\n",
                            {"C:\\pic.gif"});
  ExpectCleanExit(r);
  const auto help = r.Events("help");
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].Str("file"), "qwviewer.hlp");
  EXPECT_EQ(help[0].Int("command"), 3);  // HELP_INDEX
  EXPECT_EQ(help[1].Str("file"), "qwviewer.hlp");
  EXPECT_EQ(help[1].Int("command"), 4);  // HELP_HELPONHELP
}

}  // namespace
}  // namespace qwtest

namespace qwtest {
namespace {

// A second instance, started while the first runs, shares its class and places its window
// 25 pixels further right.
TEST(ViewerWindow, SecondInstanceIsPlacedFurtherRight) {
  ViewerSession s;
  s.WriteGif("pic.gif", BandedGif(640, 480));
  // The first instance stays up (wall-clock sleep) until the second has run.
  const std::string upFile = s.Dir() + "/first-up.png";
  ViewerRun first;
  std::atomic<bool> firstDone = false;
  std::thread firstRun([&] {
    first = s.Run(std::string(kCloseNotice) + "wait 200\nsnap main " + upFile + "\nsleep 3000\n",
                  {"C:\\pic.gif"}, "640x480", "first");
    firstDone = true;
  });
  while (!std::filesystem::exists(upFile) && !firstDone) std::this_thread::yield();
  const ViewerRun second =
      s.Run(std::string(kCloseNotice) + "wait 500\n", {"C:\\pic.gif"}, "640x480", "second");
  firstRun.join();
  ExpectCleanExit(first);
  ExpectCleanExit(second);
  const auto shown = second.First(
      "window", [](const TraceEvent& e) { return e.Str("which") == "main" && e.Bool("visible"); });
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->Int("x"), 50);
  EXPECT_EQ(shown->Int("y"), 25);
  EXPECT_EQ(shown->Int("w"), 590);
}

// The headless backend's pixels are the platform's: a scale asked for changes nothing of
// the screen, the window or its drawing.
TEST(ViewerWindow, TheHeadlessBackendDrawsAtScaleOne) {
  ViewerSession s;
  s.WriteGif("pic.gif", BandedGif(320, 200));
  const std::string script = std::string(kCloseNotice) + "wait 500\nsnap main shown.png\n";
  const ViewerRun plain = s.Run(script, {"C:\\PIC.GIF"}, "640x480", "plain");
  ExpectCleanExit(plain);
  const auto expected = plain.Snap("shown.png");
  ASSERT_TRUE(expected.has_value());
  s.extraOptions = {"--scale=3"};
  const ViewerRun scaled = s.Run(script, {"C:\\PIC.GIF"}, "640x480", "scaled");
  ExpectCleanExit(scaled);
  const auto snap = scaled.Snap("shown.png");
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->width, expected->width);
  EXPECT_EQ(snap->height, expected->height);
  EXPECT_EQ(snap->pixels, expected->pixels);
}

}  // namespace
}  // namespace qwtest

// Start-up end to end: the command-line forms that fail, the damaged file, the user-input
// wait, and what follows when nothing could be shown.
#include "viewer_session.h"

namespace qwtest {
namespace {

constexpr char kCloseNotice[] = "key RETURN\n";

bool EverShown(const ViewerRun& r) {
  for (const TraceEvent& e : r.MainWindow())
    if (e.Bool("visible")) return true;
  return false;
}

// A file that is refused, or that fails before a picture is shown, leaves the window
// hidden; the Open dialog follows, and cancelling it ends the program.
TEST(ViewerStart, NothingShownEndsInTheOpenDialog) {
  struct Case {
    std::string arg;
    std::string message;
  };
  const Case cases[] = {
      {"C:\\pic.bmp", "Cannot recognize file - C:\\pic.bmp"},
      {"C:\\none.gif", "Cannot open file - C:\\none.gif"},
      {"C:\\header.gif", "Gif File error! "},
  };
  for (const Case& c : cases) {
    ViewerSession s;
    s.WriteGif("pic.bmp", BandedGif(32, 32));
    GifWriter bad("8Xa");  // not a GIF signature
    bad.Screen({.width = 32, .height = 32, .globalTable = TestPalette(2)}).Trailer();
    s.WriteGif("header.gif", bad);
    // The message is answered with Enter, the Open dialog that follows it with Cancel.
    const ViewerRun r = s.Run(
        std::string(kCloseNotice) + "wait 200\nkey RETURN\nwait 100\nclick @2 5 5\nwait 5000\n",
        {c.arg});
    ExpectCleanExit(r);
    EXPECT_EQ(r.Messages(), std::vector<std::string>{c.message}) << c.arg;
    EXPECT_FALSE(EverShown(r)) << c.arg;
    const auto box = r.First("msgbox");
    const auto open = r.First("dialog", [](const TraceEvent& e) {
      return e.Str("template") == "OPENFILE" && e.Str("event") == "open";
    });
    const auto close = r.First("dialog", [](const TraceEvent& e) {
      return e.Str("template") == "OPENFILE" && e.Str("event") == "close";
    });
    ASSERT_TRUE(box && open && close) << c.arg;
    EXPECT_GE(open->T(), box->T()) << c.arg << ": the dialog comes after the message";
    EXPECT_EQ(close->Int("result"), 0);
    const auto exit = r.First("exit");
    ASSERT_TRUE(exit.has_value());
    EXPECT_LT(exit->T(), 1000) << c.arg << ": the cancelled Open dialog ends the program";
  }
}

// The Open dialog of an empty command line lists the current directory's GIF files, sorted
// (Tab to the list, Home picks the first), and what it returns is viewed; the window stays
// hidden until then.
TEST(ViewerStart, EmptyCommandLineOpensTheOpenDialogWhileTheWindowIsHidden) {
  ViewerSession s;
  s.WriteGif("b.gif", BandedGif(32, 32));
  s.WriteGif("a.gif", BandedGif(32, 32));
  s.WriteGif("c.bmp", BandedGif(32, 32));
  const ViewerRun r = s.Run(std::string(kCloseNotice) +
                                "wait 100\nkey TAB\nwait 20\nkey HOME\nwait 20\nkey RETURN\nwait 3000\n",
                            {});
  ExpectCleanExit(r);
  const auto open = r.First("dialog", [](const TraceEvent& e) {
    return e.Str("template") == "OPENFILE" && e.Str("event") == "open";
  });
  const auto close = r.First("dialog", [](const TraceEvent& e) {
    return e.Str("template") == "OPENFILE" && e.Str("event") == "close";
  });
  ASSERT_TRUE(open && close);
  EXPECT_EQ(close->Int("result"), 1);
  const auto shown = r.First("window", [](const TraceEvent& e) {
    return e.Str("which") == "main" && e.Bool("visible");
  });
  ASSERT_TRUE(shown.has_value());
  EXPECT_GT(shown->T(), close->T()) << "hidden while the dialog runs";
  EXPECT_EQ(r.Opened(), std::vector<std::string>{"c:\\a.gif"});
  EXPECT_TRUE(r.Messages().empty());
}

TEST(ViewerStart, DamagedImageDataKeepsThePartlyDrawnPicture) {
  ViewerSession s;
  GifWriter whole = BandedGif(200, 100);
  const std::size_t length = whole.Bytes().size();
  GifWriter damaged = BandedGif(200, 100);
  damaged.TruncateAt(length / 2);
  s.WriteGif("damaged.gif", damaged);
  const ViewerRun r = s.Run(
      std::string(kCloseNotice) + "wait 500\nkey RETURN\nwait 100\nsnapclient main part.png\n",
      {"C:\\damaged.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Messages(), std::vector<std::string>{"Gif File error! "});
  const auto error = r.First("msgbox");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Str("caption"), "QUENTARO for Windows GIF Viewer ");
  EXPECT_TRUE(EverShown(r));
  EXPECT_TRUE(r.MenuStates(201).empty());  // never complete, so never saved
  // The first rows are drawn in their band colours and stay after the message.
  const auto part = r.Snap("part.png");
  ASSERT_TRUE(part.has_value());
  const auto palette = TestPalette(16);
  for (int y = 0; y < 10; ++y)
    EXPECT_EQ(part->At(100, y), ToRgb(palette[static_cast<std::size_t>(y % 16)])) << y;
}

// A frame that waits for the user: the beep, the wait, and Enter ending it.
TEST(ViewerStart, EnterEndsTheUserInputWait) {
  ViewerSession s;
  ImageDesc first;
  first.width = 32;
  first.height = 32;
  first.pixels.assign(32 * 32, 1);
  ImageDesc second = first;
  second.pixels.assign(32 * 32, 2);
  GifWriter writer("89a");
  // Wide enough for the menu bar to keep to one row above the client area.
  writer.Screen({.width = 320, .height = 32, .globalTable = TestPalette(4)})
      .Control({.userInput = true})
      .Image(first)
      .Image(second)
      .Trailer();
  s.WriteGif("wait.gif", writer);
  const ViewerRun r = s.Run(std::string(kCloseNotice) +
                                "wait 2000\nsnapclient main waiting.png\nkey RETURN\n"
                                "wait 100\nsnapclient main done.png\n",
                            {"C:\\wait.gif"});
  ExpectCleanExit(r);
  const auto beep = r.First("beep");
  ASSERT_TRUE(beep.has_value());
  EXPECT_LT(beep->T(), 100);
  const int64_t complete =
      r.First("menu",
              [](const TraceEvent& e) { return e.Int("id") == 201 && e.Str("state") == "enabled"; })
          .value_or(TraceEvent{})
          .T();
  EXPECT_GE(complete, 2000);  // the second image came only after Enter
  const auto palette = TestPalette(4);
  const auto waiting = r.Snap("waiting.png");
  const auto done = r.Snap("done.png");
  ASSERT_TRUE(waiting && done);
  EXPECT_EQ(waiting->At(5, 5), ToRgb(palette[1]));
  EXPECT_EQ(done->At(5, 5), ToRgb(palette[2]));
}

}  // namespace
}  // namespace qwtest

// Files dropped on the main window: one is viewed, several of one directory are a show,
// others are left out with a beep, and a drop replaces a list being read or paused.
#include "viewer_session.h"

namespace qwtest {
namespace {

constexpr char kCloseNotice[] = "key RETURN\n";

std::string Drop(const std::vector<std::string>& hostPaths) {
  std::string line = "drop main 20 20";
  for (const std::string& p : hostPaths) line += " " + p;
  return line + "\n";
}

int64_t TimeOfOpen(const ViewerRun& r, const std::string& path) {
  for (const TraceEvent& e : r.Events("file"))
    if (e.Str("mode") == "read" && e.Str("path") == path) return e.T();
  return -1;
}

TEST(ViewerDrop, OneFileIsViewedAndSeveralOfOneDirectoryAreAShow) {
  ViewerSession s;
  s.WriteGif("a.gif", BandedGif(64, 48));
  // Wide enough for the caption to name the file.
  s.WriteGif("pics\\b.gif", BandedGif(400, 64));
  s.WriteGif("pics\\c.gif", BandedGif(400, 48));
  s.WriteGif("other\\d.gif", BandedGif(400, 32));
  s.WriteIni("[Viewer]\nSlide Show Delay=2\n");
  struct Case {
    std::vector<std::string> dropped;
    std::vector<std::string> opened;  // after the first picture
    bool beep;
    bool list;
  };
  const Case cases[] = {
      {{s.HostPath("pics\\b.gif")}, {"C:\\pics\\b.gif"}, false, false},
      {{s.HostPath("pics\\b.gif"), s.HostPath("pics\\c.gif")},
       {"C:\\pics\\b.gif", "C:\\pics\\c.gif"},
       false,
       true},
      // The file of another directory is left out; the other two are still a show.
      {{s.HostPath("pics\\b.gif"), s.HostPath("other\\d.gif"), s.HostPath("pics\\c.gif")},
       {"C:\\pics\\b.gif", "C:\\pics\\c.gif"},
       true,
       true},
      // Only one file of the first directory: it is viewed alone.
      {{s.HostPath("other\\d.gif"), s.HostPath("pics\\b.gif")}, {"C:\\other\\d.gif"}, true, false},
  };
  for (const Case& c : cases) {
    const ViewerRun r = s.Run(
        std::string(kCloseNotice) + "wait 500\n" + Drop(c.dropped) + "wait 6000\n", {"C:\\a.gif"});
    ExpectCleanExit(r);
    std::vector<std::string> expected{"C:\\a.gif"};
    expected.insert(expected.end(), c.opened.begin(), c.opened.end());
    EXPECT_EQ(r.Opened(), expected) << c.dropped.size();
    EXPECT_EQ(r.Events("beep").size(), c.beep ? 1u : 0u) << c.dropped.size();
    // Next is offered for a list only, once the drop came.
    EXPECT_EQ(!r.MenuStates(kCmdNext).empty(), c.list) << c.dropped.size();
    // The dropped picture is viewed at once, its caption names it.
    EXPECT_GE(TimeOfOpen(r, c.opened[0]), 500);
    EXPECT_LT(TimeOfOpen(r, c.opened[0]), 600);
    // The caption names the dropped picture.
    const std::string last = c.opened.back();
    const std::string named = "(" + last.substr(last.rfind('\\') + 1) + " ";
    bool captioned = false;
    for (const std::string& t : r.Titles()) captioned |= t.find(named) != std::string::npos;
    EXPECT_TRUE(captioned) << named;
  }
}

// A drop while a picture is read abandons it at once; a drop in a show's pause ends the
// pause. Either way the interrupted list takes no further name.
TEST(ViewerDrop, ADropReplacesAListBeingReadOrPaused) {
  ViewerSession s;
  s.WriteGif("a.gif", NoiseGif(640, 480));
  s.WriteGif("b.gif", BandedGif(64, 48));
  s.WriteGif("new\\x.gif", BandedGif(32, 32));
  s.WriteGif("new\\y.gif", BandedGif(32, 48));
  s.WriteIni("[Viewer]\nSlide Show Delay=10\n");
  for (const int at : {50, 3000}) {  // during the first decode; in the first pause
    const ViewerRun r =
        s.Run(std::string(kCloseNotice) + "wait " + std::to_string(at) + "\n" +
                  Drop({s.HostPath("new\\x.gif"), s.HostPath("new\\y.gif")}) + "wait 15000\n",
              {"C:\\", "a.gif", "b.gif"});
    ExpectCleanExit(r);
    EXPECT_EQ(r.Opened(),
              (std::vector<std::string>{"C:\\a.gif", "C:\\new\\x.gif", "C:\\new\\y.gif"}))
        << at;
    const int64_t x = TimeOfOpen(r, "C:\\new\\x.gif");
    EXPECT_GE(x, at);
    EXPECT_LT(x, at + 100) << at;
    // The new list has the pause of the settings.
    EXPECT_GE(TimeOfOpen(r, "C:\\new\\y.gif") - x, 10000) << at;
  }
}

TEST(ViewerDrop, ADropOnADisabledWindowOrOfUnmappedFilesDoesNothing) {
  ViewerSession s;
  s.WriteGif("a.gif", BandedGif(64, 48));
  s.WriteGif("b.gif", BandedGif(64, 48));
  // Before the start-up notice is closed, the main window is disabled under it.
  const ViewerRun r =
      s.Run(Drop({s.HostPath("b.gif")}) + "wait 100\n" + kCloseNotice + "wait 100\n" +
                Drop({"/nonexistent-drive-root-file.gif"}) + "wait 1000\n",
            {"C:\\a.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Opened(), std::vector<std::string>{"C:\\a.gif"});
  const auto drops = r.Events("drop");
  ASSERT_EQ(drops.size(), 2u);
  for (const TraceEvent& d : drops) EXPECT_FALSE(d.Bool("accepted"));
}

}  // namespace
}  // namespace qwtest

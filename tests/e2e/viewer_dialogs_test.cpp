// The small dialogs end to end: the start-up notice, About and Default Path, with the
// shadow of their group box.
#include <filesystem>

#include "viewer_session.h"

namespace qwtest {
namespace {

std::vector<std::pair<std::string, int64_t>> Closed(const ViewerRun& r) {
  std::vector<std::pair<std::string, int64_t>> out;
  for (const TraceEvent& e : r.Events("dialog"))
    if (e.Str("event") == "close") out.emplace_back(e.Str("template"), e.Int("result"));
  return out;
}

int64_t TimeOfFirstOpen(const ViewerRun& r) {
  const auto open = r.First("file");
  return open ? open->T() : -1;
}

// A row of the snapshot crosses the group box's right edge: the frame's dark line is
// followed by the desktop-coloured shadow.
bool HasRightShadow(const Picture& p, int y) {
  constexpr uint32_t kDesktop = 0xC0C0C0;  // COLOR_BACKGROUND
  for (int x = 0; x + 4 < p.width; ++x) {
    if (p.At(x, y) != 0x000000) continue;
    bool shadow = true;
    for (int i = 1; i <= 4; ++i) shadow = shadow && p.At(x + i, y) == kDesktop;
    if (shadow) return true;
  }
  return false;
}

TEST(ViewerDialogs, NoticeAndAboutCloseWithOkEnterOrEscape) {
  ViewerSession s;
  s.WriteGif("pic.gif", BandedGif(64, 64));
  const ViewerRun r =
      s.Run("wait 20\nsnap active notice.png\nclick @1 5 5\nwait 500\n" + Menu(kCmdAbout) +
                "wait 20\nsnap active about.png\nkey RETURN\nwait 20\n" + Menu(kCmdAbout) +
                "wait 20\nkey ESCAPE\nwait 100\n",
            {"C:\\pic.gif"});
  ExpectCleanExit(r);
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"BBSAD", 1}, {"ABOUT", 1}, {"ABOUT", 1}};
  EXPECT_EQ(Closed(r), expected);
  // The notice comes before the picture is read.
  const auto notice = r.First("dialog");
  ASSERT_TRUE(notice.has_value());
  EXPECT_LE(notice->T(), TimeOfFirstOpen(r));
  for (const char* name : {"notice.png", "about.png"}) {
    const auto snap = r.Snap(name);
    ASSERT_TRUE(snap.has_value()) << name;
    EXPECT_TRUE(HasRightShadow(*snap, snap->height / 2)) << name;
  }
}

TEST(ViewerDialogs, DefaultPathIsCheckedLowerCasedAndSavedOnlyBySave) {
  ViewerSession s;
  s.WriteGif("pic.gif", BandedGif(64, 64));
  std::filesystem::create_directories(s.HostPath("gifs"));
  std::filesystem::create_directories(s.HostPath("other"));
  // The Save button, by its command number.
  const std::string savePath = std::string("@").append(std::to_string(kCmdSavePath));
  const ViewerRun r = s.Run(
      "key RETURN\nwait 500\n" +
          // a directory that does not exist: message, the dialog stays; then Save, then Escape
          Menu(kCmdDefaultPath) +
          "wait 20\ntype C:\\NOPE\nkey RETURN\nwait 20\nkey RETURN\nwait 20\n"
          "key ctrl+A\ntype C:\\GIFS\nclick " +
          savePath + " 5 5\nwait 20\nkey ESCAPE\nwait 20\n" +
          // OK keeps the path for this run only
          Menu(kCmdDefaultPath) + "wait 20\ntype C:\\OTHER\nkey RETURN\nwait 20\n" +
          Menu(kCmdDefaultPath) + "wait 20\nsnap active defpath.png\nkey ESCAPE\nwait 100\n",
      {"C:\\pic.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Messages(), std::vector<std::string>{"Directory does not exist!\nc:\\nope"});
  const auto writes = r.Events("profile");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].Str("key"), "GIF Default Path");
  EXPECT_EQ(writes[0].Str("value"), "c:\\gifs");
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"BBSAD", 1}, {"DEFPATH", 0}, {"DEFPATH", 1}, {"DEFPATH", 0}};
  EXPECT_EQ(Closed(r), expected);
  const auto snap = r.Snap("defpath.png");
  ASSERT_TRUE(snap.has_value());
  EXPECT_TRUE(HasRightShadow(*snap, snap->height / 2));
}

}  // namespace
}  // namespace qwtest

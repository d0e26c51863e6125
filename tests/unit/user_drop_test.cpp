// Files dropped on a window: WM_DROPFILES only for a window that accepts files and is
// enabled, and the HDROP's names and point, cut to the caller's buffer.
#include <filesystem>
#include <fstream>

#include "kernel/dosfs.h"
#include "user/wnd.h"
#include "user_fixture.h"
#include "win16/shellapi.h"

namespace usertest {
namespace {

using DropTest = UserTest;

plat::backend::Event DropAt(int x, int y, std::vector<std::string> paths) {
  plat::backend::Event e;
  e.kind = plat::backend::EventKind::DropFiles;
  e.target = plat::backend::TargetKind::Main;
  e.x = x;
  e.y = y;
  e.paths = std::move(paths);
  return e;
}

TEST_F(DropTest, OnlyAnAcceptingEnabledWindowGetsTheDropWithItsNamesAndPoint) {
  const std::string dir = testing::TempDir() + "qw_drop_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/a.gif") << "x";
  std::ofstream(dir + "/A Long Name.gif") << "x";
  plat::dosfs::SetDrives({{'C', dir}});
  const std::vector<std::string> paths = {dir + "/a.gif", dir + "/A Long Name.gif",
                                          "/not/on/any/drive.gif"};

  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  plat::user::HandleBackendEvent(DropAt(5, 6, paths));
  Drain();
  EXPECT_TRUE(Of(main, WM_DROPFILES).empty());  // not accepting files

  DragAcceptFiles(main, TRUE);
  EnableWindow(main, FALSE);
  plat::user::HandleBackendEvent(DropAt(5, 6, paths));
  Drain();
  EXPECT_TRUE(Of(main, WM_DROPFILES).empty());  // disabled
  EnableWindow(main, TRUE);

  plat::user::HandleBackendEvent(DropAt(5, 6, paths));
  Drain();
  auto drops = Of(main, WM_DROPFILES);
  ASSERT_EQ(drops.size(), 1u);
  const HDROP drop = static_cast<HDROP>(drops[0].wp);
  // The file no drive maps is left out.
  ASSERT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 2u);
  EXPECT_EQ(DragQueryFile(drop, 2, nullptr, 0), 0u);
  char name[64];
  ASSERT_EQ(DragQueryFile(drop, 0, name, sizeof name), 8u);
  EXPECT_STREQ(name, "C:\\a.gif");
  // The long name is an alias DOS can carry: no blank in it.
  const UINT length = DragQueryFile(drop, 1, nullptr, 0);
  ASSERT_GT(length, 3u);
  ASSERT_EQ(DragQueryFile(drop, 1, name, sizeof name), length);
  EXPECT_EQ(std::string(name).find(' '), std::string::npos) << name;
  // A short buffer gets what fits and its terminator, and nothing past it.
  char small[6] = {'#', '#', '#', '#', '#', '#'};
  EXPECT_EQ(DragQueryFile(drop, 0, small, 4), 3u);
  EXPECT_STREQ(small, "C:\\");
  EXPECT_EQ(small[4], '#');
  EXPECT_EQ(DragQueryFile(drop, 0, small, 0), 0u);
  EXPECT_EQ(small[4], '#');
  POINT pt{0, 0};
  EXPECT_TRUE(DragQueryPoint(drop, &pt));
  EXPECT_EQ(pt.x, 5);
  EXPECT_EQ(pt.y, 6);
  DragFinish(drop);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u);  // a finished drop is stale

  // A drop outside the client area (the host's point above it) says so.
  Log().clear();
  plat::user::HandleBackendEvent(DropAt(5, -3, {dir + "/a.gif"}));
  Drain();
  drops = Of(main, WM_DROPFILES);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_FALSE(DragQueryPoint(static_cast<HDROP>(drops[0].wp), &pt));
  DragFinish(static_cast<HDROP>(drops[0].wp));

  // A window that no longer accepts files gets none.
  DragAcceptFiles(main, FALSE);
  Log().clear();
  plat::user::HandleBackendEvent(DropAt(5, 6, {dir + "/a.gif"}));
  Drain();
  EXPECT_TRUE(Of(main, WM_DROPFILES).empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace usertest

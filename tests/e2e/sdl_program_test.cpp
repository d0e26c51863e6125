// The program on the SDL backend, on a private X server: the same script as on the headless
// backend drives it, and its main window on the screen shows, pixel for pixel, what the
// platform drew below the caption and inside the frame.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/sdl_xvfb.h"
#include "support/png_reader.h"
#include "support/run.h"
#include "win16/windows.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

TEST(SdlProgram, TheMainWindowOnTheScreenIsWhatThePlatformDrew) {
  if (!sdltest::Installed(sdltest::kXvfb) || !sdltest::Installed(sdltest::kXwd))
    GTEST_SKIP() << "Xvfb and xwd are needed for the SDL backend's tests";
  sdltest::Xvfb server;
  ASSERT_TRUE(server.Start(kScreenW, kScreenH));
  qwtest::TempDir dir;
  fs::copy_file(fs::path(QW_SOURCE_DIR) / "samples" / "sample.gif", dir.File("sample.gif"));
  const std::string snap = dir.File("snap.png");
  const std::string ready = dir.File("ready.png");
  // Enter dismisses the notice shown at start-up; the picture is drawn well before the
  // snapshot; the program then sleeps while the test reads the screen, and the end of the
  // script closes it.
  std::FILE* f = std::fopen(dir.File("script.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "wait 300\nkey RETURN\nwait 1500\nsnap main %s\nsnap main %s\nsleep 3000\n", snap.c_str(),
               ready.c_str());
  std::fclose(f);
  pid_t pid = sdltest::StartViewer(server.Display(), dir.path(),
                          {"--backend=sdl", "--windir=" + dir.path(), "--drive=C=" + dir.path(),
                           "--script=" + dir.File("script.txt"),
                           "--trace=" + dir.File("trace.jsonl"), dir.File("sample.gif")});
  ASSERT_GT(pid, 0);
  // The second snapshot's file appears once the first is complete (a hang guard of a
  // minute, not a timing).
  for (int i = 0; i < 6000 && !fs::exists(ready); ++i) usleep(10000);
  ASSERT_TRUE(fs::exists(ready)) << "the program did not reach its snapshot";
  sdltest::Screen screen;
  std::string problem;
  bool read = sdltest::ReadScreen(server.Display(), screen, &problem);
  int status = -1;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(read) << problem;
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);  // closed by the end of the script

  // The main window's place, from the trace.
  RECT outer{0, 0, 0, 0};
  bool found = false;
  for (const auto& e : qwtest::ReadTrace(dir.File("trace.jsonl")))
    if (e.Ev() == "window" && e.Str("which") == "main" && e.Bool("visible")) {
      outer = RECT{static_cast<int>(e.Int("x")), static_cast<int>(e.Int("y")),
                   static_cast<int>(e.Int("x") + e.Int("w")),
                   static_cast<int>(e.Int("y") + e.Int("h"))};
      found = true;
    }
  ASSERT_TRUE(found);
  const auto picture = qwtest::ReadPng(snap);
  ASSERT_TRUE(picture.has_value());
  const int width = picture->width, height = picture->height;
  const std::vector<std::uint32_t>& drawn = picture->pixels;
  ASSERT_EQ(width, outer.right - outer.left);
  ASSERT_EQ(height, outer.bottom - outer.top);
  const int border = GetSystemMetrics(SM_CXFRAME);
  const int top = border + GetSystemMetrics(SM_CYCAPTION);
  int mismatches = 0, shown = 0;
  for (int y = top; y < height - border; ++y)
    for (int x = border; x < width - border; ++x) {
      int sx = outer.left + x, sy = outer.top + y;
      if (sx < 0 || sy < 0 || sx >= kScreenW || sy >= kScreenH) continue;
      ++shown;
      if (screen.At(sx, sy) != drawn[static_cast<std::size_t>(y * width + x)]) ++mismatches;
    }
  EXPECT_GT(shown, 400 * 300);  // the picture's whole client area is on the screen
  EXPECT_EQ(mismatches, 0);
}

// A start that cannot be used tells its reason in a message box on the display, captioned
// with the program's long title; the script answers it and the status stays 2. A run asked
// for on the headless backend shows none.
TEST(SdlProgram, AStartThatCannotBeUsedShowsItsReasonInAMessageBox) {
  if (!sdltest::Installed(sdltest::kXvfb))
    GTEST_SKIP() << "Xvfb is needed for the SDL backend's tests";
  sdltest::Xvfb server;
  ASSERT_TRUE(server.Start(kScreenW, kScreenH));
  qwtest::TempDir dir;
  fs::create_directories(dir.File("a"));
  fs::create_directories(dir.File("b"));
  fs::copy_file(fs::path(QW_SOURCE_DIR) / "samples" / "sample.gif", dir.File("a/x.gif"));
  fs::copy_file(fs::path(QW_SOURCE_DIR) / "samples" / "sample.gif", dir.File("b/y.gif"));
  std::FILE* f = std::fopen(dir.File("script.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("wait 300\nkey RETURN\n", f);
  std::fclose(f);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* reason;  // empty: no box
  } cases[] = {
      {"files of two folders", {"a/x.gif", "b/y.gif"}, "several files must lie in one directory"},
      {"a bad option value", {"--depth=7"}, "--depth takes 8, 16 or 24, not '7'"},
      {"the headless backend", {"--backend=headless", "a/x.gif", "b/y.gif"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string trace = dir.File(std::string(c.name) + ".jsonl");
    std::vector<std::string> args = {"--windir=" + dir.path(), "--script=" + dir.File("script.txt"),
                                     "--trace=" + trace};
    args.insert(args.end(), c.args.begin(), c.args.end());
    pid_t pid = sdltest::StartViewer(server.Display(), dir.path(), args);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sdltest::WaitExit(pid, 60), 2);  // a hang guard, not a timing
    std::vector<qwtest::TraceEvent> boxes;
    if (fs::exists(trace))
      for (const auto& e : qwtest::ReadTrace(trace))
        if (e.Ev() == "msgbox") boxes.push_back(e);
    if (*c.reason == '\0') {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Str("caption"), "QUENTARO for Windows GIF Viewer ");
    EXPECT_EQ(boxes[0].Str("text"), c.reason);
    EXPECT_EQ(boxes[0].Int("style"), MB_OK | MB_ICONSTOP);
    EXPECT_EQ(boxes[0].Int("result"), IDOK);
  }
}

}  // namespace

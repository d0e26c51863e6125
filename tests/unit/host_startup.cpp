// The whole start-up over a stand-in WinMain: what WinMain is given (instance handles,
// command line, batch settings), the exit status, and the trace's leaks and exit events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "support/tempdir.h"
#include "win16/windows.h"

namespace {

namespace fs = std::filesystem;
using qwtest::TempDir;

// What the stand-in saw, and what it does.
struct Seen {
  int calls = 0;
  HINSTANCE instance = 0;
  HINSTANCE previous = 0;
  std::string commandLine;
  bool batch = false;
  std::string batchOutput;
  int result = 0;
  bool leakABrush = false;
};
// WinMain's signature has no room for a context pointer, so the tests and FakeWinMain meet in this
// global: a test sets `result` and `leakABrush` before RunWith and reads the other fields after
// it.
Seen g_seen;

int FakeWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int) {
  ++g_seen.calls;
  g_seen.instance = instance;
  g_seen.previous = previous;
  // Copied into a std::string, so the text can still be compared once Run has returned.
  g_seen.commandLine = commandLine;
  g_seen.batch = plat::InBatchMode();
  // The path may be null, which a std::string must not be assigned from; an empty string stands
  // for no path.
  g_seen.batchOutput = plat::BatchOutputPath() ? plat::BatchOutputPath() : "";
  if (g_seen.leakABrush) {
    // Both handles are dropped without being freed, to give the closing trace one brush and one
    // icon to report.
    CreateSolidBrush(RGB(1, 2, 3));
    LoadIcon(instance, "VIEWER");
  }
  return g_seen.result;
}

// Takes the arguments by value because argv needs writable strings that outlive the call. The
// program name goes in first: inserting after the pointers were taken could move the strings and
// leave argv dangling.
int RunWith(std::vector<std::string> args) {
  args.insert(args.begin(), "qwviewer");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // As for a C main, argv[argc] is null, and the count passed to Run leaves it out.
  argv.push_back(nullptr);
  return plat::host::Run(static_cast<int>(args.size()), argv.data(), FakeWinMain);
}

class HostStartup : public ::testing::Test {
 protected:
  // Clears what an earlier test left; within one test, `calls` adds up over several runs.
  void SetUp() override { g_seen = Seen{}; }
  TempDir tmp;
  std::string Windir() const { return "--windir=" + tmp.path() + "/win"; }
  // Makes the temporary directory the root of C:, so tmp/pics/a.gif is seen as C:\pics\a.gif.
  std::string DriveC() const { return "--drive=C=" + tmp.path(); }
};

TEST_F(HostStartup, WinMainGetsTheConvertedLineAndTheStatusIsItsLowByte) {
  std::string a = tmp.Write("pics/a.gif"), b = tmp.Write("pics/b.gif");
  g_seen.result = 0x1234;
  EXPECT_EQ(RunWith({"--backend=headless", Windir(), DriveC(), a, b}), 0x34);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_NE(g_seen.instance, 0);
  EXPECT_EQ(g_seen.previous, 0);
  // Files of one directory are passed as that directory once, then the bare names, separated by
  // blanks.
  EXPECT_EQ(g_seen.commandLine, "C:\\pics a.gif b.gif");
  EXPECT_FALSE(g_seen.batch);
  // The test never makes this directory; the start-up does.
  EXPECT_TRUE(fs::is_directory(tmp.path() + "/win"));
}

TEST_F(HostStartup, AnotherRunningInstanceIsThePreviousOne) {
  // The lock is taken here before Run has had a chance to make the directory.
  fs::create_directories(tmp.path() + "/win");
  plat::host::InstanceLock other;
  ASSERT_TRUE(other.Acquire(tmp.path() + "/win"));
  EXPECT_EQ(RunWith({"--backend=headless", Windir(), "c:\\gifs", "a.gif"}), 0);
  EXPECT_NE(g_seen.previous, 0);
  EXPECT_EQ(g_seen.commandLine, "c:\\gifs a.gif");  // DOS-style, unchanged
}

TEST_F(HostStartup, BatchConversionTakesNoLockAndReturnsWinMainsResult) {
  fs::create_directories(tmp.path() + "/win");
  plat::host::InstanceLock other;
  ASSERT_TRUE(other.Acquire(tmp.path() + "/win"));
  std::string in = tmp.Write("in.gif");
  g_seen.result = 1;
  EXPECT_EQ(RunWith({Windir(), DriveC(), "--to-bmp", tmp.path() + "/out.bmp", in}), 1);
  // The lock is held just as in the test above, where it gave a nonzero handle.
  EXPECT_EQ(g_seen.previous, 0);  // several conversions may run at once
  EXPECT_TRUE(g_seen.batch);
  EXPECT_EQ(g_seen.batchOutput, "C:\\out.bmp");
  // A single input comes as one full path, not as a directory and a name.
  EXPECT_EQ(g_seen.commandLine, "C:\\in.gif");
  // Any result but 0 is a failed conversion: 256 is not cut to its low byte (a success).
  g_seen.result = 256;
  // Also covers the option's other spelling, with = in place of a separate argument.
  EXPECT_EQ(RunWith({Windir(), DriveC(), "--to-bmp=" + tmp.path() + "/out.bmp", in}), 1);
}

TEST_F(HostStartup, UsageErrorsEndWithStatusTwoBeforeWinMain) {
  std::string a = tmp.Write("one/a.gif"), b = tmp.Write("two/b.gif");
  const std::vector<std::vector<std::string>> bad = {
      {"--depth=12"},
      {Windir(), a, b},                                 // two directories
      {Windir(), a, "b.gif"},                           // b.gif: the working directory
      {Windir(), "--to-bmp=" + tmp.path() + "/o.bmp"},  // nothing to convert
      {Windir(), "--to-bmp=" + a, a},                   // the input itself
      {Windir(), "--to-bmp=o.bmp", "--script=s.txt", a},
      {Windir(), "--script=" + tmp.path() + "/missing.txt"},
      {Windir(), "--script=" + tmp.path() + "/" + std::string(300, 's')},
      {Windir(), "--trace=" + tmp.path() + "/" + std::string(300, 't')},
  };
  for (const auto& args : bad) {
    // Names the failing row by its last argument.
    SCOPED_TRACE(args.back());
    EXPECT_EQ(RunWith(args), 2);
  }
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_EQ(RunWith({"--help"}), 0);
  EXPECT_EQ(RunWith({"--version"}), 0);
  EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(HostStartup, TraceEndsWithLeaksAndExit) {
  std::string trace = tmp.path() + "/trace.json";
  g_seen.leakABrush = true;
  g_seen.result = 7;
  EXPECT_EQ(RunWith({"--backend=headless", Windir(), "--trace=" + trace}), 7);
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Must stop the test here: with fewer than two lines, the unsigned size() - 2 below would wrap
  // round.
  ASSERT_GE(lines.size(), 2u);
  const std::string& leaks = lines[lines.size() - 2];
  const std::string& exit = lines.back();
  EXPECT_NE(leaks.find("\"ev\":\"leaks\""), std::string::npos) << leaks;
  EXPECT_NE(leaks.find("\"brushes\":1"), std::string::npos) << leaks;
  EXPECT_NE(leaks.find("\"windows\":0"), std::string::npos) << leaks;
  EXPECT_NE(leaks.find("\"kept\":{"), std::string::npos) << leaks;
  EXPECT_NE(leaks.find("\"icons\":1"), std::string::npos) << leaks;
  // Kept kinds are not among the counted ones.
  EXPECT_LT(leaks.find("\"kept\":{"), leaks.find("\"icons\""));
  EXPECT_NE(exit.find("\"ev\":\"exit\""), std::string::npos) << exit;
  EXPECT_NE(exit.find("\"code\":7"), std::string::npos) << exit;
}

}  // namespace

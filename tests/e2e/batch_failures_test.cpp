// Every way a batch conversion fails says why on standard error: memory that runs out under
// an address-space limit (inside the budget or not), a file that ends before its trailer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/gifwriter.h"
#include "support/run.h"
#include "support/sanitized.h"

namespace qwtest {
namespace {

namespace fs = std::filesystem;

constexpr char kNoMemory[] = "qwviewer: Not Enough Free Global Memory to Display! ";

// The conversion of in.gif to out.bmp in dir, under an address-space limit (KiB) when given.
RunResult Convert(const TempDir& dir, const std::vector<uint8_t>& gif,
                  const std::vector<std::string>& options = {}, long addressSpaceKiB = 0,
                  const std::string& format = "bmp") {
  EXPECT_TRUE(WriteBytes(dir.File("in.gif"), gif));
  std::vector<std::string> args = {"--drive=C=" + dir.path()};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--to-" + format, dir.File("out." + format), dir.File("in.gif")});
  if (addressSpaceKiB == 0) return RunViewer(args, {.workDir = dir.path()});
  std::vector<std::string> shell = {
      "-c", "ulimit -v " + std::to_string(addressSpaceKiB) + " && exec \"$0\" \"$@\"", QW_BINARY};
  shell.insert(shell.end(), args.begin(), args.end());
  return RunProgram("/bin/sh", shell, {.workDir = dir.path()});
}

// Under ulimit -v the default budget is a quarter of the limit, so a picture that does not fit
// is refused by the budget (the viewer's message and the budget's) instead of by the host,
// whose refusal the allocator cannot always turn into a failed call.
TEST(BatchFailures, UnderAnAddressSpaceLimitTheBudgetRefusesFirst) {
  if (kSanitized) GTEST_SKIP() << "AddressSanitizer cannot start under an address-space limit";
  TempDir dir;
  struct Case {
    long limitKiB;
    uint16_t width, height;
    const char* budget;
  };
  const Case cases[] = {{300000, 30000, 30000, "73"}, {200000, 8000, 8000, "48"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " under " + std::to_string(c.limitKiB));
    const RunResult run = Convert(dir, OnePixelOnAScreenOf(c.width, c.height), {}, c.limitKiB);
    ASSERT_TRUE(run.Exited()) << run.Describe();
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
    EXPECT_EQ(run.ErrLines(),
              (std::vector<std::string>{kNoMemory,
                                        std::string("qwviewer: the picture needs more memory than "
                                                    "the budget of ") +
                                            c.budget + " MiB; --memory-budget=MIB sets it"}));
  }
}

// A budget set above what the address space allows: the host refuses the packed DIB's block,
// for which the viewer has no message of its own. (The PNG is encoded from the whole block;
// the BMP's rows go out a band at a time and need no such block.)
TEST(BatchFailures, MemoryTheHostRefusesWithinTheBudgetIsNamed) {
  if (kSanitized) GTEST_SKIP() << "AddressSanitizer cannot start under an address-space limit";
  TempDir dir;
  const RunResult run =
      Convert(dir, OnePixelOnAScreenOf(8000, 8000), {"--memory-budget=1000"}, 200000, "png");
  ASSERT_TRUE(run.Exited()) << run.Describe();
  EXPECT_EQ(run.exitCode, 1);
  const auto lines = run.ErrLines();
  ASSERT_EQ(lines.size(), 1u) << run.Describe();
  EXPECT_EQ(lines[0].rfind("qwviewer: the system has no memory for the picture: ", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find("refused within the budget of 1000 MiB"), std::string::npos) << lines[0];
  EXPECT_FALSE(fs::exists(dir.File("out.png")));
}

// A file that ends between blocks, or holds a byte there that starts no block, ends its
// stream quietly in the viewer; the conversion writes the picture so far and says so.
TEST(BatchFailures, AFileThatEndsBeforeItsTrailerIsNamed) {
  TempDir dir;
  std::vector<uint8_t> whole = OnePixelOnAScreenOf(16, 16);
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
  std::vector<uint8_t> stray = cut;
  stray.push_back(0x55);
  for (const auto& bytes : {cut, stray}) {
    const RunResult run = Convert(dir, bytes);
    ASSERT_TRUE(run.Exited()) << run.Describe();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.ErrLines(),
              std::vector<std::string>{"qwviewer: " + dir.File("in.gif") +
                                       " ends before its trailer: " + dir.File("out.bmp") +
                                       " holds the picture as far as it could be decoded"});
    EXPECT_TRUE(fs::exists(dir.File("out.bmp")));
  }
}

// A missing input is the viewer's to report, as a file it cannot open, also when its name or
// a missing directory's has no DOS form: exit 1 in batch, the message box in a window.
TEST(BatchFailures, AMissingInputThatOnlyAnAliasCouldNameCannotBeOpened) {
  TempDir dir;
  struct Case {
    const char* arg;
    const char* dosPath;  // under C: mapped to dir
  };
  const Case cases[] = {{"no such long name.gif", "C:\\nosuch~1.gif"},
                        {"no such dir/x.gif", "C:\\nosuch~1\\x.gif"},
                        {"missing.gif", "C:\\missing.gif"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const std::string message = std::string("Cannot open file - ") + c.dosPath;
    const RunResult batch =
        RunViewer({"--drive=C=" + dir.path(), "--to-bmp", dir.File("out.bmp"), c.arg},
                  {.workDir = dir.path()});
    ASSERT_TRUE(batch.Exited()) << batch.Describe();
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_EQ(batch.ErrLines(), std::vector<std::string>{"qwviewer: " + message});

    const std::string trace = dir.File("trace.jsonl");
    const RunResult window =
        RunViewer({"--backend=headless", "--drive=C=" + dir.path(), "--trace=" + trace, c.arg},
                  {.workDir = dir.path()});
    ASSERT_TRUE(window.Exited()) << window.Describe();
    EXPECT_EQ(window.exitCode, 0) << window.Describe();
    std::vector<std::string> boxes;
    for (const TraceEvent& e : ReadTrace(trace)) {
      if (e.Ev() == "msgbox") boxes.push_back(e.Str("text"));
    }
    EXPECT_EQ(boxes, std::vector<std::string>{message});
  }
}

}  // namespace
}  // namespace qwtest

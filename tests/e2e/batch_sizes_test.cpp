// Batch conversion of pictures whose sizes pass what a BMP or the host can hold: the program
// refuses them with a message and exit status 1, writes no BMP and leaves no temporary file,
// keeps an existing OUT, and never crashes or aborts. Only refused pictures are converted
// here: the picture's bitmap (a byte a pixel) is made but never drawn beyond one pixel, so
// none of these runs takes more than a few megabytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/gifwriter.h"
#include "support/run.h"
#include "support/sanitized.h"

namespace qwtest {
namespace {

namespace fs = std::filesystem;

// The files of a run's directory, without the hidden HOME configuration the run is given.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.front() != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// 24-bit DIBs of 4 GiB and 128 KiB (which wrapped to 128 KiB) and of 6.4 GB: rows that no
// 32-bit header field counts. The budget is set so that the picture's bitmap is made on any
// machine and the BMP's size is what refuses it.
TEST(BatchSizes, APictureTooLargeForABmpIsRefusedAndTheOldFileKept) {
  const struct { uint16_t width, height; } cases[] = {{65535, 21846}, {65000, 33000}};
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    const std::string message =
        "qwviewer: the picture of " + size + " pixels is too large for a BMP file";
    for (bool existing : {false, true}) {
      TempDir dir;
      ASSERT_TRUE(WriteBytes(dir.File("in.gif"), OnePixelOnAScreenOf(c.width, c.height)));
      const std::vector<uint8_t> old = {'o', 'l', 'd'};
      if (existing) {
        ASSERT_TRUE(WriteBytes(dir.File("out.bmp"), old));
      }
      const RunResult run = RunViewer({"--memory-budget=3000", "--trace=" + dir.File("t.jsonl"),
                                       "--to-bmp", "out.bmp", "in.gif"},
                                      {.workDir = dir.path()});
      ASSERT_TRUE(run.Exited()) << run.Describe();
      EXPECT_EQ(run.exitCode, 1) << run.Describe();
      EXPECT_EQ(run.ErrLines(), std::vector<std::string>{message});
      // No temporary file beside OUT, and OUT as it was (or still missing).
      std::vector<std::string> names = {"in.gif", "t.jsonl"};
      if (existing) names.insert(names.begin() + 1, "out.bmp");
      EXPECT_EQ(NamesIn(dir.path()), names);
      if (existing) {
        EXPECT_EQ(ReadBytes(dir.File("out.bmp")), old);
      }
      for (const TraceEvent& e : ReadTrace(dir.File("t.jsonl"))) {
        if (e.Ev() != "leaks") continue;
        for (const auto& [name, value] : e.fields) {
          if (name != "t" && name != "ev" && name != "kept") {
            EXPECT_EQ(value.json, "0") << name << " left alive";
          }
        }
      }
    }
  }
}

// An address-space limit far below a 30000 x 30000 picture's bitmap (900 MB) with a budget
// that would allow it: the host refuses the bitmap's pixels, and the viewer's message for
// surfaces it cannot make follows instead of an abort. (AddressSanitizer cannot start under
// such a limit: the sanitizer build takes this path through the BitmapMemory fault.)
TEST(BatchSizes, AnAddressSpaceLimitIsTheMemoryMessageNotAnAbort) {
  if (kSanitized) GTEST_SKIP() << "AddressSanitizer cannot start under an address-space limit";
  TempDir dir;
  ASSERT_TRUE(WriteBytes(dir.File("in.gif"), OnePixelOnAScreenOf(30000, 30000)));
  const RunResult run = RunProgram("/bin/sh",
                                   {"-c", "ulimit -v 300000; exec \"$0\" \"$@\"", QW_BINARY,
                                    "--memory-budget=4096", "--to-bmp", "out.bmp", "in.gif"},
                                   {.workDir = dir.path()});
  ASSERT_TRUE(run.Exited()) << run.Describe();
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  const std::vector<std::string> lines = run.ErrLines();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "qwviewer: Not Enough Free Global Memory to Display! "),
      lines.end())
      << run.Describe();
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"in.gif"});
}

}  // namespace
}  // namespace qwtest

// The whole batch conversion in process (the real WinMain under the host's start-up) with a
// failing allocation armed once the platform is up: whatever fails, standard error says why.
// The address-space runs of the end-to-end tests cannot run under the sanitizers; these
// reach the same paths through the fault hooks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "host/host.h"
#include "support/gifwriter.h"
#include "support/identity.h"
#include "support/tempdir.h"
#include "win16/platform.h"

namespace {

namespace fs = std::filesystem;
using plat::Fault;

struct Armed {
  Fault fault = Fault::Count;  // Count: nothing armed
  int nth = 0;
  int hostMemoryCalls = 0;  // host allocations the run made
};
Armed g_armed;

int WinMainWithFault(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  if (g_armed.fault != Fault::Count) plat::FailNth(g_armed.fault, g_armed.nth);
  const int result = WinMain(instance, previous, commandLine, show);
  g_armed.hostMemoryCalls = plat::CallCount(Fault::HostMemory);
  return result;
}

class HostBatchFailures : public ::testing::Test {
 protected:
  struct Result {
    int status = -1;
    std::vector<std::string> lines;  // standard error
  };

  void SetUp() override {
    qwtest::GifWriter w;
    w.Screen({.width = 64, .height = 48, .globalTable = qwtest::TestPalette(4)});
    qwtest::ImageDesc image;
    image.width = 2;
    image.height = 2;
    image.pixels = {0, 1, 2, 3};
    ASSERT_TRUE(w.Image(image).Trailer().WriteFile(In()));
  }

  std::string In() const { return tmp_.path() + "/in.gif"; }
  std::string Out() const { return tmp_.path() + "/out.bmp"; }

  Result Convert(Fault fault, int nth) {
    apptest::ResetApplication();
    g_armed = Armed{fault, nth};
    std::error_code ec;
    fs::remove(Out(), ec);
    std::vector<std::string> args = {"qwviewer", "--windir=" + tmp_.path() + "/win",
                                     "--drive=C=" + tmp_.path(), "--to-bmp=" + Out(), In()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string errPath = tmp_.path() + "/stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
    Result r;
    r.status = plat::host::Run(static_cast<int>(args.size()), argv.data(), WinMainWithFault);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::ifstream in(errPath);
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
  }

  qwtest::TempDir tmp_;
  qwtest::ScopedIdentity identity_{{"qwviewer", "1", ""}};
};

TEST_F(HostBatchFailures, EachFailedAllocationIsNamed) {
  const Result clean = Convert(Fault::Count, 0);
  ASSERT_EQ(clean.status, 0);
  ASSERT_TRUE(clean.lines.empty());
  ASSERT_TRUE(fs::exists(Out()));
  const int lastHostAllocation = g_armed.hostMemoryCalls;
  ASSERT_GT(lastHostAllocation, 1);

  const std::string noMemory = "qwviewer: the system has no memory for the picture: ";
  struct Case {
    const char* what;
    Fault fault;
    int nth;
    std::vector<std::string> lines;  // the last line only begins with the last one given
  };
  const Case cases[] = {
      // The packed DIB: the viewer has no message for it.
      {"the host refuses the DIB's growth", Fault::HostMemory, lastHostAllocation, {noMemory}},
      {"GlobalAlloc refuses the DIB",
       Fault::GlobalAlloc,
       3,
       {"qwviewer: no BMP could be made of the picture of " + In() + "; " + Out() +
        " was not written"}},
      // The first block, the line DIB: the viewer's message, then the cause.
      {"the host refuses the line DIB",
       Fault::HostMemory,
       1,
       {"qwviewer: Gif File error! ", noMemory}},
      {"the surfaces",
       Fault::CreateCompatibleBitmap,
       1,
       {"qwviewer: Not Enough Free Global Memory to Display! "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = Convert(c.fault, c.nth);
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), c.lines.size()) << (r.lines.empty() ? "" : r.lines.back());
    for (std::size_t i = 0; i + 1 < c.lines.size(); ++i) EXPECT_EQ(r.lines[i], c.lines[i]);
    EXPECT_EQ(r.lines.back().rfind(c.lines.back(), 0), 0u) << r.lines.back();
  }
}

}  // namespace

// The set-up the fuzz targets over the viewing path share: the headless platform in batch mode
// (message boxes answer at once, frame waits end on the virtual clock and the idle Enter),
// set up once with the main window, and a temporary drive C: holding the input file. Every
// input must give back all it made, so a leak aborts the run like a crash. The memory
// budget is small so that a huge logical screen fails at once instead of filling memory.
// Pixel stores larger than the budget are sparse instead (see EnableSparseStores): made
// without memory behind them and not charged, so a picture of gigapixels is viewed and
// exported, and a byte count that wrapped shows as a write past a block or store's end.
//
// QW_FUZZ_DEPTH=8 or 16 picks the display depth (default 24).
#include "fuzz/view_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/globals.h"
#include "display/display.h"
#include "export/export.h"
#include "gif/gif.h"
#include "viewer/viewer.h"
#include "win16/platform.h"
#include "win16/windows.h"

namespace {

constexpr std::size_t kFuzzBudget = std::size_t{16} << 20;
// Sparse stores together: room for one picture of a 24-bit DIB past 4 GiB (65535 x 21846,
// 1.43 GB a byte a pixel), while writing all of them and the run's own few hundred
// megabytes stay under its memory ceiling (2 GB): a long run peaked at 1.93 GB with a cap
// of 1.6 GB.
constexpr std::size_t kSparseCap = std::size_t{1376} << 20;
constexpr char kInputDosPath[] = "C:\\INPUT.GIF";
constexpr int kDrainLimit = 256;  // messages handled after an input, at most
constexpr char kDirPrefix[] = "qwfuzz.";

std::string g_dir;        // host directory of C:
std::string g_input;      // host path of the input file
int g_inputFd = -1;       // kept open: each input is written over the previous one
int g_baselineLeaks = 0;  // live objects after start-up (the main window and its kin)
const char* g_name = "";  // the fuzz target, for its messages

// Directories of fuzzer processes that ended without cleaning up (a signal, a crash) are
// named after their process, so a later run can tell them from those of running jobs.
void RemoveStaleDirectories(const std::string& base) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kDirPrefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + std::strlen(kDirPrefix), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::filesystem::remove_all(entry.path(), ec);
    }
  }
}

std::string MakeDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  for (const char* base :
       {static_cast<const char*>("/dev/shm"), tmpdir, static_cast<const char*>("/tmp")}) {
    if (base == nullptr) continue;
    RemoveStaleDirectories(base);
    const std::string dir = std::string(base) + "/" + kDirPrefix + std::to_string(::getpid());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);  // a process of the same number left it
    if (::mkdir(dir.c_str(), 0700) == 0) return dir;
  }
  std::fprintf(stderr, "%s: cannot make a temporary directory\n", g_name);
  std::abort();
}

void RemoveDirectory() {
  if (g_inputFd >= 0) ::close(g_inputFd);
  ::unlink(g_input.c_str());
  ::unlink((g_dir + "/out.bmp").c_str());
  ::rmdir(g_dir.c_str());
}

void WriteInput(const std::uint8_t* data, std::size_t size) {
  if (::ftruncate(g_inputFd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(g_inputFd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

void ReportLeaks(const char* when) {
  std::fprintf(stderr, "%s: objects left alive %s:", g_name, when);
  for (const auto& [kind, count] : plat::LiveObjectCounts()) {
    if (count != 0) std::fprintf(stderr, " %s=%d", kind.c_str(), count);
  }
  std::fprintf(stderr, " (start-up had %d)\n", g_baselineLeaks);
}

}  // namespace

void InitializeViewHarness(const char* name) {
  g_name = name;
  g_dir = MakeDirectory();
  g_input = g_dir + "/input.gif";
  g_inputFd = ::open(g_input.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (g_inputFd < 0) std::abort();
  std::atexit(RemoveDirectory);

  plat::EnableSparseStores(kFuzzBudget, kSparseCap);
  plat::Config config;
  config.backend = plat::BackendKind::Headless;
  if (const char* depth = std::getenv("QW_FUZZ_DEPTH")) config.depth = std::atoi(depth);
  config.drives = {{'C', g_dir}};
  config.windowsDir = g_dir;
  config.memoryBudget = kFuzzBudget;
  config.batchOutput = "C:\\OUT.BMP";
  config.takeInstanceLock = false;
  plat::Initialize(config);

  hInst = plat::kModuleInstance;
  LoadStartupTexts();
  if (!RegisterViewerClass() || CreateMainWindow() == 0) {
    std::fprintf(stderr, "%s: the main window cannot be made\n", g_name);
    std::abort();
  }
  g_baselineLeaks = plat::TotalLeaks();
}

DecodeStatus ViewInput(const std::uint8_t* data, std::size_t size, std::vector<BYTE>* picture) {
  WriteInput(data, size);
  lstrcpy(currentFile, kInputDosPath);
  ViewerFlags.quitRequested = 0;
  ViewerFlags.stopRequested = 0;

  const DecodeStatus status = ViewFile();
  if (picture != nullptr) picture->clear();
  if (DisplaySurfaces.hbmImage != 0) {
    if (HGLOBAL dib = MakePackedDib(); dib != 0) {
      const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
      if (picture != nullptr && bytes != nullptr) picture->assign(bytes, bytes + GlobalSize(dib));
      GlobalUnlock(dib);
      GlobalFree(dib);
    }
  }
  ReleaseAllSurfaces();

  MSG msg;
  for (int i = 0; i < kDrainLimit && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (plat::TotalLeaks() != g_baselineLeaks) {
    ReportLeaks("after an input");
    std::abort();
  }
  return status;
}

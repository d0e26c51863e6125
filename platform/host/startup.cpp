// The run: options, the Windows directory, the command line, the instance lock, the
// platform, WinMain, and the exit status.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "core/hostfile.h"
#include "core/hostpath.h"
#include "host/host.h"
#include "kernel/dosfs.h"
#include "win16/user.h"

namespace plat::host {

namespace {


constexpr char kNoDisplay[] =
    "no display (neither DISPLAY nor WAYLAND_DISPLAY is set): convert a picture with "
    "--to-bmp=OUT.bmp, or run without a display with --backend=headless";
constexpr char kNoDisplayHint[] =
    "to run without a display, convert with --to-bmp=OUT.bmp or use --backend=headless";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "qwviewer: %s\n", message.c_str());
  std::fprintf(stderr, "Try 'qwviewer --help' for more information.\n");
  return 2;
}

std::string Absolute(const std::string& path, const std::string& cwd) {
  if (path.empty()) return path;
  return AbsolutePath(path, cwd);
}

}  // namespace

int Run(int argc, char** argv, WinMainProc winMain) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedOptions parsed = ParseOptions(arguments);
  if (!parsed.ok) return UsageError(parsed.error);
  Options& o = parsed.options;
  if (o.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("%s\n", VersionText().c_str());
    return 0;
  }

  // Batch conversion runs headless, without a script, over exactly one GIF file.
  bool batch = !o.toBmp.empty();
  if (batch) {
    if (o.backendGiven && o.config.backend != BackendKind::Headless)
      return UsageError("--to-bmp runs on the headless backend only");
    if (!o.config.scriptPath.empty()) return UsageError("--to-bmp takes no --script");
    if (o.args.size() != 1) return UsageError("--to-bmp converts exactly one GIF file");
    o.config.backend = BackendKind::Headless;
    o.backendGiven = true;
  }
  std::string error;
  if (!ChooseBackend(o, error)) return UsageError(error);

  std::string cwd = CurrentDirectory();
  if (cwd.empty()) return UsageError("cannot read the working directory");
  o.config.scriptPath = Absolute(o.config.scriptPath, cwd);
  o.config.tracePath = Absolute(o.config.tracePath, cwd);
  if (!o.config.scriptPath.empty() && !HostFileReadable(o.config.scriptPath))
    return UsageError("cannot read the script " + o.config.scriptPath);

  // The ARGs become the Windows command line through the drive table of this run.
  dosfs::SetDrives(o.config.drives);
  DosMapper toDos = [](std::string_view hostPath) { return dosfs::DosPathFromHost(hostPath); };
  CommandLine commandLine = ConvertArguments(o.args, cwd, toDos);
  if (!commandLine.ok) return UsageError(commandLine.error);
  if (batch) {
    auto out = ConvertOutputPath(o.toBmp, cwd, toDos, error);
    if (!out) return UsageError("--to-bmp: " + error);
    o.config.batchOutput = *out;
    o.config.takeInstanceLock = false;
  }

  // A viewer nobody can see would wait for ever: without a display, only a batch
  // conversion or a script runs.
  if (!o.backendGiven && !batch && o.config.scriptPath.empty() && !DisplayNamed()) {
    std::fprintf(stderr, "qwviewer: %s\n", kNoDisplay);
    return 1;
  }

  o.config.windowsDir = ResolveWindowsDir(o.windowsDir, error);
  if (o.config.windowsDir.empty()) {
    std::fprintf(stderr, "qwviewer: %s\n", error.c_str());
    return 2;
  }

  // The lock is taken before fonts or the display are touched. Batch runs take none, so
  // several conversions may run at once.
  InstanceLock lock;
  if (o.config.takeInstanceLock && !lock.Acquire(o.config.windowsDir)) {
    std::fprintf(stderr, "qwviewer: cannot lock %s\n", o.config.windowsDir.c_str());
    return 2;
  }

  o.config.previousInstance = lock.PreviousInstance();
  if (!plat::Initialize(o.config)) {
    // The backend has said why; a display that cannot be opened also gets the way round it.
    if (o.config.backend == BackendKind::Sdl && !o.backendGiven)
      std::fprintf(stderr, "qwviewer: %s\n", kNoDisplayHint);
    plat::Shutdown();
    return 1;
  }
  dosfs::SetCurrentFromHost(cwd);
  // A program that does not end after its script is ended with status 3 by the backend;
  // it leaves the same trace at the end as a normal exit.
  backend::SetExitHandler([](int status) { std::exit(plat::Finish(status)); });

  // WinMain may read the command line in place; it gets a buffer of a FileList's size.
  std::vector<char> line(std::max(commandLine.text.size(), kMaxCommandLine) + 1, '\0');
  std::copy(commandLine.text.begin(), commandLine.text.end(), line.begin());
  HINSTANCE previous = lock.PreviousInstance() ? kPreviousInstance : 0;
  int result = winMain(kModuleInstance, previous, line.data(), SW_SHOWNORMAL);
  // In batch mode the application returns the status itself (0 or 1); otherwise the exit
  // code is the low byte of WinMain's result, as DOS keeps it.
  int status = batch ? result : (result & 0xFF);
  return plat::Finish(status);
}

}  // namespace plat::host

// The run: options, the Windows directory, the command line, the instance lock, the
// platform, WinMain, and the exit status.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "core/hostfile.h"
#include "core/hostpath.h"
#include "core/identity.h"
#include "host/batch.h"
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

std::string Absolute(const std::string& path, const std::string& cwd);

// A start that cannot be used is told on standard error and, when the run would have shown
// its windows on a display, in a message box there too: a viewer started by a file manager's
// "Open with" has no terminal to show the line on. The box runs on a platform set up for it
// alone (no instance lock, no Windows directory), with the script and trace of the options
// when they are usable, so that a script can answer it and the trace records it.
void ShowStartError(const Options& o, const std::string& message) {
  if (!o.Output().empty() || !DisplayNamed()) return;
  if (o.backendGiven && o.config.backend != BackendKind::Sdl) return;
  Config config;
  config.backend = BackendKind::Sdl;
  config.depth = o.config.depth;
  config.moduleDir = o.config.moduleDir;
  config.takeInstanceLock = false;
  std::string cwd = CurrentDirectory();
  if (!cwd.empty()) {
    std::string script = Absolute(o.config.scriptPath, cwd);
    if (!script.empty() && HostPathTooLong(script).empty() && HostFileReadable(script))
      config.scriptPath = script;
    std::string trace = Absolute(o.config.tracePath, cwd);
    if (!trace.empty() && HostPathTooLong(trace).empty()) config.tracePath = trace;
  }
  if (!plat::Initialize(config)) {
    plat::Shutdown();  // the backend has said why: the line above stays the only report
    return;
  }
  char caption[256] = {};
  if (Identity().titleString == 0 ||
      LoadString(kModuleInstance, Identity().titleString, caption, sizeof caption) <= 0)
    std::snprintf(caption, sizeof caption, "%s", Identity().name.c_str());
  // Left to us: the box says the reason only; the hint to --help is for the terminal.
  MessageBox(0, message.c_str(), caption, MB_OK | MB_ICONSTOP);
  plat::Finish(2);
}

std::string Absolute(const std::string& path, const std::string& cwd) {
  if (path.empty()) return path;
  return AbsolutePath(path, cwd);
}

// The path and those of its parents that do not exist, the shallowest first; none when a
// part of it exists but cannot be entered or read.
std::vector<std::string> MissingNames(std::string path) {
  std::vector<std::string> missing;
  struct stat info {};
  while (path.size() > 1 && ::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
    missing.insert(missing.begin(), path);
    path = ParentPath(path);
  }
  return missing;
}

}  // namespace

DosMapper ArgumentToDos(std::vector<std::string>& keptHostPaths) {
  return [&keptHostPaths](std::string_view hostPath) {
    auto dos = dosfs::DosPathFromHost(hostPath);
    if (dos) return dos;
    const std::vector<std::string> missing = MissingNames(std::string(hostPath));
    for (const std::string& path : missing) dosfs::KeepHostName(path);
    dos = dosfs::DosPathFromHost(hostPath);
    if (dos) keptHostPaths.insert(keptHostPaths.end(), missing.begin(), missing.end());
    return dos;
  };
}

int UsageError(const Options& o, const std::string& message) {
  ReportError(message);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", Identity().name.c_str());
  ShowStartError(o, message);
  return 2;
}

int Run(int argc, char** argv, WinMainProc winMain) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedOptions parsed = ParseOptions(arguments);
  if (!parsed.ok) return UsageError(parsed.options, parsed.error);
  Options& o = parsed.options;
  if (o.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("%s\n", VersionText().c_str());
    return 0;
  }

  // Batch conversion runs headless, without a script.
  const bool batch = !o.Output().empty();
  if (batch) {
    if (o.backendGiven && o.config.backend != BackendKind::Headless)
      return UsageError(o, o.OutputOption() + " runs on the headless backend only");
    if (!o.config.scriptPath.empty()) return UsageError(o, o.OutputOption() + " takes no --script");
    o.config.backend = BackendKind::Headless;
    o.backendGiven = true;
  } else if (o.recursive || o.jobs != 0 || !o.reportPath.empty()) {
    return UsageError(o, "--recursive, --jobs and --report go with --to-bmp or --to-png");
  }
  std::string error;
  if (!ChooseBackend(o, error)) return UsageError(o, error);

  std::string cwd = CurrentDirectory();
  if (cwd.empty()) return UsageError(o, "cannot read the working directory");
  o.config.scriptPath = Absolute(o.config.scriptPath, cwd);
  o.config.tracePath = Absolute(o.config.tracePath, cwd);
  for (const auto& [option, path] :
       {std::pair<const char*, const std::string&>{"--script", o.config.scriptPath},
        {"--trace", o.config.tracePath}}) {
    if (std::string why = path.empty() ? "" : HostPathTooLong(path); !why.empty())
      return UsageError(o, std::string(option) + ": the path " + why);
  }
  if (!o.config.scriptPath.empty() && !HostFileReadable(o.config.scriptPath))
    return UsageError(o, "cannot read the script " + o.config.scriptPath);
  if (batch) return RunConversions(o, cwd, winMain);

  // The ARGs become the Windows command line through the drive table of this run.
  dosfs::SetDrives(o.config.drives);
  CommandLine commandLine = ConvertArguments(o.args, cwd, ArgumentToDos(o.config.keptHostPaths));
  if (!commandLine.ok) return UsageError(o, commandLine.error);

  // A viewer nobody can see would wait for ever: without a display, only a batch
  // conversion or a script runs.
  if (!o.backendGiven && o.config.scriptPath.empty() && !DisplayNamed()) {
    ReportError(kNoDisplay);
    return 1;
  }

  o.config.windowsDir = ResolveWindowsDir(o.windowsDir, error);
  if (o.config.windowsDir.empty()) {
    ReportError(error);
    return 2;
  }

  // The lock is taken before fonts or the display are touched. Batch runs (host/batch.cpp)
  // take none, so several conversions may run at once.
  InstanceLock lock;
  if (o.config.takeInstanceLock && !lock.Acquire(o.config.windowsDir)) {
    ReportError("cannot lock " + o.config.windowsDir);
    return 2;
  }

  o.config.previousInstance = lock.PreviousInstance();
  if (!plat::Initialize(o.config)) {
    // The backend has said why; a display that cannot be opened also gets the way round it.
    if (o.config.backend == BackendKind::Sdl && !o.backendGiven)
      ReportError(kNoDisplayHint);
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
  // The exit code is the low byte of WinMain's result, as DOS keeps it.
  return plat::Finish(result & 0xFF);
}

}  // namespace plat::host

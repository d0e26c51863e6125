// The Linux start-up that calls WinMain: the command-line options, the conversion of host
// paths among the arguments into the DOS command line the application expects, the Windows
// directory and the instance lock.
//
//   NAME [OPTIONS] [--] [ARG...]   (NAME: the program's identity, core/identity.h)
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win16/platform.h"

namespace plat::host {

// What the command line asks for. Paths are as given (not yet made absolute), except that
// drive directories are checked to exist.
struct Options {
  Config config;              // backend, screen, depth, drives, budget, script, trace
  bool backendGiven = false;  // --backend named one
  bool help = false;
  bool version = false;
  std::string windowsDir;         // --windir, empty for the default
  std::string toBmp;              // --to-bmp, as given (a host path)
  std::string toPng;              // --to-png, as given (a host path)
  bool recursive = false;         // --recursive: a directory ARG stands for its GIF files
  int jobs = 0;                   // --jobs, 0 for the number of online CPUs
  std::string reportPath;         // --report, empty for none

  // The batch output (--to-bmp or --to-png) and its format; empty outside a conversion.
  const std::string& Output() const { return toPng.empty() ? toBmp : toPng; }
  BatchFormat Format() const { return toPng.empty() ? BatchFormat::Bmp : BatchFormat::Png; }
  std::string OutputOption() const { return toPng.empty() ? "--to-bmp" : "--to-png"; }
  std::vector<std::string> args;  // the ARGs, in order
};

struct ParsedOptions {
  bool ok = false;
  std::string error;  // one line, for "NAME: ERROR" and the usage hint
  Options options;
};

// Parses argv without the program's name. Accepts --opt=value and --opt value; options may
// come before or between the ARGs, and "--" ends them.
ParsedOptions ParseOptions(const std::vector<std::string>& argv);

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY).
bool DisplayNamed();

// Which backend to run when none was named: SDL when it is built in and a display is
// reachable, otherwise headless. False with a message when SDL was asked for and cannot run.
bool ChooseBackend(Options& options, std::string& error);

std::string UsageText();
std::string VersionText();  // "NAME VERSION"

// Maps an absolute host path to a DOS path (normally plat::dosfs::DosPathFromHost).
using DosMapper = std::function<std::optional<std::string>(std::string_view)>;

constexpr std::size_t kMaxCommandLine = 2047;  // what a FileList holds
constexpr std::size_t kMaxDosPath = 255;       // what a path buffer holds

struct CommandLine {
  bool ok = false;
  std::string text;   // the command line WinMain gets
  std::string error;  // one line when !ok
};

// Turns the ARGs into the Windows command line. When any ARG holds a backslash or a drive
// letter it is a DOS command line: the ARGs joined with single blanks, unchanged. Otherwise
// every ARG is a host path, existing or not, relative to `cwd`, and becomes its absolute DOS
// path (one gives the single form, several files of one directory the list form
// "DIR NAME NAME..."). Files of several directories, a directory among several ARGs, an
// empty ARG (it names no file), or a result too long for a FileList or a path is an error.
CommandLine ConvertArguments(const std::vector<std::string>& args, const std::string& cwd,
                             const DosMapper& toDos);

// The DOS path of an ARG through the drive table of this run (plat::dosfs). An ARG that does
// not exist is still the viewer's to report, also when its name (or a missing directory's on
// the way) is one that only an alias could show: those names are kept, and added to
// keptHostPaths for the run's configuration.
DosMapper ArgumentToDos(std::vector<std::string>& keptHostPaths);

// The DOS path of the --to-bmp output (relative to cwd), taken through toDos from the host
// file it names: a symbolic link is followed to its target. A directory, or a file no drive
// maps, is refused (nullopt with a message); a file in a directory that does not exist gets a
// DOS path that no file operation resolves, so the conversion reports it cannot create it.
std::optional<std::string> ConvertOutputPath(const std::string& path, const std::string& cwd,
                                             const DosMapper& toDos, std::string& error);

// The host file an output path (relative to cwd) names: absolute, and a symbolic link
// followed to its target, existing or not.
std::string ResolveOutputPath(const std::string& path, const std::string& cwd);
// Whether both paths exist and name the same file (through links too).
bool SameHostFile(const std::string& a, const std::string& b);

// The Windows directory: --windir, else $XDG_CONFIG_HOME/NAME, else ~/.config/NAME;
// created when missing. Empty with a message when it cannot be made.
std::string ResolveWindowsDir(const std::string& requested, std::string& error);

// The instance lock in the Windows directory. Every running instance holds it shared for its
// life; a new instance finds out under a short exclusive start-up lock whether any other
// holds it, so two instances starting together still see each other.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock; false when the lock file cannot be opened.
  bool Acquire(const std::string& windowsDir);
  // Another live instance held the lock when this one took it.
  bool PreviousInstance() const { return previous_; }
  void Release();

 private:
  int fd_ = -1;
  bool previous_ = false;
};

// The application's entry routine, passed in by the program's main so that the platform
// library does not depend on the application (and tests can run the start-up over their own).
using WinMainProc = int (*)(HINSTANCE, HINSTANCE, LPSTR, int);

// A command line that cannot be run: "NAME: MESSAGE", the hint to --help, and (when the run
// would have shown windows on a display) a message box; returns the exit status 2.
int UsageError(const Options& options, const std::string& message);

// Runs the whole program: options, lock, platform, WinMain; returns the exit status.
int Run(int argc, char** argv, WinMainProc winMain);

}  // namespace plat::host

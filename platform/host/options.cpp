// Command-line options and the conversion of host paths among the arguments into the DOS
// command line the application expects.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "core/budget.h"
#include "core/diagnostics.h"
#include "core/hostpath.h"
#include "core/identity.h"
#include "host/host.h"

namespace plat::host {

namespace {


// The options that take a value, and the two that do not.
enum class Opt {
  Backend,
  Script,
  Trace,
  Screen,
  Depth,
  Drive,
  Windir,
  MemoryBudget,
  Scale,
  ToBmp,
  ToPng,
  Recursive,
  Jobs,
  Report,
  FailWritesFrom,
  Help,
  Version
};
struct OptionName {
  const char* name;
  Opt opt;
  bool takesValue;
};
constexpr OptionName kOptions[] = {
    {"backend", Opt::Backend, true},      {"script", Opt::Script, true},
    {"trace", Opt::Trace, true},          {"screen", Opt::Screen, true},
    {"depth", Opt::Depth, true},          {"drive", Opt::Drive, true},
    {"windir", Opt::Windir, true},        {"memory-budget", Opt::MemoryBudget, true},
    {"to-bmp", Opt::ToBmp, true},         {"to-png", Opt::ToPng, true},
    {"recursive", Opt::Recursive, false}, {"jobs", Opt::Jobs, true},
    {"report", Opt::Report, true},        {"help", Opt::Help, false},
    {"scale", Opt::Scale, true},          {"fail-writes-from", Opt::FailWritesFrom, true},
    {"version", Opt::Version, false},
};

// A decimal number of at most 9 digits, nothing else.
bool ParseCount(std::string_view text, long& out) {
  // Nine digits reach at most 999999999, which fits a 32-bit long, so the sum below cannot
  // overflow. out is written only on success.
  if (text.empty() || text.size() > 9) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

bool ApplyOption(Opt opt, const std::string& value, Options& o, std::string& error) {
  switch (opt) {
    case Opt::Backend:
      if (value == "headless")
        o.config.backend = BackendKind::Headless;
      else if (value == "sdl")
        o.config.backend = BackendKind::Sdl;
      else
        return error = "--backend takes sdl or headless, not '" + value + "'", false;
      o.backendGiven = true;
      return true;
    case Opt::Script:
      if (value.empty()) return error = "--script needs a file", false;
      o.config.scriptPath = value;
      return true;
    case Opt::Trace:
      if (value.empty()) return error = "--trace needs a file", false;
      o.config.tracePath = value;
      return true;
    case Opt::Screen: {
      auto x = value.find('x');
      long w = 0, h = 0;
      // A screen of 16-bit coordinates, and big enough to hold a window.
      if (x == std::string::npos || !ParseCount(value.substr(0, x), w) ||
          !ParseCount(value.substr(x + 1), h) || w < 64 || h < 64 || w > 16384 || h > 16384)
        return error = "--screen takes WIDTHxHEIGHT (64 to 16384 each), not '" + value + "'", false;
      o.config.screenWidth = static_cast<int>(w);
      o.config.screenHeight = static_cast<int>(h);
      return true;
    }
    case Opt::Depth:
      if (value == "8" || value == "16" || value == "24") {
        o.config.depth = std::atoi(value.c_str());
        return true;
      }
      return error = "--depth takes 8, 16 or 24, not '" + value + "'", false;
    case Opt::Drive: {
      if (value.size() < 3 || value[1] != '=' ||
          !std::isalpha(static_cast<unsigned char>(value[0])))
        return error = "--drive takes X=DIR, not '" + value + "'", false;
      char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
      std::string dir = value.substr(2);
      if (std::string why = HostPathTooLong(AbsolutePath(dir, CurrentDirectory())); !why.empty())
        return error = "--drive " + std::string(1, letter) + ": the path " + why, false;
      if (!IsDirectory(dir))
        return error = "--drive " + std::string(1, letter) + ": " + dir + " is no directory", false;
      o.config.drives[letter] = AbsolutePath(dir, CurrentDirectory());
      return true;
    }
    case Opt::Windir:
      if (value.empty()) return error = "--windir needs a directory", false;
      o.windowsDir = value;
      return true;
    case Opt::MemoryBudget: {
      long mib = 0;
      if (!ParseCount(value, mib) || mib < 1 || mib > (1L << 20))
        return error = "--memory-budget takes a number of MiB (1 to 1048576), not '" + value + "'",
               false;
      o.config.memoryBudget = static_cast<std::size_t>(mib) << 20;
      return true;
    }
    case Opt::Scale: {
      long n = 0;
      if (!ParseCount(value, n) || n < 1 || n > 8)
        return error = "--scale takes a whole number from 1 to 8, not '" + value + "'", false;
      o.config.scale = static_cast<int>(n);
      return true;
    }
    case Opt::ToBmp:
    case Opt::ToPng: {
      const std::string name = opt == Opt::ToBmp ? "--to-bmp" : "--to-png";
      if (value.empty()) return error = name + " needs a file or a directory", false;
      std::string& other = opt == Opt::ToBmp ? o.toPng : o.toBmp;
      if (!other.empty()) return error = "--to-bmp and --to-png cannot be given together", false;
      (opt == Opt::ToBmp ? o.toBmp : o.toPng) = value;
      return true;
    }
    case Opt::Recursive: o.recursive = true; return true;
    case Opt::Jobs: {
      long n = 0;
      // Left to us: at most 1024 workers, far more than the cores of any machine it runs on.
      if (!ParseCount(value, n) || n < 1 || n > 1024)
        return error = "--jobs takes a number of worker processes (1 to 1024), not '" + value + "'",
               false;
      o.jobs = static_cast<int>(n);
      return true;
    }
    case Opt::Report:
      if (value.empty()) return error = "--report needs a file", false;
      o.reportPath = value;
      return true;
    case Opt::FailWritesFrom: {
      // For tests only (not in the usage text): a disk that fills up at the nth write.
      long n = 0;
      if (!ParseCount(value, n) || n < 1)
        return error = "--fail-writes-from takes a positive count, not '" + value + "'", false;
      o.config.failWritesFrom = static_cast<int>(n);
      return true;
    }
    case Opt::Help: o.help = true; return true;
    case Opt::Version: o.version = true; return true;
  }
  return false;
}

struct HostPath {
  std::string absolute;  // normalised host path
  bool isDirectory;
};

// stat follows links, so a dangling link counts as missing, as does any path stat fails on.
// isDirectory is left unchanged then, so it may be read only after a true result.
bool Exists(const std::string& path, bool& isDirectory) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  isDirectory = S_ISDIR(st.st_mode);
  return true;
}

// The command line is a DOS one when any ARG holds a backslash or starts with a drive
// letter and a colon; then no ARG is a host path, existing or not.
bool IsDosCommandLine(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg.find('\\') != std::string::npos) return true;
    if (arg.size() >= 2 && arg[1] == ':' && std::isalpha(static_cast<unsigned char>(arg[0])))
      return true;
  }
  return false;
}

// Otherwise every ARG is a host path, absolute or relative to the working directory, whether
// or not it exists. (A bare name is therefore never looked up in the viewer's default path
// when started from a shell: it names a file of the working directory.)
HostPath AsHostPath(const std::string& arg, const std::string& cwd) {
  std::string text = AbsolutePath(arg, cwd);
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  bool isDir = false;
  if (!Exists(text, isDir)) isDir = false;
  return HostPath{text, isDir};
}

std::string LastComponent(const std::string& dosPath) {
  auto slash = dosPath.rfind('\\');
  return slash == std::string::npos ? dosPath : dosPath.substr(slash + 1);
}

// "C:\PICS\A.GIF" gives "C:\PICS", and "C:\A.GIF" gives "C:\" because its backslash is at index 2.
// A path without a backslash gives an empty string.
std::string DosDirectory(const std::string& dosPath) {
  auto slash = dosPath.rfind('\\');
  if (slash == std::string::npos) return {};
  // The root keeps its backslash ("C:\"); the list form drops one closing backslash.
  if (slash == 2 && dosPath.size() > 1 && dosPath[1] == ':') return dosPath.substr(0, 3);
  return dosPath.substr(0, slash);
}

}  // namespace

// Stops at the first error with ok still false; the options read up to then stay in the result and
// are not a complete set.
ParsedOptions ParseOptions(const std::vector<std::string>& argv) {
  ParsedOptions result;
  Options& o = result.options;
  // Set before the loop so that --memory-budget can replace it.
  o.config.memoryBudget = budget::DefaultLimit();
  bool optionsEnded = false;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    // A lone "-" is too short to be an option and is kept as an ARG, as is everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      o.args.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) {
      result.error = "unknown option " + arg;
      return result;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> value;
    // Only the first '=' separates name and value, so a value may contain more of them. "--trace="
    // gives an empty value, which differs from no value at all.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const OptionName* found = nullptr;
    for (const auto& candidate : kOptions)
      if (name == candidate.name) found = &candidate;
    if (found == nullptr) {
      result.error = "unknown option --" + name;
      return result;
    }
    // Tests whether a value was given, not its content, so "--help=" is refused too.
    if (!found->takesValue && value) {
      result.error = "--" + name + " takes no value";
      return result;
    }
    if (found->takesValue && !value) {
      if (i + 1 >= argv.size()) {
        result.error = "--" + name + " needs a value";
        return result;
      }
      // The next argument is taken whatever it looks like: "--trace --help" names a trace file
      // "--help". Advancing i keeps the loop from reading it again.
      value = argv[++i];
    }
    if (!ApplyOption(found->opt, value.value_or(""), o, result.error)) return result;
  }
  result.ok = true;
  return result;
}

bool DisplayNamed() {
  auto nonEmpty = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return nonEmpty("DISPLAY") || nonEmpty("WAYLAND_DISPLAY");
}

bool ChooseBackend(Options& options, std::string& error) {
  bool display = DisplayNamed();
  if (!options.backendGiven) {
    options.config.backend =
        display && options.Output().empty() ? BackendKind::Sdl : BackendKind::Headless;
    return true;
  }
  if (options.config.backend == BackendKind::Sdl && !display)
    return error = "the sdl backend needs a display (DISPLAY is not set)", false;
  return true;
}

std::string UsageText() {
  const ProgramIdentity& id = Identity();
  return "usage: " + id.name + " [OPTIONS] [--] [ARG...]\n" + id.summary +
         "Each ARG is a host path (a file or a directory, relative to the working directory,\n"
         "existing or not). A command line with a drive letter or a backslash in any ARG is a\n"
         "DOS command line (c:\\gifs a.gif b.gif) and is passed on as it stands. A bare name\n"
         "is a file of the working directory, never looked up in the default path.\n"
         "\n"
         "Options (--opt=VALUE or --opt VALUE):\n"
         "  --backend=sdl|headless  show windows on the desktop, or run without a display\n"
         "  --script=FILE           input commands, one a line (either backend)\n"
         "  --trace=FILE            write what happens as JSON lines\n"
         "  --screen=WxH            screen size of the headless backend (default 640x480)\n"
         "  --depth=8|16|24         display depth in bits per pixel (default 24); --to-bmp\n"
         "                          writes an 8-bit BMP at 8 and a 24-bit one at 24\n"
         "  --drive=X=DIR           map DOS drive X: to a host directory (repeatable;\n"
         "                          C: is the host root unless mapped)\n"
         "  --windir=DIR            where qw.ini and the instance lock live\n"
         "                          (default $XDG_CONFIG_HOME/" + id.name + " or ~/.config/" +
         id.name + ")\n"
         "  --memory-budget=MIB     memory for all pictures and blocks (default a quarter\n"
         "                          of the machine's memory, at least 512, and at most a\n"
         "                          quarter of the process's address-space, data or cgroup\n"
         "                          memory limit)\n"
         "  --scale=N               show every pixel as an NxN block on the desktop (1 to 8;\n"
         "                          default GDK_SCALE when set, else the X resource Xft.dpi\n"
         "                          divided by 96 and rounded, else 1; headless: always 1)\n"
         "  --to-bmp=OUT            convert the GIF ARG to the BMP file OUT and exit\n"
         "  --to-png=OUT            the same, to a PNG file (palette colours up to 256)\n"
         "                          OUT a directory (existing, or new and ending in /):\n"
         "                          every ARG to OUT/NAME.bmp or .png, one after another\n"
         "  --recursive             a directory ARG stands for every .gif file under it,\n"
         "                          written under OUT at the same relative path\n"
         "  --jobs=N                convert in N worker processes (default: online CPUs)\n"
         "  --report=FILE           one JSON line per input: in, out, status, message,\n"
         "                          width, height, images, ms\n"
         "  --help                  show this text\n"
         "  --version               show the version\n"
         "\n"
         "Without a display, convert with --to-bmp or --to-png, or run with --backend=headless.\n"
         "Exit status of a conversion: 0 all converted, 1 any failed, 2 a usage error.\n";
}

std::string VersionText() {
  return Identity().name + " " + Identity().version;
}

CommandLine ConvertArguments(const std::vector<std::string>& args, const std::string& cwd,
                             const DosMapper& toDos) {
  CommandLine result;
  if (IsDosCommandLine(args)) {
    // DOS-style: the application reads it as it stands.
    for (std::size_t i = 0; i < args.size(); ++i) result.text += (i ? " " : "") + args[i];
    if (result.text.size() > kMaxCommandLine) {
      result.error =
          "the command line is longer than " + std::to_string(kMaxCommandLine) + " characters";
      return result;
    }
    result.ok = true;
    return result;
  }
  std::vector<HostPath> hostPaths;
  for (const auto& arg : args) {
    if (arg.empty()) {
      result.error = "an empty ARG names no file";
      return result;
    }
    hostPaths.push_back(AsHostPath(arg, cwd));
  }
  if (hostPaths.empty()) {
    result.ok = true;
    return result;
  }
  std::vector<std::string> dosPaths;
  for (std::size_t i = 0; i < hostPaths.size(); ++i) {
    const HostPath& hp = hostPaths[i];
    // A path the host cannot name is a usage error, refused before the viewer runs: no file
    // can be found or made under it, and its DOS form could not carry it either.
    if (std::string why = HostPathTooLong(hp.absolute); !why.empty()) {
      result.error = args[i] + ": the path " + why;
      return result;
    }
    auto dos = toDos(hp.absolute);
    if (!dos) {
      result.error = "no DOS drive maps " + hp.absolute;
      return result;
    }
    if (dos->size() > kMaxDosPath) {
      result.error = "the DOS path of " + hp.absolute + " is longer than " +
                     std::to_string(kMaxDosPath) + " characters";
      return result;
    }
    dosPaths.push_back(*dos);
  }
  if (dosPaths.size() == 1) {
    result.text = dosPaths[0];
    result.ok = true;
    return result;
  }
  std::string dir = DosDirectory(dosPaths[0]);
  for (std::size_t i = 0; i < hostPaths.size(); ++i) {
    if (hostPaths[i].isDirectory) {
      result.error = "several ARGs must all be files, and " + args[i] + " is a directory";
      return result;
    }
    if (DosDirectory(dosPaths[i]) != dir) {
      result.error = "several files must lie in one directory";
      return result;
    }
  }
  result.text = dir;
  // GCC 12 false positive: -Wrestrict on "text" + string (core/diagnostics.h)
  QW_GCC_WARNING_OFF("-Wrestrict")
  for (const auto& p : dosPaths) result.text += " " + LastComponent(p);
  QW_GCC_WARNING_ON
  if (result.text.size() > kMaxCommandLine) {
    result.error =
        "the list of files is longer than " + std::to_string(kMaxCommandLine) + " characters";
    return result;
  }
  result.ok = true;
  return result;
}

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit for a path's links

// The file an output path names: a symbolic link is followed to the file it points at (also
// when that file does not exist yet), so the link itself is kept and its target written.
std::string FollowLinks(std::string path) {
  // A link to a device or a pipe (/dev/stdout) is kept as it is: it is opened, never replaced,
  // and the kernel's own links for a pipe name no file that could be reached by following them.
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode))
    return path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    path = AbsolutePath(target, ParentPath(path));
  }
  return path;
}

}  // namespace

std::string ResolveOutputPath(const std::string& path, const std::string& cwd) {
  return FollowLinks(AbsolutePath(path, cwd));
}

// Inode numbers are unique only within one device, so both numbers must match. Hard links to one
// file compare equal, and a path that cannot be examined makes the result false.
bool SameHostFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::optional<std::string> ConvertOutputPath(const std::string& path, const std::string& cwd,
                                             const DosMapper& toDos, std::string& error) {
  const std::string full = ResolveOutputPath(path, cwd);
  if (std::string why = HostPathTooLong(full); !why.empty()) {
    error = path + ": the path " + why;
    return std::nullopt;
  }
  bool isDir = false;
  if (Exists(full, isDir) && isDir) {
    error = path + " is a directory";
    return std::nullopt;
  }
  // A missing directory is not refused here: the conversion reports the file it cannot
  // create. Its DOS path is that of the deepest directory that exists, followed by the
  // missing names as they are, which no file operation resolves.
  std::string existing = ParentPath(full);
  while (!(Exists(existing, isDir) && isDir) && existing != "/") existing = ParentPath(existing);
  std::optional<std::string> dos;
  if (existing == ParentPath(full)) {
    dos = toDos(full);
  } else if ((dos = toDos(existing))) {
    std::string rest = full.substr(existing == "/" ? 1 : existing.size() + 1);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    if (dos->back() != '\\') *dos += '\\';
    *dos += rest;
  }
  if (!dos) {
    error = "no DOS drive maps " + full;
    return std::nullopt;
  }
  if (dos->size() > kMaxDosPath) {
    error = "the DOS path of " + path + " is longer than " + std::to_string(kMaxDosPath) +
            " characters";
    return std::nullopt;
  }
  return dos;
}

std::string ResolveWindowsDir(const std::string& requested, std::string& error) {
  std::string dir;
  if (!requested.empty()) {
    dir = requested;
  } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    dir = std::string(xdg) + "/" + Identity().name;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    dir = std::string(home) + "/.config/" + Identity().name;
  } else {
    error = "neither --windir nor HOME names a directory for qw.ini";
    return {};
  }
  if (std::string why = HostPathTooLong(AbsolutePath(dir, CurrentDirectory())); !why.empty()) {
    error = "the Windows directory " + dir + ": the path " + why;
    return {};
  }
  if (!MakeDirectories(dir)) {
    error = "cannot create the directory " + dir;
    return {};
  }
  return AbsolutePath(dir, CurrentDirectory());
}

}  // namespace plat::host

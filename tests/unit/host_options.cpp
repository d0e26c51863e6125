// The start-up's command line: option forms and errors, the conversion of host paths into the
// DOS command line, the Windows directory and the instance lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/budget.h"
#include "host/host.h"
#include "kernel/dosfs.h"
#include "kernel/kernel.h"
#include "support/identity.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using qwtest::TempDir;
using plat::host::CommandLine;
using plat::host::ConvertArguments;
using plat::host::ParseOptions;

// ---- Options ----------------------------------------------------------------------------------

TEST(HostOptions, BothFormsAndEveryOption) {
  TempDir tmp;
  std::string d = tmp.MakeDir("d");
  const std::vector<std::vector<std::string>> forms = {
      {"--backend=headless", "--script=s.txt", "--trace=t.json", "--screen=800x600", "--depth=8",
       "--drive=d=" + d, "--windir=w", "--memory-budget=64", "--to-bmp=o.bmp", "--scale=8",
       "a.gif"},
      {"--backend", "headless", "--script", "s.txt", "--trace", "t.json", "--screen", "800x600",
       "--depth", "8", "--drive", "d=" + d, "--windir", "w", "--memory-budget", "64", "--to-bmp",
       "o.bmp", "--scale", "8", "a.gif"},
  };
  for (const auto& argv : forms) {
    auto r = ParseOptions(argv);
    ASSERT_TRUE(r.ok) << r.error;
    const auto& o = r.options;
    EXPECT_EQ(o.config.backend, plat::BackendKind::Headless);
    EXPECT_TRUE(o.backendGiven);
    EXPECT_EQ(o.config.scriptPath, "s.txt");
    EXPECT_EQ(o.config.tracePath, "t.json");
    EXPECT_EQ(o.config.screenWidth, 800);
    EXPECT_EQ(o.config.screenHeight, 600);
    EXPECT_EQ(o.config.depth, 8);
    ASSERT_EQ(o.config.drives.count('D'), 1u);  // the letter is upper-cased
    EXPECT_EQ(o.config.drives.at('D'), d);
    EXPECT_EQ(o.windowsDir, "w");
    EXPECT_EQ(o.config.memoryBudget, std::size_t{64} << 20);
    EXPECT_EQ(o.toBmp, "o.bmp");
    EXPECT_EQ(o.config.scale, 8);
    EXPECT_EQ(o.args, std::vector<std::string>{"a.gif"});
  }
}

TEST(HostOptions, BatchOfManyFiles) {
  auto r = ParseOptions(
      {"--to-png", "out/", "--recursive", "--jobs=12", "--report", "r.jsonl", "pics", "a.gif"});
  ASSERT_TRUE(r.ok) << r.error;
  const auto& o = r.options;
  EXPECT_EQ(o.Output(), "out/");
  EXPECT_EQ(o.Format(), plat::BatchFormat::Png);
  EXPECT_TRUE(o.recursive);
  EXPECT_EQ(o.jobs, 12);
  EXPECT_EQ(o.reportPath, "r.jsonl");
  EXPECT_EQ(o.args, (std::vector<std::string>{"pics", "a.gif"}));
  r = ParseOptions({"--to-bmp=x.bmp", "a.gif"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.Format(), plat::BatchFormat::Bmp);
  EXPECT_EQ(r.options.jobs, 0);  // the number of online CPUs
}

TEST(HostOptions, ArgumentsAroundOptionsAndAfterDoubleDash) {
  auto r = ParseOptions({"a.gif", "--depth=16", "b.gif", "--", "--depth=8", "-x"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.config.depth, 16);
  EXPECT_EQ(r.options.args, (std::vector<std::string>{"a.gif", "b.gif", "--depth=8", "-x"}));
  // A lone "-" is an argument, not an option.
  r = ParseOptions({"-"});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.options.args, std::vector<std::string>{"-"});
}

TEST(HostOptions, LaterDriveReplacesEarlier) {
  TempDir tmp;
  std::string a = tmp.MakeDir("a"), b = tmp.MakeDir("b");
  auto r = ParseOptions({"--drive=C=" + a, "--drive", "c=" + b});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.config.drives.size(), 1u);
  EXPECT_EQ(r.options.config.drives.at('C'), b);
}

TEST(HostOptions, HelpAndVersion) {
  auto r = ParseOptions({"--help"});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.options.help);
  r = ParseOptions({"--version"});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.options.version);
  // The texts name the program the start-up named.
  qwtest::ScopedIdentity identity({"picshow", "2.5", "Shows pictures.\n"});
  EXPECT_EQ(plat::host::VersionText(), "picshow 2.5");
  std::string usage = plat::host::UsageText();
  EXPECT_EQ(usage.rfind("usage: picshow [OPTIONS] [--] [ARG...]\nShows pictures.\n", 0), 0u)
      << usage;
  EXPECT_NE(usage.find("$XDG_CONFIG_HOME/picshow or ~/.config/picshow"), std::string::npos);
  EXPECT_EQ(usage.find("qwviewer"), std::string::npos);
  for (const char* opt :
       {"--backend", "--script", "--trace", "--screen", "--depth", "--drive", "--windir",
        "--memory-budget", "--to-bmp", "--to-png", "--recursive", "--jobs", "--report", "--help",
        "--version", "--scale", "GDK_SCALE", "Xft.dpi"})
    EXPECT_NE(usage.find(opt), std::string::npos) << opt;
}

TEST(HostOptions, BadOptionsAndValuesAreRefused) {
  TempDir tmp;
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"},
      {"-v"},
      {"--backend=x11"},
      {"--backend"},  // value missing
      {"--depth=32"},
      {"--depth=8bit"},
      {"--screen=800"},
      {"--screen=800x"},
      {"--screen=0x480"},
      {"--screen=99999x480"},
      {"--memory-budget=0"},
      {"--memory-budget=-5"},
      {"--memory-budget=lots"},
      {"--drive=C"},
      {"--drive=1=" + tmp.path()},
      {"--drive=C=" + tmp.path() + "/missing"},
      {"--help=yes"},
      {"--windir="},
      {"--to-bmp"},
      {"--to-png="},
      {"--to-png=a.png", "--to-bmp=a.bmp"},
      {"--recursive=yes"},
      {"--jobs=0"},
      {"--jobs=1025"},
      {"--jobs=two"},
      {"--report="},
      {"--scale=0"},
      {"--scale=9"},
      {"--scale=1.5"},
      {"--scale="},
  };
  for (const auto& argv : bad) {
    SCOPED_TRACE(argv[0]);
    auto r = ParseOptions(argv);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.error.find('\n'), std::string::npos);  // one line
  }
}

TEST(HostOptions, SdlThatCannotRunIsRefused) {
  auto r = ParseOptions({"--backend=sdl"});
  ASSERT_TRUE(r.ok);
  const char* saved = std::getenv("DISPLAY");
  std::string keep = saved ? saved : "";
  const char* savedWayland = std::getenv("WAYLAND_DISPLAY");
  std::string keepWayland = savedWayland ? savedWayland : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  std::string error;
  EXPECT_FALSE(plat::host::ChooseBackend(r.options, error));
  EXPECT_FALSE(error.empty());
  // Without a choice and without a display the headless backend runs.
  auto d = ParseOptions({});
  EXPECT_TRUE(plat::host::ChooseBackend(d.options, error));
  EXPECT_EQ(d.options.config.backend, plat::BackendKind::Headless);
  if (saved) ::setenv("DISPLAY", keep.c_str(), 1);
  if (savedWayland) ::setenv("WAYLAND_DISPLAY", keepWayland.c_str(), 1);
}

// ---- Host paths into the command line -----------------------------------------------------------

// Maps the host root to C: the way the default drive table does, so the expected texts are
// plain; aliases are the DOS view's business and tested there.
std::optional<std::string> ToDos(std::string_view host) {
  std::string out = "C:";
  for (char c : host) out += c == '/' ? '\\' : c;
  if (out == "C:") out = "C:\\";
  return out;
}

std::string Dos(const std::string& host) {
  return *ToDos(host);
}

TEST(HostCommandLine, Forms) {
  TempDir tmp;
  std::string pics = tmp.MakeDir("pics");
  tmp.Write("pics/a.gif");
  tmp.Write("pics/b.gif");
  tmp.Write("top.gif");
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {{}, ""},
      // One host path: the single form, absolute or relative to the working directory.
      {{pics + "/a.gif"}, Dos(pics + "/a.gif")},
      {{"top.gif"}, Dos(tmp.path() + "/top.gif")},
      {{"pics/../top.gif"}, Dos(tmp.path() + "/top.gif")},
      {{"pics"}, Dos(pics)},
      // Paths that name nothing existing are host paths all the same, a bare name too: it
      // is a file of the working directory, never one of the viewer's default path.
      {{"pics/new.gif"}, Dos(pics + "/new.gif")},
      {{pics + "/new.gif"}, Dos(pics + "/new.gif")},
      {{"pic.gif"}, Dos(tmp.path() + "/pic.gif")},
      {{"nosuch/dir/pic.gif"}, Dos(tmp.path() + "/nosuch/dir/pic.gif")},
      // Several files of one directory: the list form.
      {{"pics/a.gif", pics + "/b.gif"}, Dos(pics) + " a.gif b.gif"},
      // A drive letter or a backslash in any ARG makes a DOS-style line: it passes
      // unchanged, joined with single blanks, even where an ARG names a host file.
      {{"c:\\gifs", "a.gif", "b.gif"}, "c:\\gifs a.gif b.gif"},
      {{"c:\\gifs", "top.gif"}, "c:\\gifs top.gif"},
      {{"top.gif", "gifs\\b.gif"}, "top.gif gifs\\b.gif"},
      {{"a:pic.gif"}, "a:pic.gif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    CommandLine r = ConvertArguments(c.args, tmp.path(), ToDos);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.text, c.expected);
  }
}

TEST(HostCommandLine, ListOfFilesInTheRootKeepsOneBackslash) {
  TempDir tmp;
  // A drive whose root is the temporary directory.
  auto mapper = [&](std::string_view host) -> std::optional<std::string> {
    std::string rest(host.substr(tmp.path().size()));
    std::string out = "D:";
    for (char c : rest) out += c == '/' ? '\\' : c;
    return out.size() == 2 ? "D:\\" : out;
  };
  tmp.Write("a.gif");
  tmp.Write("b.gif");
  CommandLine r = ConvertArguments({"a.gif", "b.gif"}, tmp.path(), mapper);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.text, "D:\\ a.gif b.gif");
}

TEST(HostCommandLine, RefusedLines) {
  TempDir tmp;
  std::string one = tmp.MakeDir("one"), two = tmp.MakeDir("two");
  tmp.Write("one/a.gif");
  tmp.Write("two/b.gif");
  std::string longName(200, 'n');
  std::string deep = tmp.MakeDir(longName + "/" + longName);
  std::vector<std::string> many;
  for (int i = 0; i < 200; ++i)
    many.push_back(tmp.Write("one/picture" + std::to_string(i) + ".gif"));
  const std::vector<std::vector<std::string>> refused = {
      // Files of two directories (a bare name is one of the working directory), or a
      // directory among several ARGs.
      {one + "/a.gif", "b.gif"},
      {one + "/a.gif", two + "/b.gif"},
      {one, one + "/a.gif"},
      // A path longer than a path buffer holds, and a list longer than a FileList.
      {deep + "/pic.gif"},
      many,
      {std::string(1500, 'a'), std::string(1500, 'b')},
      {std::string(1500, 'a') + "\\", std::string(1500, 'b')},
      // An empty ARG names no file.
      {""},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(args[0].substr(0, 60));
    CommandLine r = ConvertArguments(args, tmp.path(), ToDos);
    EXPECT_FALSE(r.ok) << r.text;
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

TEST(HostCommandLine, UnmappedHostPathIsRefused) {
  TempDir tmp;
  tmp.Write("a.gif");
  auto none = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_FALSE(ConvertArguments({"a.gif"}, tmp.path(), none).ok);
}

// Without --memory-budget the budget is a quarter of the machine's memory (as the kernel
// reports it), at least 512 MiB.
TEST(HostOptions, DefaultMemoryBudgetIsAQuarterOfTheMachinesMemory) {
  const plat::budget::MemoryReadings readings = plat::budget::ReadMemoryReadings();
  if (readings.addressSpace || readings.data || readings.cgroup)
    GTEST_SKIP() << "this process has a memory limit, which the budget stays under";
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::size_t kib = 0;
  while (meminfo >> key >> kib && key != "MemTotal:") meminfo.ignore(256, '\n');
  ASSERT_EQ(key, "MemTotal:");
  const double expected = std::max(512.0 * 1024 * 1024, kib * 1024.0 / 4);
  const auto parsed = plat::host::ParseOptions({"a.gif"});
  ASSERT_TRUE(parsed.ok);
  // MemTotal leaves out what the kernel keeps for itself: a few per cent at most.
  EXPECT_NEAR(static_cast<double>(parsed.options.config.memoryBudget), expected, expected * 0.05);
  EXPECT_EQ(plat::host::ParseOptions({"--memory-budget=64", "a.gif"}).options.config.memoryBudget,
            std::size_t{64} << 20);
}

TEST(HostCommandLine, OutputPathOfBatchConversion) {
  TempDir tmp;
  tmp.MakeDir("out");
  std::string error;
  // Relative without a '/' still names a host file in the working directory.
  EXPECT_EQ(plat::host::ConvertOutputPath("o.bmp", tmp.path(), ToDos, error),
            Dos(tmp.path() + "/o.bmp"));
  EXPECT_EQ(plat::host::ConvertOutputPath("out/o.bmp", tmp.path(), ToDos, error),
            Dos(tmp.path() + "/out/o.bmp"));
  // A missing directory is the conversion's to report: a DOS path under the deepest
  // directory that exists, with the missing names as given.
  EXPECT_EQ(plat::host::ConvertOutputPath("missing/Deeper/o.bmp", tmp.path(), ToDos, error),
            Dos(tmp.path()) + "\\missing\\Deeper\\o.bmp");
  EXPECT_FALSE(plat::host::ConvertOutputPath("out", tmp.path(), ToDos, error));
  EXPECT_FALSE(error.empty());
  // A link is followed to its target, also one that does not exist yet.
  std::filesystem::create_symlink("out/target.bmp", tmp.path() + "/link.bmp");
  EXPECT_EQ(plat::host::ConvertOutputPath("link.bmp", tmp.path(), ToDos, error),
            Dos(tmp.path() + "/out/target.bmp"));
}

// Through the real DOS view: a host name DOS cannot carry reaches the list as an alias, so the
// list form still splits at its blanks and every joined path resolves back to the file.
TEST(HostCommandLine, AliasesKeepTheListForm) {
  TempDir tmp;
  plat::kernel::Initialize();
  plat::dosfs::SetDrives({{'C', tmp.path()}});
  std::string a = tmp.Write("pics/My Pict.gif");
  std::string b = tmp.Write("pics/b.gif");
  plat::host::DosMapper toDos = [](std::string_view p) { return plat::dosfs::DosPathFromHost(p); };
  CommandLine r = ConvertArguments({a, b}, tmp.path(), toDos);
  ASSERT_TRUE(r.ok) << r.error;
  auto first = r.text.find(' ');
  auto second = r.text.find(' ', first + 1);
  ASSERT_NE(second, std::string::npos) << r.text;
  EXPECT_EQ(r.text.find(' ', second + 1), std::string::npos) << r.text;
  std::string dir = r.text.substr(0, first);
  EXPECT_EQ(dir, "C:\\pics");
  EXPECT_EQ(plat::dosfs::HostPathFromDos(dir + "\\" + r.text.substr(first + 1, second - first - 1)),
            a);
  EXPECT_EQ(plat::dosfs::HostPathFromDos(dir + "\\" + r.text.substr(second + 1)), b);

  std::string error;
  auto out = plat::host::ConvertOutputPath("pics/new.bmp", tmp.path(), toDos, error);
  ASSERT_TRUE(out) << error;
  EXPECT_EQ(plat::dosfs::HostPathFromDos(*out), tmp.path() + "/pics/new.bmp");
  plat::kernel::Shutdown();
}

// A path the host cannot name, and one whose DOS form is too long, are refused as such in
// the ARGs and in the output, not as paths no drive maps.
TEST(HostCommandLine, PathsTooLongSaySo) {
  TempDir tmp;
  plat::kernel::Initialize();
  plat::dosfs::SetDrives({{'C', tmp.path()}});
  plat::host::DosMapper toDos = [](std::string_view p) { return plat::dosfs::DosPathFromHost(p); };
  std::string deep;  // 30 directories of 10 characters: a DOS path of over 300
  for (int i = 0; i < 30; ++i) deep += "abcdefghi/";
  fs::create_directories(tmp.File(deep));
  std::string far;  // over PATH_MAX
  for (int i = 0; i < 500; ++i) far += "abcdefghi/";
  struct Case {
    std::string path;
    std::string message;  // the error begins with it
  };
  const Case cases[] = {
      {std::string(256, 'n') + ".gif",
       std::string(256, 'n') + ".gif: the path has a name of 260 bytes"},
      {"dir/" + std::string(300, 'n') + "/x.gif",
       "dir/" + std::string(300, 'n') + "/x.gif: the path has a name of 300 bytes"},
      {far + "x.gif", far + "x.gif: the path is "},
      {deep + "x.gif", "the DOS path of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 40));
    const CommandLine r = ConvertArguments({c.path}, tmp.path(), toDos);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << r.error.substr(0, 200);
    std::string error;
    EXPECT_FALSE(plat::host::ConvertOutputPath(c.path, tmp.path(), toDos, error));
    EXPECT_EQ(error.find("no DOS drive maps"), std::string::npos) << error.substr(0, 200);
  }
  plat::kernel::Shutdown();
  // The directories of a drive and of qw.ini, which were "no directory" and "cannot create".
  const std::string longName = tmp.File(std::string(300, 'n'));
  const auto drive = ParseOptions({"--drive=D=" + longName});
  EXPECT_EQ(drive.error, "--drive D: the path has a name of 300 bytes, longer than the 255 a name may have");
  std::string error;
  EXPECT_EQ(plat::host::ResolveWindowsDir(longName, error), "");
  EXPECT_EQ(error, "the Windows directory " + longName +
                       ": the path has a name of 300 bytes, longer than the 255 a name may have");
}

// ---- Windows directory and instance lock
// ------------------------------------------------------------

TEST(HostWindowsDir, ExplicitThenXdgThenHome) {
  TempDir tmp;
  qwtest::ScopedIdentity identity({"picshow", "1", ""});
  std::string saveXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  bool hadXdg = std::getenv("XDG_CONFIG_HOME") != nullptr;
  std::string saveHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  std::string error;

  EXPECT_EQ(plat::host::ResolveWindowsDir(tmp.path() + "/explicit", error),
            tmp.path() + "/explicit");
  EXPECT_TRUE(fs::is_directory(tmp.path() + "/explicit"));

  ::setenv("XDG_CONFIG_HOME", (tmp.path() + "/xdg").c_str(), 1);
  EXPECT_EQ(plat::host::ResolveWindowsDir("", error), tmp.path() + "/xdg/picshow");
  EXPECT_TRUE(fs::is_directory(tmp.path() + "/xdg/picshow"));

  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", (tmp.path() + "/home").c_str(), 1);
  EXPECT_EQ(plat::host::ResolveWindowsDir("", error), tmp.path() + "/home/.config/picshow");
  EXPECT_TRUE(fs::is_directory(tmp.path() + "/home/.config/picshow"));

  // A file in the way cannot become the directory.
  tmp.Write("blocked");
  EXPECT_EQ(plat::host::ResolveWindowsDir(tmp.path() + "/blocked", error), "");
  EXPECT_FALSE(error.empty());

  ::setenv("HOME", saveHome.c_str(), 1);
  if (hadXdg) ::setenv("XDG_CONFIG_HOME", saveXdg.c_str(), 1);
}

TEST(HostInstanceLock, LaterHoldersSeeAPreviousInstance) {
  TempDir tmp;
  qwtest::ScopedIdentity identity({"picshow", "1", ""});
  plat::host::InstanceLock first, second, third;
  ASSERT_TRUE(first.Acquire(tmp.path()));
  EXPECT_FALSE(first.PreviousInstance());
  // The lock files are named after the program.
  EXPECT_TRUE(fs::exists(tmp.path() + "/picshow.lock"));
  EXPECT_TRUE(fs::exists(tmp.path() + "/picshow.startup.lock"));
  ASSERT_TRUE(second.Acquire(tmp.path()));
  EXPECT_TRUE(second.PreviousInstance());
  // The first instance ends; the second still runs, so a third sees it.
  first.Release();
  ASSERT_TRUE(third.Acquire(tmp.path()));
  EXPECT_TRUE(third.PreviousInstance());
  second.Release();
  third.Release();
  // Nobody runs any more.
  plat::host::InstanceLock again;
  ASSERT_TRUE(again.Acquire(tmp.path()));
  EXPECT_FALSE(again.PreviousInstance());
}

TEST(HostInstanceLock, MissingDirectoryFails) {
  TempDir tmp;
  plat::host::InstanceLock lock;
  EXPECT_FALSE(lock.Acquire(tmp.path() + "/missing"));
}

}  // namespace

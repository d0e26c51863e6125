// Batch conversion of many files in one run: `qwviewer --to-png=DIR/ IN...` (and --to-bmp)
// must give every file exactly what a single-file run gives it, whatever file came before it
// in the same process, with each file's messages under its name and together; worker
// processes (--jobs), folders (--recursive), the report, the progress line on a terminal, and
// the same command spread by GNU parallel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "support/gifwriter.h"
#include "support/png_reader.h"
#include "support/reference.h"
#include "support/run.h"

namespace qwtest {
namespace {

namespace fs = std::filesystem;

RunResult Qw(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "--drive=C=" + dir.path());
  return RunViewer(args, {.workDir = dir.path()});
}

ImageDesc NoiseImage(uint16_t w, uint16_t h, int colours, uint32_t seed) {
  ImageDesc image;
  image.width = w;
  image.height = h;
  image.pixels = Noise(std::size_t{w} * h, colours, seed);
  return image;
}

GifWriter OneImage(uint16_t w, uint16_t h, int colours, uint32_t seed) {
  GifWriter g;
  g.Screen({.width = w, .height = h, .globalTable = TestPalette(colours, seed)});
  g.Image(NoiseImage(w, h, colours, seed));
  return std::move(g.Trailer());
}

// Files in an order where each would be changed by what the one before it left behind: a
// large picture with a global palette and a wait for Enter, then one with local tables only
// (a global palette left over would colour it); a file cut short (its message and a picture
// that is only part-way), then a whole one that must say nothing; a stream that ends quietly
// before its trailer, a missing file, and a small picture after them all.
struct NamedGif {
  std::string name;
  std::optional<GifWriter> gif;  // none: the file does not exist
};

std::vector<NamedGif> StatefulFiles() {
  std::vector<NamedGif> files;
  GifWriter big;
  big.Screen(
         {.width = 300, .height = 200, .globalTable = TestPalette(256, 1), .backgroundIndex = 9})
      .Control({.disposal = 3, .userInput = true})
      .Image(NoiseImage(200, 100, 256, 2))
      .Image(ImageDesc{
          .left = 50, .top = 120, .width = 20, .height = 20, .pixels = Noise(400, 256, 3)});
  files.push_back({"big", std::move(big.Trailer())});
  GifWriter local;
  local.Screen({.width = 12, .height = 10, .sizeField = 2});
  ImageDesc top = NoiseImage(12, 10, 8, 4);
  top.localTable = TestPalette(8, 5);
  local.Image(top);
  files.push_back({"local", std::move(local.Trailer())});
  GifWriter cut = OneImage(40, 30, 64, 6);
  cut.TruncateAt(cut.Bytes().size() * 2 / 3);
  files.push_back({"cut", std::move(cut)});
  files.push_back({"whole", OneImage(20, 20, 16, 7)});
  GifWriter quiet;
  quiet.Screen({.width = 8, .height = 8, .globalTable = TestPalette(4, 8)})
      .Image(NoiseImage(8, 8, 4, 9));
  files.push_back({"quiet", std::move(quiet)});  // no trailer
  files.push_back({"missing", std::nullopt});
  files.push_back({"small", OneImage(3, 2, 2, 10)});
  return files;
}

// The lines of a run's standard error that belong to one input, with the prefix of a
// single-file run ("qwviewer: TEXT").
std::vector<std::string> LinesOf(const RunResult& run, const std::string& input) {
  std::vector<std::string> lines;
  const std::string prefix = "qwviewer: " + input + ": ";
  for (const std::string& line : run.ErrLines())
    if (line.rfind(prefix, 0) == 0) lines.push_back("qwviewer: " + line.substr(prefix.size()));
  return lines;
}

std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec))
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), root).string());
  return names;
}

// Each file of a run converts exactly as it does alone: the same bytes written (or none),
// the same messages, and the run fails because some of them do.
TEST(BatchMany, EveryFileConvertsAsItDoesAlone) {
  TempDir dir;
  std::vector<std::string> inputs;
  for (const NamedGif& f : StatefulFiles()) {
    inputs.push_back(f.name + ".gif");
    if (f.gif) {
      ASSERT_TRUE(f.gif->WriteFile(dir.File(inputs.back())));
    }
  }
  for (const char* format : {"--to-png", "--to-bmp"}) {
    const std::string ext = std::string(format) == "--to-png" ? ".png" : ".bmp";
    struct Alone {
      int exitCode;
      std::vector<std::string> lines;
      std::optional<std::vector<uint8_t>> bytes;
    };
    std::map<std::string, Alone> alone;
    for (const std::string& in : inputs) {
      const std::string out = "out/" + fs::path(in).stem().string() + ext;
      fs::create_directories(dir.File("out"));
      const RunResult run = Qw(dir, {std::string(format) + "=" + out, in});
      alone[in] = {
          run.exitCode, run.ErrLines(),
          fs::exists(dir.File(out)) ? std::optional(ReadBytes(dir.File(out))) : std::nullopt};
      fs::remove_all(dir.File("out"));
    }
    for (const char* jobs : {"--jobs=1", "--jobs=3"}) {
      SCOPED_TRACE(std::string(format) + " " + jobs);
      std::vector<std::string> args = {std::string(format) + "=out/", jobs};
      args.insert(args.end(), inputs.begin(), inputs.end());
      const RunResult run = Qw(dir, args);
      EXPECT_EQ(run.exitCode, 1) << run.Describe();
      std::size_t lines = 0;
      for (const std::string& in : inputs) {
        const std::string out = dir.File("out/" + fs::path(in).stem().string() + ext);
        const Alone& a = alone[in];
        EXPECT_EQ(LinesOf(run, in), a.lines) << in;
        lines += a.lines.size();
        ASSERT_EQ(fs::exists(out), a.bytes.has_value()) << in;
        if (a.bytes) {
          EXPECT_TRUE(ReadBytes(out) == *a.bytes) << in << " differs from its own run";
        }
      }
      EXPECT_EQ(run.ErrLines().size(), lines) << run.Describe();
      fs::remove_all(dir.File("out"));
    }
    // The files that fail alone are the ones this table expects to fail.
    EXPECT_EQ(alone["whole.gif"].exitCode, 0);
    EXPECT_EQ(alone["local.gif"].exitCode, 0);
    EXPECT_NE(alone["cut.gif"].exitCode, 0);
  }
}

// The PNG holds the BMP's pixels at every display depth: the 8-bit BMP's colours at 8, and
// at 16 it is refused as the BMP is, with the same message and status.
TEST(BatchPng, EachDepthGivesTheBmpsPixelsOrItsRefusal) {
  TempDir dir;
  GifWriter two;  // a global and a local table: the 8-bit display maps them to its palette
  two.Screen({.width = 24, .height = 10, .globalTable = TestPalette(64, 70)});
  two.Image(NoiseImage(24, 10, 64, 71));
  ImageDesc local = NoiseImage(8, 6, 128, 72);
  local.left = 10;
  local.localTable = TestPalette(128, 73);
  two.Image(local);
  ASSERT_TRUE(two.Trailer().WriteFile(dir.File("in.gif")));
  for (const char* depth : {"--depth=8", "--depth=24"}) {
    SCOPED_TRACE(depth);
    const RunResult bmpRun = Qw(dir, {depth, "--to-bmp=o.bmp", "in.gif"});
    const RunResult pngRun = Qw(dir, {depth, "--to-png=o.png", "in.gif"});
    ASSERT_EQ(bmpRun.exitCode, 0) << bmpRun.Describe();
    ASSERT_EQ(pngRun.exitCode, 0) << pngRun.Describe();
    std::string why;
    const auto bmp = ReadBmp(dir.File("o.bmp"), &why);
    ASSERT_TRUE(bmp) << why;
    EXPECT_EQ(bmp->bitCount, std::string(depth) == "--depth=8" ? 8 : 24);
    const auto png = ReadPng(dir.File("o.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(DescribeDifference(bmp->picture, *png), "");
  }
  const RunResult bmpRun = Qw(dir, {"--depth=16", "--to-bmp=n.bmp", "in.gif"});
  const RunResult pngRun = Qw(dir, {"--depth=16", "--to-png=n.png", "in.gif"});
  EXPECT_EQ(pngRun.exitCode, 1);
  EXPECT_EQ(pngRun.exitCode, bmpRun.exitCode);
  EXPECT_EQ(pngRun.ErrLines(), bmpRun.ErrLines());
  EXPECT_EQ(pngRun.ErrLines(),
            (std::vector<std::string>{"qwviewer: Video Driver uses more than 256 colors -",
                                      "qwviewer: cannot create bitmap"}));
  EXPECT_FALSE(fs::exists(dir.File("n.png")));
}

// One process converts file after file under a budget that holds one picture at a time:
// every file's objects and blocks are given back before the next starts.
TEST(BatchMany, MemoryIsGivenBackAfterEveryFile) {
  TempDir dir;
  // 700x700 at 24 bits: the picture and its DIB take 1.4 MiB each, so two pictures kept
  // would pass the budget of 4 MiB.
  ASSERT_TRUE(OneImage(700, 700, 16, 11).WriteFile(dir.File("in.gif")));
  const RunResult alone = Qw(dir, {"--memory-budget=4", "--to-png=one.png", "in.gif"});
  ASSERT_EQ(alone.exitCode, 0) << alone.Describe();
  std::vector<std::string> args = {"--memory-budget=4", "--jobs=1", "--to-png=out/",
                                   "--trace=trace.jsonl"};
  for (int i = 0; i < 12; ++i) {
    const std::string name = "copy" + std::to_string(i) + ".gif";
    fs::copy_file(dir.File("in.gif"), dir.File(name));
    args.push_back(name);
  }
  const RunResult run = Qw(dir, args);
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  for (int i = 0; i < 12; ++i)
    EXPECT_TRUE(ReadBytes(dir.File("out/copy" + std::to_string(i) + ".png")) ==
                ReadBytes(dir.File("one.png")))
        << i;
  int leaks = 0;
  for (const TraceEvent& e : ReadTrace(dir.File("trace.jsonl"))) {
    if (e.Ev() != "leaks") continue;
    ++leaks;
    for (const auto& [name, value] : e.fields)
      if (name != "t" && name != "ev" && name != "kept") {
        EXPECT_EQ(value.json, "0") << name;
      }
  }
  EXPECT_EQ(leaks, 12);
}

// The workers share the budget: two of them have half of it each.
TEST(BatchMany, WorkersShareTheMemoryBudget) {
  TempDir dir;
  ASSERT_TRUE(OneImage(700, 700, 16, 12).WriteFile(dir.File("a.gif")));
  ASSERT_TRUE(OneImage(700, 700, 16, 13).WriteFile(dir.File("b.gif")));
  const RunResult one = Qw(dir, {"--memory-budget=4", "--jobs=1", "--to-png=one/", "a.gif", "b.gif"});
  EXPECT_EQ(one.exitCode, 0) << one.Describe();
  const RunResult two = Qw(dir, {"--memory-budget=4", "--jobs=2", "--to-png=two/", "a.gif", "b.gif"});
  EXPECT_EQ(two.exitCode, 1) << two.Describe();
  for (const char* in : {"a.gif", "b.gif"}) {
    const std::vector<std::string> lines = LinesOf(two, in);
    ASSERT_FALSE(lines.empty()) << two.Describe();
    EXPECT_EQ(lines.back(),
              "qwviewer: the picture needs more memory than the budget of 2 MiB; "
              "--memory-budget=MIB sets it");
  }
}

// A second input whose output name the run already writes is refused, and the first's file
// is not replaced; names that differ only in case are one name to the viewer.
TEST(BatchMany, TwoInputsForOneOutputNameRefuseTheSecond) {
  TempDir dir;
  fs::create_directories(dir.File("a"));
  fs::create_directories(dir.File("b"));
  ASSERT_TRUE(OneImage(5, 4, 4, 12).WriteFile(dir.File("a/pic.gif")));
  ASSERT_TRUE(OneImage(6, 3, 4, 13).WriteFile(dir.File("b/pic.gif")));
  ASSERT_TRUE(OneImage(7, 2, 4, 14).WriteFile(dir.File("b/PIC.gif")));
  ASSERT_TRUE(OneImage(2, 2, 2, 15).WriteFile(dir.File("b/pic.b.gif")));
  ASSERT_EQ(Qw(dir, {"--to-png=alone.png", "a/pic.gif"}).exitCode, 0);
  fs::create_directories(dir.File("out"));
  const RunResult run =
      Qw(dir, {"--to-png=out", "--jobs=2", "a/pic.gif", "b/pic.gif", "b/PIC.gif", "b/pic.b.gif"});
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_EQ(LinesOf(run, "b/pic.gif"),
            std::vector<std::string>{"qwviewer: out/pic.png is the output of a/pic.gif too: "
                                     "not converted"});
  EXPECT_EQ(LinesOf(run, "b/PIC.gif"),
            std::vector<std::string>{"qwviewer: out/PIC.png is the output of a/pic.gif too: "
                                     "not converted"});
  EXPECT_TRUE(ReadBytes(dir.File("out/pic.png")) == ReadBytes(dir.File("alone.png")));
  EXPECT_EQ(FilesUnder(dir.File("out")), (std::set<std::string>{"pic.png", "pic.b.png"}));
}

// Command lines that cannot be carried out are usage errors: nothing converted, nothing made.
TEST(BatchMany, UsageErrorsConvertNothing) {
  TempDir dir;
  ASSERT_TRUE(OneImage(3, 3, 4, 16).WriteFile(dir.File("a.gif")));
  ASSERT_TRUE(OneImage(3, 3, 4, 17).WriteFile(dir.File("b.gif")));
  fs::create_directories(dir.File("tree"));
  const std::vector<std::vector<std::string>> bad = {
      {"--to-png=o.png", "a.gif", "b.gif"},       // several inputs, OUT no directory
      {"--to-png=new", "a.gif", "b.gif"},         // a missing OUT not ending in /
      {"--to-png=no/such/", "a.gif"},             // the new directory's parent is missing
      {"--to-png=o.png", "--recursive", "tree"},  // folders need a directory OUT
      {"--to-png=out/"},                          // nothing to convert
      {"--to-png=out/", "--jobs=0", "a.gif"},
      {"--to-png=out/", "--jobs=2", "--trace=t.jsonl", "a.gif", "b.gif"},
      {"--to-png=out/", "--to-bmp=out/", "a.gif"},
      {"--recursive", "a.gif"},  // no conversion at all
  };
  for (const auto& args : bad) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const RunResult run = Qw(dir, args);
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_FALSE(run.ErrLines().empty());
  }
  EXPECT_EQ(FilesUnder(dir.path()), (std::set<std::string>{"a.gif", "b.gif"}));
  EXPECT_FALSE(fs::exists(dir.File("out")));
  EXPECT_FALSE(fs::exists(dir.File("no")));
}

// A missing DIR ending in / is made; inputs from any folders give DIR/NAME.png, NAME the
// input's name without its extension.
TEST(BatchMany, ANewDirectoryTakesInputsFromAnyFolders) {
  TempDir dir;
  fs::create_directories(dir.File("x/y"));
  ASSERT_TRUE(OneImage(3, 3, 4, 18).WriteFile(dir.File("x/one.gif")));
  ASSERT_TRUE(OneImage(4, 3, 4, 19).WriteFile(dir.File("x/y/two.v2.GIF")));
  ASSERT_TRUE(OneImage(5, 3, 4, 20).WriteFile(dir.File("three.gif")));
  const RunResult run =
      Qw(dir, {"--to-bmp=made/", "x/one.gif", dir.File("x/y/two.v2.GIF"), "three.gif"});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(FilesUnder(dir.File("made")),
            (std::set<std::string>{"one.bmp", "two.v2.bmp", "three.bmp"}));
  const auto two = ReadBmp24(dir.File("made/two.v2.bmp"));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->picture.width, 4);
}

// --recursive: every .gif under a folder (any case of the extension), written under DIR at
// the same relative path; other files are left alone, and a folder without it is refused.
TEST(BatchMany, RecursiveConvertsTheTreeAtTheSamePaths) {
  TempDir dir;
  fs::create_directories(dir.File("pics/sub/deeper"));
  ASSERT_TRUE(OneImage(3, 3, 4, 21).WriteFile(dir.File("pics/top.gif")));
  ASSERT_TRUE(OneImage(3, 3, 4, 22).WriteFile(dir.File("pics/sub/a.GIF")));
  ASSERT_TRUE(OneImage(3, 3, 4, 23).WriteFile(dir.File("pics/sub/deeper/b.Gif")));
  ASSERT_TRUE(OneImage(3, 3, 4, 24).WriteFile(dir.File("pics/sub/not-a-gif.png")));
  dir.Write("pics/sub/notes.txt");
  ASSERT_TRUE(OneImage(3, 3, 4, 25).WriteFile(dir.File("loose.gif")));
  const RunResult run =
      Qw(dir, {"--to-png=out/", "--recursive", "--report=r.jsonl", "pics", "loose.gif"});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(FilesUnder(dir.File("out")),
            (std::set<std::string>{"top.png", "sub/a.png", "sub/deeper/b.png", "loose.png"}));
  std::set<std::string> reported;
  for (const TraceEvent& e : ReadTrace(dir.File("r.jsonl"))) reported.insert(e.Str("in"));
  EXPECT_EQ(reported, (std::set<std::string>{"pics/top.gif", "pics/sub/a.GIF",
                                             "pics/sub/deeper/b.Gif", "loose.gif"}));

  const RunResult plain = Qw(dir, {"--to-png=out2/", "pics", "loose.gif"});
  EXPECT_EQ(plain.exitCode, 1);
  EXPECT_EQ(LinesOf(plain, "pics"),
            std::vector<std::string>{
                "qwviewer: pics is a folder: --recursive converts the GIF files under it"});
  EXPECT_EQ(FilesUnder(dir.File("out2")), (std::set<std::string>{"loose.png"}));
}

// Workers write nothing themselves: the lines of a message of several lines come out
// together, never split by another file's.
TEST(BatchMany, AFilesLinesStayTogetherAcrossWorkers) {
  TempDir dir;
  std::vector<std::string> args = {"--depth=16", "--jobs=4", "--to-bmp=out/", "--report=r.jsonl"};
  for (int i = 0; i < 16; ++i) {
    args.push_back("f" + std::to_string(i) + ".gif");
    ASSERT_TRUE(OneImage(30, 20, 16, 30 + i).WriteFile(dir.File(args.back())));
  }
  const RunResult run = Qw(dir, args);
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> lines = run.ErrLines();
  ASSERT_EQ(lines.size(), 32u) << run.Describe();
  std::set<std::string> names;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    const std::string name = lines[i].substr(10, lines[i].find(": ", 10) - 10);
    names.insert(name);
    EXPECT_EQ(lines[i], "qwviewer: " + name + ": Video Driver uses more than 256 colors -");
    EXPECT_EQ(lines[i + 1], "qwviewer: " + name + ": cannot create bitmap");
  }
  EXPECT_EQ(names.size(), 16u);
  EXPECT_EQ(ReadTrace(dir.File("r.jsonl")).size(), 16u);
}

// The report: one object a line per input, with what became of it.
TEST(BatchMany, TheReportNamesEveryInputAndWhatBecameOfIt) {
  TempDir dir;
  GifWriter two;
  two.Screen({.width = 9, .height = 7, .globalTable = TestPalette(16, 3)})
      .Image(NoiseImage(9, 7, 16, 40))
      .Image(NoiseImage(4, 4, 16, 41));
  ASSERT_TRUE(two.Trailer().WriteFile(dir.File("two.gif")));
  GifWriter cut = OneImage(40, 30, 64, 42);
  ASSERT_TRUE(cut.TruncateAt(cut.Bytes().size() / 2).WriteFile(dir.File("cut.gif")));
  const RunResult run =
      Qw(dir, {"--to-png=out/", "--report=r.jsonl", "two.gif", "cut.gif", "gone.gif"});
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  std::vector<std::string> bad;
  std::map<std::string, TraceEvent> byInput;
  for (const TraceEvent& e : ReadTrace(dir.File("r.jsonl"), &bad)) byInput[e.Str("in")] = e;
  EXPECT_TRUE(bad.empty());
  ASSERT_EQ(byInput.size(), 3u);
  const struct {
    std::string in, out, status;
    bool message;
    int width, height, images;
  } want[] = {
      {"two.gif", "out/two.png", "ok", false, 9, 7, 2},
      {"cut.gif", "out/cut.png", "incomplete", true, 40, 30, 1},
      {"gone.gif", "out/gone.png", "failed", true, 0, 0, 0},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.in);
    const TraceEvent& e = byInput[w.in];
    EXPECT_EQ(e.Str("out"), w.out);
    EXPECT_EQ(e.Str("status"), w.status);
    EXPECT_EQ(e.fields.at("message").json == "null", !w.message);
    if (w.message) {
      EXPECT_EQ(e.Str("message"), LinesOf(run, w.in).front().substr(10));
    }
    EXPECT_EQ(e.Int("width"), w.width);
    EXPECT_EQ(e.Int("height"), w.height);
    EXPECT_EQ(e.Int("images"), w.images);
    EXPECT_TRUE(std::holds_alternative<int64_t>(e.fields.at("ms").value));
  }
}

// Host names in the report: UTF-8 as it is, any other byte as the character of its value, so
// every line is JSON text whatever the names.
TEST(BatchMany, TheReportCarriesAnyHostName) {
  TempDir dir;
  const std::string utf8 = "caf\xc3\xa9.gif";  // "café.gif"
  const std::string latin1 = "caf\xe9-1.gif";  // the same letter as one byte
  ASSERT_TRUE(OneImage(3, 3, 4, 43).WriteFile(dir.File(utf8)));
  ASSERT_TRUE(OneImage(3, 3, 4, 44).WriteFile(dir.File(latin1)));
  const RunResult run = Qw(dir, {"--to-png=out/", "--report=r.jsonl", utf8, latin1});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  std::vector<std::string> bad;
  std::set<std::string> names;
  for (const TraceEvent& e : ReadTrace(dir.File("r.jsonl"), &bad)) names.insert(e.Str("in"));
  EXPECT_TRUE(bad.empty());
  EXPECT_EQ(names, (std::set<std::string>{utf8, "caf\xc3\xa9-1.gif"}));
}

// A run on a terminal shows how far it is; the same run writing to a pipe or a file shows
// nothing of it (every other test here reads standard error from a pipe).
TEST(BatchMany, ProgressIsShownOnATerminalOnly) {
  TempDir dir;
  std::vector<std::string> args = {QW_BINARY, "--drive=C=" + dir.path(), "--to-png=out/",
                                   "--jobs=1"};
  for (int i = 0; i < 3; ++i) {
    args.push_back("p" + std::to_string(i) + ".gif");
    ASSERT_TRUE(OneImage(4, 4, 4, 50 + i).WriteFile(dir.File(args.back())));
  }
  args.push_back("gone.gif");
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0) << std::strerror(errno);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) _exit(127);
    ::setenv("HOME", dir.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() + "/.config").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  std::string screen;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program has ended and closed its side
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << screen;
  EXPECT_NE(screen.find("qwviewer: 1 of 4 files done, 0 failed"), std::string::npos) << screen;
  EXPECT_NE(screen.find("qwviewer: gone.gif: Cannot open file"), std::string::npos) << screen;

  args.erase(args.begin());
  const RunResult piped = Qw(dir, std::vector<std::string>(args.begin() + 1, args.end()));
  EXPECT_EQ(piped.err.find("files done"), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos);
}

// The same command spread by GNU parallel (here over the local host, as it would be over
// several hosts sharing the file system) writes exactly what one run writes.
TEST(BatchMany, GnuParallelSpreadsTheCommandToTheSameFiles) {
  if (::access("/usr/bin/parallel", X_OK) != 0) GTEST_SKIP() << "GNU parallel is not installed";
  TempDir dir;
  std::string names;
  for (int i = 0; i < 9; ++i) {
    const std::string name = "g" + std::to_string(i) + ".gif";
    ASSERT_TRUE(OneImage(static_cast<uint16_t>(5 + i), 4, 16, 60 + i).WriteFile(dir.File(name)));
    names += " " + name;
  }
  const RunResult one = Qw(dir, {"--to-png=one/", "g0.gif", "g1.gif", "g2.gif", "g3.gif", "g4.gif",
                                 "g5.gif", "g6.gif", "g7.gif", "g8.gif"});
  ASSERT_EQ(one.exitCode, 0) << one.Describe();
  const std::string command = "parallel --will-cite -X -j3 --sshlogin : " + std::string(QW_BINARY) +
                              " --drive=C=" + dir.path() + " --to-png=" + dir.path() +
                              "/spread/ ::: " + names;
  const RunResult spread =
      RunProgram("/bin/sh", {"-c", "cd " + dir.path() + " && " + command}, {.workDir = dir.path()});
  ASSERT_EQ(spread.exitCode, 0) << spread.Describe();
  ASSERT_EQ(FilesUnder(dir.File("spread")), FilesUnder(dir.File("one")));
  for (const std::string& name : FilesUnder(dir.File("one")))
    EXPECT_TRUE(ReadBytes(dir.File("spread/" + name)) == ReadBytes(dir.File("one/" + name)))
        << name;
}

}  // namespace
}  // namespace qwtest

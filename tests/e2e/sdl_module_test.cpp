// The SDL backend as a module of its own: the program links no desktop library and the module
// links SDL2 and Xlib; the program finds the module beside itself or in its installed library
// directory; a missing or broken module is reported, and batch runs never need it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/sdl_xvfb.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

const std::string kModule = std::string(QW_MODULE_DIR) + "/" + QW_MODULE_FILE;

// The NEEDED entries of an ELF file, read with readelf.
std::vector<std::string> Needed(const std::string& file) {
  std::vector<std::string> out;
  FILE* p = popen(("readelf -d " + file).c_str(), "r");
  if (p == nullptr) return out;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    if (s.find("(NEEDED)") == std::string::npos) continue;
    auto open = s.find('['), close = s.find(']');
    if (open != std::string::npos && close > open)
      out.push_back(s.substr(open + 1, close - open - 1));
  }
  pclose(p);
  return out;
}

bool IsSanitizerRuntime(const std::string& lib) {
  return lib.starts_with("libasan.") || lib.starts_with("libubsan.");
}

TEST(SdlModule, TheProgramLinksNoDesktopLibraryAndTheModuleLinksSdlAndXlib) {
  // The program: the C and C++ run-times, libdeflate, libpng and FreeType, nothing of the
  // desktop.
  const std::set<std::string> programMay = {"libc.so.6",       "libm.so.6",       "libstdc++.so.6",
                                            "libgcc_s.so.1",   "libdeflate.so.0", "libpng16.so.16",
                                            "libfreetype.so.6"};
  std::vector<std::string> program = Needed(QW_BINARY);
  ASSERT_FALSE(program.empty()) << "readelf gave nothing for " << QW_BINARY;
  for (const std::string& lib : program)
    EXPECT_TRUE(programMay.count(lib) != 0 || IsSanitizerRuntime(lib))
        << "the program needs " << lib;

  // The module: SDL2 and Xlib (the desktop clipboard and the bell), libpng for image/png.
  const std::set<std::string> moduleMust = {"libSDL2-2.0.so.0", "libX11.so.6", "libpng16.so.16"};
  const std::set<std::string> moduleMay = {"libc.so.6",     "libm.so.6",      "libstdc++.so.6",
                                           "libgcc_s.so.1", "libpng16.so.16", "libSDL2-2.0.so.0",
                                           "libX11.so.6"};
  std::vector<std::string> module = Needed(kModule);
  for (const std::string& lib : moduleMust)
    EXPECT_NE(std::find(module.begin(), module.end(), lib), module.end()) << "module lacks " << lib;
  for (const std::string& lib : module)
    EXPECT_TRUE(moduleMay.count(lib) != 0 || IsSanitizerRuntime(lib)) << "the module needs " << lib;
}

// A private X server shared by the cases below.
class SdlModuleRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = sdltest::StartServer(640, 480); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "Xvfb is needed for the SDL backend's tests";
    fs::copy_file(fs::path(QW_SOURCE_DIR) / "samples" / "sample.gif", dir_.File("sample.gif"));
  }

  // A copy of the program at `relative` inside the test's directory.
  std::string CopyProgram(const std::string& relative) {
    fs::path to = fs::path(dir_.path()) / relative;
    fs::create_directories(to.parent_path());
    fs::copy_file(QW_BINARY, to);
    return to.string();
  }

  // The viewer on the sample until the script's end closes it.
  qwtest::RunResult View(const std::string& program) {
    std::FILE* f = std::fopen(dir_.File("script.txt").c_str(), "w");
    std::fputs("wait 300\nkey RETURN\nwait 300\n", f);
    std::fclose(f);
    qwtest::RunOptions options;
    options.workDir = dir_.path();
    return qwtest::RunProgramOnDisplay(
        program,
        {"--drive=C=" + dir_.path(), "--script=" + dir_.File("script.txt"),
         "--trace=" + dir_.File("trace.jsonl"), dir_.File("sample.gif")},
        options, server_->Display());
  }

  bool MainWindowShown() {
    for (const auto& e : qwtest::ReadTrace(dir_.File("trace.jsonl")))
      if (e.Ev() == "window" && e.Str("which") == "main" && e.Bool("visible")) return true;
    return false;
  }

  static inline std::unique_ptr<sdltest::Xvfb> server_;
  qwtest::TempDir dir_;
};


TEST_F(SdlModuleRun, AnInstalledProgramFindsTheModuleInItsLibraryDirectory) {
  std::string program = CopyProgram("usr/bin/qwviewer");
  fs::path moduleDir = fs::path(program).parent_path() / QW_MODULE_RELDIR;
  fs::create_directories(moduleDir);
  fs::copy_file(kModule, moduleDir / QW_MODULE_FILE);
  qwtest::RunResult r = View(program);
  ASSERT_TRUE(r.Exited()) << r.Describe();
  EXPECT_EQ(r.exitCode, 0) << r.Describe();
  EXPECT_TRUE(MainWindowShown());
}

TEST_F(SdlModuleRun, AMissingOrBrokenModuleIsReportedWithStatus1) {
  struct Case {
    const char* name;
    const char* moduleText;  // nullptr: no module file at all
    const char* message;
  };
  const Case cases[] = {
      {"missing", nullptr, "backend module"},
      {"broken", "not a shared object\n", "cannot load the SDL backend module"},
  };
  for (const Case& c : cases) {
    std::string program = CopyProgram(std::string(c.name) + "/qwviewer");
    if (c.moduleText != nullptr) {
      std::FILE* f = std::fopen((fs::path(program).parent_path() / QW_MODULE_FILE).c_str(), "w");
      std::fputs(c.moduleText, f);
      std::fclose(f);
    }
    qwtest::RunResult r = View(program);
    ASSERT_TRUE(r.Exited()) << c.name << r.Describe();
    EXPECT_EQ(r.exitCode, 1) << c.name << r.Describe();
    ASSERT_FALSE(r.ErrLines().empty()) << c.name;
    EXPECT_TRUE(r.ErrLines()[0].starts_with("qwviewer: ")) << r.ErrLines()[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST_F(SdlModuleRun, BatchAndHeadlessRunsNeverNeedTheModule) {
  std::string program = CopyProgram("alone/qwviewer");
  qwtest::RunOptions options;
  options.workDir = dir_.path();
  const std::string& display = server_->Display();  // a display is there, and not used
  qwtest::RunResult batch = qwtest::RunProgramOnDisplay(
      program, {"--to-bmp", dir_.File("out.bmp"), dir_.File("sample.gif")}, options, display);
  ASSERT_TRUE(batch.Exited()) << batch.Describe();
  EXPECT_EQ(batch.exitCode, 0) << batch.Describe();
  EXPECT_TRUE(fs::exists(dir_.File("out.bmp")));
  std::FILE* f = std::fopen(dir_.File("script.txt").c_str(), "w");
  std::fputs("key RETURN\n", f);
  std::fclose(f);
  qwtest::RunResult headless =
      qwtest::RunProgramOnDisplay(program,
                                  {"--backend=headless", "--drive=C=" + dir_.path(),
                                   "--script=" + dir_.File("script.txt"), dir_.File("sample.gif")},
                                  options, display);
  ASSERT_TRUE(headless.Exited()) << headless.Describe();
  EXPECT_EQ(headless.exitCode, 0) << headless.Describe();
}

}  // namespace

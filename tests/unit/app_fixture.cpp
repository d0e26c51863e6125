/*
 * Gives each test a clean application on a headless platform. SetUp makes the host directories,
 * Boot starts the platform over them, resets the globals and can create the main window, and
 * TearDown shuts the platform down. The trace file is the link back to the tests: Events reads it
 * afresh on each call, and MessageTexts builds on Events. A second Boot within a test keeps the
 * files on disk but starts a new trace.
 */
#include "app_fixture.h"

#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "app/dialogs.h"
#include "app/globals.h"
#include "display/display.h"
#include "filedlg/filedlg.h"
#include "gif/gif.h"
#include "viewer/viewer.h"

namespace apptest {

namespace {
constexpr HINSTANCE kTestInstance = 1;
}

void ResetApplication() {
  ViewerFlags = {};
  ViewerSettings = {};
  DisplaySurfaces = {};
  scrollRangesBusy = 0;
  hwndMain = 0;
  hInst = kTestInstance;
  instanceIndex = 0;
  workBuffer[0] = '\0';
  fileList[0] = '\0';
  currentFile[0] = '\0';
  listReadPos = 0;
  listFirstName = 0;
  dlgParams = {};
  groupProcInstance = 0;
  oldGroupProc = 0;
  GifReader = {};
  FrameControl = {};
  hLineDib = 0;
  lineDib = nullptr;
  lineBits = nullptr;
}

void AppTest::SetUp() {
  ASSERT_FALSE(temp_.path().empty());
  drive_ = temp_.File("c");
  windir_ = temp_.File("windows");
  tracePath_ = temp_.File("trace.jsonl");
  std::filesystem::create_directories(drive_);
  std::filesystem::create_directories(windir_);
  Boot(BootOptions{});
}

void AppTest::TearDown() {
  if (booted_) plat::Shutdown();
  booted_ = false;
}

void AppTest::Boot(const BootOptions& options) {
  // A test may boot again in mid-case, so a running platform is shut down first; booted_ also
  // tells TearDown whether there is one to stop.
  if (booted_) plat::Shutdown();
  plat::Config config;
  config.backend = plat::BackendKind::Headless;
  config.screenWidth = options.screenWidth;
  config.screenHeight = options.screenHeight;
  config.depth = options.depth;
  config.drives = {{'C', drive_}};
  config.windowsDir = windir_;
  config.tracePath = tracePath_;
  config.batchOutput = options.batchOutput;
  config.takeInstanceLock = false;
  config.memoryBudget = options.memoryBudget;
  if (!options.script.empty() && options.batchOutput.empty()) {
    config.scriptPath = temp_.File("script.txt");
    // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
    // closed before Initialize is given its path.
    std::ofstream(config.scriptPath) << options.script;
  }
  // Without this, Events could return entries from the previous boot. Removing a file that does
  // not exist is no error.
  std::filesystem::remove(tracePath_);
  plat::Initialize(config);
  booted_ = true;

  // Must come before CreateMainWindow: it zeroes hwndMain, which Grayed, WindowRect and
  // WindowTitle rely on.
  ResetApplication();
  LoadStartupTexts();
  if (options.mainWindow) {
    ASSERT_TRUE(RegisterViewerClass());
    ASSERT_NE(CreateMainWindow(), 0);
  }
}

// Drops the first two characters whatever they are, so the path must start with a drive and colon;
// substr throws on a string shorter than two.
std::string AppTest::HostPath(const std::string& dosPath) const {
  std::string rest = dosPath.substr(2);  // after "C:"
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return drive_ + rest;
}

void AppTest::WriteIni(const std::string& content) const {
  std::ofstream(windir_ + "/qw.ini", std::ios::binary | std::ios::trunc) << content;
}

std::vector<qwtest::TraceEvent> AppTest::Events(const std::string& ev) const {
  std::vector<qwtest::TraceEvent> events;
  for (const qwtest::TraceEvent& event : qwtest::ReadTrace(tracePath_)) {
    if (event.Ev() == ev) events.push_back(event);
  }
  return events;
}

std::vector<std::string> AppTest::MessageTexts() const {
  std::vector<std::string> texts;
  for (const qwtest::TraceEvent& event : Events("msgbox")) texts.push_back(event.Str("text"));
  return texts;
}

bool AppTest::Grayed(UINT id) const {
  return (GetMenuState(GetMenu(hwndMain), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

RECT AppTest::WindowRect() const {
  RECT rect;
  GetWindowRect(hwndMain, &rect);
  return rect;
}

std::string AppTest::WindowTitle() const {
  char text[512];
  GetWindowText(hwndMain, text, sizeof text);
  return text;
}

}  // namespace apptest

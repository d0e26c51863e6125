// Set-up shared by the application's unit tests: a fresh headless platform per case
// (640x480, depth 24 unless a test asks otherwise) with C: mapped to a temporary directory
// and the Windows directory in another, the application's records cleared, the start-up
// texts loaded and, on request, the main window created from the real class.
//
// Other test files may include it: derive from apptest::AppTest, or call Boot() yourself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "win16/platform.h"
#include "win16/windows.h"

namespace apptest {

struct BootOptions {
  int screenWidth = 640;
  int screenHeight = 480;
  int depth = 24;
  // Headless script text. Once a script is used up the backend closes the active window
  // every 100 ms, which would end every pause and decode at once: the default keeps the
  // script running for a virtual hour. Batch runs take no script.
  std::string script = "wait 3600000\n";
  std::string batchOutput;  // DOS path of the BMP for a batch run, empty otherwise
  bool mainWindow = true;   // register the class and create the hidden main window
  std::size_t memoryBudget = std::size_t{512} << 20;  // bytes, as the platform's default
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the platform again with other options (SetUp boots with the defaults).
  void Boot(const BootOptions& options);

  // The host path of a DOS path on C: ("C:\\gifs\\a.gif" -> <temp>/c/gifs/a.gif).
  std::string HostPath(const std::string& dosPath) const;
  // Writes qw.ini in the Windows directory.
  void WriteIni(const std::string& content) const;

  // Trace events of one kind written so far ("msgbox", "file", "title", ...).
  std::vector<qwtest::TraceEvent> Events(const std::string& ev) const;
  // Texts of the message boxes shown so far.
  std::vector<std::string> MessageTexts() const;

  // Menu item state of the main window: true when grayed.
  bool Grayed(UINT id) const;
  RECT WindowRect() const;
  std::string WindowTitle() const;

  qwtest::TempDir temp_;
  std::string drive_;    // host directory of C:
  std::string windir_;   // the Windows directory
  std::string tracePath_;
  bool booted_ = false;
};

// Clears every process-wide record of the application.
void ResetApplication();

}  // namespace apptest

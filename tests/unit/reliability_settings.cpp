// The settings file on failing and hostile disks: the Default Path dialog's Save when qw.ini
// cannot be written, and damaged or over-long qw.ini files read at start-up.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/globals.h"
#include "app/settings.h"
#include "app_fixture.h"
#include "support/child.h"
#include "win16/platform.h"

namespace apptest {
namespace {

class ReliabilitySettings : public AppTest {};

// Save in the Default Path dialog with a settings file that cannot be written: message 1528
// owned by the main window, the new path still in effect for this run, nothing left alive
// of the dialog.
TEST_F(ReliabilitySettings, UnwritableSettingsFileShowsItsMessageOnSave) {
  BootOptions options;
  options.script =
      "wait 20\ntype C:\\\nclick @208 5 5\nwait 20\nkey RETURN\nwait 20\nkey ESCAPE\n"
      "wait 3600000\n";
  Boot(options);
  plat::FailFrom(plat::Fault::WriteProfile, 1);
  SendMessage(hwndMain, WM_COMMAND, 203, 0);
  plat::ClearFaults();
  const auto boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Str("text"), "Cannot open file - qw.ini");
  EXPECT_EQ(boxes[0].Str("owner"), "main");
  EXPECT_STREQ(ViewerSettings.defaultPath, "c:\\");
  std::ifstream ini(windir_ + "/qw.ini");
  EXPECT_FALSE(ini.good()) << "a failed write must leave no file behind";
  const auto live = plat::LiveObjectCounts();
  EXPECT_EQ(live.at("dcs"), 0);
  EXPECT_EQ(live.at("local") + live.at("global"), 0);
}

// A qw.ini this user may not write (as nobody: root may write every file) is not replaced by
// the Default Path dialog's Save: its message, and the file as it was.
TEST_F(ReliabilitySettings, AReadOnlySettingsFileIsLeftAsItWasOnSave) {
  if (!qwtest::CanActAsAnotherUser()) GTEST_SKIP() << qwtest::kNeedsRoot;
  BootOptions options;
  options.script =
      "wait 20\ntype C:\\\nclick @208 5 5\nwait 20\nkey RETURN\nwait 20\nkey ESCAPE\n"
      "wait 3600000\n";
  Boot(options);
  const std::string ini = windir_ + "/qw.ini";
  const std::string old = "[Viewer]\nGIF Default Path=c:\\old\n";
  WriteIni(old);
  ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
  ASSERT_EQ(::chown(ini.c_str(), qwtest::kNobody, qwtest::kNobody), 0);
  for (const std::string& dir : {temp_.path(), windir_}) ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(tracePath_.c_str(), 0666), 0);
  const int status = qwtest::RunInChild(
      [&] {
        SendMessage(hwndMain, WM_COMMAND, 203, 0);
        const auto texts = MessageTexts();
        return texts == std::vector<std::string>{"Cannot open file - qw.ini"} ? 0 : 1;
      },
      true);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not the one message expected";
  std::ifstream in(ini, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(windir_),
                          std::filesystem::directory_iterator()),
            1);
}

// A FIFO in place of qw.ini is read as no settings at all, at once.
TEST_F(ReliabilitySettings, AFifoInPlaceOfTheSettingsFileReadsAsNone) {
  ASSERT_EQ(::mkfifo((windir_ + "/qw.ini").c_str(), 0644), 0);
  qwtest::HangGuard guard;
  ReadSettings();
  EXPECT_EQ(ViewerSettings.slideDelay, 2);
}

// Damaged settings files are read without a fault, each value cut to its buffer.
TEST_F(ReliabilitySettings, DamagedSettingsFilesAreReadSafely) {
  const std::string longPath = "c:\\" + std::string(4000, 'x');
  const std::string binary("\x00\x01\xff[Viewer]\x00=\xfe\r\n\x1a", 14);
  struct Case {
    std::string content;
    int delay;
    int recycle;
  };
  const Case cases[] = {
      {"[Viewer]\nGIF Default Path=" + longPath + "\nSlide Show Delay=7\n", 7, 0},
      {binary + "\n[Viewer]\nRecycle=No\n", 2, 0},
      {"[Viewer]\nSlide Show Delay=" + std::string(5000, '9') + "\nRecycle=" +
           std::string(3000, 'Y') + "\n",
       -1, 1},
  };
  for (const Case& c : cases) {
    WriteIni(c.content);
    ReadSettings();
    EXPECT_LT(std::strlen(ViewerSettings.defaultPath), 128u);
    if (c.delay >= 0) {
      EXPECT_EQ(ViewerSettings.slideDelay, c.delay);
    }
    EXPECT_EQ(ViewerSettings.recycle, c.recycle);
  }
}

}  // namespace
}  // namespace apptest

// Set-up shared by the dialog manager's tests: the USER test platform, a script fed to the
// headless backend, small templates built in the test, and a dialog procedure that ends the
// dialog with the command it receives and records what it saw.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "user/dialog_internal.h"
#include "user_fixture.h"

namespace dlgtest {

// Control ids of the small test template.
constexpr int kName = 101;     // edit "&Name"
constexpr int kOk = 1;         // default push button "&OK"
constexpr int kSave = 208;     // push button "&Save"
constexpr int kCancel = 2;     // push button "Cancel"
constexpr int kRecycle = 104;  // auto check box "Rec&ycle"
constexpr int kRadioA = 110;   // auto radio "&Alpha", starts a group
constexpr int kRadioB = 111;   // auto radio "&Beta"
constexpr int kHidden = 120;   // a hidden tab stop
constexpr int kLabel = 130;    // static "&Label:" before the edit box

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

inline const std::vector<plat::res::DialogControl>& TestControls() {
  static const std::vector<plat::res::DialogControl> controls = {
      {"static", "&Label:", kLabel, 4, 4, 40, 8, kChild | SS_LEFT},
      {"edit", "", kName, 4, 14, 80, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
      {"button", "&OK", kOk, 100, 4, 50, 14, kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {"button", "&Save", kSave, 100, 22, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
      {"button", "Cancel", kCancel, 100, 40, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
      {"button", "Hidden", kHidden, 100, 58, 50, 14, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON},
      {"button", "Rec&ycle", kRecycle, 4, 32, 60, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX},
      {"button", "&Alpha", kRadioA, 8, 52, 56, 10,
       kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON},
      {"button", "&Beta", kRadioB, 8, 63, 56, 10, kChild | BS_AUTORADIOBUTTON},
      {"button", "Group", 700, 2, 43, 70, 33, kChild | WS_GROUP | BS_GROUPBOX},
  };
  return controls;
}

inline plat::res::DialogTemplate TestTemplate(const std::vector<plat::res::DialogControl>& controls) {
  plat::res::DialogTemplate t{};
  t.name = "TESTDLG";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.x = 10;
  t.y = 10;
  t.cx = 160;
  t.cy = 80;
  t.caption = "Test Dialog";
  t.menu = "";
  t.className = "";
  t.pointSize = 8;
  t.faceName = "Helv";
  t.controls = controls.data();
  t.controlCount = static_cast<int>(controls.size());
  return t;
}

// What the test dialog procedure does before its default: the test's own handler first (true
// when it handled the message), then WM_COMMAND from a push button (or IDCANCEL) ends the
// dialog with the command's id.
using DlgHandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, BOOL&)>;
inline DlgHandler& Handler() {
  static DlgHandler handler;
  return handler;
}
struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
inline std::vector<Seen>& SeenLog() {
  static std::vector<Seen> log;
  return log;
}

inline BOOL TestDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  SeenLog().push_back(Seen{msg, wp, lp});
  BOOL result = FALSE;
  if (Handler() && Handler()(dlg, msg, wp, lp, result)) return result;
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND) {
    int id = wp;
    if (id == kOk || id == kSave || id == kCancel || id == kHidden) {
      EndDialog(dlg, id);
      return TRUE;
    }
  }
  return FALSE;
}

class DialogTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Handler() = nullptr;
    SeenLog().clear();
  }
  void TearDown() override {
    Handler() = nullptr;
    UserTest::TearDown();
  }
  // Feeds the backend a new script (its clock starts again at 0).
  void UseScript(const std::string& text) {
    plat::backend::Shutdown();
    plat::Config config;
    config.scriptPath = WriteScript(text);
    ASSERT_TRUE(plat::backend::Initialize(config));
  }
  void TraceTo(const std::string& path) { plat::trace::Open(path); }

  int RunTestDialog(HWND owner, const std::vector<plat::res::DialogControl>& controls = TestControls()) {
    plat::res::DialogTemplate t = TestTemplate(controls);
    return plat::user::DialogBoxFromTemplate(0, t, owner, reinterpret_cast<FARPROC>(TestDlgProc), 0,
                                             "TESTDLG");
  }
  HWND CreateTestDialog(HWND owner, const std::vector<plat::res::DialogControl>& controls = TestControls()) {
    plat::res::DialogTemplate t = TestTemplate(controls);
    return plat::user::CreateDialogFromTemplate(0, t, owner, reinterpret_cast<FARPROC>(TestDlgProc),
                                                0, "TESTDLG");
  }
};

}  // namespace dlgtest

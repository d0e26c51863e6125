// The dialog manager: the modal loop and its owner, keyboard navigation (Tab, arrows, Enter,
// Escape, mnemonics), the dialog item calls, dialog units, templates from the resources,
// subclassing and the trace.

#include <fstream>
#include <sstream>

#include "dialog_fixture.h"
#include "user/controls/control_state.h"
#include "user/wnd.h"

namespace dlgtest {
namespace {

using plat::res::DialogControl;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(DialogTest, KeysEndTheDialogWithTheCommandTheyStandFor) {
  struct Case {
    const char* script;
    int result;
  } cases[] = {
      {"key RETURN", kOk},                        // focus on the edit box: the default button
      {"key ESCAPE", kCancel},                    // IDCANCEL
      {"key TAB\nkey TAB\nkey RETURN", kSave},    // Enter on a focused push button
      {"key SHIFT+TAB\nkey SHIFT+TAB\nkey SHIFT+TAB\nkey SPACE", kCancel},  // backwards, wraps
      {"key ALT+S", kSave},                       // a mnemonic with Alt
      {"type s", kName},                          // a typed letter goes into the edit box
      {"key TAB\ntype s", kSave},                 // ... but on a button it is a mnemonic
      {"key TAB\ntype L\nkey TAB\nkey RETURN", kOk},  // a label's mnemonic goes to the edit box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    UseScript(std::string(c.script) + "\nwait 3600000\n");
    HWND main = MakeMain();
    ShowWindow(main, SW_SHOW);
    Handler() = [](HWND dlg, UINT msg, WPARAM, LPARAM, BOOL&) {
      // An edit box that received text ends the dialog with its id.
      if (msg == WM_COMMAND && GetWindowTextLength(GetDlgItem(dlg, kName)) > 0)
        EndDialog(dlg, kName);
      return false;
    };
    EXPECT_EQ(RunTestDialog(main), c.result);
    DestroyWindow(main);
  }
}

TEST_F(DialogTest, OwnerIsDisabledWhileTheDialogRunsAndActiveAfter) {
  UseScript("key ESCAPE\nwait 3600000\n");
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  bool ownerEnabledInside = true;
  HWND dialogActive = 0;
  Handler() = [&](HWND dlg, UINT msg, WPARAM wp, LPARAM, BOOL&) {
    if (msg == WM_COMMAND && wp == IDCANCEL) {
      ownerEnabledInside = IsWindowEnabled(main) != 0;
      dialogActive = GetActiveWindow() == dlg ? dlg : 0;
    }
    return false;
  };
  EXPECT_EQ(RunTestDialog(main), IDCANCEL);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_NE(dialogActive, 0);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_FALSE(IsWindow(dialogActive));
  // The owner heard of both changes.
  auto enables = usertest::Of(main, WM_ENABLE);
  ASSERT_EQ(enables.size(), 2u);
  EXPECT_EQ(enables[0].wp, FALSE);
  EXPECT_EQ(enables[1].wp, TRUE);
}

TEST_F(DialogTest, CloseCommandAndEndingInsideInitDialog) {
  UseScript("close\nwait 3600000\n");
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  EXPECT_EQ(RunTestDialog(main), IDCANCEL);  // the close command is IDCANCEL

  // A dialog ended while it is being set up is never shown and returns at once.
  Handler() = [](HWND dlg, UINT msg, WPARAM, LPARAM, BOOL&) {
    if (msg == WM_INITDIALOG) EndDialog(dlg, 42);
    return false;
  };
  SeenLog().clear();
  EXPECT_EQ(RunTestDialog(main), 42);
  for (const Seen& s : SeenLog()) EXPECT_NE(s.msg, WM_SHOWWINDOW);
  EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(DialogTest, InitDialogResultDecidesTheFocus) {
  HWND main = MakeMain();
  // TRUE: the first control with WS_TABSTOP, the edit box (the label before it has none).
  HWND dlg = CreateTestDialog(main);
  ShowWindow(dlg, SW_SHOW);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kName));
  ASSERT_FALSE(SeenLog().empty());
  auto init = std::find_if(SeenLog().begin(), SeenLog().end(),
                           [](const Seen& s) { return s.msg == WM_INITDIALOG; });
  ASSERT_NE(init, SeenLog().end());
  EXPECT_EQ(init->wp, GetDlgItem(dlg, kName));  // wParam names that control
  DestroyWindow(dlg);

  // FALSE after setting the focus itself: the focus stays where the procedure put it.
  Handler() = [](HWND d, UINT msg, WPARAM, LPARAM, BOOL& result) {
    if (msg != WM_INITDIALOG) return false;
    SetFocus(GetDlgItem(d, kCancel));
    result = FALSE;
    return true;
  };
  dlg = CreateTestDialog(main);
  ShowWindow(dlg, SW_SHOW);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kCancel));
  DestroyWindow(dlg);
}

TEST_F(DialogTest, TabAndGroupOrderSkipHiddenAndDisabledControlsAndWrap) {
  HWND main = MakeMain();
  HWND dlg = CreateTestDialog(main);
  auto item = [&](int id) { return GetDlgItem(dlg, id); };
  EnableWindow(item(kSave), FALSE);
  struct Step {
    int from;
    BOOL previous;
    int to;
  } tab[] = {
      {kName, FALSE, kOk},  {kOk, FALSE, kCancel},  // Save is disabled, Hidden is hidden
      {kCancel, FALSE, kRecycle}, {kRadioA, FALSE, kName},  // wraps to the start
      {kName, TRUE, kRadioA},     {kRecycle, TRUE, kCancel},
  };
  for (const Step& s : tab)
    EXPECT_EQ(GetNextDlgTabItem(dlg, item(s.from), s.previous), item(s.to)) << s.from;
  // Groups run from a WS_GROUP control up to the next one, cyclically.
  Step group[] = {
      {kRadioA, FALSE, kRadioB}, {kRadioB, FALSE, kRadioA}, {kRadioA, TRUE, kRadioB},
      {kOk, FALSE, kCancel},     {kCancel, FALSE, kRecycle}, {kOk, TRUE, kRecycle},
  };
  for (const Step& s : group)
    EXPECT_EQ(GetNextDlgGroupItem(dlg, item(s.from), s.previous), item(s.to)) << s.from;
  DestroyWindow(dlg);
}

TEST_F(DialogTest, CheckBoxAndRadioButtonsFollowClicksSpaceAndArrows) {
  // The check box: Tab to it, Space toggles; a click toggles back and on again.
  UseScript(
      "key TAB\nkey TAB\nkey TAB\nkey TAB\nkey SPACE\nclick @104 5 5\nclick @104 5 5\n"
      "key TAB\nkey DOWN\nkey ALT+A\nkey DOWN\nkey ESCAPE\nwait 3600000\n");
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  std::vector<UINT> checks;  // the check box's state at every BN_CLICKED
  std::vector<int> radio;    // which radio button is checked at each radio BN_CLICKED
  Handler() = [&](HWND dlg, UINT msg, WPARAM wp, LPARAM lp, BOOL&) {
    if (msg != WM_COMMAND || HIWORD(static_cast<DWORD>(lp)) != BN_CLICKED) return false;
    EXPECT_EQ(LOWORD(static_cast<DWORD>(lp)), GetDlgItem(dlg, wp));  // (button, BN_CLICKED)
    if (wp == kRecycle) checks.push_back(IsDlgButtonChecked(dlg, kRecycle));
    if (wp == kRadioA || wp == kRadioB)
      radio.push_back(IsDlgButtonChecked(dlg, kRadioA) ? kRadioA
                      : IsDlgButtonChecked(dlg, kRadioB) ? kRadioB : 0);
    return false;
  };
  EXPECT_EQ(RunTestDialog(main), IDCANCEL);
  EXPECT_EQ(checks, (std::vector<UINT>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
  // Tab lands on Alpha (unchecked, no click); Down moves to Beta and checks it; Alt+A
  // chooses Alpha; Down again Beta. Only one of them is checked at a time.
  EXPECT_EQ(radio, (std::vector<int>{kRadioB, kRadioA, kRadioB}));
}

TEST_F(DialogTest, DefaultBorderFollowsTheFocusedPushButton) {
  HWND main = MakeMain();
  HWND dlg = CreateTestDialog(main);
  ShowWindow(dlg, SW_SHOW);
  auto code = [&](int id) { return SendDlgItemMessage(dlg, id, WM_GETDLGCODE, 0, 0); };
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(kOk, DC_HASDEFID));
  EXPECT_TRUE(code(kOk) & DLGC_DEFPUSHBUTTON);
  MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  IsDialogMessage(dlg, &tab);  // edit -> OK
  tab.hwnd = GetFocus();
  IsDialogMessage(dlg, &tab);  // OK -> Save
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kSave));
  EXPECT_TRUE(code(kSave) & DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(code(kOk) & DLGC_UNDEFPUSHBUTTON);
  tab.hwnd = GetFocus();
  IsDialogMessage(dlg, &tab);  // Save -> Cancel
  tab.hwnd = GetFocus();
  IsDialogMessage(dlg, &tab);  // Cancel -> check box: the default button has it back
  EXPECT_TRUE(code(kOk) & DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(code(kCancel) & DLGC_UNDEFPUSHBUTTON);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, ItemTextAndNumbers) {
  HWND main = MakeMain();
  HWND dlg = CreateTestDialog(main);
  struct Case {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  } cases[] = {
      {"42", FALSE, 42, TRUE},       {"  7 ", FALSE, 7, TRUE},   {"65535", FALSE, 65535, TRUE},
      {"65536", FALSE, 0, FALSE},    {"", FALSE, 0, FALSE},      {"12s", FALSE, 0, FALSE},
      {"-5", FALSE, 0, FALSE},       {"-5", TRUE, 0xFFFB, TRUE}, {"32768", TRUE, 0, FALSE},
      {"-32768", TRUE, 0x8000, TRUE},
  };
  for (const Case& c : cases) {
    SetDlgItemText(dlg, kName, c.text);
    BOOL translated = 2;
    EXPECT_EQ(GetDlgItemInt(dlg, kName, &translated, c.isSigned), c.value) << c.text;
    EXPECT_EQ(translated, c.translated) << c.text;
  }
  SetDlgItemInt(dlg, kName, 65535, FALSE);
  char buffer[4];
  EXPECT_EQ(GetDlgItemText(dlg, kName, buffer, sizeof buffer), 3u);  // cut to the buffer
  EXPECT_STREQ(buffer, "655");
  SetDlgItemInt(dlg, kName, 0xFFFF, TRUE);
  char full[16];
  GetDlgItemText(dlg, kName, full, sizeof full);
  EXPECT_STREQ(full, "-1");
  // An id that is not there: empty text, no control.
  EXPECT_EQ(GetDlgItemText(dlg, 999, full, sizeof full), 0u);
  EXPECT_STREQ(full, "");
  EXPECT_EQ(GetDlgItem(dlg, 999), 0);
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, kSave)), kSave);
  CheckDlgButton(dlg, kRecycle, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRecycle), BST_CHECKED);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, DialogUnitsComeFromTheTemplateFont) {
  HWND main = MakeMain();
  HWND dlg = CreateTestDialog(main);
  RECT units{0, 0, 4, 8};
  MapDialogRect(dlg, &units);
  // The Helv 8-point base: an average letter width and a cell height of the dialog font.
  EXPECT_GT(units.right, 3);
  EXPECT_LT(units.right, units.bottom);
  RECT client;
  GetClientRect(dlg, &client);
  RECT size{0, 0, 160, 80};
  MapDialogRect(dlg, &size);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  // A control's rectangle is its template rectangle in those units.
  RECT button;
  GetWindowRect(GetDlgItem(dlg, kSave), &button);
  POINT origin{0, 0};
  ClientToScreen(dlg, &origin);
  RECT expected{100, 22, 150, 36};
  MapDialogRect(dlg, &expected);
  EXPECT_EQ(button.left - origin.x, expected.left);
  EXPECT_EQ(button.top - origin.y, expected.top);
  EXPECT_EQ(button.right - button.left, expected.right - expected.left);
  // The system font's base units differ from the template font's.
  LONG base = GetDialogBaseUnits();
  EXPECT_GT(HIWORD(static_cast<DWORD>(base)), units.bottom);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, EveryTemplateOfTheModuleLoadsWithAllItsControls) {
  HWND main = MakeMain();
  const plat::res::ModuleResources& module = plat::res::kModule;
  ASSERT_GT(module.dialogCount, 0);
  const std::size_t states = plat::user::LiveControlStates();
  for (int i = 0; i < module.dialogCount; ++i) {
    const plat::res::DialogTemplate& t = module.dialogs[i];
    SCOPED_TRACE(t.name);
    HWND dlg = plat::user::CreateDialogFromTemplate(plat::kModuleInstance, t, main,
                                                    reinterpret_cast<FARPROC>(TestDlgProc), 0, t.name);
    ASSERT_NE(dlg, 0);
    // A state for the dialog and for each control, and one more for each combo box's list;
    // all of them go with the dialog.
    std::size_t combos = 0;
    for (int k = 0; k < t.controlCount; ++k)
      combos += std::string_view(t.controls[k].className) == "combobox" ? 1 : 0;
    EXPECT_EQ(plat::user::LiveControlStates() - states,
              1 + static_cast<std::size_t>(t.controlCount) + combos);
    for (int k = 0; k < t.controlCount; ++k) {
      if (t.controls[k].id == -1) continue;
      HWND ctl = GetDlgItem(dlg, t.controls[k].id);
      EXPECT_NE(ctl, 0) << t.controls[k].id;
    }
    // A picture of each for a person to look at.
    ShowWindow(dlg, SW_SHOW);
    Drain();
    plat::user::SnapWindow(dlg, false, testing::TempDir() + "template_" + t.name + ".png");
    std::string caption(64, '\0');
    GetWindowText(dlg, caption.data(), static_cast<int>(caption.size()));
    EXPECT_STREQ(caption.c_str(), t.caption);
    DestroyWindow(dlg);
    EXPECT_EQ(plat::user::LiveControlStates(), states);
  }
}

TEST_F(DialogTest, DialogBoxByNameAndItsRefusals) {
  UseScript("key RETURN\nwait 3600000\n");
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  Handler() = [](HWND dlg, UINT msg, WPARAM wp, LPARAM, BOOL& result) {
    if (msg != WM_COMMAND) return false;
    EndDialog(dlg, 1000 + wp);
    result = TRUE;
    return true;
  };
  // ABOUT's default button is OK (1).
  EXPECT_EQ(DialogBox(plat::kModuleInstance, "about", main, reinterpret_cast<FARPROC>(TestDlgProc)),
            1001);
  EXPECT_EQ(DialogBox(plat::kModuleInstance, "NOSUCH", main, reinterpret_cast<FARPROC>(TestDlgProc)),
            -1);
  EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(DialogTest, SubclassedGroupBoxChainsToItsOldProcedure) {
  HWND main = MakeMain();
  HWND dlg = CreateTestDialog(main);
  HWND group = GetDlgItem(dlg, 700);
  static FARPROC oldProc = 0;
  static int painted = 0;
  static int destroyed = 0;
  painted = destroyed = 0;
  auto subclass = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_PAINT) ++painted;
    if (msg == WM_DESTROY) {
      ++destroyed;
      SetWindowLong(hwnd, GWL_WNDPROC, oldProc);
    }
    return CallWindowProc(oldProc, hwnd, msg, wp, lp);
  };
  LRESULT (*proc)(HWND, UINT, WPARAM, LPARAM) = subclass;
  FARPROC before = static_cast<FARPROC>(GetWindowLong(group, GWL_WNDPROC));
  oldProc = static_cast<FARPROC>(SetWindowLong(group, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  EXPECT_EQ(oldProc, before);
  // Chained messages get the group box's own answers.
  EXPECT_EQ(SendMessage(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  EXPECT_EQ(SendMessage(group, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  ShowWindow(dlg, SW_SHOW);
  UpdateWindow(dlg);
  Drain();
  EXPECT_EQ(painted, 1);
  // The old procedure painted the frame: its top-left corner is black in the dialog.
  HDC dc = GetDC(dlg);
  RECT r{2, 43, 72, 76};
  MapDialogRect(dlg, &r);
  EXPECT_EQ(GetPixel(dc, r.left, r.bottom - 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, (r.left + r.right) / 2, r.bottom - 1), RGB(0, 0, 0));
  ReleaseDC(dlg, dc);
  DestroyWindow(dlg);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(DialogTest, ButtonDestroyedByItsOwnNotificationIsLeftAlone) {
  HWND main = MakeMain();
  HWND dlg = CreateTestDialog(main);
  Handler() = [](HWND d, UINT msg, WPARAM wp, LPARAM, BOOL& result) {
    if (msg != WM_COMMAND || wp != kRecycle) return false;
    DestroyWindow(GetDlgItem(d, kRecycle));
    result = TRUE;
    return true;
  };
  HWND box = GetDlgItem(dlg, kRecycle);
  SendMessage(box, WM_KEYDOWN, VK_SPACE, 0);
  SendMessage(box, WM_KEYUP, VK_SPACE, 0);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(GetDlgItem(dlg, kRecycle), 0);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, TraceNamesTheTemplateInDialogAndWindowEvents) {
  std::string path = testing::TempDir() + "dialog_trace.jsonl";
  TraceTo(path);
  UseScript("key ESCAPE\nwait 3600000\n");
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  EXPECT_EQ(RunTestDialog(main), IDCANCEL);
  plat::trace::Close();
  std::string trace = ReadFile(path);
  std::size_t open = trace.find("\"ev\":\"dialog\",\"template\":\"TESTDLG\",\"event\":\"open\"");
  std::size_t shown = trace.find("\"ev\":\"window\",\"which\":\"TESTDLG\"", open);
  std::size_t visible = trace.find("\"visible\":true", shown);
  std::size_t hidden = trace.find("\"visible\":false", visible);
  std::size_t close = trace.find(
      "\"ev\":\"dialog\",\"template\":\"TESTDLG\",\"event\":\"close\",\"result\":2", hidden);
  EXPECT_NE(open, std::string::npos) << trace;
  EXPECT_NE(visible, std::string::npos) << trace;
  EXPECT_NE(hidden, std::string::npos) << trace;
  EXPECT_NE(close, std::string::npos) << trace;
}

class BatchDialogTest : public DialogTest {
 protected:
  void Configure(plat::Config& config) override { config.batchOutput = "C:\\out.bmp"; }
};

TEST_F(BatchDialogTest, DialogBoxReturnsAtOnceInBatchMode) {
  HWND main = MakeMain();
  EXPECT_EQ(DialogBox(plat::kModuleInstance, "ABOUT", main, reinterpret_cast<FARPROC>(TestDlgProc)),
            -1);
  EXPECT_TRUE(SeenLog().empty());  // not even created
}

}  // namespace
}  // namespace dlgtest

// The message box as a modal dialog: its buttons by style, Enter, Escape and mnemonics, the
// owner disabled while it runs, the trace, and its layout.

#include <fstream>
#include <sstream>

#include "dialog_fixture.h"

namespace dlgtest {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using MessageBoxTest = DialogTest;

TEST_F(MessageBoxTest, KeysGiveTheButtonsOfEachStyle) {
  struct Case {
    UINT style;
    const char* script;
    int result;
  } cases[] = {
      {MB_OK, "key RETURN", IDOK},
      {MB_OK, "key ESCAPE", IDOK},  // a box with only OK: Escape is OK
      {MB_OKCANCEL, "key ESCAPE", IDCANCEL},
      {MB_OKCANCEL, "key TAB\nkey RETURN", IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, "key Y", IDYES},
      {MB_YESNO | MB_ICONQUESTION, "key N", IDNO},
      {MB_YESNO, "key ALT+N", IDNO},
      {MB_YESNO, "key RETURN", IDYES},
      {MB_YESNO | MB_DEFBUTTON2, "key RETURN", IDNO},
      {MB_YESNO, "key ESCAPE\nclose\nkey N", IDNO},  // no Cancel: Escape and Close do nothing
      {MB_YESNOCANCEL | MB_ICONEXCLAMATION, "key ESCAPE", IDCANCEL},
      {MB_YESNOCANCEL, "close", IDCANCEL},
      {MB_RETRYCANCEL | MB_ICONSTOP, "key R", IDRETRY},
      {MB_ABORTRETRYIGNORE, "key I", IDIGNORE},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, "key SPACE", IDIGNORE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " style " + std::to_string(c.style));
    UseScript(std::string(c.script) + "\nwait 3600000\n");
    HWND main = MakeMain();
    ShowWindow(main, SW_SHOW);
    EXPECT_EQ(MessageBox(main, "Replace the file?", "Viewer", c.style), c.result);
    DestroyWindow(main);
  }
}

TEST_F(MessageBoxTest, OwnerIsDisabledWhileTheBoxRunsAndTheTraceRecordsIt) {
  std::string path = testing::TempDir() + "msgbox_dialog_trace.jsonl";
  TraceTo(path);
  UseScript("key RETURN\nwait 3600000\n");
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  EXPECT_EQ(MessageBox(main, "Directory does not exist!\nc:\\x", "Viewer",
                       MB_OK | MB_ICONEXCLAMATION),
            IDOK);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(GetActiveWindow(), main);
  auto enables = usertest::Of(main, WM_ENABLE);
  ASSERT_EQ(enables.size(), 2u);
  EXPECT_EQ(enables[0].wp, FALSE);
  EXPECT_EQ(enables[1].wp, TRUE);
  plat::trace::Close();
  std::string trace = ReadFile(path);
  std::size_t shown = trace.find("\"ev\":\"window\",\"which\":\"msgbox\"");
  std::size_t visible = trace.find("\"visible\":true", shown);
  std::size_t box = trace.find(
      "\"ev\":\"msgbox\",\"owner\":\"main\",\"caption\":\"Viewer\","
      "\"text\":\"Directory does not exist!\\nc:\\\\x\",\"style\":48,\"result\":1");
  EXPECT_NE(visible, std::string::npos) << trace;
  EXPECT_NE(box, std::string::npos) << trace;
  EXPECT_GT(box, visible);
  EXPECT_EQ(trace.find("\"ev\":\"dialog\""), std::string::npos);  // boxes are no dialogs
}

TEST_F(MessageBoxTest, BoxIsCentredOnTheScreenAndFitsItsTextAndButtons) {
  UseScript("wait 10\nkey RETURN\nwait 3600000\n");
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  RECT boxRect{}, text{}, yes{}, no{};
  usertest::CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
    // The owner is told it went inactive once the box is up: measure then.
    if (msg == WM_NCACTIVATE && hwnd == main && GetActiveWindow() != main) {
      HWND box = GetActiveWindow();
      GetWindowRect(box, &boxRect);
      GetWindowRect(GetDlgItem(box, 0xFFFF), &text);
      GetWindowRect(GetDlgItem(box, IDYES), &yes);
      GetWindowRect(GetDlgItem(box, IDNO), &no);
    }
    return false;
  };
  std::string line = "A line of text long enough to need a wide box";
  MessageBox(main, (line + "\n" + line + "\n" + line).c_str(), "Viewer", MB_YESNO | MB_ICONQUESTION);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_GT(boxRect.right, boxRect.left);
  EXPECT_LE(std::abs((boxRect.left + boxRect.right) - sw), 1);
  EXPECT_LE(std::abs((boxRect.top + boxRect.bottom) - sh), 1);
  // Three lines of text, the icon on their left, the buttons side by side below.
  EXPECT_GE(text.bottom - text.top, 3 * 12);
  EXPECT_GT(text.left, boxRect.left + GetSystemMetrics(SM_CXICON));
  EXPECT_GE(yes.top, text.bottom);
  EXPECT_EQ(yes.top, no.top);
  EXPECT_EQ(yes.right - yes.left, no.right - no.left);
  EXPECT_LT(yes.right, no.left);
  EXPECT_LT(no.right, boxRect.right);
}

// The caption is drawn beside the system menu box with 2 pixels either side: a box with a
// short text is widened until its caption shows whole, but never beyond the screen.
TEST_F(MessageBoxTest, BoxIsAtLeastAsWideAsItsCaptionUpToTheScreen) {
  const std::string longest(200, 'W');
  for (const std::string& caption :
       {std::string("A program's long title, as the string table has it"), longest}) {
    SCOPED_TRACE(caption);
    UseScript("wait 10\nkey RETURN\nwait 3600000\n");
    HWND main = MakeMain();
    ShowWindow(main, SW_SHOW);
    RECT boxRect{}, client{};
    usertest::CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
      if (msg == WM_NCACTIVATE && hwnd == main && GetActiveWindow() != main) {
        GetWindowRect(GetActiveWindow(), &boxRect);
        GetClientRect(GetActiveWindow(), &client);
      }
      return false;
    };
    MessageBox(main, "Overwrite?", caption.c_str(), MB_YESNO | MB_ICONQUESTION);
    usertest::CurrentHandler() = nullptr;
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    int extent = LOWORD(GetTextExtent(dc, caption.c_str(), static_cast<int>(caption.size())));
    DeleteDC(dc);
    int sw = GetSystemMetrics(SM_CXSCREEN);
    ASSERT_GT(boxRect.right, boxRect.left);
    if (caption == longest) {
      EXPECT_EQ(boxRect.right - boxRect.left, sw);
    } else {
      ASSERT_LT(extent + 100, sw);
      EXPECT_GE(client.right - GetSystemMetrics(SM_CXSIZE) - 1 - 4, extent);
    }
    DestroyWindow(main);
  }
}

TEST_F(MessageBoxTest, BoxWithoutAnOwnerStillRuns) {
  UseScript("key RETURN\nwait 3600000\n");
  EXPECT_EQ(MessageBox(0, "No owner", "Viewer", MB_OKCANCEL), IDOK);
}

// A box owned by the main window while a modal dialog keeps the main window disabled: when
// it closes, the dialog is active again and its keys reach it (Escape ends it).
TEST_F(MessageBoxTest, ClosingABoxOfTheDisabledOwnerGivesTheModalDialogItsKeysBack) {
  UseScript("key ALT+S\nkey RETURN\nkey ESCAPE\nwait 3600000\n");
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  HWND activeAfterBox = 0;
  HWND dialog = 0;
  Handler() = [&](HWND dlg, UINT msg, WPARAM wp, LPARAM, BOOL& result) {
    if (msg != WM_COMMAND || wp != kSave) return false;
    dialog = dlg;
    EXPECT_FALSE(IsWindowEnabled(main));
    EXPECT_EQ(MessageBox(main, "Cannot open file - qw.ini", "Viewer", MB_OK), IDOK);
    activeAfterBox = GetActiveWindow();
    result = TRUE;
    return true;
  };
  EXPECT_EQ(RunTestDialog(main), kCancel);
  EXPECT_NE(dialog, HWND{0});
  EXPECT_EQ(activeAfterBox, dialog);
  EXPECT_EQ(GetActiveWindow(), main);
}

}  // namespace
}  // namespace dlgtest

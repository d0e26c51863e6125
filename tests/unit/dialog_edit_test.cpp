// The single-line edit control: selection with the 16-bit EM_SETSEL packing, typing over a
// selection, the keys, case conversion, the text limit and the width limit without
// ES_AUTOHSCROLL.

#include "dialog_fixture.h"

namespace dlgtest {
namespace {

class EditTest : public DialogTest {
 protected:
  HWND MakeEdit(DWORD style, const char* text = "", int width = 120) {
    main_ = MakeMain();
    ShowWindow(main_, SW_SHOW);
    HWND edit = CreateWindow("EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 5, 5, width,
                             20, main_, static_cast<HMENU>(101), 0, nullptr);
    SetFocus(edit);
    return edit;
  }
  static std::string Text(HWND edit) {
    char buffer[256];
    GetWindowText(edit, buffer, sizeof buffer);
    return buffer;
  }
  static void Type(HWND edit, const std::string& s) {
    for (char c : s) SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
  }
  static std::pair<int, int> Sel(HWND edit) {
    auto packed = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
    return {LOWORD(packed), HIWORD(packed)};
  }
  HWND main_ = 0;
};

TEST_F(EditTest, SelectionPackingAndTypingOverIt) {
  HWND edit = MakeEdit(ES_AUTOHSCROLL, "c:\\gifs");
  struct Case {
    LPARAM sel;
    std::pair<int, int> got;
    const char* typed;
    const char* after;
  } cases[] = {
      {MAKELPARAM(0, 0x7FFF), {0, 7}, "d:", "d:"},          // all of it, as the dialogs select
      {MAKELPARAM(1, 1), {1, 1}, "x", "dx:"},               // a caret only
      {MAKELPARAM(3, 0), {0, 3}, "", "dx:"},                // ends in either order
      {MAKELPARAM(2, 0xFFFF), {2, 3}, "\\", "dx\\"},        // an end past the text is its end
  };
  SetWindowText(edit, "c:\\gifs");
  for (const Case& c : cases) {
    EXPECT_TRUE(SendMessage(edit, EM_SETSEL, 0, c.sel));
    EXPECT_EQ(Sel(edit), c.got) << c.after;
    Type(edit, c.typed);
    EXPECT_EQ(Text(edit), c.after);
  }
  // Backspace takes the character before the caret, Delete the one after, or the selection.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(1, 1));
  SendMessage(edit, WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(Text(edit), "x\\");
  SendMessage(edit, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Text(edit), "\\");
  SendMessage(edit, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(Sel(edit), std::make_pair(1, 1));
  SendMessage(edit, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(Sel(edit), std::make_pair(0, 0));
}

TEST_F(EditTest, ShiftArrowsExtendTheSelection) {
  UseScript("key END\nkey SHIFT+LEFT\nkey SHIFT+LEFT\nwait 3600000\n");
  HWND edit = MakeEdit(ES_AUTOHSCROLL, "abcd");
  Drain();
  Drain();
  Drain();
  EXPECT_EQ(Sel(edit), std::make_pair(2, 4));
  Type(edit, "Z");
  EXPECT_EQ(Text(edit), "abZ");
}

// The keys the file dialogs' name box relies on, as typed: Shift with Home and End selects
// to either end, Backspace and Delete take the selection or one character.
TEST_F(EditTest, KeysSelectToTheEndsAndDeleteTheSelection) {
  struct Case {
    const char* keys;
    const char* text;
    std::pair<int, int> sel;
  } cases[] = {
      {"key SHIFT+HOME\n", "a.gif", {0, 5}},
      {"key HOME\nkey RIGHT\nkey SHIFT+END\n", "a.gif", {1, 5}},
      {"key SHIFT+HOME\nkey BACK\n", "", {0, 0}},
      {"key HOME\nkey SHIFT+RIGHT\nkey SHIFT+RIGHT\nkey DELETE\n", "gif", {0, 0}},
      {"key LEFT\nkey BACK\n", "a.gf", {3, 3}},
      {"key HOME\nkey DELETE\n", ".gif", {0, 0}},
      {"key SHIFT+LEFT\nkey SHIFT+LEFT\nkey LEFT\n", "a.gif", {3, 3}},  // to the selection's start
  };
  for (const Case& c : cases) {
    UseScript(std::string(c.keys) + "wait 3600000\n");
    HWND edit = MakeEdit(ES_AUTOHSCROLL, "a.gif");
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(5, 5));
    for (int i = 0; i < 6; ++i) Drain();
    EXPECT_EQ(Text(edit), c.text) << c.keys;
    EXPECT_EQ(Sel(edit), c.sel) << c.keys;
    DestroyWindow(main_);
  }
}

TEST_F(EditTest, LowerCaseLimitAndWidth) {
  // ES_LOWERCASE lowers what is typed and what is set.
  HWND lower = MakeEdit(ES_LOWERCASE | ES_AUTOHSCROLL, "C:\\GIFS");
  EXPECT_EQ(Text(lower), "c:\\gifs");
  SendMessage(lower, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  Type(lower, "D:\\Pics");
  EXPECT_EQ(Text(lower), "d:\\pics");
  SetDlgItemText(main_, 101, "X.GIF");  // through WM_SETTEXT
  EXPECT_EQ(Text(lower), "x.gif");

  // EM_LIMITTEXT stops typing at the limit and tells the parent.
  SendMessage(lower, EM_LIMITTEXT, 6, 0);
  SendMessage(lower, EM_SETSEL, 0, MAKELPARAM(0x7FFF, 0x7FFF));
  Type(lower, "abc");
  EXPECT_EQ(Text(lower), "x.gifa");
  bool maxText = false;
  for (const auto& r : usertest::Of(main_, WM_COMMAND))
    if (r.wp == 101 && HIWORD(static_cast<DWORD>(r.lp)) == EN_MAXTEXT) maxText = true;
  EXPECT_TRUE(maxText);

  // Without ES_AUTOHSCROLL the text must fit the control; with it, it scrolls.
  HWND narrow = MakeEdit(0, "", 40);
  Type(narrow, std::string(40, 'w'));
  std::string fitted = Text(narrow);
  EXPECT_GT(fitted.size(), 0u);
  EXPECT_LT(fitted.size(), 40u);
  HWND wide = MakeEdit(ES_AUTOHSCROLL, "", 40);
  Type(wide, std::string(40, 'w'));
  EXPECT_EQ(Text(wide).size(), 40u);
}

TEST_F(EditTest, ChangesAndFocusAreNotified) {
  HWND edit = MakeEdit(ES_AUTOHSCROLL);
  usertest::Log().clear();
  Type(edit, "a");
  SetFocus(main_);
  std::vector<WORD> codes;
  for (const auto& r : usertest::Of(main_, WM_COMMAND)) {
    EXPECT_EQ(LOWORD(static_cast<DWORD>(r.lp)), edit);
    codes.push_back(HIWORD(static_cast<DWORD>(r.lp)));
  }
  EXPECT_EQ(codes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_KILLFOCUS}));
  EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
}

}  // namespace
}  // namespace dlgtest

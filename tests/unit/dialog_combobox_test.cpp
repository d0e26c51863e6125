// The drop-down-list combo box in a dialog: its messages, the keys and the mouse with the list
// closed and open, the notifications, the drop-down list as a popup of its own that reaches
// past the dialog, and `snap screen`, which shows it.

#include "dialog_fixture.h"
#include "support/png_reader.h"
#include "user/wnd.h"

namespace dlgtest {
namespace {

constexpr int kDrives = 1137;
constexpr int kFiles = 1120;

const std::vector<plat::res::DialogControl>& ComboControls() {
  static const std::vector<plat::res::DialogControl> controls = {
      {"listbox", "", kFiles, 4, 4, 70, 60,
       kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_MULTIPLESEL |
           LBS_EXTENDEDSEL},
      // 60 units tall with its list: the list reaches below the 80-unit dialog.
      {"combobox", "", kDrives, 80, 50, 70, 60,
       kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT},
      {"button", "OK", kOk, 100, 4, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {"button", "Cancel", kCancel, 100, 22, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
  };
  return controls;
}

class ComboBoxTest : public DialogTest {
 protected:
  void Open(const std::string& script = "wait 3600000\n") {
    UseScript(script);
    main_ = MakeMain(WS_OVERLAPPEDWINDOW, 0, 400, 300);
    ShowWindow(main_, SW_SHOW);
    dlg_ = CreateTestDialog(main_, ComboControls());
    ASSERT_NE(dlg_, 0);
    ShowWindow(dlg_, SW_SHOW);
    SetActiveWindow(dlg_);
    combo_ = GetDlgItem(dlg_, kDrives);
    for (const char* d : {"[-c-]", "[-a-]", "[-e-]", "[-d-]"})
      SendMessage(combo_, CB_ADDSTRING, 0, PtrToLParam(d));
    SendMessage(combo_, CB_SETCURSEL, 1, 0);
    SetFocus(combo_);
    SeenLog().clear();
  }
  // Runs the script's next commands through the dialog manager, as the modal loop does.
  void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      MSG m;
      while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (IsWindow(dlg_) && IsDialogMessage(dlg_, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
  }
  // The notification codes the dialog had from the combo box, then forgotten.
  std::vector<WORD> Codes() {
    std::vector<WORD> codes;
    for (const Seen& s : SeenLog())
      if (s.msg == WM_COMMAND && s.wp == kDrives) {
        EXPECT_EQ(LOWORD(static_cast<DWORD>(s.lp)), combo_);
        codes.push_back(HIWORD(static_cast<DWORD>(s.lp)));
      }
    SeenLog().clear();
    return codes;
  }
  std::string Selected() {
    char text[32] = "";
    GetWindowText(combo_, text, sizeof text);
    return text;
  }
  bool Dropped() { return SendMessage(combo_, CB_GETDROPPEDSTATE, 0, 0) != 0; }
  // The drop-down list window while it is open.
  HWND List() {
    for (HWND top : plat::user::TopLevelWindows())
      if (plat::user::IsComboDropDown(top)) return top;
    return 0;
  }
  // A point of item i of the open list, in the combo box's client coordinates.
  LPARAM AtListItem(int i) {
    HWND list = List();
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), PtrToLParam(&item));
    POINT p{item.left + 5, (item.top + item.bottom) / 2};
    ClientToScreen(list, &p);
    ScreenToClient(combo_, &p);
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
  }
  HWND main_ = 0, dlg_ = 0, combo_ = 0;
};

TEST_F(ComboBoxTest, MessagesKeepTheSortedItemsAndTheSelection) {
  Open();
  std::vector<std::string> items;
  for (int i = 0; i < SendMessage(combo_, CB_GETCOUNT, 0, 0); ++i) {
    char text[16];
    EXPECT_EQ(SendMessage(combo_, CB_GETLBTEXT, static_cast<WPARAM>(i), PtrToLParam(text)), 5);
    items.emplace_back(text);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"[-a-]", "[-c-]", "[-d-]", "[-e-]"}));
  // CB_SETCURSEL 1 chose the second of the sorted items.
  EXPECT_EQ(SendMessage(combo_, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Selected(), "[-c-]");
  struct Case {
    UINT msg;
    int start;
    const char* text;
    LRESULT result;
    int selectedAfter;
  } cases[] = {
      {CB_SELECTSTRING, -1, "[-E-]", 3, 3},     // a prefix, without regard to case
      {CB_SELECTSTRING, -1, "[-c", 1, 1},
      {CB_SELECTSTRING, -1, "[-z-]", CB_ERR, 1},  // none: the selection stays
      {CB_SELECTSTRING, 1, "[-", 2, 2},          // after wParam's item
      {CB_FINDSTRING, -1, "[-D", 2, 2},
      {CB_FINDSTRINGEXACT, -1, "[-d", CB_ERR, 2},
      {CB_SETCURSEL, 0, nullptr, 0, 0},
      {CB_SETCURSEL, -1, nullptr, CB_ERR, -1},   // -1 clears
      {CB_SETCURSEL, 7, nullptr, CB_ERR, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(combo_, c.msg, static_cast<WPARAM>(c.start), PtrToLParam(c.text)), c.result)
        << (c.text != nullptr ? c.text : "") << " " << c.start;
    EXPECT_EQ(SendMessage(combo_, CB_GETCURSEL, 0, 0), c.selectedAfter == -1 ? CB_ERR : c.selectedAfter);
  }
  EXPECT_EQ(Selected(), "");
  EXPECT_EQ(SendMessage(combo_, CB_GETLBTEXTLEN, 4, 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo_, CB_DELETESTRING, 0, 0), 3);
  SendMessage(combo_, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(combo_, CB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(Codes().empty());  // the program's own messages never notify
  // The control keeps the height of its field; the rest of the template's was the list's.
  RECT r;
  GetWindowRect(combo_, &r);
  RECT tpl{0, 0, 70, 60};
  MapDialogRect(dlg_, &tpl);
  EXPECT_LT(r.bottom - r.top, tpl.bottom / 2);
}

TEST_F(ComboBoxTest, KeysChangeTheSelectionAndOpenAndCloseTheList) {
  struct Case {
    const char* keys;
    const char* selected;
    bool dropped;
    std::vector<WORD> codes;
  } cases[] = {
      {"key DOWN\n", "[-d-]", false, {CBN_SELCHANGE}},
      {"key UP\nkey UP\nkey UP\n", "[-a-]", false, {CBN_SELCHANGE}},  // stops at the first
      {"key END\nkey HOME\n", "[-a-]", false, {CBN_SELCHANGE, CBN_SELCHANGE}},
      {"type e\n", "[-c-]", false, {}},  // no item begins with "e": nothing happens
      {"type [\n", "[-d-]", false, {CBN_SELCHANGE}},  // the next item beginning with "["
      {"key F4\n", "[-c-]", true, {CBN_DROPDOWN}},
      {"key ALT+DOWN\n", "[-c-]", true, {CBN_DROPDOWN}},
      {"key F4\nkey F4\n", "[-c-]", false, {CBN_DROPDOWN, CBN_CLOSEUP}},
      // Open, the arrows still choose; Enter and Escape close the list and no more: the
      // dialog neither ends nor presses its default button.
      {"key F4\nkey DOWN\nkey RETURN\n", "[-d-]", false, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP}},
      {"key F4\nkey ESCAPE\n", "[-c-]", false, {CBN_DROPDOWN, CBN_CLOSEUP}},
      // Moving the focus away closes it.
      {"key F4\nkey TAB\n", "[-c-]", false, {CBN_DROPDOWN, CBN_CLOSEUP, CBN_KILLFOCUS}},
  };
  for (const Case& c : cases) {
    Open(std::string(c.keys) + "wait 3600000\n");
    Pump(6);
    ASSERT_TRUE(IsWindow(dlg_)) << c.keys;
    EXPECT_EQ(Selected(), c.selected) << c.keys;
    EXPECT_EQ(Dropped(), c.dropped) << c.keys;
    EXPECT_EQ(List() != 0, c.dropped) << c.keys;
    for (const Seen& s : SeenLog())
      if (s.msg == WM_COMMAND) {
        EXPECT_EQ(s.wp, kDrives) << c.keys;  // no OK, no Cancel
      }
    EXPECT_EQ(Codes(), c.codes) << c.keys;
    DestroyWindow(main_);
    EXPECT_EQ(List(), 0);
  }
}

TEST_F(ComboBoxTest, TheMouseOpensTheListAndChoosesFromIt) {
  Open();
  RECT field;
  GetClientRect(combo_, &field);
  LPARAM onField = MAKELPARAM(static_cast<WORD>(field.right - 3), 3);
  SendMessage(combo_, WM_LBUTTONDOWN, MK_LBUTTON, onField);
  SendMessage(combo_, WM_LBUTTONUP, 0, onField);  // released on the field: stays open
  ASSERT_TRUE(Dropped());
  HWND list = List();
  EXPECT_EQ(GetCapture(), combo_);
  EXPECT_EQ(GetActiveWindow(), dlg_);  // the popup is not activated
  // The list opens under the field, as wide as it, over everything and past the dialog.
  RECT lr, cr, dr;
  GetWindowRect(list, &lr);
  GetWindowRect(combo_, &cr);
  GetWindowRect(dlg_, &dr);
  EXPECT_EQ(lr.top, cr.bottom);
  EXPECT_EQ(lr.right - lr.left, cr.right - cr.left);
  EXPECT_GT(lr.bottom, dr.bottom);
  EXPECT_EQ(plat::user::TopLevelWindows().front(), list);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  // A press on an item, a drag to another, a release there: that one is chosen.
  SendMessage(combo_, WM_LBUTTONDOWN, MK_LBUTTON, AtListItem(3));
  SendMessage(combo_, WM_MOUSEMOVE, MK_LBUTTON, AtListItem(2));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Selected(), "[-c-]");  // not yet
  SendMessage(combo_, WM_LBUTTONUP, 0, AtListItem(2));
  EXPECT_FALSE(Dropped());
  EXPECT_FALSE(IsWindowVisible(list));  // closed: hidden until it opens again
  EXPECT_NE(GetCapture(), combo_);
  EXPECT_EQ(Selected(), "[-d-]");
  EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE}));

  // A press outside the list closes it and changes nothing; so does a press on the field.
  for (LPARAM outside : {MAKELPARAM(static_cast<WORD>(-30), 5), onField}) {
    SendMessage(combo_, WM_LBUTTONDOWN, MK_LBUTTON, onField);
    SendMessage(combo_, WM_LBUTTONUP, 0, onField);
    ASSERT_TRUE(Dropped());
    SendMessage(combo_, WM_LBUTTONDOWN, MK_LBUTTON, outside);
    SendMessage(combo_, WM_LBUTTONUP, 0, outside);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(Selected(), "[-d-]");
    EXPECT_EQ(Codes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_CLOSEUP}));
  }
  // The dialog going away takes the open list with it.
  SendMessage(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  list = List();
  ASSERT_NE(list, 0);
  DestroyWindow(dlg_);
  EXPECT_FALSE(IsWindow(list));
}

// The list is made once and serves every drop: what the program and the user did while it
// was closed or open is what it shows the next time, and it holds the items the CB_ messages
// answer from. A highlight that followed the mouse without a choice goes back to the selection.
TEST_F(ComboBoxTest, OneListServesEveryDrop) {
  Open();
  const std::size_t windows = plat::user::TopLevelWindows().size();
  SendMessage(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  const HWND list = List();
  ASSERT_NE(list, 0);
  auto listSelection = [list] { return SendMessage(list, LB_GETCURSEL, 0, 0); };
  // Pressed on "[-e-]" and released off the list, then a press outside: no choice.
  SendMessage(combo_, WM_LBUTTONDOWN, MK_LBUTTON, AtListItem(3));
  EXPECT_EQ(listSelection(), 3);
  SendMessage(combo_, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-30), 5));
  SendMessage(combo_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-30), 5));
  ASSERT_FALSE(Dropped());
  EXPECT_EQ(SendMessage(combo_, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(listSelection(), 1);
  EXPECT_EQ(Selected(), "[-c-]");

  // Closed: items go in around the selection, which stays on its item.
  SendMessage(combo_, CB_ADDSTRING, 0, PtrToLParam("[-b-]"));
  SendMessage(combo_, CB_SETITEMDATA, 0, 77);
  EXPECT_EQ(SendMessage(combo_, CB_GETITEMDATA, 0, 0), 77);
  SendMessage(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_EQ(List(), list);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(listSelection(), 2);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);

  // Open: the program's changes keep the field's selection and the list's highlight together.
  struct Case {
    UINT msg;
    WPARAM wp;
    const char* text;
    LRESULT result;
    int selected;
    const char* field;
  } cases[] = {
      {CB_ADDSTRING, 0, "[-0-]", 0, 3, "[-c-]"},      // sorts first: the selection moves down
      {CB_INSERTSTRING, 5, "[-z-]", 5, 3, "[-c-]"},   // after it: stays
      {CB_DELETESTRING, 0, nullptr, 6, 2, "[-c-]"},   // before it: moves up
      {CB_SETCURSEL, 4, nullptr, 4, 4, "[-z-]"},
      {CB_DELETESTRING, 4, nullptr, 5, -1, ""},       // the selected item: none is
      {CB_SELECTSTRING, WPARAM(-1), "[-e", 4, 4, "[-e-]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : std::to_string(c.wp));
    EXPECT_EQ(SendMessage(combo_, c.msg, c.wp, PtrToLParam(c.text)), c.result);
    EXPECT_TRUE(Dropped());
    EXPECT_EQ(SendMessage(combo_, CB_GETCURSEL, 0, 0), c.selected == -1 ? CB_ERR : c.selected);
    EXPECT_EQ(listSelection(), c.selected == -1 ? LB_ERR : c.selected);
    EXPECT_EQ(Selected(), c.field);
  }
  SendMessage(combo_, CB_SHOWDROPDOWN, FALSE, 0);
  SendMessage(combo_, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Selected(), "");
  EXPECT_TRUE(Codes() == (std::vector<WORD>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_DROPDOWN, CBN_CLOSEUP}));
  EXPECT_EQ(plat::user::TopLevelWindows().size(), windows);  // no list made per drop
}

// A long list has a scroll bar of its own; a click on its arrow scrolls the list and leaves it
// open, with the combo box holding the mouse again.
TEST_F(ComboBoxTest, TheOpenListScrollsByItsOwnBar) {
  auto fill = [this] {
    for (const char* d : {"[-b-]", "[-f-]", "[-g-]", "[-h-]", "[-i-]", "[-j-]", "[-k-]"})
      SendMessage(combo_, CB_ADDSTRING, 0, PtrToLParam(d));
  };
  // Where the list's lower arrow lies, in the dialog's client coordinates.
  Open();
  fill();
  SendMessage(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(GetWindowLong(List(), GWL_STYLE) & WS_VSCROLL);
  RECT lr;
  GetWindowRect(List(), &lr);
  POINT arrow{lr.right - 3, lr.bottom - 3};
  ScreenToClient(dlg_, &arrow);
  DestroyWindow(main_);

  Open("click active " + std::to_string(arrow.x) + " " + std::to_string(arrow.y) +
       "\nwait 3600000\n");
  fill();
  SendMessage(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = List();
  Pump(20);
  EXPECT_EQ(List(), list);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_EQ(GetCapture(), combo_);
  // The bar chose nothing; the selection stayed on its item as "[-b-]" went in before it.
  EXPECT_EQ(Selected(), "[-c-]");
  EXPECT_EQ(SendMessage(combo_, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(ComboBoxTest, SnapScreenShowsTheOpenListBelowTheDialog) {
  std::string shot = testing::TempDir() + "combo_screen_" + std::to_string(getpid()) + ".png";
  std::string window = testing::TempDir() + "combo_window_" + std::to_string(getpid()) + ".png";
  Open("key F4\nkey DOWN\nwait 50\nsnap screen " + shot + "\nsnap active " + window + "\nwait 3600000\n");
  HWND files = GetDlgItem(dlg_, kFiles);
  for (const char* f : {"b.gif", "a.gif", "c.gif", "[..]", "[gifs]", "d.gif", "e.gif", "f.gif"})
    SendMessage(files, LB_ADDSTRING, 0, PtrToLParam(f));
  SendMessage(files, LB_SETSEL, TRUE, 2);
  SendMessage(files, LB_SETSEL, TRUE, 4);
  for (int i = 0; i < 1000 && !qwtest::ReadPng(window); ++i) Pump(1);
  ASSERT_TRUE(Dropped());
  auto screen = qwtest::ReadPng(shot);
  auto alone = qwtest::ReadPng(window);
  ASSERT_TRUE(screen && alone);
  SIZE size = plat::backend::Current().ScreenSize();
  EXPECT_EQ(screen->width, size.cx);
  EXPECT_EQ(screen->height, size.cy);
  RECT lr, dr;
  GetWindowRect(List(), &lr);
  GetWindowRect(dlg_, &dr);
  ASSERT_GT(lr.bottom, dr.bottom + 2);
  // Below the dialog: the list's highlighted item ("[-d-]", the third) and its frame, where
  // the dialog's own snapshot has nothing.
  RECT item{};
  SendMessage(List(), LB_GETITEMRECT, 2, PtrToLParam(&item));
  POINT p{item.right - 2, item.top + 1};
  ClientToScreen(List(), &p);
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  std::uint32_t highlight = (std::uint32_t{GetRValue(hl)} << 16) | (GetGValue(hl) << 8) | GetBValue(hl);
  EXPECT_EQ(screen->At(p.x, p.y), highlight);
  EXPECT_EQ(screen->At(lr.left, lr.bottom - 1), 0u);  // the black border
  COLORREF desk = GetSysColor(COLOR_BACKGROUND);
  std::uint32_t desktop = (std::uint32_t{GetRValue(desk)} << 16) | (GetGValue(desk) << 8) | GetBValue(desk);
  EXPECT_EQ(screen->At(size.cx - 1, size.cy - 1), desktop);
  // Inside the dialog the screen shows what the dialog's own snapshot shows.
  EXPECT_EQ(alone->height, dr.bottom - dr.top);
  EXPECT_EQ(screen->At(dr.left + 10, dr.top + 30), alone->At(10, 30));
}

}  // namespace
}  // namespace dlgtest

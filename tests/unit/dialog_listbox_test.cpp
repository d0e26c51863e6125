// The list box: sorting and searching, the three kinds of selection driven by messages, the
// mouse and the keyboard, the notifications the parent gets, and scrolling.

#include <set>

#include "dialog_fixture.h"

namespace dlgtest {
namespace {

constexpr int kListId = 1120;

class ListBoxTest : public DialogTest {
 protected:
  HWND MakeList(DWORD style, const std::vector<const char*>& items = {}, int height = 200) {
    main_ = MakeMain(WS_OVERLAPPEDWINDOW, 0, 300, 300);
    ShowWindow(main_, SW_SHOW);
    HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 5, 5, 150,
                             height, main_, static_cast<HMENU>(kListId), 0, nullptr);
    for (const char* item : items) SendMessage(list, LB_ADDSTRING, 0, PtrToLParam(item));
    SetFocus(list);
    usertest::Log().clear();
    return list;
  }
  static std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char buffer[64];
      EXPECT_EQ(SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), PtrToLParam(buffer)),
                SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
      out.emplace_back(buffer);
    }
    return out;
  }
  static std::set<int> Selected(HWND list) {
    std::set<int> out;
    int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) out.insert(i);
    return out;
  }
  // The notification codes the parent received from the list since the last call.
  std::vector<WORD> Codes(HWND list) {
    std::vector<WORD> codes;
    for (const auto& r : usertest::Of(main_, WM_COMMAND)) {
      EXPECT_EQ(r.wp, kListId);
      EXPECT_EQ(LOWORD(static_cast<DWORD>(r.lp)), list);
      codes.push_back(HIWORD(static_cast<DWORD>(r.lp)));
    }
    usertest::Log().clear();
    return codes;
  }
  static LPARAM AtItem(HWND list, int i) {
    int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    return MAKELPARAM(10, static_cast<WORD>((i - top) * h + h / 2));
  }
  HWND main_ = 0;
};

const std::vector<const char*> kNames = {"b.gif", "[abc]", "A.GIF", "[..]", "c.gif", "[-c-]"};

TEST_F(ListBoxTest, SortsCaseInsensitivelyAndSearchesByPrefix) {
  HWND sorted = MakeList(LBS_SORT, kNames);
  EXPECT_EQ(Items(sorted),
            (std::vector<std::string>{"[-c-]", "[..]", "[abc]", "A.GIF", "b.gif", "c.gif"}));
  // Adding answers the place the item went to.
  EXPECT_EQ(SendMessage(sorted, LB_ADDSTRING, 0, PtrToLParam("B.gif")), 5);
  struct Case {
    UINT msg;
    int start;
    const char* text;
    LRESULT found;
  } cases[] = {
      {LB_FINDSTRING, -1, "a", 3},          // prefix, without regard to case
      {LB_FINDSTRING, -1, "[", 0},
      {LB_FINDSTRING, 0, "[", 1},           // the search starts after `start`
      {LB_FINDSTRING, 4, "b", 5},           // equal texts keep the order they came in
      {LB_FINDSTRING, 6, "[-", 0},          // and goes round past the end
      {LB_FINDSTRING, -1, "d", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, "a.gif", 3},
      {LB_FINDSTRINGEXACT, -1, "a.gi", LB_ERR},
      {LB_SELECTSTRING, -1, "C.G", 6},
      {LB_SELECTSTRING, -1, "zzz", LB_ERR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(sorted, c.msg, static_cast<WPARAM>(c.start), PtrToLParam(c.text)), c.found)
        << c.text << " from " << c.start;
  // The last LB_SELECTSTRING found nothing and left the selection where the one before put it.
  EXPECT_EQ(SendMessage(sorted, LB_GETCURSEL, 0, 0), 6);
  EXPECT_TRUE(Codes(sorted).empty());  // the program's own messages never notify

  HWND plain = MakeList(0, {"b", "a"});
  EXPECT_EQ(SendMessage(plain, LB_INSERTSTRING, 1, PtrToLParam("c")), 1);
  EXPECT_EQ(SendMessage(plain, LB_INSERTSTRING, 9, PtrToLParam("x")), LB_ERR);
  EXPECT_EQ(Items(plain), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(SendMessage(plain, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessage(plain, LB_GETTEXT, 2, PtrToLParam(nullptr)), LB_ERR);
  EXPECT_EQ(SendMessage(plain, LB_GETTEXTLEN, 5, 0), LB_ERR);
  SendMessage(plain, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(plain, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(plain, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, SingleSelectionMessagesAndMouse) {
  HWND list = MakeList(LBS_NOTIFY, {"a", "b", "c"});
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(Selected(list), (std::set<int>{1}));
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 0xFFFF, 0), LB_ERR);  // -1 clears
  EXPECT_TRUE(Selected(list).empty());
  // The kinds of several selections answer LB_ERR here.
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 0), LB_ERR);
  EXPECT_TRUE(Codes(list).empty());

  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, AtItem(list, 2));
  SendMessage(list, WM_MOUSEMOVE, MK_LBUTTON, AtItem(list, 0));  // the drag follows
  SendMessage(list, WM_LBUTTONUP, 0, AtItem(list, 0));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Codes(list), (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE}));
  // A press on the selected item changes nothing; a double click tells the parent.
  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, AtItem(list, 0));
  SendMessage(list, WM_LBUTTONUP, 0, AtItem(list, 0));
  SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, AtItem(list, 0));
  SendMessage(list, WM_LBUTTONUP, 0, AtItem(list, 0));
  EXPECT_EQ(Codes(list), (std::vector<WORD>{LBN_DBLCLK}));
  EXPECT_NE(GetCapture(), list);

  // Without LBS_NOTIFY the parent hears of neither.
  HWND quiet = MakeList(0, {"a", "b"});
  SendMessage(quiet, WM_LBUTTONDBLCLK, MK_LBUTTON, AtItem(quiet, 1));
  SendMessage(quiet, WM_LBUTTONUP, 0, AtItem(quiet, 1));
  EXPECT_EQ(SendMessage(quiet, LB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(Codes(quiet).empty());
}

// The file list's style: both LBS_MULTIPLESEL and LBS_EXTENDEDSEL, where extended wins.
TEST_F(ListBoxTest, ExtendedSelectionByMouse) {
  HWND list = MakeList(LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL,
                       {"a", "b", "c", "d", "e", "f"});
  struct Step {
    UINT msg;
    WPARAM keys;
    int item;
    std::set<int> selected;
    bool notified;
  } steps[] = {
      {WM_LBUTTONDOWN, 0, 1, {1}, true},                        // a click selects one
      {WM_LBUTTONDOWN, 0, 3, {3}, true},                        // ... and only that one
      {WM_LBUTTONDOWN, MK_CONTROL, 5, {3, 5}, true},            // Ctrl toggles one on
      {WM_LBUTTONDOWN, MK_CONTROL, 3, {5}, true},               // ... and off
      {WM_LBUTTONDOWN, MK_SHIFT, 1, {1, 2, 3}, true},           // Shift: anchor (3) to here
      {WM_LBUTTONDOWN, MK_SHIFT, 4, {3, 4}, true},              // the anchor stays
      {WM_LBUTTONDOWN, MK_SHIFT | MK_CONTROL, 0, {0, 1, 2, 3, 4}, true},  // added to
      {WM_LBUTTONDOWN, 0, 2, {2}, true},
      {WM_MOUSEMOVE, MK_LBUTTON, 4, {2, 3, 4}, true},           // a drag selects its range
      {WM_MOUSEMOVE, MK_LBUTTON, 1, {1, 2}, true},              // back over the anchor
      {WM_LBUTTONUP, 0, 1, {1, 2}, false},
      {WM_MOUSEMOVE, 0, 5, {1, 2}, false},                      // no button, no change
      {WM_LBUTTONDOWN, MK_CONTROL, 4, {1, 2, 4}, true},
      {WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, 5, {1, 2, 4, 5}, true},  // a Ctrl drag adds
  };
  for (const Step& s : steps) {
    if (s.msg == WM_LBUTTONDOWN) SendMessage(list, WM_LBUTTONUP, 0, 0);
    usertest::Log().clear();
    SendMessage(list, s.msg, s.keys, AtItem(list, s.item));
    EXPECT_EQ(Selected(list), s.selected) << "item " << s.item;
    EXPECT_EQ(Codes(list), s.notified ? std::vector<WORD>{LBN_SELCHANGE} : std::vector<WORD>{})
        << "item " << s.item;
  }
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 4);
  int items[3] = {-1, -1, -1};
  EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 3, PtrToLParam(items)), 3);  // never more
  EXPECT_EQ(std::vector<int>(items, items + 3), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 5);  // the caret item
  EXPECT_EQ(SendMessage(list, LB_SETSEL, FALSE, 0xFFFF), 0);  // -1: all of them
  EXPECT_TRUE(Selected(list).empty());
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), LB_ERR);
}

TEST_F(ListBoxTest, MultipleSelectionTogglesByClickAndSpace) {
  UseScript("key DOWN\nkey DOWN\nkey SPACE\nkey UP\nkey SPACE\nkey SPACE\nwait 3600000\n");
  HWND list = MakeList(LBS_NOTIFY | LBS_MULTIPLESEL, {"a", "b", "c", "d"});
  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, AtItem(list, 0));
  SendMessage(list, WM_LBUTTONUP, 0, AtItem(list, 0));
  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, AtItem(list, 3));
  SendMessage(list, WM_LBUTTONUP, 0, AtItem(list, 3));
  EXPECT_EQ(Selected(list), (std::set<int>{0, 3}));
  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, AtItem(list, 3));  // toggled off again
  SendMessage(list, WM_LBUTTONUP, 0, AtItem(list, 3));
  EXPECT_EQ(Selected(list), (std::set<int>{0}));
  SendMessage(list, LB_SETCARETINDEX, 0, 0);
  Codes(list);
  for (int i = 0; i < 6; ++i) Drain();
  // The arrows moved the caret only; Space toggled item 2, then item 1 on and off.
  EXPECT_EQ(Selected(list), (std::set<int>{0, 2}));
  EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 1);
  EXPECT_EQ(Codes(list), (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));
}

TEST_F(ListBoxTest, KeyboardMovesTheSelectionAndExtendsIt) {
  struct Case {
    DWORD style;
    const char* keys;  // script lines
    std::set<int> selected;
    int caret;
  } cases[] = {
      {0, "key DOWN\nkey DOWN\nkey UP\n", {1}, 1},
      {0, "key END\n", {11}, 11},
      {0, "key END\nkey HOME\n", {0}, 0},
      {0, "key NEXT\n", {4}, 4},  // a page of five items less one
      {0, "key END\nkey PRIOR\n", {7}, 7},
      {0, "type c\n", {5}, 5},    // the next item beginning with the letter
      {0, "type c\ntype C\n", {6}, 6},
      {0, "type c\ntype c\ntype c\n", {5}, 5},  // round again
      {0, "key UP\n", {0}, 0},    // stays on the first item
      {LBS_EXTENDEDSEL, "key DOWN\nkey SHIFT+DOWN\nkey SHIFT+DOWN\n", {1, 2, 3}, 3},
      {LBS_EXTENDEDSEL, "key DOWN\nkey DOWN\nkey SHIFT+UP\nkey SHIFT+UP\n", {0, 1, 2}, 0},
      {LBS_EXTENDEDSEL, "key DOWN\nkey SHIFT+END\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11},
      {LBS_EXTENDEDSEL, "key SHIFT+DOWN\nkey DOWN\n", {2}, 2},  // a plain arrow starts again
      {LBS_EXTENDEDSEL, "key CTRL+DOWN\nkey CTRL+SPACE\n", {0, 1}, 1},
      {LBS_MULTIPLESEL, "key END\nkey SPACE\n", {0, 11}, 11},
  };
  for (const Case& c : cases) {
    UseScript(std::string(c.keys) + "wait 3600000\n");
    HWND list = MakeList(c.style, {"a0", "a1", "a2", "b3", "b4", "c5", "c6", "d7", "d8", "d9",
                                   "e10", "e11"},
                         0);
    // Five whole items high.
    int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    RECT frame{0, 0, 150, 5 * h};
    AdjustWindowRect(&frame, WS_CHILD | WS_BORDER, FALSE);
    MoveWindow(list, 5, 5, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SendMessage(list, LB_SETSEL, TRUE, 0);       // the extended cases start on item 0
    SendMessage(list, LB_SETCURSEL, 0, 0);       // and the single ones
    for (int i = 0; i < 8; ++i) Drain();
    EXPECT_EQ(Selected(list), c.selected) << c.keys;
    EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), c.caret) << c.keys;
    // The caret item is always in view.
    int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    EXPECT_TRUE(c.caret >= top && c.caret < top + 5) << c.keys << " top " << top;
    DestroyWindow(main_);
  }
}

TEST_F(ListBoxTest, ItsScrollBarFollowsTheItems) {
  HWND list = MakeList(WS_VSCROLL, {"a", "b"}, 0);
  int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  MoveWindow(list, 5, 5, 150, 4 * h + 2, TRUE);
  // Two items fit: no bar.
  EXPECT_FALSE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
  for (const char* t : {"c", "d", "e", "f", "g", "h", "i", "j"})
    SendMessage(list, LB_ADDSTRING, 0, PtrToLParam(t));
  EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
  int lo = -1, hi = -1;
  GetScrollRange(list, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 6);  // ten items, four shown
  struct Case {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    int top;
  } cases[] = {
      {WM_VSCROLL, SB_LINEDOWN, 0, 1},    {WM_VSCROLL, SB_PAGEDOWN, 0, 4},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 6},    {WM_VSCROLL, SB_LINEUP, 0, 5},
      {WM_VSCROLL, SB_THUMBTRACK, 2, 2},  {WM_VSCROLL, SB_TOP, 0, 0},
      {LB_SETTOPINDEX, 9, 0, 6},          {LB_SETTOPINDEX, 3, 0, 3},
  };
  for (const Case& c : cases) {
    SendMessage(list, c.msg, c.wp, c.lp);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), c.top) << c.msg << " " << c.wp;
    EXPECT_EQ(GetScrollPos(list, SB_VERT), c.top);
  }
  EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 10, 0), LB_ERR);
  // Selecting an item out of view brings it in.
  SendMessage(list, LB_SETCURSEL, 9, 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 6);
  // Emptied, the bar goes.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListBoxTest, ItsHeightIsCutToWholeItems) {
  HWND probe = MakeList(0);
  int h = static_cast<int>(SendMessage(probe, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(h, 2);
  int made = 3 * h + 2 + h / 2;  // the border, three items and half of a fourth
  for (DWORD style : {DWORD{0}, LBS_NOINTEGRALHEIGHT}) {
    HWND list = MakeList(style, {"a"}, made);
    RECT r;
    GetWindowRect(list, &r);
    EXPECT_EQ(r.bottom - r.top, style == 0 ? 3 * h + 2 : made) << style;
  }
}

}  // namespace
}  // namespace dlgtest

// What dialogs and controls look like: the pixels of a dialog as the platform draws it, and a
// snapshot written for a person to look at (the test's temporary directory).

#include "dialog_fixture.h"
#include "user/wnd.h"

namespace dlgtest {
namespace {

class DialogPaintTest : public DialogTest {
 protected:
  // The client area of a window, as 0x00RRGGBB pixels.
  struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t At(int x, int y) const {
      return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
  };
  static Picture Client(HWND hwnd) {
    Picture p;
    EXPECT_TRUE(plat::user::RenderWindow(hwnd, true, p.width, p.height, p.rgb));
    return p;
  }
  // A control's client rectangle in its dialog's client coordinates.
  static RECT Place(HWND dlg, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    POINT o{0, 0};
    ClientToScreen(dlg, &o);
    return RECT{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
  }
};

constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kFace = 0xC0C0C0;

TEST_F(DialogPaintTest, ButtonsBoxesAndBackgroundInTheClassicLook) {
  HWND main = MakeMain();
  HWND dlg = CreateTestDialog(main);
  CheckDlgButton(dlg, kRecycle, BST_CHECKED);
  CheckDlgButton(dlg, kRadioB, BST_CHECKED);
  SetDlgItemText(dlg, kName, "c:\\gifs");
  ShowWindow(dlg, SW_SHOW);
  Drain();
  plat::user::SnapWindow(dlg, false, testing::TempDir() + "dialog_look.png");
  Picture p = Client(dlg);
  ASSERT_GT(p.width, 0);
  EXPECT_EQ(p.At(p.width - 2, p.height - 2), kWhite);  // the dialog's window colour

  RECT ok = Place(dlg, kOk), save = Place(dlg, kSave);
  int midOk = (ok.top + ok.bottom) / 2, midSave = (save.top + save.bottom) / 2;
  // Corners are cut; the default button's border is two pixels of black, the other's one,
  // then the white highlight.
  EXPECT_EQ(p.At(ok.left, ok.top), kWhite);
  EXPECT_EQ(p.At(ok.left, midOk), kBlack);
  EXPECT_EQ(p.At(ok.left + 1, midOk), kBlack);
  EXPECT_EQ(p.At(ok.left + 2, midOk), kWhite);
  EXPECT_EQ(p.At(save.left, midSave), kBlack);
  EXPECT_EQ(p.At(save.left + 1, midSave), kWhite);
  EXPECT_EQ(p.At((save.left + save.right) / 2, save.bottom - 2), 0x808080u);  // shadow
  EXPECT_EQ(p.At(save.left + 4, midSave), kFace);

  // The checked box has its X: the centre of the box is ink, its corner inside is white
  // when unchecked.
  RECT box = Place(dlg, kRecycle);
  int boxTop = box.top + (box.bottom - box.top - 12) / 2;
  EXPECT_EQ(p.At(box.left + 6, boxTop + 6), kBlack);
  EXPECT_EQ(p.At(box.left + 6, boxTop + 1), kWhite);
  CheckDlgButton(dlg, kRecycle, BST_UNCHECKED);
  Drain();
  p = Client(dlg);
  EXPECT_EQ(p.At(box.left + 6, boxTop + 6), kWhite);
  // The radio dot is in Beta, not in Alpha.
  RECT a = Place(dlg, kRadioA), b = Place(dlg, kRadioB);
  EXPECT_EQ(p.At(b.left + 6, b.top + (b.bottom - b.top) / 2), kBlack);
  EXPECT_EQ(p.At(a.left + 6, a.top + (a.bottom - a.top) / 2), kWhite);
  DestroyWindow(dlg);
}

TEST_F(DialogPaintTest, FocusedEditShowsItsSelectionInTheHighlightColour) {
  HWND main = MakeMain();
  HWND dlg = CreateTestDialog(main);
  SetDlgItemText(dlg, kName, "WWWW");
  ShowWindow(dlg, SW_SHOW);  // the edit box gets the focus, its text all selected
  SendDlgItemMessage(dlg, kName, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  Drain();
  Picture p = Client(dlg);
  RECT e = Place(dlg, kName);
  bool highlight = false;
  for (int x = e.left; x < e.right; ++x)
    if (p.At(x, (e.top + e.bottom) / 2) == 0x000080u) highlight = true;
  EXPECT_TRUE(highlight);
  SendDlgItemMessage(dlg, kName, EM_SETSEL, 0, MAKELPARAM(0, 0));
  Drain();
  p = Client(dlg);
  highlight = false;
  for (int x = e.left; x < e.right; ++x)
    if (p.At(x, (e.top + e.bottom) / 2) == 0x000080u) highlight = true;
  EXPECT_FALSE(highlight);
  DestroyWindow(dlg);
}

TEST_F(DialogPaintTest, MessageBoxSnapshot) {
  std::string path = testing::TempDir() + "msgbox_look.png";
  UseScript("wait 10\nsnap active " + path + "\nkey RETURN\nwait 3600000\n");
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  EXPECT_EQ(MessageBox(main, "Directory does not exist!\nc:\\pictures\\old", "QUENTARO Viewer",
                       MB_YESNO | MB_ICONEXCLAMATION),
            IDYES);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (f != nullptr) std::fclose(f);
}

}  // namespace
}  // namespace dlgtest

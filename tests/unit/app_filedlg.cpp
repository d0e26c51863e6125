// The file dialogs' navigation: the parts of a typed path, the DOS current drive and
// directory, what a typed entry does in a real Open or Save dialog, the path label, and the
// Open dialog's multiple selection. The dialogs are made from their templates (modeless
// here) and the routines called directly.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "filedlg/dlgshared.h"
#include "filedlg/filedlg.h"
#include "filedlg/navigate.h"
#include "filedlg/pathlabel.h"
#include "kernel/dosfs.h"
#include "user/dialog_internal.h"
#include "viewer/viewer.h"
#include "win16/resdata.h"

namespace {

using apptest::AppTest;

class FileDialogPaths : public AppTest {};  // the separators are loaded texts

TEST_F(FileDialogPaths, DrivePart) {
  const std::string longDrive(300, 'x');
  const struct {
    std::string src;
    std::string expected;
  } cases[] = {
      {"c:\\gifs\\pic.gif", "c:"}, {"pic.gif", ""}, {"abc:x", "abc:"}, {"d:", "d:"},
      {std::string(254, 'a') + ":x", std::string(254, 'a') + ":"},  // the most that fits 256
      {std::string(255, 'a') + ":x", ""}, {longDrive + ":", ""},
  };
  for (const auto& c : cases) {
    char dest[kDrivePartSize];
    GetDrivePart(dest, kDrivePartSize, c.src.c_str());
    EXPECT_EQ(dest, c.expected) << c.src;
  }
}

TEST_F(FileDialogPaths, DirPartAndRooted) {
  const struct {
    const char* src;
    const char* dir;
    int rooted;
  } cases[] = {
      {"c:\\gifs\\pic.gif", "gifs", 1}, {"c:gifs\\pic.gif", "gifs", 0},
      {"\\pic.gif", "", 1},             {"gifs", "gifs", 0},
      {"pic.gif", "", 0},               {"c:\\gifs\\new", "gifs\\new", 1},
      {"c:\\gifs\\", "gifs\\", 1},      {"c:\\a\\pic.gif", "a", 1},
      {"..\\pic.gif", "..", 0},         {"a.gif b.gif", "", 0},
      {"c:", "", 0},                    {"c:\\", "", 1},
      {"", "", 0},                      {"d:\\x.y\\z", "x.y\\z", 1},
  };
  for (const auto& c : cases) {
    char dest[kDirPartSize];
    EXPECT_EQ(GetDirPart(dest, kDirPartSize, c.src), c.rooted) << c.src;
    EXPECT_STREQ(dest, c.dir) << c.src;
  }
  // A directory part longer than its field is cut to it, never written past it.
  const std::string huge = "c:\\" + std::string(600, 'd') + "\\pic.gif";
  char small[16];
  GetDirPart(small, sizeof small, huge.c_str());
  EXPECT_EQ(std::string(small), std::string(15, 'd'));
}

TEST_F(FileDialogPaths, ClassifyNames) {
  const struct {
    const char* text;
    std::int16_t kind;
  } cases[] = {
      {"*.gif", NamesPattern}, {"a.gif b.gif", NamesList}, {"a?.gif b.gif", NamesPattern},
      {"a.gif b*.gif", NamesList}, {"pic.gif", NamesPlain}, {"", NamesPlain},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyNames(c.text), c.kind) << c.text;
}

class FileDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    SetUpDrives();
  }
  // The files of C: and D:, both drives mapped, D:\deep and C:\gifs current.
  void SetUpDrives() {
    std::filesystem::create_directories(drive_ + "/gifs/sub");
    std::filesystem::create_directories(drive_ + "/gifs/archive");
    for (const char* name : {"gifs/pic.gif", "gifs/b.gif", "gifs/photo.bmp", "gifs/sub/s.gif",
                             "top.gif"})
      std::ofstream(drive_ + "/" + name) << "x";
    dDrive_ = temp_.File("d");
    std::filesystem::create_directories(dDrive_ + "/deep/er");
    plat::dosfs::SetDrives({{'C', drive_}, {'D', dDrive_}});
    ASSERT_EQ(DosChangeDir("D:\\deep"), 0);
    ASSERT_EQ(DosChangeDir("C:\\gifs"), 0);
  }
  void TearDown() override {
    if (dlg_ != 0) DestroyWindow(dlg_);
    FreeEntryBuffer();
    AppTest::TearDown();
  }

  // Makes the Open (or Save) dialog from its template and initialises it.
  void MakeDialog(bool open) {
    const auto* tpl = plat::res::FindDialog(open ? "OPENFILE" : "SAVEFILE");
    ASSERT_NE(tpl, nullptr);
    dlgParams.lpstrInitialDir = ViewerSettings.defaultPath;
    dlgParams.lpstrFile = open ? fileList : workBuffer;
    dlg_ = plat::user::CreateDialogFromTemplate(
        hInst, *tpl, hwndMain,
        open ? reinterpret_cast<FARPROC>(&FILEOPENDLGPROC) : reinterpret_cast<FARPROC>(&GIFSAVEPROC),
        0, tpl->name);
    ASSERT_NE(dlg_, HWND{0});
  }
  std::vector<std::string> Items(int id) const {
    std::vector<std::string> items;
    const auto count = SendDlgItemMessage(dlg_, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char text[300];
      SendDlgItemMessage(dlg_, id, LB_GETTEXT, static_cast<WPARAM>(i), PtrToLParam(text));
      items.emplace_back(text);
    }
    return items;
  }
  std::string Text(int id) const {
    char text[2100];
    GetDlgItemText(dlg_, id, text, sizeof text);
    return text;
  }
  // Types `entry` and applies it as OK does.
  int Apply(const std::string& entry, int size = kOpenEntrySize) {
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    CopyText(buffer.data(), size, entry.c_str());
    const int result = ApplyEntry(buffer.data(), size, GetDlgItem(dlg_, kIdFileName));
    applied_ = buffer.data();
    return result;
  }

  std::string dDrive_;
  HWND dlg_ = 0;
  std::string applied_;  // the entry as ApplyEntry left it
};

TEST_F(FileDialogTest, CurrentDirectoryAndChangesOfDriveAndDirectory) {
  char dir[kDialogDirSize] = "unchanged";
  EXPECT_STREQ(GetCurrentDir(dir, kDialogDirSize), "C:\\GIFS");
  char tiny[5] = "keep";
  EXPECT_EQ(GetCurrentDir(tiny, sizeof tiny), nullptr);
  EXPECT_STREQ(tiny, "keep");

  EXPECT_EQ(ChangeDriveDir("d:"), 1);  // only the drive: its own current directory
  EXPECT_STREQ(GetCurrentDir(dir, kDialogDirSize), "D:\\DEEP");
  EXPECT_EQ(ChangeDriveDir("q:"), 0);
  EXPECT_STREQ(GetCurrentDir(dir, kDialogDirSize), "D:\\DEEP");
  EXPECT_EQ(ChangeDriveDir("C:\\nosuch"), 0);  // the drive changed, the directory did not
  EXPECT_STREQ(GetCurrentDir(dir, kDialogDirSize), "C:\\GIFS");
  EXPECT_EQ(ChangeDriveDir("c:\\"), 1);
  EXPECT_STREQ(GetCurrentDir(dir, kDialogDirSize), "C:\\");
}

TEST_F(FileDialogTest, OpenDialogStartsInTheDefaultPathWithItsLists) {
  CopyText(ViewerSettings.defaultPath, kDefaultPathSize, "C:\\GIFS");
  MakeDialog(true);
  EXPECT_EQ(Text(kIdPathLabel), "c:\\gifs");
  EXPECT_EQ(Items(kIdFileList), (std::vector<std::string>{"b.gif", "pic.gif"}));
  EXPECT_EQ(Items(kIdDirList), (std::vector<std::string>{"[..]", "[archive]", "[sub]"}));
  EXPECT_EQ(Text(kIdFileName), "*.gif");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, kIdDelay)));
  EXPECT_EQ(GetDlgItemInt(dlg_, kIdDelay, nullptr, FALSE), ViewerSettings.slideDelay);
}

// A default path that no longer exists opens the dialog in the current directory, so the
// label and the lists agree.
TEST_F(FileDialogTest, MissingDefaultPathFallsBackToTheCurrentDirectory) {
  CopyText(ViewerSettings.defaultPath, kDefaultPathSize, "c:\\gone");
  MakeDialog(true);
  EXPECT_EQ(Text(kIdPathLabel), "c:\\gifs");
  EXPECT_EQ(Items(kIdFileList), (std::vector<std::string>{"b.gif", "pic.gif"}));
}

TEST_F(FileDialogTest, TypedEntriesNavigateShowPatternsOrAccept) {
  const struct {
    const char* entry;
    int result;
    const char* dialogDir;  // as read back (upper case) and lower-cased by the label
    const char* editBox;    // "" when the entry leaves the box as typed
    const char* join;
    std::vector<std::string> files;
  } cases[] = {
      {"pic.gif", 1, "c:\\gifs", "", "\\", {"b.gif", "pic.gif"}},
      {"*.bmp", 0, "c:\\gifs", "*.bmp", "\\", {"photo.bmp"}},
      {"sub", 0, "c:\\gifs\\sub", "*.gif", "\\", {"s.gif"}},
      {"..\\pic.gif", 1, "c:\\", "", "\\", {"b.gif", "pic.gif"}},
      {"c:\\gifs\\*.gif", 0, "c:\\gifs", "*.gif", "\\", {"b.gif", "pic.gif"}},
      {"a.gif b.gif", 1, "c:\\gifs", "", " ", {"b.gif", "pic.gif"}},
      {"", 0, "c:\\gifs", "*.gif", "\\", {"b.gif", "pic.gif"}},
      {"picture", 0, "c:\\gifs", "*.gif", "\\", {"b.gif", "pic.gif"}},  // no such directory
      {"\\top.gif", 1, "c:\\", "", "\\", {"b.gif", "pic.gif"}},
      {"d:", 0, "d:\\deep", "*.gif", "\\", {}},
      {"d:er\\x.gif", 1, "d:\\deep", "", "\\", {}},  // after a drive, from the root: no d:\er
      {"c:sub\\", 0, "c:\\gifs", "*.gif", "\\", {"b.gif", "pic.gif"}},  // c:\sub is no directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_EQ(ChangeDriveDir("C:\\GIFS"), 1);
    ASSERT_EQ(DosChangeDir("D:\\deep"), 0);
    CopyText(ViewerSettings.defaultPath, kDefaultPathSize, "");
    MakeDialog(true);
    SetDlgItemText(dlg_, kIdFileName, c.entry);
    EXPECT_EQ(Apply(c.entry), c.result);
    EXPECT_STREQ(FileDialogState.dialogDir, c.dialogDir);
    EXPECT_EQ(Text(kIdPathLabel), c.dialogDir);
    EXPECT_EQ(Text(kIdFileName), *c.editBox != '\0' ? c.editBox : c.entry);
    EXPECT_STREQ(FileDialogState.joinSeparator, c.join);
    if (c.result == 0) {
      EXPECT_EQ(Items(kIdFileList), c.files);
    }
    // The slide-show controls and Next and Stop follow a list in the Open dialog.
    const bool list = std::string(c.join) == " ";
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg_, kIdRecycle)) != 0, list);
    EXPECT_EQ(Grayed(209), !list);
    DestroyWindow(dlg_);
    dlg_ = 0;
    FreeEntryBuffer();
  }
}

// A typed entry whose directory cannot be joined to dialogDir within its 256 bytes is not
// entered; nothing is written past a field.
TEST_F(FileDialogTest, OverlongEntriesStayWithinTheirFields) {
  MakeDialog(true);
  const std::string deep = std::string(200, 'a') + "\\" + std::string(200, 'b') + "\\x.gif";
  EXPECT_EQ(Apply(deep), 1);
  EXPECT_STREQ(FileDialogState.dialogDir, "c:\\gifs");
  EXPECT_STREQ(applied_.c_str(), "x.gif");
  // A "drive" of 300 letters is none: the entry is a path from the current drive's root.
  const std::string drive = std::string(300, 'z') + ":\\x\\y.gif";
  EXPECT_EQ(Apply(drive), 1);
  EXPECT_STREQ(FileDialogState.drivePart, "C:");
  EXPECT_STREQ(FileDialogState.dirPart, "x");
  EXPECT_STREQ(FileDialogState.dialogDir, "c:\\gifs");  // there is no c:\x
}

TEST_F(FileDialogTest, SelectionsBecomeTheEntryAndTheFileList) {
  MakeDialog(true);
  const HWND list = GetDlgItem(dlg_, kIdFileList);
  SendMessage(list, LB_SETSEL, TRUE, 0);
  SendMessage(list, LB_SETSEL, TRUE, 1);
  SendMessage(dlg_, WM_COMMAND, kIdFileList, MAKELPARAM(0, LBN_SELCHANGE));
  EXPECT_EQ(Text(kIdFileName), "b.gif pic.gif");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg_, kIdDelay)));
  EXPECT_FALSE(Grayed(210));
  SendMessage(dlg_, WM_COMMAND, IDOK, 0);
  EXPECT_STREQ(fileList, "c:\\gifs b.gif pic.gif");

  dlg_ = 0;
  MakeDialog(true);
  SendMessage(GetDlgItem(dlg_, kIdFileList), LB_SETSEL, TRUE, 1);
  SendMessage(dlg_, WM_COMMAND, kIdFileList, MAKELPARAM(0, LBN_SELCHANGE));
  EXPECT_TRUE(Grayed(209));
  SendMessage(dlg_, WM_COMMAND, IDOK, 0);
  EXPECT_STREQ(fileList, "c:\\gifs\\pic.gif");
  dlg_ = 0;
}

// Names that with their blanks would reach 2048 characters: the box shows those that fit and
// OK ends the dialog with tooManyFiles set.
TEST_F(FileDialogTest, TooManySelectedNamesAreReportedAfterOk) {
  for (int i = 0; i < 12; ++i)
    std::ofstream(drive_ + "/gifs/" + std::string(200, static_cast<char>('a' + i)) + ".gif");
  MakeDialog(true);
  const HWND list = GetDlgItem(dlg_, kIdFileList);
  const auto count = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) SendMessage(list, LB_SETSEL, TRUE, i);
  SendMessage(dlg_, WM_COMMAND, kIdFileList, MAKELPARAM(0, LBN_SELCHANGE));
  EXPECT_EQ(tooManyFiles, 1);
  const std::string shown = Text(kIdFileName);
  // Sorted: a...a.gif, b.gif, b...b.gif to h...h.gif; the next long name would pass 2047.
  EXPECT_EQ(shown.size(), 9u * 204 + 5 + 9);
  fileList[0] = '\0';
  SendMessage(dlg_, WM_COMMAND, IDOK, 0);
  EXPECT_STREQ(fileList, "");
  EXPECT_EQ(plat::LiveObjectCounts()["global"], 0);
  dlg_ = 0;
}

TEST_F(FileDialogTest, SaveDialogProposesTheBmpNameAndComposesThePath) {
  const struct {
    const char* picture;
    const char* proposed;
  } cases[] = {{"C:\\GIFS\\PIC.GIF", "pic.bmp"}, {"c:\\gifs\\a.b.gif", "a.bmp"}};
  for (const auto& c : cases) {
    CopyText(currentFile, kPathSize, c.picture);
    MakeDialog(false);
    EXPECT_EQ(Text(kIdFileName), c.proposed);
    EXPECT_EQ(Items(kIdFileList), std::vector<std::string>{"photo.bmp"});
    SendMessage(dlg_, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(std::string(workBuffer), std::string("c:\\gifs\\") + c.proposed);
    dlg_ = 0;
  }
}

// A name that would make the Save path longer than its 256 bytes keeps the dialog open.
TEST_F(FileDialogTest, SavePathTooLongForItsBufferIsRefused) {
  CopyText(currentFile, kPathSize, "c:\\gifs\\pic.gif");
  MakeDialog(false);
  CopyText(workBuffer, kWorkBufferSize, "before");
  const std::string name = std::string(250, 'n') + ".bmp";
  SetDlgItemText(dlg_, kIdFileName, name.c_str());
  SendMessage(dlg_, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(IsWindow(dlg_));
  EXPECT_STREQ(workBuffer, "before");
}

TEST_F(FileDialogTest, PathLabelIsShortenedFromTheLeft) {
  MakeDialog(true);
  char fits[kDialogDirSize] = "C:\\GIFS";
  SetPathLabel(dlg_, kIdPathLabel, fits);
  EXPECT_STREQ(fits, "c:\\gifs");
  EXPECT_EQ(Text(kIdPathLabel), "c:\\gifs");

  char deep[kDialogDirSize] = "c:\\gifs\\archive\\1992\\spring\\new\\more\\last";
  SetPathLabel(dlg_, kIdPathLabel, deep);
  const std::string shown = Text(kIdPathLabel);
  EXPECT_EQ(shown.rfind("c:\\...\\", 0), 0u) << shown;
  EXPECT_TRUE(shown.ends_with("\\last")) << shown;
  EXPECT_LT(shown.size(), std::string(deep).size());

  // Only the drive and one directory left: shown as it stands, never scanned past its end.
  char one[kDialogDirSize];
  CopyText(one, kDialogDirSize, ("c:\\" + std::string(120, 'w')).c_str());
  SetPathLabel(dlg_, kIdPathLabel, one);
  EXPECT_EQ(Text(kIdPathLabel), one);
  char two[kDialogDirSize];
  CopyText(two, kDialogDirSize, ("c:\\a\\" + std::string(120, 'w')).c_str());
  SetPathLabel(dlg_, kIdPathLabel, two);
  EXPECT_EQ(Text(kIdPathLabel), "c:\\...\\" + std::string(120, 'w'));
}

}  // namespace

namespace {

struct Posted {
  int id;
  WORD code;
  bool operator==(const Posted&) const = default;
};

// The keyboard rules of the subclassed name box, directory list and drives box, key by key
// (Shift+Tab is covered end to end): the result, where the focus goes and which command is
// posted to the dialog.
TEST_F(FileDialogTest, SubclassedControlsKeepTheirOwnKeys) {
  const struct {
    bool open;
    int control;
    UINT message;
    WPARAM key;
    LRESULT result;
    int focusAfter;  // 0: unchanged
    std::vector<Posted> posted;
  } cases[] = {
      {true, kIdFileName, WM_GETDLGCODE, 0, DLGC_WANTALLKEYS, 0, {}},
      {true, kIdFileName, WM_KEYDOWN, VK_TAB, 1, kIdFileList, {}},
      {true, kIdFileName, WM_KEYDOWN, VK_RETURN, 1, 0, {{IDOK, 0}}},
      {true, kIdFileName, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}},  // passed on: the edit does nothing
      {true, kIdFileName, WM_CHAR, VK_ESCAPE, 0, 0, {}},
      {true, kIdFileName, WM_CHAR, VK_TAB, 0, 0, {}},
      {true, kIdDirList, WM_GETDLGCODE, 0, DLGC_WANTALLKEYS, 0, {}},
      {true, kIdDirList, WM_KEYDOWN, VK_TAB, 1, kIdTypeBox, {}},
      {true, kIdDirList, WM_KEYDOWN, VK_RETURN, 1, 0, {{kIdDirList, LBN_DBLCLK}}},
      {true, kIdDirList, WM_CHAR, VK_RETURN, 0, 0, {}},
      {true, kIdDriveBox, WM_KEYDOWN, VK_ESCAPE, 1, 0, {{IDCANCEL, 0}}},
      {true, kIdDriveBox, WM_KEYDOWN, VK_TAB, 1, kIdSetDefault, {}},
      {false, kIdDriveBox, WM_KEYDOWN, VK_TAB, 1, IDOK, {}},  // the Save dialog has no Set Default
      {true, kIdDriveBox, WM_KEYDOWN, VK_RETURN, 1, 0, {{kIdDriveBox, CBN_SELCHANGE}}},
      {true, kIdDriveBox, WM_KEYDOWN, VK_HOME, 1, 0, {}},
      {true, kIdDriveBox, WM_KEYDOWN, VK_F4, 1, 0, {}},
      {true, kIdDriveBox, WM_SYSKEYDOWN, 'O', 1, 0, {{IDOK, 0}}},
      {true, kIdDriveBox, WM_SYSKEYDOWN, 'C', 1, 0, {{IDCANCEL, 0}}},
      {true, kIdDriveBox, WM_SYSKEYDOWN, VK_F4, -2, 0, {{IDCANCEL, 0}}},  // -2: any result
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + " message " + std::to_string(c.message) + " key " +
                 std::to_string(c.key) + (c.open ? " open" : " save"));
    CopyText(currentFile, kPathSize, "c:\\gifs\\pic.gif");
    MakeDialog(c.open);
    const HWND control = GetDlgItem(dlg_, c.control);
    SetFocus(control);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    const LRESULT result = SendMessage(control, c.message, c.key, 0);
    if (c.result != -2) {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(GetFocus(), c.focusAfter != 0 ? GetDlgItem(dlg_, c.focusAfter) : control);
    std::vector<Posted> posted;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.hwnd == dlg_ && m.message == WM_COMMAND)
        posted.push_back({m.wParam, HIWORD(static_cast<DWORD>(m.lParam))});
    }
    EXPECT_EQ(posted, c.posted);
    DestroyWindow(dlg_);
    dlg_ = 0;
    FreeEntryBuffer();
  }
}

// Arrows move the drives box's highlight without changing the drive; Down opens the list;
// moving the focus away closes it.
TEST_F(FileDialogTest, DriveBoxArrowsMoveOnlyTheHighlight) {
  MakeDialog(true);
  ShowWindow(dlg_, SW_SHOW);  // a hidden box does not drop its list down
  const HWND drives = GetDlgItem(dlg_, kIdDriveBox);
  SetFocus(drives);
  ASSERT_EQ(SendMessage(drives, CB_GETCOUNT, 0, 0), 2);  // [-c-] and [-d-]
  EXPECT_EQ(SendMessage(drives, CB_GETCURSEL, 0, 0), 0);
  SendMessage(drives, WM_KEYDOWN, VK_UP, 0);  // on the first item: nothing
  EXPECT_EQ(SendMessage(drives, CB_GETCURSEL, 0, 0), 0);
  SendMessage(drives, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessage(drives, CB_GETCURSEL, 0, 0), 1);
  EXPECT_NE(SendMessage(drives, CB_GETDROPPEDSTATE, 0, 0), 0);
  SendMessage(drives, WM_KEYDOWN, VK_DOWN, 0);  // on the last item: only open
  EXPECT_EQ(SendMessage(drives, CB_GETCURSEL, 0, 0), 1);
  EXPECT_STREQ(FileDialogState.dialogDir, "c:\\gifs");  // the drive did not change
  SetFocus(GetDlgItem(dlg_, kIdFileName));
  EXPECT_EQ(SendMessage(drives, CB_GETDROPPEDSTATE, 0, 0), 0);

  // A drive's item is selected by its text; one that is not listed, or a drive text longer
  // than a letter and a colon, leaves the selection as it was.
  const struct {
    const char* drive;
    LRESULT selected;
  } cases[] = {{"d:", 1}, {"C:", 0}, {"q:", 0}, {"dd:", 0}, {"", 0}};
  for (const auto& c : cases) {
    SendMessage(drives, CB_SETCURSEL, 0, 0);
    SelectDriveItem(c.drive, dlg_, kIdDriveBox);
    EXPECT_EQ(SendMessage(drives, CB_GETCURSEL, 0, 0), c.selected) << c.drive;
  }
}

// An empty delay box keeps the Open dialog open with slideDelay 0 and the box focused.
TEST_F(FileDialogTest, DelayThatIsNoNumberBlocksOk) {
  MakeDialog(true);
  SetDlgItemText(dlg_, kIdDelay, "");
  SetDlgItemText(dlg_, kIdFileName, "pic.gif");
  fileList[0] = '\0';
  SendMessage(dlg_, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(IsWindow(dlg_));
  EXPECT_EQ(ViewerSettings.slideDelay, 0);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, kIdDelay));
  EXPECT_STREQ(fileList, "");
  SetDlgItemText(dlg_, kIdDelay, "12");
  SendMessage(dlg_, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(ViewerSettings.slideDelay, 12);
  EXPECT_STREQ(fileList, "c:\\gifs\\pic.gif");
  dlg_ = 0;
}

}  // namespace

namespace {

// Choosing a directory or a drive enters it: the Open dialog resets its name box to the
// pattern and grays the slide show, the Save dialog keeps the typed name.
TEST_F(FileDialogTest, ChosenDirectoriesAndDrivesAreEntered) {
  const struct {
    bool open;
    int control;
    const char* item;
    WORD code;
    const char* dialogDir;
    const char* editBox;
  } cases[] = {
      {true, kIdDirList, "[..]", LBN_DBLCLK, "c:\\", "*.gif"},
      {true, kIdDirList, "[sub]", LBN_DBLCLK, "c:\\gifs\\sub", "*.gif"},
      {true, kIdDriveBox, "[-d-]", CBN_SELCHANGE, "d:\\deep", "*.gif"},
      {false, kIdDirList, "[archive]", LBN_DBLCLK, "c:\\gifs\\archive", "typed.bmp"},
      {false, kIdDriveBox, "[-d-]", CBN_SELCHANGE, "d:\\deep", "typed.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_EQ(ChangeDriveDir("C:\\GIFS"), 1);
    CopyText(currentFile, kPathSize, "c:\\gifs\\pic.gif");
    MakeDialog(c.open);
    SetDlgItemText(dlg_, kIdFileName, "typed.bmp");
    EnableSlideShow(dlg_, TRUE);
    const bool combo = c.control == kIdDriveBox;
    const LRESULT index = SendDlgItemMessage(dlg_, c.control, combo ? CB_FINDSTRING : LB_FINDSTRING,
                                             static_cast<WPARAM>(-1), PtrToLParam(c.item));
    ASSERT_GE(index, 0);
    SendDlgItemMessage(dlg_, c.control, combo ? CB_SETCURSEL : LB_SETCURSEL,
                       static_cast<WPARAM>(index), 0);
    SendMessage(dlg_, WM_COMMAND, static_cast<WPARAM>(c.control), MAKELPARAM(0, c.code));
    EXPECT_STREQ(FileDialogState.dialogDir, c.dialogDir);
    EXPECT_EQ(Text(kIdPathLabel), c.dialogDir);
    EXPECT_EQ(Text(kIdFileName), c.editBox);
    if (c.open) {
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, kIdDelay)));
      EXPECT_TRUE(Grayed(210));
    }
    DestroyWindow(dlg_);
    dlg_ = 0;
    FreeEntryBuffer();
  }
}

}  // namespace

namespace {

// A list whose directory, separator and names would pass the FileList's 2048 bytes is
// refused whole (OK then reports too many files), never cut; a name in a root takes no
// second backslash.
TEST_F(FileDialogPaths, FileListIsBuiltWholeOrNotAtAll) {
  CopyText(FileDialogState.dialogDir, kDialogDirSize, "c:\\");
  CopyText(FileDialogState.joinSeparator, kJoinSeparatorSize, "\\");
  ASSERT_TRUE(BuildFileList("pic.gif"));
  EXPECT_STREQ(fileList, "c:\\pic.gif");
  CopyText(FileDialogState.dialogDir, kDialogDirSize, "c:\\gifs");
  CopyText(FileDialogState.joinSeparator, kJoinSeparatorSize, " ");
  const std::string fits(kFileListSize - 1 - 8, 'n');  // "c:\gifs" and a blank: 8
  ASSERT_TRUE(BuildFileList(fits.c_str()));
  EXPECT_EQ(std::string(fileList), "c:\\gifs " + fits);
  const std::string tooLong = fits + "x";
  EXPECT_FALSE(BuildFileList(tooLong.c_str()));
  EXPECT_EQ(std::string(fileList), "c:\\gifs " + fits);
}

}  // namespace

namespace {

// The initial directory is read back once entered: a relative default path becomes the full
// path the names are built from, whatever directory was current.
TEST_F(FileDialogTest, InitialDirectoryIsTheOneMadeCurrent) {
  const struct {
    const char* current;
    const char* defaultPath;
    const char* dialogDir;
  } cases[] = {
      {"C:\\", "gifs", "c:\\gifs"},
      {"C:\\GIFS", "sub", "c:\\gifs\\sub"},
      {"C:\\GIFS", "d:", "d:\\deep"},
      {"C:\\GIFS", "", "c:\\gifs"},
      {"C:\\", "nosuch", "c:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.defaultPath);
    ASSERT_EQ(ChangeDriveDir(c.current), 1);
    CopyText(ViewerSettings.defaultPath, kDefaultPathSize, c.defaultPath);
    MakeDialog(true);
    EXPECT_STREQ(FileDialogState.dialogDir, c.dialogDir);
    EXPECT_EQ(Text(kIdPathLabel), c.dialogDir);
    SetDlgItemText(dlg_, kIdFileName, "x.gif");
    SendMessage(dlg_, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(std::string(fileList), std::string(c.dialogDir) + (c.dialogDir[3] ? "\\" : "") +
                                         "x.gif");
    dlg_ = 0;
  }
}

// A name typed with a drive or directory that cannot be entered: the Save dialog refuses it
// as a file it cannot create and stays open, rather than save in the directory it is in;
// the Open dialog takes the name where it is. The drives box keeps the current drive
// selected after a drive that does not exist.
TEST_F(FileDialogTest, NamesInPlacesThatCannotBeEnteredAreRefusedBySave) {
  const struct {
    bool open;
    const char* entry;
    const char* result;   // the path chosen, "" when the dialog stays open
    const char* message;  // "" for none
    const char* drive;    // the drives box's selection afterwards
  } cases[] = {
      {false, "nosuch\\x.bmp", "", "Unable to Create File nosuch\\x.bmp", "[-c-]"},
      {false, "q:\\y.bmp", "", "Unable to Create File q:\\y.bmp", "[-c-]"},
      {false, "q:y.bmp", "", "Unable to Create File q:y.bmp", "[-c-]"},
      {false, "d:\\nosuch\\y.bmp", "", "Unable to Create File d:\\nosuch\\y.bmp", "[-d-]"},
      {false, "sub\\y.bmp", "c:\\gifs\\sub\\y.bmp", "", "[-c-]"},
      {false, "d:y.bmp", "d:\\deep\\y.bmp", "", "[-d-]"},
      {false, "nosuch", "", "", "[-c-]"},  // only a directory: the dialog stays, silently
      {true, "nosuch\\x.gif", "c:\\gifs\\x.gif", "", "[-c-]"},
      {true, "q:\\y.gif", "c:\\gifs\\y.gif", "", "[-c-]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    Boot(apptest::BootOptions{});
    SetUpDrives();
    CopyText(currentFile, kPathSize, "c:\\gifs\\pic.gif");
    MakeDialog(c.open);
    LPSTR out = c.open ? fileList : workBuffer;
    CopyText(out, kWorkBufferSize, "before");
    SetDlgItemText(dlg_, kIdFileName, c.entry);
    SendMessage(dlg_, WM_COMMAND, IDOK, 0);
    const bool accepted = c.result[0] != '\0';
    EXPECT_STREQ(out, accepted ? c.result : "before");
    EXPECT_EQ(hEntryBuffer == 0, accepted) << "OK ends the dialog only with a path";
    EXPECT_EQ(MessageTexts(), c.message[0] == '\0' ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.message});
    if (!accepted) {
      // A refused name stays in the box to be corrected; a directory alone shows the pattern.
      EXPECT_EQ(Text(kIdFileName), c.message[0] != '\0' ? c.entry : "*.bmp");
      const LRESULT index = SendDlgItemMessage(dlg_, kIdDriveBox, CB_GETCURSEL, 0, 0);
      char item[16] = "(none)";
      if (index >= 0)
        SendDlgItemMessage(dlg_, kIdDriveBox, CB_GETLBTEXT, static_cast<WPARAM>(index),
                           PtrToLParam(item));
      EXPECT_STREQ(item, c.drive);
    }
    DestroyWindow(dlg_);
    dlg_ = 0;
    FreeEntryBuffer();
  }
}

// Set Default in a directory whose path does not fit the setting's 128 bytes writes
// nothing and says that qw.ini cannot be written; one that fits is stored.
TEST_F(FileDialogTest, SetDefaultRefusesADirectoryTooLongForTheSetting) {
  std::string deep = "c:";
  for (int i = 0; i < 13; ++i) deep += "\\dddddddd";
  const struct {
    std::string dir;
    bool stored;
  } cases[] = {{deep + "\\seven77", true}, {deep + "\\eight888", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir.size());
    Boot(apptest::BootOptions{});
    SetUpDrives();
    std::filesystem::remove(windir_ + "/qw.ini");
    std::filesystem::create_directories(HostPath(c.dir));
    ASSERT_EQ(ChangeDriveDir(c.dir.c_str()), 1);
    CopyText(ViewerSettings.defaultPath, kDefaultPathSize, "");
    MakeDialog(true);
    ASSERT_EQ(std::string(FileDialogState.dialogDir), c.dir);
    CopyText(ViewerSettings.defaultPath, kDefaultPathSize, "c:\\old");
    SendMessage(dlg_, WM_COMMAND, kIdSetDefault, 0);
    EXPECT_NE(hEntryBuffer, HGLOBAL{0}) << "the dialog stays open";
    if (c.stored) {
      EXPECT_STREQ(ViewerSettings.defaultPath, c.dir.c_str());
      EXPECT_TRUE(MessageTexts().empty());
      EXPECT_EQ(Events("profile").size(), 3u);
    } else {
      EXPECT_STREQ(ViewerSettings.defaultPath, "c:\\old");
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot open file - qw.ini"});
      EXPECT_TRUE(Events("profile").empty());
      EXPECT_FALSE(std::filesystem::exists(windir_ + "/qw.ini"));
    }
    DestroyWindow(dlg_);
    dlg_ = 0;
    FreeEntryBuffer();
  }
}

// The Open dialog grays Next! and Stop! while it runs; ended without a list (Cancel) it puts
// back what it found, as a slide show paused behind it still needs them. Accepted, they
// follow what was chosen.
TEST_F(FileDialogTest, NextAndStopAreLeftAsFoundWhenTheDialogIsCancelled) {
  const struct {
    bool enabledBefore;
    const char* entry;  // nullptr: Cancel after a change of drive
    bool enabledAfter;
  } cases[] = {
      {true, nullptr, true},
      {false, nullptr, false},
      {true, "pic.gif", false},
      {false, "pic.gif b.gif", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry != nullptr ? c.entry : "cancel");
    ASSERT_EQ(ChangeDriveDir("C:\\GIFS"), 1);
    const HMENU menu = GetMenu(hwndMain);
    const UINT before = c.enabledBefore ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(menu, 209, MF_BYCOMMAND | before);
    EnableMenuItem(menu, 210, MF_BYCOMMAND | before);
    MakeDialog(true);
    EXPECT_TRUE(Grayed(209));
    EXPECT_TRUE(Grayed(210));
    if (c.entry == nullptr) {
      const LRESULT index = SendDlgItemMessage(dlg_, kIdDriveBox, CB_FINDSTRING,
                                               static_cast<WPARAM>(-1), PtrToLParam("[-d-]"));
      SendDlgItemMessage(dlg_, kIdDriveBox, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      SendMessage(dlg_, WM_COMMAND, kIdDriveBox, MAKELPARAM(0, CBN_SELCHANGE));
      EXPECT_TRUE(Grayed(209));
      SendMessage(dlg_, WM_COMMAND, IDCANCEL, 0);
    } else {
      SetDlgItemText(dlg_, kIdFileName, c.entry);
      SendMessage(dlg_, WM_COMMAND, IDOK, 0);
    }
    EXPECT_EQ(hEntryBuffer, HGLOBAL{0}) << "the dialog ended";
    EXPECT_EQ(Grayed(209), !c.enabledAfter);
    EXPECT_EQ(Grayed(210), !c.enabledAfter);
    DestroyWindow(dlg_);
    dlg_ = 0;
  }
}

}  // namespace

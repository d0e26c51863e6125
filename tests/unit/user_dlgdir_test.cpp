// DlgDirList and its kin over a temporary drive: what each attribute word lists and how,
// patterns, hidden, read-only and unreadable entries, names a DOS list cannot carry, the
// directory a listed path makes current, and what the selection functions give back.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/dosfs.h"
#include "kernel_fixture.h"
#include "support/child.h"
#include "user_fixture.h"

namespace {

using Items = std::vector<std::string>;
// Control ids: CreateWindow takes them in its menu argument for a child window, and the dialog
// functions find the controls by them.
constexpr int kList = 10;
constexpr int kLabel = 11;

class DlgDirTest : public usertest::UserTest {
 protected:
  // The base set-up must run first: it starts USER and registers the "testwin" class that MakeMain
  // creates.
  void SetUp() override {
    UserTest::SetUp();
    const std::string& c = temp_.path();
    for (const char* dir : {"gifs/sub", "gifs/Old Pics", "gifs/.cache", "other"})
      std::filesystem::create_directories(c + "/" + dir);
    for (const char* file : {"gifs/pic.gif", "gifs/B.GIF", "gifs/My Pict.gif",
                             "gifs/caf\xc3\xa9.gif", "gifs/.hidden.gif", "gifs/notes.txt",
                             "gifs/noext", "gifs/locked.gif", "gifs/sub/s.gif"})
      kerneltest::WriteHostFile(c + "/" + file, "x");
    // Owner read without write is what makes this entry read-only to the DOS side; it is listed
    // only when DDL_READONLY is given.
    std::filesystem::permissions(c + "/gifs/locked.gif", std::filesystem::perms::owner_read);
    // D is an empty directory, so listing its root shows that a change of drive leaves nothing
    // over from C.
    plat::dosfs::SetDrives({{'C', c}, {'D', d2_.path()}});
    parent_ = MakeMain();
    CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100,
                 100, parent_, static_cast<HMENU>(kList), 0,
                 nullptr);
    CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 100, 100, 10, parent_,
                 static_cast<HMENU>(kLabel), 0, nullptr);
  }

  // Lists path into the list box; the items in the box's order.
  std::vector<std::string> List(std::string path, UINT type, int* result = nullptr) {
    // DlgDirList writes into the path it is given, so it gets a writable copy. The buffer has room
    // for the original text and its terminator only, which matters when the rewritten pattern is
    // longer than the path.
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    const int r = DlgDirList(parent_, buffer.data(), kList, kLabel, type);
    if (result != nullptr) *result = r;
    rewritten_ = buffer.data();
    return Shown();
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> items;
    const auto count = SendDlgItemMessage(parent_, kList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // LB_GETTEXT is told no buffer size, so this array must be longer than any item in the box.
      char text[300];
      SendDlgItemMessage(parent_, kList, LB_GETTEXT, static_cast<WPARAM>(i), PtrToLParam(text));
      items.emplace_back(text);
    }
    return items;
  }
  std::string Label() const {
    char text[300];
    GetDlgItemText(parent_, kLabel, text, sizeof text);
    return text;
  }

  kerneltest::TempDir temp_;
  kerneltest::TempDir d2_;
  std::string rewritten_;
  HWND parent_ = 0;
};


TEST_F(DlgDirTest, AttributeWordsChooseWhatIsListed) {
  // Long names are expected in their 8.3 form: "My Pict.gif" loses its blank and becomes
  // mypict~1.gif, and the two UTF-8 bytes of the accented letter become two underscores in
  // caf__~1.gif. The pattern `*.*` also takes names without an extension, `*.` takes only those,
  // and case does not count.
  const struct {
    const char* path;
    UINT type;
    Items items;
  } cases[] = {
      // Ordinary files only; the read-only one needs DDL_READONLY, the dot-name DDL_HIDDEN.
      {"c:\\gifs\\*.gif", DDL_READWRITE, {"b.gif", "caf__~1.gif", "mypict~1.gif", "pic.gif"}},
      {"c:\\gifs\\*.gif", DDL_READONLY,
       {"b.gif", "caf__~1.gif", "locked.gif", "mypict~1.gif", "pic.gif"}},
      {"c:\\gifs\\*.gif", DDL_READONLY | DDL_HIDDEN,
       {"b.gif", "caf__~1.gif", "hidden~1.gif", "locked.gif", "mypict~1.gif", "pic.gif"}},
      {"c:\\gifs", DDL_EXCLUSIVE | DDL_DIRECTORY, {"[..]", "[oldpic~1]", "[sub]"}},
      {"c:\\gifs\\*.*", DDL_DIRECTORY,
       {"[..]", "[oldpic~1]", "[sub]", "b.gif", "caf__~1.gif", "noext", "notes.txt",
        "mypict~1.gif", "pic.gif"}},
      {"c:\\", DDL_EXCLUSIVE | DDL_DIRECTORY, {"[gifs]", "[other]"}},  // no [..] at a root
      {"", DDL_EXCLUSIVE | DDL_DRIVES, {"[-c-]", "[-d-]"}},
      {"c:\\gifs\\*.", DDL_READWRITE, {"noext"}},
      {"c:\\gifs\\?.gif", DDL_READWRITE, {"b.gif"}},
      {"c:\\gifs\\P*.GIF", DDL_READWRITE, {"pic.gif"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Items expected = c.items;
    // The box sorts its items itself. Sorting the expected ones with lstrcmpi lets the table group
    // them freely, without regard to where a bracket falls among the letters.
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return lstrcmpi(a.c_str(), b.c_str()) < 0;
    });
    int result = 0;
    EXPECT_EQ(List(c.path, c.type, &result), expected);
    EXPECT_EQ(result, TRUE);
  }
}

// LB_DIR, and CB_DIR through the combo box's list, add the listing DlgDirList shows for the
// same path to what the box holds, and stay where they are: the current directory does not
// change. A directory that does not exist adds nothing and answers LB_ERR.
TEST_F(DlgDirTest, DirMessagesAddTheListingWithoutEnteringIt) {
  const HWND list = GetDlgItem(parent_, kList);
  const HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT,
                                  0, 120, 100, 80, parent_, 0, 0, nullptr);
  ASSERT_NE(combo, HWND{0});
  auto comboItems = [combo] {
    Items items;
    for (LRESULT i = 0; i < SendMessage(combo, CB_GETCOUNT, 0, 0); ++i) {
      char text[300];
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), PtrToLParam(text));
      items.emplace_back(text);
    }
    return items;
  };
  const struct {
    const char* path;
    UINT type;
  } cases[] = {
      {"c:\\gifs\\*.gif", DDL_READONLY},
      {"gifs\\", DDL_EXCLUSIVE | DDL_DIRECTORY},
      {"c:\\gifs\\sub\\..\\*.*", DDL_DIRECTORY | DDL_DRIVES},
      {"*.*", DDL_DIRECTORY},  // the current directory, a root: no [..]
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(plat::dosfs::ChangeDirectory("c:\\"));
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    SendMessage(list, LB_ADDSTRING, 0, PtrToLParam("~kept"));
    const LRESULT last = SendMessage(list, LB_DIR, c.type, PtrToLParam(c.path));
    Items added = Shown();
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_GE(SendMessage(combo, CB_DIR, c.type, PtrToLParam(c.path)), 0);
    const Items inCombo = comboItems();
    EXPECT_EQ(plat::dosfs::CurrentDirectory(2), std::string());
    ASSERT_GE(last, 0);
    ASSERT_LT(last, static_cast<LRESULT>(added.size()));
    ASSERT_EQ(added.back(), "~kept");  // sorts last, and stayed
    added.pop_back();
    EXPECT_EQ(List(c.path, c.type), added);
    EXPECT_EQ(inCombo, added);
  }
  const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  EXPECT_EQ(SendMessage(list, LB_DIR, DDL_DIRECTORY, PtrToLParam("c:\\nosuch\\*.*")), LB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_DIR, DDL_DIRECTORY, PtrToLParam("q:\\*.*")), CB_ERR);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), count);
}

// The steps depend on their order, since each successful listing moves the current directory from
// which the next relative path starts.
TEST_F(DlgDirTest, ListedPathBecomesCurrentAndKeepsOnlyItsPattern) {
  List("c:\\gifs\\sub\\*.gif", DDL_READWRITE);
  EXPECT_EQ(rewritten_, "*.gif");
  EXPECT_EQ(Label(), "c:\\gifs\\sub");
  char dir[64];
  // Drive 0 means the current drive. The answer has neither drive letter nor leading backslash,
  // and is in upper case where the label is in lower case.
  ASSERT_EQ(DosGetCurrentDir(0, dir, sizeof dir), 0);
  EXPECT_STREQ(dir, "GIFS\\SUB");

  // ".." is taken from c:\gifs\sub, which the first listing made current, and so lists c:\gifs.
  EXPECT_EQ(List("..", DDL_EXCLUSIVE | DDL_DIRECTORY), (Items{"[..]", "[oldpic~1]", "[sub]"}));
  EXPECT_EQ(Label(), "c:\\gifs");
  EXPECT_EQ(rewritten_, "..");  // "*.*" does not fit the text of "..": left as it was
  EXPECT_EQ(List("d:", DDL_EXCLUSIVE | DDL_DIRECTORY), Items{});
  EXPECT_EQ(Label(), "d:\\");
  // Drives count from 0 for A, so 3 is D.
  EXPECT_EQ(DosGetCurrentDisk(), 3);

  // A path naming nothing reachable changes nothing and lists nothing.
  int result = 1;
  // Listing D left the box empty. Filling it again makes a failed call that clears the box show up
  // as a difference from `before`.
  List("c:\\gifs\\*.gif", DDL_READWRITE);
  const Items before = Shown();
  EXPECT_EQ(List("c:\\nosuch\\*.gif", DDL_READWRITE, &result), before);
  EXPECT_EQ(result, FALSE);
  // Only C and D were set up as drives, so this fails at the drive, where the path before it
  // failed at the directory.
  EXPECT_EQ(List("q:\\*.gif", DDL_READWRITE, &result), before);
  EXPECT_EQ(result, FALSE);
  EXPECT_EQ(Label(), "c:\\gifs");
}

// A directory this user may enter but not read. The superuser reads every directory, so as
// root the listing runs as nobody in a child, with the directory root's and open to others
// only for entering.
TEST_F(DlgDirTest, UnreadableDirectoryListsWhatItCanSilently) {
  const std::string other = temp_.path() + "/other";
  std::filesystem::create_directory(other + "/inner");  // what a readable one would list
  const auto listing = [&] {
    int result = 0;
    if (List("c:\\other", DDL_DIRECTORY, &result) != Items{"[..]"}) return 1;
    if (result != TRUE) return 2;
    if (Label() != "c:\\other") return 3;
    return 0;
  };
  int failed = 0;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(other.c_str(), 0711), 0);
    const int status = qwtest::RunInChild(listing, true);
    ASSERT_TRUE(WIFEXITED(status));
    failed = WEXITSTATUS(status);
  } else {
    ASSERT_EQ(::chmod(other.c_str(), S_IXUSR), 0);
    failed = listing();
  }
  EXPECT_EQ(failed, 0) << "1: the items listed, 2: the result, 3: the label";
}

// A directory this user may not search cannot be entered (chdir would refuse it): listing
// it, or a pattern in it, fails and leaves the current directory, the list and the label as
// they were, as for one that does not exist. As root, as nobody with the directory root's.
TEST_F(DlgDirTest, DirectoryThatCannotBeSearchedIsNotEntered) {
  const std::string other = temp_.path() + "/other";
  kerneltest::WriteHostFile(other + "/in.gif", "x");
  const auto listing = [&] {
    List("c:\\gifs\\*.gif", DDL_READWRITE);
    const Items before = Shown();
    for (const char* path : {"c:\\other", "c:\\other\\*.gif", "..\\other\\*.gif"}) {
      int result = TRUE;
      if (List(path, DDL_READWRITE, &result) != before) return 1;
      if (result != FALSE) return 2;
      if (Label() != "c:\\gifs") return 3;
    }
    return 0;
  };
  int failed = 0;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(other.c_str(), 0744), 0);  // others may read it, not search it
    const int status = qwtest::RunInChild(listing, true);
    ASSERT_TRUE(WIFEXITED(status));
    failed = WEXITSTATUS(status);
  } else {
    ASSERT_EQ(::chmod(other.c_str(), S_IRUSR), 0);
    failed = listing();
    ::chmod(other.c_str(), S_IRWXU);
  }
  EXPECT_EQ(failed, 0) << "1: the list changed, 2: the result, 3: the label";
}

TEST_F(DlgDirTest, SelectGivesDrivesDirectoriesAndFilesBack) {
  // Without DDL_EXCLUSIVE the box holds files, directories and drives together, so one listing
  // serves every case below.
  List("c:\\gifs\\*.*", DDL_DIRECTORY | DDL_DRIVES);
  const struct {
    const char* item;
    const char* out;
    BOOL isDir;
  } cases[] = {
      {"[-d-]", "d:", TRUE}, {"[..]", "..\\", TRUE}, {"[sub]", "sub\\", TRUE},
      {"pic.gif", "pic.gif", FALSE}, {"noext", "noext", FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // LB_FINDSTRING matches the beginning of an item, and a start index of -1 searches from the
    // top.
    const LRESULT index = SendDlgItemMessage(parent_, kList, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                             PtrToLParam(c.item));
    ASSERT_GE(index, 0);
    SendDlgItemMessage(parent_, kList, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // The old text shows whether the call wrote to the buffer.
    char out[32] = "old";
    // The result tells a drive or directory from a file. The brackets are dropped, and a directory
    // gets a trailing backslash so that a pattern can be appended: "[sub]" gives "sub\".
    EXPECT_EQ(DlgDirSelect(parent_, out, kList, sizeof out), c.isDir);
    EXPECT_STREQ(out, c.out);
  }
  // An item longer than the caller's buffer is not copied at all.
  char tiny[4] = "old";
  // The loop left "noext" selected, which needs 6 bytes with its terminator against the 4 given
  // here.
  EXPECT_EQ(DlgDirSelect(parent_, tiny, kList, sizeof tiny), FALSE);
  EXPECT_STREQ(tiny, "");
  // Index -1 removes the selection. The result is then FALSE, as it is for a file, so only the
  // empty text tells the two apart.
  SendDlgItemMessage(parent_, kList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  char none[8] = "old";
  EXPECT_EQ(DlgDirSelect(parent_, none, kList, sizeof none), FALSE);
  EXPECT_STREQ(none, "");
}

}  // namespace

namespace {

// A refilled drives combo box selects the drive made current, whatever was selected before;
// the listing of a drive that cannot be entered leaves the box as it was.
TEST_F(DlgDirTest, DrivesComboBoxSelectsTheCurrentDrive) {
  constexpr int kCombo = 12;
  const HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                                  0, 120, 100, 80, parent_, static_cast<HMENU>(kCombo), 0,
                                  nullptr);
  ASSERT_NE(combo, HWND{0});
  auto selected = [&] {
    const LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) return std::string("(none)");
    char text[32];
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), PtrToLParam(text));
    return std::string(text);
  };
  const struct {
    const char* path;
    BOOL result;
    const char* selected;
  } cases[] = {{"d:", TRUE, "[-d-]"}, {"c:\\gifs", TRUE, "[-c-]"}, {"q:", FALSE, "[-c-]"},
               {"d:\\", TRUE, "[-d-]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    EXPECT_EQ(DlgDirListComboBox(parent_, path.data(), kCombo, 0, DDL_EXCLUSIVE | DDL_DRIVES), c.result);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(selected(), c.selected);
  }
}

}  // namespace

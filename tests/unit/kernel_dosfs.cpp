// The DOS view of a temporary directory mapped as C: (and part of it as D:): resolution
// without regard to case, aliases, current directories per drive.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "kernel/dosfs.h"
#include "kernel_fixture.h"
#include "win16/kernel.h"

namespace {

using kerneltest::KernelTest;
using kerneltest::WriteHostFile;
namespace dosfs = plat::dosfs;

class DosfsTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    for (const char* name :
         {"gifs/Pic.GIF", "gifs/a.gif", "gifs/My Pict.gif", "gifs/My Picture 2.gif",
          "gifs/caf\xc3\xa9.gif", "gifs/b.gif", "gifs/B.GIF", "gifs/longname_picture.gif",
          "gifs/.hidden", "gifs/sub/deep.gif", "My Dir/x.gif", "tilde/mypict~1.gif",
          "tilde/my pict.gif", "case/Twin.GIF", "case/TWIN.gif"})
      WriteHostFile(temp.File(name), name);
    dosfs::SetDrives({{'C', temp.path()}, {'D', temp.File("gifs")}});
  }

  std::map<std::string, dosfs::DirEntry> List(const char* dir) {
    std::map<std::string, dosfs::DirEntry> byName;
    auto entries = dosfs::ListDirectory(dir);
    EXPECT_TRUE(entries.has_value()) << dir;
    if (entries)
      for (const auto& entry : *entries) byName.emplace(entry.dosName, entry);
    return byName;
  }

  std::string CurrentDir(int drive, int capacity = 64) {
    char buffer[64] = "untouched";
    int error = DosGetCurrentDir(drive, buffer, capacity);
    return error == 0 ? std::string(buffer) : "error " + std::to_string(error) + " " + buffer;
  }
};

TEST_F(DosfsTest, ResolvesDosPathsWithoutRegardToCase) {
  struct Case {
    const char* dos;
    std::optional<std::string> host;  // relative to the temporary directory
  };
  const Case cases[] = {
      {"C:\\GIFS\\PIC.GIF", "gifs/Pic.GIF"},
      {"c:\\gifs\\pic.gif", "gifs/Pic.GIF"},
      {"c:/Gifs/A.Gif", "gifs/a.gif"},
      {"C:\\gifs\\sub\\..\\.\\a.gif", "gifs/a.gif"},
      {"C:\\..\\..\\gifs\\a.gif", "gifs/a.gif"},  // ".." stops at the root
      {"C:\\gifs\\mypict~1.gif", "gifs/My Pict.gif"},
      {"C:\\gifs\\My Pict.gif", "gifs/My Pict.gif"},  // the host name typed in full
      {"C:\\GIFS\\NEW.BMP", "gifs/new.bmp"},          // a new file: its name in lower case
      {"C:\\gifs\\~qw00001.tmp", "gifs/~qw00001.tmp"},  // new, though it has a tilde
      {"C:\\gifs\\nosuch~1.gif", "gifs/nosuch~1.gif"},  // new, in the form of an alias
      {"C:\\case\\twin.gif", "case/TWIN.gif"},  // no lower-case twin: the first in byte order
      {"C:\\CASE\\TWIN~1.GIF", "case/Twin.GIF"},  // ...and the other its alias
      {"C:\\gifs\\pic.", "gifs/pic"},                 // empty extension
      {"D:\\SUB\\DEEP.GIF", "gifs/sub/deep.gif"},
      {"C:\\", ""},
      {"C:\\nosuch\\x.gif", std::nullopt},       // a missing directory on the way
      {"C:\\gifs\\a.gif\\x.gif", std::nullopt},  // a file used as a directory
      {"C:\\gifs\\*.bmp", std::nullopt},         // no file of that name can be made
      {"C:\\gifs\\new file.bmp", std::nullopt},
      {"Q:\\x.gif", std::nullopt},  // an unmapped drive
      {"1:\\x.gif", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    auto host = dosfs::HostPathFromDos(c.dos);
    if (!c.host) {
      EXPECT_FALSE(host.has_value()) << *host;
    } else {
      ASSERT_TRUE(host.has_value());
      EXPECT_EQ(*host, c.host->empty() ? temp.path() : temp.File(*c.host));
    }
  }
  // DOS paths are limited to 255 characters.
  std::string longPath = "C:\\" + std::string(252, 'a');
  EXPECT_TRUE(dosfs::HostPathFromDos(longPath).has_value());
  EXPECT_FALSE(dosfs::HostPathFromDos(longPath + "a").has_value());
}

TEST_F(DosfsTest, ListsNamesAsDosShowsThemWithStableAliases) {
  auto names = List("C:\\GIFS");
  std::set<std::string> shown;
  for (const auto& entry : names) shown.insert(entry.first);
  const std::set<std::string> expected = {
      "pic.gif",  // lower-cased, no alias needed
      "a.gif",
      "mypict~1.gif",          // a blank: "My Pict.gif" sorts first
      "mypict~2.gif",          // "My Picture 2.gif"
      "caf__~1.gif",           // bytes of 0x80 and above
      "b.gif",                 // the lower-case one keeps the name...
      "b~1.gif",               // ...and "B.GIF" gets an alias
      "longname_picture.gif",  // longer than 8.3 but shown as it is
      "hidden~1",              // a leading dot
      "sub"};
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(names["sub"].isDirectory);
  EXPECT_FALSE(names["a.gif"].isDirectory);
  EXPECT_TRUE(names["hidden~1"].hidden);
  EXPECT_FALSE(names["a.gif"].hidden);

  // Every shown name resolves back to its own host entry, and the host entry maps to it.
  std::set<std::string> hosts;
  for (const auto& [dosName, entry] : names) {
    SCOPED_TRACE(dosName);
    auto host = dosfs::HostPathFromDos("C:\\gifs\\" + dosName);
    ASSERT_TRUE(host.has_value());
    EXPECT_TRUE(std::filesystem::exists(*host));
    hosts.insert(*host);
    EXPECT_EQ(dosfs::DosPathFromHost(*host), "D:\\" + dosName);  // D: is the deeper drive
  }
  EXPECT_EQ(hosts.size(), names.size());

  // The same directory always gives the same aliases; an alias never takes a real name.
  EXPECT_EQ(List("c:\\gifs").size(), names.size());
  auto tilde = List("C:\\tilde");
  EXPECT_EQ(tilde.count("mypict~1.gif"), 1u);
  EXPECT_EQ(tilde.count("mypict~2.gif"), 1u);
  EXPECT_EQ(dosfs::HostPathFromDos("C:\\tilde\\mypict~2.gif"), temp.File("tilde/my pict.gif"));
  EXPECT_FALSE(dosfs::ListDirectory("C:\\gifs\\a.gif").has_value());
  EXPECT_FALSE(dosfs::ListDirectory("C:\\nosuch").has_value());
}

// Aliases of stems that share their beginning: past ~9 the stem gives up a character to the
// number, so two stems meet on one alias, and a real name in alias form is passed over.
TEST_F(DosfsTest, AliasNumbersCountOnPastTakenNamesWhereStemsMeet) {
  for (int k = 1; k <= 10; ++k) {
    WriteHostFile(temp.File("meet/Abcdef X" + std::to_string(k) + ".gif"), "x");
    WriteHostFile(temp.File("meet/Abcdeg Y" + std::to_string(k) + ".gif"), "y");
  }
  WriteHostFile(temp.File("meet/abcde~11.gif"), "plain");
  std::set<std::string> expected = {"abcde~10.gif", "abcde~11.gif", "abcde~12.gif"};
  for (int n = 1; n <= 9; ++n) {
    expected.insert("abcdef~" + std::to_string(n) + ".gif");
    expected.insert("abcdeg~" + std::to_string(n) + ".gif");
  }
  std::set<std::string> shown;
  for (const auto& entry : List("C:\\meet")) shown.insert(entry.first);
  EXPECT_EQ(shown, expected);
  // The last of each stem in byte order took the number past the nine.
  EXPECT_EQ(dosfs::HostPathFromDos("C:\\meet\\abcde~10.gif"), temp.File("meet/Abcdef X9.gif"));
  EXPECT_EQ(dosfs::HostPathFromDos("C:\\meet\\abcde~11.gif"), temp.File("meet/abcde~11.gif"));
  EXPECT_EQ(dosfs::HostPathFromDos("C:\\meet\\abcde~12.gif"), temp.File("meet/Abcdeg Y9.gif"));
}

// A folder of many long names with one beginning takes the numbers one after another, as
// far as the 8.3 form lets the number grow.
TEST_F(DosfsTest, ManyLongNamesOfOneBeginningTakeConsecutiveAliases) {
  constexpr int kNames = 1500;
  for (int k = 1; k <= kNames; ++k)
    WriteHostFile(temp.File("many/Picture number " + std::to_string(k) + ".gif"), "p");
  std::set<std::string> expected;
  for (int n = 1; n <= kNames; ++n) {
    const std::string tilde = "~" + std::to_string(n);
    expected.insert(std::string("pictur").substr(0, 8 - tilde.size()) + tilde + ".gif");
  }
  std::set<std::string> shown;
  for (const auto& entry : List("C:\\many")) shown.insert(entry.first);
  EXPECT_EQ(shown, expected);
  // Host names are numbered in byte order: "Picture number 1088.gif" is the hundredth.
  EXPECT_EQ(dosfs::HostPathFromDos("C:\\many\\pict~100.gif"),
            temp.File("many/Picture number 1088.gif"));
}

TEST_F(DosfsTest, ReadOnlyFilesAreMarked) {
  std::filesystem::permissions(temp.File("gifs/a.gif"), std::filesystem::perms::owner_read);
  auto names = List("C:\\gifs");
  EXPECT_TRUE(names["a.gif"].readOnly);
  EXPECT_FALSE(names["pic.gif"].readOnly);
}

TEST_F(DosfsTest, EachDriveKeepsItsOwnCurrentDirectory) {
  EXPECT_EQ(DosGetCurrentDisk(), 2);
  EXPECT_EQ(CurrentDir(0), "");
  EXPECT_EQ(DosChangeDir("\\gifs\\SUB"), 0);
  EXPECT_EQ(CurrentDir(0), "GIFS\\SUB");

  // Changing D:'s directory from C: leaves C: as it is.
  EXPECT_EQ(DosChangeDir("D:SUB"), 0);
  EXPECT_EQ(DosGetCurrentDisk(), 2);
  EXPECT_EQ(CurrentDir(4), "SUB");
  EXPECT_EQ(CurrentDir(3), "GIFS\\SUB");

  EXPECT_GE(DosSelectDisk(3), 5);
  EXPECT_EQ(DosGetCurrentDisk(), 3);
  EXPECT_EQ(CurrentDir(0), "SUB");
  EXPECT_EQ(DosChangeDir(".."), 0);
  EXPECT_EQ(CurrentDir(0), "");
  EXPECT_EQ(CurrentDir(3), "GIFS\\SUB");

  // Relative paths are taken against their drive's directory.
  EXPECT_EQ(dosfs::HostPathFromDos("C:deep.gif"), temp.File("gifs/sub/deep.gif"));
  EXPECT_EQ(dosfs::HostPathFromDos("a.gif"), temp.File("gifs/a.gif"));
  EXPECT_EQ(dosfs::FullDosPath("C:..\\x.gif"), "C:\\gifs\\x.gif");
  EXPECT_EQ(dosfs::FullDosPath("q:x"), std::nullopt);

  // Failures change nothing.
  EXPECT_NE(DosChangeDir("C:\\nosuch"), 0);
  EXPECT_NE(DosChangeDir("C:\\gifs\\a.gif"), 0);
  EXPECT_NE(DosChangeDir("Q:\\"), 0);
  EXPECT_NE(DosChangeDir(""), 0);
  EXPECT_EQ(CurrentDir(3), "GIFS\\SUB");
  DosSelectDisk(16);  // Q: is not mapped
  EXPECT_EQ(DosGetCurrentDisk(), 3);
  EXPECT_EQ(CurrentDir(17), "error 15 untouched");
  EXPECT_EQ(DosDriveMask(), (1u << 2) | (1u << 3));

  // An alias is the name the directory is kept under, upper case as DOS reports it.
  EXPECT_EQ(DosChangeDir("C:\\My Dir"), 0);
  EXPECT_EQ(CurrentDir(3), "MYDIR~1");
  EXPECT_EQ(dosfs::HostPathFromDos("C:x.gif"), temp.File("My Dir/x.gif"));
}

TEST_F(DosfsTest, CurrentDirNeedsRoomForTheTextAndItsNul) {
  ASSERT_EQ(DosChangeDir("C:\\gifs\\sub"), 0);  // "GIFS\SUB": 8 characters
  EXPECT_EQ(CurrentDir(3, 9), "GIFS\\SUB");
  EXPECT_EQ(CurrentDir(3, 8), "error 111 untouched");
  EXPECT_EQ(CurrentDir(3, 0), "error 111 untouched");
}

TEST_F(DosfsTest, HostPathsBecomeDosPathsOnTheDeepestDrive) {
  EXPECT_EQ(dosfs::DosPathFromHost(temp.File("gifs/sub/deep.gif")), "D:\\sub\\deep.gif");
  EXPECT_EQ(dosfs::DosPathFromHost(temp.File("My Dir/x.gif")), "C:\\mydir~1\\x.gif");
  EXPECT_EQ(dosfs::DosPathFromHost(temp.path() + "//gifs/./sub/../Pic.GIF"), "D:\\pic.gif");
  EXPECT_EQ(dosfs::DosPathFromHost(temp.File("gifs/New.BMP")), "D:\\new.bmp");  // not yet made
  EXPECT_EQ(dosfs::DosPathFromHost(temp.File("gifs/new file.bmp")), std::nullopt);
  EXPECT_EQ(dosfs::DosPathFromHost("/"), std::nullopt);  // outside every drive
  EXPECT_EQ(dosfs::DosPathFromHost("relative/a.gif"), std::nullopt);

  EXPECT_TRUE(dosfs::SetCurrentFromHost(temp.File("gifs/sub")));
  EXPECT_EQ(DosGetCurrentDisk(), 3);
  EXPECT_EQ(CurrentDir(0), "SUB");
  EXPECT_FALSE(dosfs::SetCurrentFromHost(temp.File("gifs/a.gif")));
  EXPECT_FALSE(dosfs::SetCurrentFromHost("/"));
  EXPECT_EQ(DosGetCurrentDisk(), 3);

  // Without a drive table C: is the host root.
  dosfs::SetDrives({});
  std::string expected = "C:" + temp.path() + "/gifs/a.gif";
  std::replace(expected.begin(), expected.end(), '/', '\\');
  for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  expected[0] = 'C';
  EXPECT_EQ(dosfs::DosPathFromHost(temp.File("gifs/a.gif")), expected);
  EXPECT_EQ(dosfs::HostPathFromDos(expected), temp.File("gifs/a.gif"));
  EXPECT_EQ(DosDriveMask(), 1u << 2);
}

}  // namespace

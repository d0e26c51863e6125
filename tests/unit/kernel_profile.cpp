// Private profile files: reading with Win16 semantics, rewriting with every other line kept,
// atomic replacement, damaged files and the write fault.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/trace.h"
#include "kernel_fixture.h"
#include "support/child.h"
#include "win16/kernel.h"

namespace {

using kerneltest::KernelTest;
using kerneltest::ReadHostFile;
using kerneltest::WriteHostFile;
using plat::Fault;

// [Viewer] and [viewer] differ only in case and hold opposite Recycle values, so a result tells
// which of the two was used. The blanks and the tab around names and values are there to be
// trimmed on reading and kept on rewriting.
constexpr char kIni[] =
    "; settings\n"
    "[Viewer]\n"
    "  GIF Default Path = c:\\gifs   \n"
    "Slide Show Delay=\t5\n"
    "Recycle=No\n"
    "Empty=\n"
    "\n"
    "[Other]\n"
    "Key=other value\n"
    "[viewer]\n"
    "Recycle=Yes\n";

class ProfileTest : public KernelTest {
 protected:
  // The base goes first because it initializes the kernel whose Windows directory is then set. The
  // member ini is the host path of the same file the profile calls name as plain "qw.ini".
  void SetUp() override {
    KernelTest::SetUp();
    plat::kernel::SetWindowsDir(temp.path());
    ini = temp.File("qw.ini");
  }
  // The result is built from the returned count, not from the first NUL, so key and section lists
  // keep the NULs between their names. The capacity must stay below 300, since the byte just after
  // it is checked.
  std::string Get(const char* section, const char* key, const char* fallback = "",
                  int capacity = 128, int* count = nullptr) {
    char buffer[300];
    std::memset(buffer, '#', sizeof buffer);
    int n = GetPrivateProfileString(section, key, fallback, buffer, capacity, "qw.ini");
    if (count) *count = n;
    // With a capacity of 4 the call may fill indexes 0 to 3; index 4 must still hold the filler.
    EXPECT_EQ(buffer[capacity], '#') << "written past the capacity";
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  // Comparing the whole set of names shows that a write, refused or done, leaves no temporary file
  // behind.
  std::set<std::string> FilesInDir() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  std::string ini;
};

TEST_F(ProfileTest, ReadsValuesWithWin16Semantics) {
  WriteHostFile(ini, kIni);
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    int capacity;
    const char* expected;
  };
  const Case cases[] = {
      {"Viewer", "GIF Default Path", "", 128, "c:\\gifs"},  // blanks around it dropped
      {"VIEWER", "gif default path", "", 128, "c:\\gifs"},  // case does not matter
      {" Viewer ", " GIF Default Path ", "", 128, "c:\\gifs"},
      {"Viewer", "Slide Show Delay", "", 128, "5"},
      {"Viewer", "Recycle", "", 128, "No"},  // the first section counts
      {"Viewer", "Empty", "x", 128, ""},     // present but empty
      {"Viewer", "Missing", "dflt", 128, "dflt"},
      {"Viewer", "Missing", nullptr, 128, ""},
      {"Nosuch", "Recycle", "", 128, ""},
      {"Other", "Key", "", 128, "other value"},
      {"Viewer", "GIF Default Path", "", 4, "c:\\"},  // capacity - 1 characters
      {"Viewer", "Missing", "default", 3, "de"},
      {"Viewer", "Recycle", "", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + std::to_string(c.capacity));
    int count = -1;
    EXPECT_EQ(Get(c.section, c.key, c.fallback, c.capacity, &count), c.expected);
    // The count leaves out the closing NUL and is that of the cut text: "default" with room for 3
    // gives "de" and 2.
    EXPECT_EQ(count, static_cast<int>(std::strlen(c.expected)));
  }
  char untouched[4] = "abc";
  // With a capacity of 0 not even a closing NUL is stored.
  EXPECT_EQ(GetPrivateProfileString("Viewer", "Recycle", "", untouched, 0, "qw.ini"), 0);
  EXPECT_STREQ(untouched, "abc");
  // The file name is a bare name in the Windows directory; its case does not matter.
  char buffer[16];
  EXPECT_EQ(GetPrivateProfileString("Viewer", "Recycle", "", buffer, 16, "QW.INI"), 2);
  // There is no other.ini, so the fallback "d" comes back with its length 1, as for a missing key.
  EXPECT_EQ(GetPrivateProfileString("Viewer", "Recycle", "d", buffer, 16, "other.ini"), 1);
}

TEST_F(ProfileTest, NullKeyListsKeysAndNullSectionListsSections) {
  WriteHostFile(ini, kIni);
  int count = 0;
  std::string keys = Get("viewer", nullptr, "", 128, &count);
  // Each name counts with its NUL: 17 + 17 + 8 + 6 = 48. Recycle appears once because only the
  // first matching section is listed.
  EXPECT_EQ(keys, std::string("GIF Default Path\0Slide Show Delay\0Recycle\0Empty\0", 48));
  char buffer[64];
  GetPrivateProfileString("viewer", nullptr, "", buffer, sizeof buffer, "qw.ini");
  EXPECT_EQ(buffer[48], '\0');  // the list ends with one more NUL

  // A list that does not fit is cut and ends with two NULs.
  std::memset(buffer, '#', sizeof buffer);
  // Two of the 10 bytes go to the closing NULs, which leaves 8 for text; the filler at index 10
  // shows that nothing was stored beyond them.
  EXPECT_EQ(GetPrivateProfileString("Viewer", nullptr, "", buffer, 10, "qw.ini"), 8);
  EXPECT_EQ(std::string(buffer, 11), std::string("GIF Defa\0\0#", 11));

  // Sections are listed as they stand in the file, so both spellings appear: 7 + 6 + 7 = 20 bytes.
  EXPECT_EQ(Get(nullptr, nullptr), std::string("Viewer\0Other\0viewer\0", 20));
  EXPECT_EQ(Get("Nosuch", nullptr), "");
}

TEST_F(ProfileTest, IntegersReadSignAndDigits) {
  WriteHostFile(ini, "[N]\nplain=5\nblank=  7x\nneg=-1\nbig=65537\nword=abc\nplus=+12\nempty=\n");
  struct Case {
    const char* key;
    UINT expected;
  };
  // Values are cut to 16 bits: -1 becomes 65535 and 65537 becomes 1. Reading stops at the first
  // character that is no digit, so "7x" gives 7. A key that is present without digits gives 0; the
  // default 2 is for an absent key.
  const Case cases[] = {{"plain", 5}, {"blank", 7}, {"neg", 65535}, {"big", 1},
                        {"word", 0},  {"plus", 12}, {"empty", 0},   {"absent", 2}};
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileInt("N", c.key, 2, "qw.ini"), c.expected) << c.key;
  EXPECT_EQ(GetPrivateProfileInt("N", "plain", 2, "missing.ini"), 2u);
}

// The six calls work on one file in turn, and the single comparison at the end covers their joint
// result.
TEST_F(ProfileTest, WritesKeepEveryOtherLine) {
  WriteHostFile(ini, kIni);
  // Only the first [Viewer] is changed; the later [viewer] held Yes from the start.
  EXPECT_TRUE(WritePrivateProfileString("VIEWER", "recycle", "Yes", "qw.ini"));
  EXPECT_TRUE(WritePrivateProfileString("Viewer", "New Key", "v", "qw.ini"));
  EXPECT_TRUE(WritePrivateProfileString("Fresh", "A", "1", "qw.ini"));
  // A null value removes the key's line, and a null key, as in the next call, removes the section
  // with its header.
  EXPECT_TRUE(WritePrivateProfileString("Viewer", "Empty", nullptr, "qw.ini"));
  EXPECT_TRUE(WritePrivateProfileString("Other", nullptr, nullptr, "qw.ini"));
  // Removing from a section that does not exist succeeds and does not create it.
  EXPECT_TRUE(WritePrivateProfileString("Absent", "k", nullptr, "qw.ini"));  // nothing to do
  EXPECT_EQ(ReadHostFile(ini),
            "; settings\n"
            "[Viewer]\n"
            "  GIF Default Path = c:\\gifs   \n"
            "Slide Show Delay=\t5\n"
            "Recycle=Yes\n"  // the file's own spelling of the key stays
            "New Key=v\n"    // after the section's last key, before its blank line
            "\n"
            "[viewer]\n"
            "Recycle=Yes\n"
            "\n"
            "[Fresh]\n"
            "A=1\n");
  EXPECT_EQ(Get("viewer", "new key"), "v");
}

TEST_F(ProfileTest, CreatesTheFileAndKeepsItsLineEndings) {
  EXPECT_TRUE(WritePrivateProfileString("Viewer", "Recycle", "No", "qw.ini"));
  // The first section of a new file gets no blank line before it, unlike [Fresh] in the test
  // above.
  EXPECT_EQ(ReadHostFile(ini), "[Viewer]\nRecycle=No\n");

  WriteHostFile(ini, "[Viewer]\r\nA=1\r\nB=2");  // CRLF and no line end at the end
  EXPECT_TRUE(WritePrivateProfileString("Viewer", "C", "3", "qw.ini"));
  // B=2 is first given the line end it lacked, else C=3 would join its line; both new ends are
  // CRLF like the rest of the file.
  EXPECT_EQ(ReadHostFile(ini), "[Viewer]\r\nA=1\r\nB=2\r\nC=3\r\n");
  EXPECT_EQ(Get("Viewer", "B"), "2");
}

TEST_F(ProfileTest, RefusedWritesLeaveTheFileAsItWas) {
  WriteHostFile(ini, kIni);
  plat::FailNth(Fault::WriteProfile, 1);
  EXPECT_FALSE(WritePrivateProfileString("Viewer", "Recycle", "Yes", "qw.ini"));
  // Texts that would read back as something else are refused too.
  EXPECT_FALSE(WritePrivateProfileString("Viewer", "Recycle", "a\nb", "qw.ini"));
  // Written out, this would be the line a=b=c, which reads back as key a with the value b=c.
  EXPECT_FALSE(WritePrivateProfileString("Viewer", "a=b", "c", "qw.ini"));
  EXPECT_FALSE(WritePrivateProfileString("Viewer", "", "c", "qw.ini"));
  EXPECT_FALSE(WritePrivateProfileString("Vie]wer", "a", "c", "qw.ini"));
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "a", "c", "qw.ini"));
  EXPECT_EQ(ReadHostFile(ini), kIni);
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"qw.ini"});
  // Six calls were refused up to here but five are counted, so one of them is turned away before
  // it reaches the fault counter.
  EXPECT_EQ(plat::CallCount(Fault::WriteProfile), 5);

  // Without a Windows directory, or with one that is missing, nothing can be written.
  plat::kernel::SetWindowsDir(temp.File("missing"));
  EXPECT_FALSE(WritePrivateProfileString("Viewer", "Recycle", "Yes", "qw.ini"));
  plat::kernel::SetWindowsDir("");
  EXPECT_FALSE(WritePrivateProfileString("Viewer", "Recycle", "Yes", "qw.ini"));
  // The missing directory was not created by the failed write either.
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"qw.ini"});
}

TEST_F(ProfileTest, RewriteReplacesTheFileAtOnce) {
  WriteHostFile(ini, kIni);
  // A second name for the old file: the rewrite makes a new file and renames it over the
  // old name, so the old file itself is never half written.
  std::string old = temp.File("old.ini");
  // Both names now lead to one host file, so a rewrite in place would show up under old.ini too.
  ASSERT_EQ(::link(ini.c_str(), old.c_str()), 0);
  EXPECT_TRUE(WritePrivateProfileString("Viewer", "Recycle", "Yes", "qw.ini"));
  EXPECT_EQ(ReadHostFile(old), kIni);
  EXPECT_EQ(Get("Viewer", "Recycle"), "Yes");
  EXPECT_EQ(FilesInDir(), (std::set<std::string>{"qw.ini", "old.ini"}));
}

TEST_F(ProfileTest, DamagedFilesReadWithoutFault) {
  // The explicit lengths are needed because the texts hold NUL bytes: without the 8, the first
  // string would end before its first byte. The [Viewer header lacks its closing bracket and must
  // still open the section.
  std::string junk = std::string("\x00\xff\xfe[\x01\x02=", 8) + std::string(100000, 'x') +
                     "\n[Viewer\nRecycle=Yes" + std::string("\0junk", 5) + "\n" +
                     "Long=" + std::string(5000, 'v') + "\n=novalue\nnoequals\n";
  WriteHostFile(ini, junk);
  EXPECT_EQ(Get("Viewer", "Recycle"), "Yes");  // a NUL ends the value
  int count = 0;
  EXPECT_EQ(Get("Viewer", "Long", "", 128, &count), std::string(127, 'v'));
  EXPECT_EQ(count, 127);
  // A line without an equals sign is no key, so the fallback is returned.
  EXPECT_EQ(Get("Viewer", "noequals", "d"), "d");
  // Long is present but has no digits, hence 0 and not the default 3.
  EXPECT_EQ(GetPrivateProfileInt("Viewer", "Long", 3, "qw.ini"), 0u);

  // A rewrite changes only its own line: every damaged byte elsewhere stays.
  EXPECT_TRUE(WritePrivateProfileString("Viewer", "Recycle", "No", "qw.ini"));
  std::string expected = junk;
  std::string before = "Recycle=Yes" + std::string("\0junk", 5);
  // The NUL and the junk after it belong to the rewritten line, so they go with the old value.
  expected.replace(expected.find(before), before.size(), "Recycle=No");
  EXPECT_EQ(ReadHostFile(ini), expected);
}

TEST_F(ProfileTest, EveryWriteIsTraced) {
  std::string tracePath = temp.File("trace.jsonl");
  plat::trace::Open(tracePath);
  WritePrivateProfileString("Viewer", "Recycle", "Yes", "qw.ini");
  WritePrivateProfileString("Viewer", "Recycle", nullptr, "qw.ini");
  // The trace is closed before it is read back, so both records are in the file.
  plat::trace::Close();
  std::string text = ReadHostFile(tracePath);
  // Without blanks the searches do not depend on how the JSON is spaced; blanks inside values
  // vanish too, so the names used here have none.
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  std::size_t first = text.find(R"("ev":"profile")");
  ASSERT_NE(first, std::string::npos);
  // Starting one past the first match keeps the search from finding it again.
  std::size_t second = text.find(R"("ev":"profile")", first + 1);
  ASSERT_NE(second, std::string::npos);
  // Each slice begins at its "ev" field, so the other fields are found only if they follow it in
  // the record.
  std::string one = text.substr(first, second - first);
  std::string two = text.substr(second);
  for (const char* field : {R"("file":"qw.ini")", R"("section":"Viewer")", R"("key":"Recycle")",
                            R"("value":"Yes")", R"("ok":true)"})
    EXPECT_NE(one.find(field), std::string::npos) << field;
  // Removing a key is traced as well, with a JSON null in place of a quoted value.
  EXPECT_NE(two.find(R"("value":null)"), std::string::npos);
}

// A qw.ini that is not a regular file reads as missing and is never written; one that is a
// symbolic link is written through to the file it names, and stays a link.
TEST_F(ProfileTest, AFifoIsNeverWrittenAndALinkIsWrittenThrough) {
  ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
  {
    qwtest::HangGuard guard;
    EXPECT_EQ(Get("Viewer", "Recycle", "dflt"), "dflt");
    EXPECT_EQ(GetPrivateProfileInt("Viewer", "Slide Show Delay", 9, "qw.ini"), 9u);
    EXPECT_FALSE(WritePrivateProfileString("Viewer", "Recycle", "No", "qw.ini"));
  }
  EXPECT_EQ(std::filesystem::status(ini).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"qw.ini"});

  std::filesystem::remove(ini);
  WriteHostFile(temp.File("real.ini"), "[Viewer]\nRecycle=Yes\n");
  std::filesystem::create_symlink("real.ini", ini);
  EXPECT_EQ(Get("Viewer", "Recycle"), "Yes");
  EXPECT_TRUE(WritePrivateProfileString("Viewer", "Recycle", "No", "qw.ini"));
  EXPECT_TRUE(std::filesystem::is_symlink(ini));
  EXPECT_EQ(ReadHostFile(temp.File("real.ini")), "[Viewer]\nRecycle=No\n");
  EXPECT_EQ(FilesInDir(), (std::set<std::string>{"qw.ini", "real.ini"}));
}

// A signal while the new text is written removes the temporary file beside qw.ini and ends
// the program by that signal; qw.ini keeps its old text.
TEST_F(ProfileTest, ASignalDuringARewriteLeavesNoTemporaryFile) {
  WriteHostFile(ini, kIni);
  const int status = qwtest::RunInChild([] {
    plat::FailNth(Fault::SignalInSave, 1);
    WritePrivateProfileString("Viewer", "Recycle", "Yes", "qw.ini");
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"qw.ini"});
  EXPECT_EQ(ReadHostFile(ini), kIni);
}

// The profile writes its file with its own host writes: a disk that fills while the new text
// is written (here a file-size limit) fails the call, and qw.ini keeps its old text.
TEST_F(ProfileTest, ADiskThatFillsFailsTheWriteAndKeepsTheFile) {
  WriteHostFile(ini, kIni);
  const std::string longValue(400, 'v');
  const int result = qwtest::RunWithFileSizeLimit(100, [&] {
    return WritePrivateProfileString("Viewer", "Long", longValue.c_str(), "qw.ini") ? 1 : 0;
  });
  EXPECT_EQ(result, 0) << "the write was reported as done";
  EXPECT_EQ(FilesInDir(), std::set<std::string>{"qw.ini"});
  EXPECT_EQ(ReadHostFile(ini), kIni);
}

}  // namespace

// Files through the DOS drive mapping: OpenFile's modes, reading, writing, seeking, the
// file length, the read and write faults and the trace of every OpenFile.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/trace.h"
#include "kernel/dosfs.h"
#include "kernel_fixture.h"
#include "support/child.h"
#include "win16/kernel.h"

namespace {

using kerneltest::KernelTest;
using kerneltest::ReadHostFile;
using kerneltest::WriteHostFile;
using plat::Fault;
using plat::Kind;

class FilesTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    WriteHostFile(temp.File("gifs/Pic.GIF"), "GIF89a-0123456789");
    plat::dosfs::SetDrives({{'C', temp.path()}});
  }
  OFSTRUCT info{};
};

TEST_F(FilesTest, ReadsAFileFoundWithoutRegardToCase) {
  HFILE file = OpenFile("c:\\gifs\\pic.gif", &info, OF_READ);
  ASSERT_NE(file, -1);
  EXPECT_STREQ(info.szPathName, "C:\\GIFS\\PIC.GIF");
  EXPECT_EQ(info.nErrCode, 0);
  EXPECT_EQ(Live(Kind::File), 1);

  char buffer[32] = {};
  EXPECT_EQ(_lread(file, buffer, 6), 6u);
  EXPECT_EQ(std::string(buffer, 6), "GIF89a");
  EXPECT_EQ(DosFileLength(file), 17);  // and the position stays
  EXPECT_EQ(_lread(file, buffer, sizeof buffer), 11u);
  EXPECT_EQ(std::string(buffer, 11), "-0123456789");
  EXPECT_EQ(_lread(file, buffer, sizeof buffer), 0u);  // at the end
  EXPECT_EQ(_llseek(file, -4, 2), 13);
  EXPECT_EQ(_lread(file, buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "67");
  EXPECT_EQ(_llseek(file, 0, 1), 15);
  EXPECT_EQ(_llseek(file, -100, 0), -1);
  EXPECT_EQ(_llseek(file, 0, 7), -1);
  EXPECT_EQ(_lwrite(file, "x", 1), 0xFFFFu);  // opened for reading only

  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(_lclose(file), -1);
  EXPECT_EQ(_lread(file, buffer, 1), 0xFFFFu);
  EXPECT_EQ(DosFileLength(file), -1);
  EXPECT_EQ(Live(Kind::File), 0);
}

TEST_F(FilesTest, OpenFailuresReturnMinusOneWithADosError) {
  struct Case {
    const char* path;
    UINT style;
    WORD error;
  };
  const Case cases[] = {
      {"C:\\gifs\\none.gif", OF_READ, 2},  // file not found
      {"C:\\none\\pic.gif", OF_READ, 3},   // path not found
      {"C:\\gifs", OF_READ, 5},            // a directory is not a file
      {"C:\\gifs\\none.gif", OF_EXIST, 2},
      {"C:\\none\\new.bmp", OF_CREATE, 3},
      {"C:\\gifs\\*.bmp", OF_CREATE, 3},
      {"Q:\\pic.gif", OF_READ, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OpenFile(c.path, &info, c.style), -1);
    EXPECT_EQ(info.nErrCode, c.error);
  }
  EXPECT_EQ(Live(Kind::File), 0);
  EXPECT_FALSE(std::filesystem::exists(temp.File("gifs/none.gif")));
}

TEST_F(FilesTest, CreateTruncatesAndWritesAndNewNamesAreLowerCase) {
  HFILE file = OpenFile("C:\\GIFS\\PIC.GIF", &info, OF_CREATE);
  ASSERT_NE(file, -1);
  EXPECT_EQ(DosFileLength(file), 0);  // truncated
  EXPECT_EQ(_lwrite(file, "BM0123", 6), 6u);
  EXPECT_EQ(_llseek(file, 2, 0), 2);
  EXPECT_EQ(_lwrite(file, "", 0), 0u);  // a write of nothing ends the file here
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadHostFile(temp.File("gifs/Pic.GIF")), "BM");

  file = OpenFile("C:\\OUT.BMP", &info, OF_CREATE);
  ASSERT_NE(file, -1);
  EXPECT_STREQ(info.szPathName, "C:\\OUT.BMP");
  EXPECT_EQ(_lwrite(file, "abc", 3), 3u);
  _lclose(file);
  EXPECT_EQ(ReadHostFile(temp.File("out.bmp")), "abc");

  // OF_READWRITE reads and writes in place; OF_WRITE only writes.
  file = OpenFile("c:\\out.bmp", &info, OF_READWRITE);
  char buffer[4] = {};
  EXPECT_EQ(_lread(file, buffer, 1), 1u);
  EXPECT_EQ(_lwrite(file, "X", 1), 1u);
  _lclose(file);
  file = OpenFile("c:\\out.bmp", &info, OF_WRITE);
  EXPECT_EQ(_lread(file, buffer, 1), 0xFFFFu);
  _lclose(file);
  EXPECT_EQ(ReadHostFile(temp.File("out.bmp")), "aXc");

  file = _lcreat("C:\\made.bmp", 0);
  ASSERT_NE(file, -1);
  EXPECT_EQ(_lwrite(file, "12", 2), 2u);
  _lclose(file);
  file = _lopen("C:\\MADE.BMP", OF_READ);
  EXPECT_EQ(_lread(file, buffer, 4), 2u);
  _lclose(file);
}

TEST_F(FilesTest, SmallReadsOfALongFileKeepItsPosition) {
  // Longer than any read-ahead a file layer would keep, with no two 1000-byte pieces alike.
  std::string content;
  for (int i = 0; content.size() < 70000; ++i) content += std::to_string(i) + ",";
  WriteHostFile(temp.File("long.dat"), content);
  HFILE file = OpenFile("c:\\long.dat", &info, OF_READWRITE);
  ASSERT_NE(file, -1);
  std::string got;
  char piece[1000];
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(_lread(file, piece, sizeof piece), sizeof piece);
    got.append(piece, sizeof piece);
  }
  EXPECT_EQ(got, content.substr(0, got.size()));
  EXPECT_EQ(_llseek(file, 0, 1), 20000);
  EXPECT_EQ(_llseek(file, -500, 1), 19500);
  ASSERT_EQ(_lread(file, piece, 10), 10u);
  EXPECT_EQ(std::string(piece, 10), content.substr(19500, 10));
  // A write goes where the reads stopped, and a large read after small ones runs on from there.
  EXPECT_EQ(_lwrite(file, "#", 1), 1u);
  std::vector<char> rest(40000);
  ASSERT_EQ(_lread(file, rest.data(), static_cast<UINT>(rest.size())), rest.size());
  EXPECT_EQ(std::string(rest.data(), rest.size()), content.substr(19511, rest.size()));
  _lclose(file);
  content[19510] = '#';
  EXPECT_EQ(ReadHostFile(temp.File("long.dat")), content);
}

TEST_F(FilesTest, ExistOpensAndClosesAgain) {
  HFILE result = OpenFile("C:\\gifs\\PIC.gif", &info, OF_EXIST);
  EXPECT_NE(result, -1);
  EXPECT_EQ(Live(Kind::File), 0);
  EXPECT_EQ(_lclose(result), -1);  // the number names no open file
  EXPECT_STREQ(info.szPathName, "C:\\GIFS\\PIC.GIF");

  EXPECT_EQ(OpenFile("c:\\gifs\\pic.gif", &info, OF_PARSE), 0);
  EXPECT_EQ(OpenFile("c:\\gifs\\pic.gif", &info, OF_DELETE), 1);
  EXPECT_EQ(OpenFile("c:\\gifs\\pic.gif", &info, OF_EXIST), -1);
}

TEST_F(FilesTest, PathNameIsCutToItsField) {
  std::string path = "C:\\" + std::string(200, 'a') + ".gif";
  EXPECT_EQ(OpenFile(path.c_str(), &info, OF_PARSE), 0);
  EXPECT_EQ(std::strlen(info.szPathName), sizeof info.szPathName - 1);
  EXPECT_EQ(std::string(info.szPathName, 5), "C:\\AA");
}

TEST_F(FilesTest, InjectedFaults) {
  HFILE file = OpenFile("C:\\out.bmp", &info, OF_CREATE);
  ASSERT_NE(file, -1);
  // A failed write fails the close too, and the file takes nothing after it.
  plat::FailNth(Fault::LWrite, 1);
  EXPECT_EQ(_lwrite(file, "0123456789", 10), 0u);  // nothing written
  EXPECT_EQ(_lwrite(file, "abcd", 4), 0u);
  EXPECT_EQ(_lwrite(file, "", 0), 0xFFFFu);
  EXPECT_EQ(_lclose(file), -1);
  EXPECT_EQ(ReadHostFile(temp.File("out.bmp")), "");
  file = OpenFile("C:\\out.bmp", &info, OF_CREATE);
  plat::FailNth(Fault::ShortWrite, 1);
  EXPECT_EQ(_lwrite(file, "0123456789", 10), 5u);  // half written
  EXPECT_EQ(_lwrite(file, "abcd", 4), 0u);
  EXPECT_EQ(_lclose(file), -1);
  EXPECT_EQ(ReadHostFile(temp.File("out.bmp")), "01234");  // what the host took stays
  // The next file is written as usual.
  file = OpenFile("C:\\out.bmp", &info, OF_CREATE);
  EXPECT_EQ(_lwrite(file, "01234abcd", 9), 9u);
  EXPECT_EQ(DosFileLength(file), 9);
  EXPECT_EQ(plat::CallCount(Fault::LWrite), 6);
  EXPECT_EQ(plat::CallCount(Fault::ShortWrite), 6);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadHostFile(temp.File("out.bmp")), "01234abcd");

  file = OpenFile("C:\\out.bmp", &info, OF_READ);
  char buffer[16] = {};
  plat::FailNth(Fault::LRead, 2);
  EXPECT_EQ(_lread(file, buffer, 2), 2u);
  EXPECT_EQ(_lread(file, buffer, 2), 0xFFFFu);
  EXPECT_EQ(_lread(file, buffer, 2), 2u);
  _lclose(file);

  plat::FailNth(Fault::OpenFile, 1);
  EXPECT_EQ(OpenFile("C:\\out.bmp", &info, OF_READ), -1);
  EXPECT_NE(info.nErrCode, 0);
  file = OpenFile("C:\\out.bmp", &info, OF_READ);
  EXPECT_NE(file, -1);
  _lclose(file);
}

// Written bytes are held back and handed to the host in 64 KB pieces: whatever the sizes and
// places of the writes, the file ends up as written, and a read, a seek, the length or a
// truncating write in between sees every byte written before it.
TEST_F(FilesTest, HeldBackWritesReachTheFileInOrder) {
  std::string source;
  for (int i = 0; source.size() < 2500000; ++i) source += std::to_string(i * 7) + ";";
  std::vector<UINT> megabytes{14};
  megabytes.resize(73, 32768);
  const struct {
    const char* name;
    std::vector<UINT> pieces;
  } cases[] = {
      {"a header, then 32 KB pieces", {14, 32768, 32768, 32768, 32768, 32768, 5000}},
      {"a header, then megabytes of 32 KB pieces", megabytes},
      {"pieces that fill the write-behind exactly", {32768, 32768, 32768, 32768, 1}},
      {"one byte short of it, then past it", {65535, 2, 65535, 40000}},
      {"many small pieces", std::vector<UINT>(3000, 37)},
      {"large pieces across pages and pieces", {14, 16384, 16383, 40000, 4082, 65000, 20000, 3}},
  };
  for (const auto& c : cases) {
    HFILE file = OpenFile("C:\\out.bmp", &info, OF_CREATE);
    ASSERT_NE(file, -1) << c.name;
    std::size_t at = 0;
    for (UINT piece : c.pieces) {
      ASSERT_EQ(_lwrite(file, source.data() + at, piece), piece) << c.name;
      at += piece;
    }
    EXPECT_EQ(DosFileLength(file), static_cast<LONG>(at)) << c.name;
    EXPECT_EQ(_lclose(file), 0) << c.name;
    EXPECT_EQ(ReadHostFile(temp.File("out.bmp")), source.substr(0, at)) << c.name;
  }

  HFILE file = OpenFile("C:\\out.bmp", &info, OF_CREATE);
  ASSERT_NE(file, -1);
  ASSERT_EQ(_lwrite(file, source.data(), 35000), 35000u);
  ASSERT_EQ(_lwrite(file, source.data() + 35000, 35000), 35000u);
  EXPECT_EQ(_llseek(file, 60000, 0), 60000);  // the seek comes after the bytes written
  char back[10] = {};
  ASSERT_EQ(_lread(file, back, sizeof back), sizeof back);
  EXPECT_EQ(std::string(back, sizeof back), source.substr(60000, sizeof back));
  // A write after a read goes where the read stopped, and one of nothing ends the file after it.
  ASSERT_EQ(_lwrite(file, "#####", 5), 5u);
  EXPECT_EQ(_lwrite(file, "", 0), 0u);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadHostFile(temp.File("out.bmp")), source.substr(0, 60010) + "#####");
}

// A host that takes less than the bytes held back (here the file-size limit, as a full disk
// would) fails the write whose bytes filled the write-behind, with the count of its own bytes
// the host took, and the close after it; or, for the last bytes, the close alone.
TEST_F(FilesTest, AHostFailureFailsTheWriteThatMeetsItOrTheClose) {
  const std::string source(200000, 'x');
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  const struct {
    const char* name;
    rlim_t limit;
    std::vector<UINT> expected;  // what each 32768-byte write after a 14-byte one returns
    HFILE closed;
  } cases[] = {
      // 14 + 5 x 32768 = 163854 bytes: each write hands the host the bytes held and its own
      // up to the last 4 KB boundary they reach (32768 bytes in all, the second and fourth
      // completing a 64 KB piece), and the last 14 go at the close. The write that meets the
      // limit returns those of its bytes that lie below it; once there, writes take nothing.
      {"in the first write", 20000, {20000 - 14, 0, 0, 0, 0}, -1},
      {"in the second write", 40000, {32768, 40000 - 32782, 0, 0, 0}, -1},
      {"in the fourth write", 100000, {32768, 32768, 32768, 100000 - 98318, 0}, -1},
      {"in the fifth write", 150000, {32768, 32768, 32768, 32768, 150000 - 131086}, -1},
      {"at the close", 163850, {32768, 32768, 32768, 32768, 32768}, -1},
      {"nowhere", 163854, {32768, 32768, 32768, 32768, 32768}, 0},
  };
  for (const auto& c : cases) {
    HFILE file = OpenFile("C:\\out.bmp", &info, OF_CREATE);
    ASSERT_NE(file, -1) << c.name;
    struct rlimit limit = saved;
    limit.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::vector<UINT> got;
    EXPECT_EQ(_lwrite(file, source.data(), 14), 14u) << c.name;
    for (int i = 0; i < 5; ++i) got.push_back(_lwrite(file, source.data(), 32768));
    EXPECT_EQ(_lclose(file), c.closed) << c.name;
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(std::filesystem::file_size(temp.File("out.bmp")), std::min<rlim_t>(c.limit, 163854))
        << c.name;
  }
  std::signal(SIGXFSZ, savedSignal);
}

// Bytes held back that the host refuses fail whichever call hands them over, and the close
// after it; the file takes nothing more.
TEST_F(FilesTest, HeldBytesTheHostRefusesFailTheCallThatHandsThemOver) {
  const std::string filler(65536 - 1014, 'y');
  const struct {
    const char* name;
    std::function<bool(HFILE)> fails;  // null: the close is the first call after the writes
  } cases[] = {
      {"a read",
       [](HFILE f) {
         char b[4];
         return _lread(f, b, sizeof b) == 0xFFFFu;
       }},
      {"a seek", [](HFILE f) { return _llseek(f, 0, 0) == -1; }},
      {"its length", [](HFILE f) { return DosFileLength(f) == -1; }},
      {"setting its length", [](HFILE f) { return _lwrite(f, "", 0) == 0xFFFFu; }},
      {"the write that fills the write-behind",
       [&](HFILE f) { return _lwrite(f, filler.data(), static_cast<UINT>(filler.size())) == 0; }},
      {"the close", nullptr},
  };
  for (const auto& c : cases) {
    // The exit status names the first step that went otherwise.
    const int failedStep = qwtest::RunWithFileSizeLimit(100, [&] {
      const HFILE file = OpenFile("C:\\out.bmp", &info, OF_CREATE);
      if (file == -1) return 1;
      // Held back: the host has not seen them yet.
      if (_lwrite(file, filler.data(), 14) != 14 || _lwrite(file, filler.data(), 1000) != 1000)
        return 2;
      if (c.fails && !c.fails(file)) return 3;
      if (c.fails && _lwrite(file, "z", 1) != 0) return 4;
      return _lclose(file) == -1 ? 0 : 5;
    });
    EXPECT_EQ(failedStep, 0) << c.name;
    EXPECT_EQ(std::filesystem::file_size(temp.File("out.bmp")), 100u) << c.name;
  }
}

// A device that takes no byte (a full one) fails the write that fills the write-behind or a
// large one, or the close, as a full disk does.
TEST_F(FilesTest, AFullDeviceFailsTheWriteThatFillsTheWriteBehindOrTheClose) {
  if (::mknod(temp.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "no device node can be made here";
  const std::string piece(40000, 'q');
  HFILE file = OpenFile("c:\\full", &info, OF_WRITE);
  ASSERT_NE(file, -1);
  ASSERT_EQ(DosGetDeviceInfo(file), 0x80);
  EXPECT_EQ(_lwrite(file, piece.data(), 16383), 16383u);
  EXPECT_EQ(_lwrite(file, piece.data(), 40000), 0u);
  EXPECT_EQ(_lclose(file), -1);
  file = OpenFile("c:\\full", &info, OF_WRITE);
  ASSERT_NE(file, -1);
  EXPECT_EQ(_lwrite(file, piece.data(), 16384), 0u);
  EXPECT_EQ(_lclose(file), -1);
  file = OpenFile("c:\\full", &info, OF_WRITE);
  ASSERT_NE(file, -1);
  EXPECT_EQ(_lwrite(file, "BM", 2), 2u);
  EXPECT_EQ(_lclose(file), -1);
}

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

// The two DOS services of a safe save: a file of a new name in a directory, and a rename
// that replaces the target in one step, keeping its permissions and writing through a link.
TEST_F(FilesTest, UniqueFilesAndRenamesReplaceTheirTargetInOneStep) {
  char first[128] = {}, second[128] = {};
  HFILE a = DosCreateUniqueFile("c:\\gifs", first, sizeof first);
  HFILE b = DosCreateUniqueFile("c:\\gifs\\", second, sizeof second);
  ASSERT_NE(a, -1);
  ASSERT_NE(b, -1);
  EXPECT_STRNE(first, second);
  EXPECT_EQ(std::string(first).rfind("C:\\gifs\\~qw", 0), 0u) << first;
  EXPECT_EQ(_lwrite(a, "new", 3), 3u);
  _lclose(a);
  _lclose(b);

  // Permissions a new file is not given, and that let any user who runs the tests replace it.
  const auto pic = std::filesystem::path(temp.File("gifs/Pic.GIF"));
  const auto kept = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read;
  std::filesystem::permissions(pic, kept);
  EXPECT_EQ(DosRenameFile(first, "c:\\gifs\\pic.gif"), 0);
  EXPECT_EQ(ReadHostFile(pic), "new");  // the host name keeps its case
  EXPECT_EQ(std::filesystem::status(pic).permissions() & std::filesystem::perms::all, kept);

  std::filesystem::create_symlink("Pic.GIF", std::filesystem::path(temp.File("gifs/link.gif")));
  EXPECT_EQ(DosRenameFile(second, "c:\\gifs\\link.gif"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::path(temp.File("gifs/link.gif"))));
  EXPECT_EQ(ReadHostFile(pic), "");

  // A directory is not replaced, and a missing source is reported.
  char third[128] = {};
  HFILE c = DosCreateUniqueFile("c:\\", third, sizeof third);
  _lclose(c);
  EXPECT_NE(DosRenameFile(third, "c:\\gifs"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(temp.File("gifs"))));
  EXPECT_NE(DosRenameFile("c:\\none.tmp", "c:\\gifs\\pic.gif"), 0);
  EXPECT_EQ(DosCreateUniqueFile("c:\\missing", third, sizeof third), -1);
}

TEST_F(FilesTest, ShutdownClosesOpenFiles) {
  int before = OpenDescriptors();
  OpenFile("C:\\gifs\\pic.gif", &info, OF_READ);
  OpenFile("C:\\new.bmp", &info, OF_CREATE);
  EXPECT_EQ(OpenDescriptors(), before + 2);
  EXPECT_EQ(Live(Kind::File), 2);
  plat::kernel::Shutdown();
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(Live(Kind::File), 0);
}

TEST_F(FilesTest, EveryOpenFileIsTraced) {
  std::string tracePath = temp.File("trace.jsonl");
  plat::trace::Open(tracePath);
  HFILE file = OpenFile("C:\\GIFS\\PIC.GIF", &info, OF_READ);
  _lclose(file);
  OpenFile("C:\\nosuch.gif", &info, OF_EXIST);
  file = OpenFile("C:\\out.bmp", &info, OF_CREATE);
  _lclose(file);
  plat::trace::Close();

  std::string text = ReadHostFile(tracePath);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  std::vector<std::string> lines;
  for (std::size_t pos = 0, next; (next = text.find('\n', pos)) != std::string::npos;
       pos = next + 1)
    if (text.find("\"ev\":\"file\"", pos) < next) lines.push_back(text.substr(pos, next - pos));
  ASSERT_EQ(lines.size(), 3u);
  const char* expected[][3] = {
      {R"("path":"C:\\GIFS\\PIC.GIF")", R"("mode":"read")", R"("ok":true)"},
      {R"("path":"C:\\nosuch.gif")", R"("mode":"exist")", R"("ok":false)"},
      {R"("path":"C:\\out.bmp")", R"("mode":"create")", R"("ok":true)"}};
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (const char* field : expected[i])
      EXPECT_NE(lines[i].find(field), std::string::npos) << lines[i];
}

// ---- Files that are not regular files ------------------------------------------------------

// Makes a UNIX socket at `path`; its descriptor (kept open), or -1.
int MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? fd : -1;
}

// Only a regular file opens, and only a write-only open of a character device or of a FIFO
// that has a reader gives a stream; nothing waits (a FIFO without a writer or a reader).
TEST_F(FilesTest, OnlyFilesOpenAndAWrittenDeviceOrReadFifoIsAStream) {
  ASSERT_EQ(::mkfifo(temp.File("lonely").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(temp.File("read").c_str(), 0644), 0);
  const int reader = ::open(temp.File("read").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int socket = MakeSocket(temp.File("sock"));
  ASSERT_GE(socket, 0);
  plat::dosfs::SetDrives({{'C', temp.path()}, {'D', "/dev"}});
  struct Case {
    const char* path;
    UINT style;
    bool opens;
    bool device;
  };
  const Case cases[] = {
      {"c:\\lonely", OF_READ, false, false},        {"c:\\lonely", OF_EXIST, false, false},
      {"c:\\lonely", OF_CREATE, false, false},      {"c:\\lonely", OF_WRITE, false, false},
      {"c:\\lonely", OF_READWRITE, false, false},   {"c:\\read", OF_READ, false, false},
      {"c:\\read", OF_WRITE, true, true},           {"d:\\null", OF_READ, false, false},
      {"d:\\null", OF_EXIST, false, false},         {"d:\\null", OF_CREATE, false, false},
      {"d:\\null", OF_WRITE, true, true},           {"c:\\sock", OF_WRITE, false, false},
      {"c:\\sock", OF_READ, false, false},          {"c:\\gifs", OF_WRITE, false, false},
      {"c:\\gifs\\pic.gif", OF_WRITE, true, false},
  };
  qwtest::HangGuard guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " style " + std::to_string(c.style));
    HFILE file = OpenFile(c.path, &info, c.style);
    ASSERT_EQ(file != -1, c.opens);
    if (file == -1) {
      EXPECT_EQ(info.nErrCode, 5);  // access denied, as DOS says for a device it will not open
      continue;
    }
    EXPECT_EQ(DosGetDeviceInfo(file), c.device ? 0x80 : 0);
    EXPECT_EQ(_lclose(file), 0);
  }
  EXPECT_EQ(DosGetDeviceInfo(1234), -1);
  EXPECT_EQ(Live(Kind::File), 0);
  // None of them was replaced or emptied.
  struct stat status {};
  EXPECT_TRUE(::stat(temp.File("lonely").c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
  EXPECT_TRUE(::stat("/dev/null", &status) == 0 && S_ISCHR(status.st_mode));
  EXPECT_EQ(ReadHostFile(temp.File("gifs/Pic.GIF")), "GIF89a-0123456789");
  ::close(reader);
  ::close(socket);
}

// A stream takes writes in order, larger than the write-behind and of 0 bytes too; a reader
// that goes away fails the write instead of ending the program by SIGPIPE.
TEST_F(FilesTest, AStreamIsWrittenInOrderAndAGoneReaderFailsTheWrite) {
  ASSERT_EQ(::mkfifo(temp.File("pipe").c_str(), 0644), 0);
  int reader = ::open(temp.File("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  qwtest::HangGuard guard;
  HFILE file = OpenFile("c:\\pipe", &info, OF_WRITE);
  ASSERT_NE(file, -1);
  EXPECT_EQ(_lwrite(file, "BM", 2), 2u);
  EXPECT_EQ(_lwrite(file, "", 0), 0u);  // no length to set: not a failure
  EXPECT_EQ(_lwrite(file, "xyz", 3), 3u);
  EXPECT_EQ(_lclose(file), 0);
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 5);
  EXPECT_EQ(std::string(got, 5), "BMxyz");

  file = OpenFile("c:\\pipe", &info, OF_WRITE);
  ASSERT_NE(file, -1);
  ::close(reader);
  const std::string piece(40000, 'q');
  const bool failed =
      _lwrite(file, piece.data(), 40000) != 40000 || _lwrite(file, piece.data(), 40000) != 40000;
  const HFILE closed = _lclose(file);
  EXPECT_TRUE(failed || closed == -1) << "a write to a pipe nobody reads succeeded";
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "a SIGPIPE is left waiting";
}

}  // namespace

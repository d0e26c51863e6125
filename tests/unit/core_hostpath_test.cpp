// Host path text and whole-file reads: the normal form and parent must be exactly what the
// C++ file-system library gives (start-up relied on it before), and reads keep their limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/hostfile.h"
#include "core/hostpath.h"
#include "support/child.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

// The library keeps "//" alone as it is (a POSIX implementation-defined root); ours makes it
// "/", so it is left out.
const char* const kPaths[] = {
    "",           "/",         "///a//b//", "a",          "a/",       "a/.",        ".",
    "./",         "..",        "../",       "../..",      "a/..",     "a/../",      "a/../..",
    "a/b/..",     "a/b/../",   "/..",       "/../a",      "/a/../..", "/a/./b/.",   "./a/./b/",
    "a/b/c/../d", "../a/../b", "/a/b/c",    "/a/b/c/",    "a//b",     "..a/.b/...", "/x/../..",
    "a/./../b/.", "a/b/./..",  "/./",       "a/../../b/", "//a",      "/a//b"};

TEST(HostPath, NormalFormAndParentMatchTheLibrary) {
  for (const char* text : kPaths) {
    SCOPED_TRACE(text);
    EXPECT_EQ(plat::NormalPath(text), fs::path(text).lexically_normal().string());
    // The parent is taken from the normal form, not from the raw text, so a trailing slash counts:
    // "/a/b/c/" stays "/a/b/c/" when normalized, and its parent is then "/a/b/c", not "/a/b".
    const std::string normal = fs::path(text).lexically_normal().string();
    EXPECT_EQ(plat::ParentPath(normal), fs::path(normal).parent_path().string());
  }
}

// A relative path is put after the base and the whole is normalized: "/home/u/pics/../a.gif"
// becomes "/home/u/a.gif". An absolute one ignores the base but is still normalized. Two of the
// four ".." use up "/home/u" and the rest stay at the root. Empty text stays empty instead of
// naming the base.
TEST(HostPath, AbsoluteJoinsRelativePathsOnly) {
  EXPECT_EQ(plat::AbsolutePath("pics/../a.gif", "/home/u"), "/home/u/a.gif");
  EXPECT_EQ(plat::AbsolutePath("/tmp/./x", "/home/u"), "/tmp/x");
  EXPECT_EQ(plat::AbsolutePath("../../../..", "/home/u"), "/");
  EXPECT_EQ(plat::AbsolutePath("", "/home/u"), "");
}

TEST(HostPath, TooLongAtTheLimitsOfANameAndOfAPath) {
  struct Case {
    std::string path;
    bool tooLong;
  };
  const std::string name(NAME_MAX, 'n');
  std::string longest = "/";  // PATH_MAX - 1 bytes in names of NAME_MAX
  while (longest.size() + NAME_MAX + 1 < PATH_MAX) longest += name + "/";
  longest += std::string(PATH_MAX - 1 - longest.size(), 'x');
  const Case cases[] = {
      {"/a/" + name, false},
      {"/a/" + name + "n", true},
      {"/a/" + name + "n/x", true},
      {"relative/" + name + "n", true},
      {longest, false},
      {longest + "x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!plat::HostPathTooLong(c.path).empty(), c.tooLong)
        << c.path.size() << " bytes: " << plat::HostPathTooLong(c.path);
  }
}

TEST(HostPath, MakeDirectoriesCreatesMissingParents) {
  qwtest::TempDir dir;
  const std::string deep = dir.File("a/b/c");
  EXPECT_TRUE(plat::MakeDirectories(deep));
  EXPECT_TRUE(plat::IsDirectory(deep));
  EXPECT_TRUE(plat::MakeDirectories(deep));  // already there
  // The temporary stream closes at the end of this statement, so a regular file is in place for
  // the next two checks: as the target itself, then as a parent.
  std::ofstream(dir.File("file")) << "x";
  EXPECT_FALSE(plat::MakeDirectories(dir.File("file")));
  EXPECT_FALSE(plat::MakeDirectories(dir.File("file/sub")));
  EXPECT_EQ(plat::CurrentDirectory(), fs::current_path().string());
}

TEST(HostFile, ReadsWholeFilesWithinTheLimit) {
  qwtest::TempDir dir;
  const std::string path = dir.File("data");
  const std::string content(40000, 'q');
  ASSERT_TRUE(plat::ReplaceHostFile(path, content));

  std::string got;
  // Starts as true so that the check below proves the call clears it.
  bool truncated = true;
  EXPECT_EQ(plat::ReadHostFile(path, got, content.size(), &truncated), plat::ReadResult::Ok);
  EXPECT_EQ(got, content);
  EXPECT_FALSE(truncated);  // exactly at the limit is whole

  // Hitting the limit still gives Ok; only the flag tells a cut read from a whole one. The 40000
  // bytes already in the string are replaced, not added to.
  EXPECT_EQ(plat::ReadHostFile(path, got, 100, &truncated), plat::ReadResult::Ok);
  EXPECT_EQ(got, content.substr(0, 100));
  EXPECT_TRUE(truncated);

  // The string still holds 100 bytes from the read above, so finding it empty shows that a failed
  // read clears it.
  EXPECT_EQ(plat::ReadHostFile(dir.File("none"), got, 100), plat::ReadResult::Missing);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(plat::ReadHostFile(dir.path(), got, 100), plat::ReadResult::Unreadable);
  EXPECT_FALSE(plat::ReplaceHostFile(dir.File("none/x"), "x"));
  EXPECT_TRUE(plat::HostFileReadable(path));
  EXPECT_FALSE(plat::HostFileReadable(dir.File("none")));
}

TEST(HostFile, ReplacingKeepsThePermissionsAndLeavesNoTemporaryFile) {
  // A cache is replaced the same way, only without waiting for the disk.
  for (plat::Durability durability : {plat::Durability::Flushed, plat::Durability::AsWritten}) {
    qwtest::TempDir dir;
    const std::string path = dir.File("state");
    ASSERT_TRUE(plat::ReplaceHostFile(path, "old", durability));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(plat::ReplaceHostFile(path, "new", durability));
    std::string got;
    EXPECT_EQ(plat::ReadHostFile(path, got, 100), plat::ReadResult::Ok);
    EXPECT_EQ(got, "new");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The iterator skips "." and "..", so a temporary file left beside "state" would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(plat::ReplaceHostFile(dir.File("none/x"), "x", durability));
  }
}

// What a directory holds, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Content(const std::string& path) {
  std::string got;
  return plat::ReadHostFile(path, got, 1000) == plat::ReadResult::Ok ? got : "(unreadable)";
}

// Nothing but a regular file is read, and nothing waits: a FIFO without a writer, a device
// that never ends, a socket.
TEST(HostFile, ReadsNothingButARegularFileAndNeverWaits) {
  qwtest::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.File("sock");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  qwtest::HangGuard guard;
  for (const std::string& path : {dir.File("fifo"), std::string("/dev/zero"), socketPath}) {
    std::string got = "x";
    EXPECT_EQ(plat::ReadHostFile(path, got, 100), plat::ReadResult::Unreadable) << path;
    EXPECT_TRUE(got.empty()) << path;
  }
  ::close(socket);
}

// A save writes through a symbolic link, or a chain of them, to the file they name (made when
// the last link dangles), and replaces only a regular file: never a FIFO, a socket or what a
// link to one names. Nothing is left beside it.
TEST(HostFile, ReplacingWritesThroughLinksAndRefusesWhatIsNotAFile) {
  qwtest::TempDir dir;
  dir.Write("file", "old");
  dir.MakeDir("sub");
  fs::create_symlink("file", dir.File("link"));
  fs::create_symlink(dir.File("link"), dir.File("sub/chain"));  // absolute, then relative
  fs::create_symlink("../made", dir.File("sub/dangling"));
  fs::create_symlink("loop2", dir.File("loop1"));
  fs::create_symlink("loop1", dir.File("loop2"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  fs::create_symlink("fifo", dir.File("tofifo"));

  EXPECT_EQ(plat::FinalLinkTarget(dir.File("sub/chain")), dir.File("file"));
  EXPECT_EQ(plat::FinalLinkTarget(dir.File("sub/dangling")), dir.File("sub/../made"));
  EXPECT_EQ(plat::FinalLinkTarget(dir.File("file")), dir.File("file"));
  EXPECT_EQ(plat::FinalLinkTarget(dir.File("loop1")), std::nullopt);

  struct Case {
    const char* name;
    bool replaced;
    const char* target;  // the file that holds the new text when it is replaced
  };
  const Case cases[] = {
      {"link", true, "file"}, {"sub/chain", true, "file"}, {"sub/dangling", true, "made"},
      {"loop1", false, ""},   {"fifo", false, ""},         {"tofifo", false, ""},
      {"none/x", false, ""},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = "new" + std::to_string(++round);
    {
      qwtest::HangGuard guard;
      EXPECT_EQ(plat::ReplaceHostFile(dir.File(c.name), text), c.replaced);
    }
    if (c.replaced) {
      EXPECT_EQ(Content(dir.File(c.target)), text);
    }
  }
  for (const char* link : {"link", "sub/chain", "sub/dangling", "loop1", "tofifo"})
    EXPECT_TRUE(fs::is_symlink(dir.File(link))) << link;
  EXPECT_EQ(fs::status(dir.File("fifo")).type(), fs::file_type::fifo);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"fifo", "file", "link", "loop1", "loop2",
                                                         "made", "sub", "tofifo"}));
  EXPECT_EQ(Names(dir.File("sub")), (std::vector<std::string>{"chain", "dangling"}));
}

// A file this user may not write is not replaced, though the directory would let the rename
// through: checked as nobody, since root may write every file.
TEST(HostFile, AFileThisUserMayNotWriteIsNotReplaced) {
  if (!qwtest::CanActAsAnotherUser()) GTEST_SKIP() << qwtest::kNeedsRoot;
  qwtest::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  struct Case {
    const char* name;
    mode_t mode;
    bool nobodyOwns;
    bool replaced;
  };
  const Case cases[] = {
      {"readonly", 0444, true, false},  // the owner's own read-only file
      {"theirs", 0644, false, false},   // another user's file
      {"shared", 0666, false, true},    // another user's file that anyone may write
      {"mine", 0644, true, true},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.name, "old");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.nobodyOwns) {
      ASSERT_EQ(::chown(path.c_str(), qwtest::kNobody, qwtest::kNobody), 0);
    }
  }
  for (const Case& c : cases) {
    const std::string path = dir.File(c.name);
    const int status =
        qwtest::RunInChild([&] { return plat::ReplaceHostFile(path, "new") ? 0 : 1; }, true);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.replaced ? 0 : 1) << c.name;
    EXPECT_EQ(Content(path), c.replaced ? "new" : "old") << c.name;
  }
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"mine", "readonly", "shared", "theirs"}));
}

// SIGHUP, SIGINT or SIGTERM while a temporary file exists removes it and still ends the
// program by that signal; once the file has its name, it stays; an ignored signal is left so.
TEST(HostFile, ASignalRemovesTheTemporaryFileOfASaveUnderWay) {
  struct Case {
    int signal;
    bool renamed;  // the signal comes after the file got its final name
    bool ignored;  // the program ignores the signal (as under nohup)
  };
  const Case cases[] = {{SIGHUP, false, false},
                        {SIGINT, false, false},
                        {SIGTERM, false, false},
                        {SIGTERM, true, false},
                        {SIGHUP, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.renamed ? " renamed" : "") +
                 (c.ignored ? " ignored" : ""));
    qwtest::TempDir dir;
    const std::string temporary = dir.File("~qw00001.tmp");
    const int status = qwtest::RunInChild([&] {
      if (c.ignored) std::signal(c.signal, SIG_IGN);
      const int fd = plat::CreateTemporaryHostFile(temporary, O_RDWR, 0666);
      if (fd < 0 || !plat::IsTemporaryHostFile(temporary) || ::write(fd, "BM", 2) != 2) return 2;
      if (c.renamed &&
          !plat::MoveHostFileOver(temporary, dir.File("out.bmp"), plat::Durability::AsWritten))
        return 3;
      ::raise(c.signal);
      return 0;
    });
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      // The program went on and ended without moving the file: it never had a name.
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{});
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(Names(dir.path()),
              c.renamed ? std::vector<std::string>{"out.bmp"} : std::vector<std::string>{});
  }
  // A finished save leaves the signals' actions as they were, and nothing known.
  qwtest::TempDir dir;
  const std::string temporary = dir.File("t");
  const int fd = plat::CreateTemporaryHostFile(temporary, O_RDWR, 0666);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(plat::RemoveHostFile(temporary));
  EXPECT_FALSE(plat::IsTemporaryHostFile(temporary));
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
    struct sigaction current {};
    ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << signal;
  }
}

// A save's temporary file has no name in the folder until it gets its final one, so the
// workers of a batch writing into one folder take the folder's lock once a file, not twice;
// by its own name it can still be looked at, moved or removed, and its name is taken.
TEST(HostFile, ATemporaryFileIsNamedOnlyWhenMovedToItsPlace) {
  qwtest::TempDir dir;
  const std::string out = dir.File("out.bmp");
  auto save = [&](const std::string& temporary, const std::string& text) {
    const int fd = plat::CreateTemporaryHostFile(temporary, O_RDWR, 0666);
    EXPECT_GE(fd, 0) << temporary;
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  };
  const std::string first = dir.File("~qw00001.tmp");
  save(first, "new");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{});
  struct stat info {};
  ASSERT_EQ(plat::StatHostFile(first, info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_size, 3);
  // Its name is taken, as is that of a file that exists.
  EXPECT_EQ(plat::CreateTemporaryHostFile(first, O_RDWR, 0666), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(plat::MoveHostFileOver(first, out, plat::Durability::Flushed));
  EXPECT_FALSE(plat::IsTemporaryHostFile(first));
  EXPECT_EQ(plat::CreateTemporaryHostFile(out, O_RDWR, 0666), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.bmp"});
  EXPECT_EQ(Content(out), "new");

  // Over an existing file: replaced in one step, its permissions kept, no other name left.
  ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
  const std::string second = dir.File("~qw00002.tmp");
  save(second, "newer");
  ASSERT_TRUE(plat::MoveHostFileOver(second, out, plat::Durability::AsWritten));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.bmp"});
  EXPECT_EQ(Content(out), "newer");
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // Removed before it was moved: nothing was ever in the folder, and the name is free again.
  const std::string third = dir.File("~qw00003.tmp");
  save(third, "dropped");
  ASSERT_TRUE(plat::RemoveHostFile(third));
  EXPECT_FALSE(plat::IsTemporaryHostFile(third));
  EXPECT_NE(plat::StatHostFile(third, info), 0);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.bmp"});
  const int again = plat::CreateTemporaryHostFile(third, O_RDWR, 0666);
  EXPECT_GE(again, 0);
  ::close(again);
  EXPECT_TRUE(plat::RemoveHostFile(third));
}

}  // namespace

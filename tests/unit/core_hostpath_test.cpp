// Host path text and whole-file reads: the normal form and parent must be exactly what the
// C++ file-system library gives (start-up relied on it before), and reads keep their limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/hostfile.h"
#include "core/hostpath.h"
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
    const std::string normal = fs::path(text).lexically_normal().string();
    EXPECT_EQ(plat::ParentPath(normal), fs::path(normal).parent_path().string());
  }
}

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
  bool truncated = true;
  EXPECT_EQ(plat::ReadHostFile(path, got, content.size(), &truncated), plat::ReadResult::Ok);
  EXPECT_EQ(got, content);
  EXPECT_FALSE(truncated);  // exactly at the limit is whole

  EXPECT_EQ(plat::ReadHostFile(path, got, 100, &truncated), plat::ReadResult::Ok);
  EXPECT_EQ(got, content.substr(0, 100));
  EXPECT_TRUE(truncated);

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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(plat::ReplaceHostFile(dir.File("none/x"), "x", durability));
  }
}

}  // namespace

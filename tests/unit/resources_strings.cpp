// The module's string table as LoadString serves it: every text exactly, the capacity rule
// (at most capacity - 1 characters, always terminated) and the numbers without text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win16/resdata.h"
#include "win16/windows.h"

namespace {

constexpr HINSTANCE kInst = 1;

struct StringCase {
  UINT id;
  const char* text;
  int capacity;  // the buffer each text is loaded into
};

// Every numbered text with the capacity of the place that loads it.
const StringCase kStrings[] = {
    {1500, "Cannot open file - ", 256},
    {1502, "Not enough disk space to save ", 256},
    {1504, "Unable to Create File ", 256},
    {1507, "Gif File error! ", 256},
    {1508, "DI Zozude ", 20},
    {1509, "QUENTARO GIF Viewer ", 40},
    {1510, "QUENTARO for Windows GIF Viewer ", 50},
    {1511, "GIF Default Path", 20},
    {1512, "Directory does not exist!^", 256},
    {1513, "GIF Files (*.GIF)%*.GIF%", 30},
    {1514, "BMP Files (*.BMP)%*.BMP%", 30},
    {1515, "QUENTARO for Windows Open GIF File", 50},
    {1516, "QUENTARO for Windows Save As BMP File", 50},
    {1517, "%ls - (%ls %dx%dx%d)", 30},
    {1518, "GIF87a", 10},
    {1519, "*.gif", 20},
    {1520, "gif", 4},
    {1521, "bmp", 5},
    {1522, "\\", 2},
    {1523, ":", 2},
    {1524, " ", 2},
    {1525, ".", 2},
    {1526, "Too many files were selected to view!", 256},
    {1527, "qwviewer.hlp", 20},
    {1528, "Cannot open file - qw.ini", 256},
    {1529, "Cannot recognize file - ", 256},
    {1530, "Video Driver uses more than 256 colors -^cannot create bitmap", 256},
    {4015, "Not Enough Free Global Memory to Display! ", 256},
    {4016, "Not Enough Free Global Memory to Open Dialog! ", 256},
    {4017, "", 256},
};

TEST(ResourceStrings, EveryTextLoadsExactlyIntoItsBuffer) {
  for (const auto& c : kStrings) {
    SCOPED_TRACE(c.id);
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    int n = LoadString(kInst, c.id, buffer, c.capacity);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
    // Every text fits the buffer it is loaded into.
    EXPECT_LT(n, c.capacity);
  }
}

TEST(ResourceStrings, TheTableHoldsNoOtherNumbers) {
  EXPECT_EQ(plat::res::kModule.stringCount, static_cast<int>(std::size(kStrings)));
  for (UINT id : {0u, 1499u, 1501u, 1503u, 1505u, 1506u, 1531u, 4014u, 4018u, 65535u}) {
    SCOPED_TRACE(id);
    char buffer[8] = "junk";
    EXPECT_EQ(LoadString(kInst, id, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
  }
}

TEST(ResourceStrings, CapacityCutsAndAlwaysTerminates) {
  struct Cut {
    UINT id;
    int capacity;
    const char* expected;
  };
  const Cut cuts[] = {
      {1510, 20, "QUENTARO for Window"},  // 19 characters
      {1510, 33, "QUENTARO for Windows GIF Viewer "},
      {1510, 32, "QUENTARO for Windows GIF Viewer"},  // the trailing blank is cut
      {1522, 1, ""},
      {1513, 30, "GIF Files (*.GIF)%*.GIF%"},
      {1516, 10, "QUENTARO "},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.capacity));
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    int n = LoadString(kInst, c.id, buffer, c.capacity);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    // Nothing is written past the capacity.
    EXPECT_EQ(buffer[c.capacity], 'x');
  }
}

TEST(ResourceStrings, NoRoomWritesNothing) {
  char buffer[4] = {'a', 'b', 'c', '\0'};
  EXPECT_EQ(LoadString(kInst, 1510, buffer, 0), 0);
  EXPECT_EQ(LoadString(kInst, 1510, buffer, -5), 0);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(LoadString(kInst, 1510, nullptr, 50), 0);
}

}  // namespace

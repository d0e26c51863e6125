// The KERNEL string helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "win16/kernel.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tests rely on its sign and not its size: 5
// gives 1 - 0 = 1.
int Sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(KernelStrings, CompareOrdinallyWithAndWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int exact;
    int folded;
  };
  const Case cases[] = {
      {"No", "No", 0, 0},
      {"no", "No", 1, 0},
      {"No", "no", -1, 0},
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},
      {"", "", 0, 0},
      {"\xe9", "e", 1, 1},                // bytes compare unsigned
      {"\xc9t\xe9", "\xe9T\xc9", -1, 0},  // accented capitals of code page 1252 fold too
      {"[", "a", -1, -1},                 // '[' sits between the cases: folding is to lower case
      {"[", "A", 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(Sign(lstrcmp(c.a, c.b)), c.exact);
    EXPECT_EQ(Sign(lstrcmpi(c.a, c.b)), c.folded);
  }
  // A null string compares equal to an empty one.
  EXPECT_EQ(lstrcmp(nullptr, ""), 0);
}

TEST(KernelStrings, CopiesAreBounded) {
  struct Case {
    int capacity;
    const char* expected;
  };
  // The capacity counts the terminator: 6 leaves room for five characters, and 7 just fits all
  // six.
  const Case cases[] = {{1, ""}, {4, "abc"}, {6, "abcde"}, {7, "abcdef"}, {50, "abcdef"}};
  for (const Case& c : cases) {
    char buffer[64];
    // The filler exposes writes past the terminator, including zero padding: at capacity 4, bytes
    // 0 to 3 are written and buffer[4] must still be '#'.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(lstrcpyn(buffer, "abcdef", c.capacity), buffer);
    EXPECT_STREQ(buffer, c.expected) << c.capacity;
    EXPECT_EQ(buffer[std::strlen(c.expected) + 1], '#') << c.capacity;
  }
  char untouched[4] = "xyz";
  // With capacity 0 not even a terminator is written.
  lstrcpyn(untouched, "abcdef", 0);
  EXPECT_STREQ(untouched, "xyz");

  char text[32];
  lstrcpy(text, "c:\\gifs");
  lstrcat(text, "\\");
  lstrcat(text, "a.gif");
  EXPECT_STREQ(text, "c:\\gifs\\a.gif");
  // 7 + 1 + 5 characters; each escaped backslash counts once.
  EXPECT_EQ(lstrlen(text), 13);
  EXPECT_EQ(lstrlen(nullptr), 0);
}

}  // namespace

// wsprintf and the ANSI text helpers.

#include <string>

#include "user_fixture.h"

namespace usertest {
namespace {

TEST(UserText, WsprintfFormats) {
  char out[1100];
  auto check = [&](const std::string& expected, int n) {
    EXPECT_EQ(std::string(out), expected);
    EXPECT_EQ(n, static_cast<int>(expected.size()));
  };
  check("Viewer - (a.gif 640x480x256)",
        wsprintf(out, "%ls - (%ls %dx%dx%d)", "Viewer", "a.gif", 640, 480, 256));
  check("-5|65535|ffff|FF|z|%|",
        wsprintf(out, "%d|%u|%x|%X|%c|%%|", -5, 65535u, 0xFFFFu, 255u, 'z'));
  check("[   42][42   ][00042][-0042]", wsprintf(out, "[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42));
  check("[abc][  abc][ab]", wsprintf(out, "[%s][%5s][%.2s]", "abc", "abc", "abc"));
  // Without `l` a number is 16-bit, with it 32-bit, as on Windows.
  check("-25536 40000 100000 4294967295",
        wsprintf(out, "%d %ld %ld %lu", 40000, 40000, 100000, 0xFFFFFFFFu));
  check("0x1f", wsprintf(out, "%#x", 0x1F));
}

TEST(UserText, WsprintfStopsAt1024Characters) {
  std::string big(2000, 'x');
  std::vector<char> out(2100, '#');
  int n = wsprintf(out.data(), "%s%s", big.c_str(), "tail");
  EXPECT_EQ(n, 1023);
  EXPECT_EQ(out[1023], '\0');
  EXPECT_EQ(out[1024], '#');  // nothing beyond the 1024 characters
}

TEST(UserText, AnsiCaseCoversTheLettersOfCodePage1252) {
  char text[] = "ABC xyz \xC0\xC9\xD6\xD7\xDE \x8A\x8C\x8E\x9F \xDF";
  AnsiLower(text);
  EXPECT_STREQ(text, "abc xyz \xE0\xE9\xF6\xD7\xFE \x9A\x9C\x9E\xFF \xDF");
  AnsiUpper(text);
  EXPECT_STREQ(text, "ABC XYZ \xC0\xC9\xD6\xD7\xDE \x8A\x8C\x8E\x9F \xDF");
  // A character in the low word of the pointer is converted and given back the same way.
  EXPECT_EQ(
      reinterpret_cast<std::uintptr_t>(AnsiLower(reinterpret_cast<LPSTR>(std::uintptr_t{'Q'}))),
      std::uintptr_t{'q'});
  const char* s = "ab";
  EXPECT_EQ(AnsiNext(s), s + 1);
  EXPECT_EQ(AnsiNext(s + 2), s + 2);  // stays on the terminator
  EXPECT_EQ(AnsiPrev(s, s + 1), s);
  EXPECT_EQ(AnsiPrev(s, s), s);
}

}  // namespace
}  // namespace usertest

// Name part and extension of a path, with the loaded separators.
#include <string>

#include "filedlg/pathname.h"
#include "app_fixture.h"

namespace {

using apptest::AppTest;

struct Case {
  const char* src;
  const char* expected;
};

class AppPathNameTest : public AppTest {};

// The expected texts fit one rule: the result is what follows the last dot or blank, and the whole
// source when it has neither. A backslash does not end the search, so c:\dir.x\pic gives x\pic.
TEST_F(AppPathNameTest, Extension) {
  const Case cases[] = {
      {"c:\\gifs\\pic.gif", "gif"}, {"PIC.GIF", "GIF"},       {"pic", "pic"},
      {"pic.", ""},                 {"", ""},                 {"c:\\dir.x\\pic", "x\\pic"},
      {"a.gif b", "b"},             {"c:\\gifs\\", "c:\\gifs\\"}, {".gif", "gif"},
  };
  for (const Case& c : cases) {
    char dest[256];
    GetExtension(dest, sizeof dest, c.src);
    EXPECT_STREQ(dest, c.expected) << c.src;
  }
}

// A name without an extension gives an empty result, as c:\gifs\pic shows, and so does .gif, which
// has nothing before its dot. The colon ends a directory just as the backslash does.
TEST_F(AppPathNameTest, NamePart) {
  const Case cases[] = {
      {"c:\\gifs\\pic.gif", "pic.gif"}, {"c:\\gifs\\pic", ""}, {"c:pic.gif", "pic.gif"},
      {"c:\\gifs\\", ""},               {"a.gif b.gif", "a.gif b.gif"},
      {"", ""},                         {".gif", ""},          {"\\pic.gif", "pic.gif"},
      {"pic.gif", "pic.gif"},
  };
  for (const Case& c : cases) {
    char dest[256];
    GetNamePart(dest, sizeof dest, c.src);
    EXPECT_STREQ(dest, c.expected) << c.src;
  }
}

TEST_F(AppPathNameTest, NamePartInPlaceAndIntoASmallBuffer) {
  // Source and destination are the same buffer here.
  char path[256] = "c:\\gifs\\picture.gif";
  GetNamePart(path, sizeof path, path);
  EXPECT_STREQ(path, "picture.gif");
  // Five bytes hold four characters and the terminator, so longext is cut to long.
  char small[5];
  GetExtension(small, sizeof small, "c:\\a.longext");
  EXPECT_STREQ(small, "long");
}

}  // namespace

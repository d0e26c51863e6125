// Settings of qw.ini and the start-up texts.
#include <string>

#include "app/globals.h"
#include "app/settings.h"
#include "app_fixture.h"

namespace {

using apptest::AppTest;

TEST(AppParseSlideDelay, DecimalReadingKeepsTheLow16Bits) {
  struct Case {
    const char* text;
    unsigned expected;
  };
  // The value is reduced modulo 65536: -1 becomes 65535, 65537 becomes 1, and 4294967297, which is
  // 2^32 + 1, becomes 1 as well. Digits must follow the sign directly, and leading zeros do not
  // switch to octal.
  const Case cases[] = {
      {" 5", 5},       {"\t 12", 12}, {"+7", 7},   {"3s", 3},          {"abc", 0},
      {"-1", 65535},   {"65537", 1},  {"- 4", 0},  {"4294967297", 1},  {"00042x9", 42},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSlideDelay(c.text), c.expected) << c.text;
}

class AppReadSettingsTest : public AppTest {};

TEST_F(AppReadSettingsTest, MissingFileGivesTheDefaults) {
  // Stale values go in first, so the defaults seen below can only come from ReadSettings.
  ViewerSettings.slideDelay = 99;
  ViewerSettings.recycle = 1;
  ReadSettings();
  EXPECT_STREQ(ViewerSettings.defaultPath, "");
  EXPECT_EQ(ViewerSettings.slideDelay, 2);
  EXPECT_EQ(ViewerSettings.recycle, 0);
}

TEST_F(AppReadSettingsTest, ValuesAreRead) {
  WriteIni("[Viewer]\nGIF Default Path=c:\\gifs\nSlide Show Delay= 5\nRecycle=Yes\n");
  ReadSettings();
  EXPECT_STREQ(ViewerSettings.defaultPath, "c:\\gifs");
  EXPECT_EQ(ViewerSettings.slideDelay, 5);
  EXPECT_EQ(ViewerSettings.recycle, 1);
}

// A key without a value counts as a missing one. ParseSlideDelay alone would give 0 for a text
// without digits.
TEST_F(AppReadSettingsTest, EmptyDelayIsTwo) {
  WriteIni("[Viewer]\nSlide Show Delay=\n");
  ReadSettings();
  EXPECT_EQ(ViewerSettings.slideDelay, 2);
}

TEST_F(AppReadSettingsTest, RecycleIsOffOnlyForExactlyNo) {
  struct Case {
    const char* line;  // nullptr: no Recycle key
    int expected;
  };
  // The comparison is exact, case included: no and 0 both turn recycling on.
  const Case cases[] = {{nullptr, 0}, {"Recycle=", 0}, {"Recycle=No", 0},
                        {"Recycle=no", 1}, {"Recycle=Yes", 1}, {"Recycle=0", 1}};
  for (const Case& c : cases) {
    WriteIni(std::string("[Viewer]\n") + (c.line ? c.line : "") + "\n");
    // Neither outcome is -1, so a field left unwritten would show.
    ViewerSettings.recycle = -1;
    ReadSettings();
    EXPECT_EQ(ViewerSettings.recycle, c.expected) << (c.line ? c.line : "(absent)");
  }
}

TEST_F(AppReadSettingsTest, DefaultPathKeepsAt127Characters) {
  WriteIni("[Viewer]\nGIF Default Path=c:\\" + std::string(200, 'd') + "\n");
  ReadSettings();
  EXPECT_EQ(std::string(ViewerSettings.defaultPath), "c:\\" + std::string(124, 'd'));
}

class AppStartupTextsTest : public AppTest {};

TEST_F(AppStartupTextsTest, BuffersHoldTheirTexts) {
  // The length is given because the text contains a NUL: 17 characters and a NUL, then 5 and a
  // NUL, make 24, and the literal's own terminator is the 25th.
  EXPECT_EQ(std::string(gifFilter, 25), std::string("GIF Files (*.GIF)\0*.GIF\0", 25));
  EXPECT_EQ(std::string(bmpFilter, 25), std::string("BMP Files (*.BMP)\0*.BMP\0", 25));
  EXPECT_STREQ(captionFormat, "%ls - (%ls %dx%dx%d)");
  EXPECT_STREQ(gifSignature, "GIF87a");
  EXPECT_STREQ(pathSeparator, "\\");
  EXPECT_STREQ(driveSeparator, ":");
  EXPECT_STREQ(listSeparator, " ");
  EXPECT_STREQ(extSeparator, ".");
  EXPECT_STREQ(workBuffer, "GIF Default Path");
}

}  // namespace

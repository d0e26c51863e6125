// Message boxes composed from the string table, and the filter conversion.
#include <string>

#include "app/globals.h"
#include "app/strings.h"
#include "app_fixture.h"

namespace {

using apptest::AppTest;

// The blank at the end belongs to the title, and the comparisons below are exact.
const std::string kLongTitle = "QUENTARO for Windows GIF Viewer ";

class AppShowMessageTest : public AppTest {};

TEST_F(AppShowMessageTest, LineBreaksComeOnlyFromTheLoadedText) {
  // The caret in the path must come out as a caret, so whatever makes the line breaks of the
  // loaded text must not run over the appended text.
  ShowMessage(hwndMain, 0, kStrNoDirectory, "c:\\a^b");
  ShowMessage(hwndMain, 0, kStrTooManyColors, nullptr);
  const auto boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Str("text"), "Directory does not exist!\nc:\\a^b");
  EXPECT_EQ(boxes[1].Str("text"), "Video Driver uses more than 256 colors -\ncannot create bitmap");
  for (const auto& box : boxes) EXPECT_EQ(box.Str("caption"), kLongTitle);
}

TEST_F(AppShowMessageTest, CaptionTextHoldsTheLongTitleAfterEveryBox) {
  // A different caption goes in first, so the match below proves that ShowMessage replaced it.
  CopyText(captionText, kCaptionTextSize, "DI Zozude ");
  ShowMessage(hwndMain, 0, kStrGifFileError, nullptr);
  EXPECT_STREQ(captionText, kLongTitle.c_str());
}

TEST_F(AppShowMessageTest, KindsGiveTheirStyles) {
  struct Case {
    int kind;
    int style;
  };
  // In Windows' terms 0x30 is an exclamation mark with OK, 0x24 a question mark with Yes and No,
  // and 0x23 a question mark with Yes, No and Cancel. Kinds other than 0 and 1, negative ones
  // included, take the last style.
  const Case cases[] = {{0, 0x30}, {1, 0x24}, {2, 0x23}, {-1, 0x23}, {7, 0x23}};
  // The boxes are real: the first is answered with Escape, the Yes/No box (which has no
  // Cancel, so the closing at the script's end would not answer it) with N.
  apptest::BootOptions options;
  options.script = "key ESCAPE\nkey N\n";
  Boot(options);
  for (const Case& c : cases) ShowMessage(hwndMain, c.kind, kStrGifFileError, nullptr);
  const auto boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(boxes[i].Int("style"), cases[i].style) << "kind " << cases[i].kind;
  }
}

// Neither half of the message is required: an empty loaded string adds no separator before the
// appended text, and an empty appended text leaves the loaded one as it is, trailing blank
// included. A line break already in the appended text passes through.
TEST_F(AppShowMessageTest, EmptyStringShowsTheAppendedTextAlone) {
  apptest::BootOptions options;
  options.script = "key N\n";  // answers the Yes/No box
  Boot(options);
  ShowMessage(hwndMain, 1, kStrEmpty, "c:\\x.bmp\nThis file already exists.");
  ShowMessage(hwndMain, 0, kStrGifFileError, "");
  const auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "c:\\x.bmp\nThis file already exists.");
  EXPECT_EQ(texts[1], "Gif File error! ");
}

TEST_F(AppShowMessageTest, OverLongAppendedPathIsCutToTheBuffer) {
  // The path has 303 characters and the text in front of it 24, so 327 would be needed.
  const std::string path = "c:\\" + std::string(300, 'p');
  ShowMessage(hwndMain, 0, kStrCannotRecognize, path.c_str());
  const auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  // The last place of the buffer is kept for the terminator, hence one character less than its
  // size.
  const std::string expected = ("Cannot recognize file - " + path).substr(0, kMessageSize - 1);
  EXPECT_EQ(texts[0], expected);
}

TEST(AppConvertFilterString, EndsWithTwoNuls) {
  // Each percent sign becomes a NUL. The initializer fills the rest of the array with zeros, so
  // the byte after the last percent sign is the second NUL that ends a filter list.
  char filter[kFilterSize] = "GIF Files (*.GIF)%*.GIF%";
  ConvertFilterString(filter);
  const char expected[] = "GIF Files (*.GIF)\0*.GIF\0";  // plus the array's own terminator
  // Comparing by length is needed because a plain string comparison would stop at the first NUL,
  // after the description.
  EXPECT_EQ(std::string(filter, sizeof expected), std::string(expected, sizeof expected));
}

}  // namespace

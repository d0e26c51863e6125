// The command line becomes the FileList; batch conversion through WinMain.
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/commands.h"
#include "app/globals.h"
#include "app_fixture.h"
#include "support/gifwriter.h"
#include "viewer/viewer.h"

namespace {

using apptest::AppTest;
using apptest::BootOptions;

class AppFileListTest : public AppTest {};

TEST_F(AppFileListTest, CommandLineForms) {
  struct Case {
    const char* defaultPath;
    const char* commandLine;
    const char* fileList;  // nullptr: not written
    UINT command;
    bool nextAndStop;  // enabled afterwards
  };
  // A bare name gets the default path in front, joined by a backslash when it is alone and by a
  // blank when more names follow. An argument that brings its own drive or directory is taken as
  // it stands. With an empty default path the backslash remains, giving \pic.gif.
  const Case cases[] = {
      {"c:\\gifs", "", nullptr, kCmdOpen, false},
      {"c:\\gifs", "pic.gif", "c:\\gifs\\pic.gif", kCmdViewList, false},
      {"c:\\gifs", "a.gif b.gif", "c:\\gifs a.gif b.gif", kCmdViewList, true},
      {"", "pic.gif", "\\pic.gif", kCmdViewList, false},
      {"c:\\gifs", "a:pic.gif", "a:pic.gif", kCmdViewList, false},
      {"c:\\gifs", "c:\\gifs\\pic.gif", "c:\\gifs\\pic.gif", kCmdViewList, false},
      {"c:\\other", "c:\\gifs a.gif b.gif", "c:\\gifs a.gif b.gif", kCmdViewList, true},
  };
  for (const Case& c : cases) {
    // Starting afresh keeps menu items enabled by one case from passing for the result of the
    // next.
    Boot(BootOptions{});
    CopyText(ViewerSettings.defaultPath, kDefaultPathSize, c.defaultPath);
    // The marker shows that an empty command line leaves the list alone.
    CopyText(fileList, kFileListSize, "untouched");
    EXPECT_EQ(MakeFileList(c.commandLine), c.command) << c.commandLine;
    EXPECT_STREQ(fileList, c.fileList ? c.fileList : "untouched") << c.commandLine;
    // Next and Stop make sense only with a further name to go to, so a single picture leaves them
    // grayed.
    EXPECT_EQ(!Grayed(kCmdNext), c.nextAndStop) << c.commandLine;
    EXPECT_EQ(!Grayed(kCmdStop), c.nextAndStop) << c.commandLine;
  }
}

TEST_F(AppFileListTest, LongDefaultPathAndNamesStayInsideTheList) {
  CopyText(ViewerSettings.defaultPath, kDefaultPathSize, std::string(127, 'd').c_str());
  const std::string names(3000, 'n');
  // Joined in the list form, directory, two blanks, a and the long name would take 127 + 3 + 3000
  // = 3130 characters. The text has to stop one short of the buffer size to leave room for the
  // terminator.
  MakeFileList(("a " + names).c_str());
  EXPECT_EQ(std::string(fileList).size(), static_cast<std::size_t>(kFileListSize - 1));
}

// Batch conversion runs WinMain itself with a batch output configured.
class AppBatchTest : public AppTest {
 protected:
  // Writes a 4 x 3 picture whose twelve indices stay within its four colours. The fatal assertion
  // at the end needs a function that returns void.
  void WritePicture(const std::string& dosPath, bool complete) {
    qwtest::ImageDesc image;
    image.width = 4;
    image.height = 3;
    image.pixels = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1};
    qwtest::GifWriter writer("89a");
    writer.Screen({.width = 4, .height = 3, .globalTable = qwtest::TestPalette(4)}).Image(image);
    if (complete) {
      writer.Trailer();
    } else {
      // No trailer has been added at this point, so the header and colour table stay whole and
      // there is still a picture to convert.
      writer.TruncateAt(writer.Bytes().size() - 3);  // inside the image data
    }
    std::filesystem::create_directories(std::filesystem::path(HostPath(dosPath)).parent_path());
    ASSERT_TRUE(writer.WriteFile(HostPath(dosPath)));
  }
  // Boots without a main window and returns the exit status of WinMain. Callers write the input
  // picture first and rely on it still being there after Boot.
  int Convert(const std::string& input, const std::string& output) {
    BootOptions options;
    options.batchOutput = output;
    options.mainWindow = false;
    Boot(options);
    // WinMain takes a writable char pointer, so it gets a local copy that lives through the call.
    std::string commandLine = input;
    return WinMain(1, 0, commandLine.data(), SW_SHOWNORMAL);
  }
};

TEST_F(AppBatchTest, CompletePictureIsWrittenWithStatusZero) {
  WritePicture("C:\\in.gif", true);
  EXPECT_EQ(Convert("C:\\in.gif", "C:\\out.bmp"), 0);
  const auto bytes = qwtest::ReadBytes(HostPath("C:\\out.bmp"));
  // A BMP starts with a 14-byte file header and a 40-byte info header. The fatal check also keeps
  // the indexing below within the data.
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_TRUE(Events("dialog").empty());  // no notice
  EXPECT_FALSE(std::filesystem::exists(windir_ + "/qw.ini"));
}

// The existence of the output says nothing about success; only the exit status tells a damaged
// picture from a complete one.
TEST_F(AppBatchTest, DamagedPictureIsStillWrittenButFails) {
  WritePicture("C:\\in.gif", false);
  EXPECT_EQ(Convert("C:\\in.gif", "C:\\out.bmp"), 1);
  EXPECT_TRUE(std::filesystem::exists(HostPath("C:\\out.bmp")));
}

TEST_F(AppBatchTest, RefusedOrMissingInputWritesNothing) {
  WritePicture("C:\\in.gif", true);
  EXPECT_EQ(Convert("C:\\in.bmp", "C:\\out.bmp"), 1);
  EXPECT_EQ(Convert("C:\\missing.gif", "C:\\out.bmp"), 1);
  EXPECT_FALSE(std::filesystem::exists(HostPath("C:\\out.bmp")));
  // Only the last message is compared, which belongs to the second run.
  const auto texts = MessageTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Cannot open file - C:\\missing.gif");
}

TEST_F(AppBatchTest, UncreatableOutputFails) {
  WritePicture("C:\\in.gif", true);
  // The missing output directory is not created on the way, and the failure is reported once.
  EXPECT_EQ(Convert("C:\\in.gif", "C:\\nodir\\out.bmp"), 1);
  const auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Unable to Create File C:\\nodir\\out.bmp");
}

}  // namespace

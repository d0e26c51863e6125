// Hostile files through batch conversion: huge screens, empty images, colour tables whose size
// fields disagree, codes past the table, endless sub-blocks, thousands of frames and waits.
// Each must end with exit status 0 or 1, the viewer's own message (or none), and a trace
// whose leaks event counts nothing alive. The regression files of past fuzzing findings run
// the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/gifwriter.h"
#include "support/reference.h"
#include "support/run.h"

namespace qwtest {
namespace {

namespace fs = std::filesystem;

constexpr char kGifError[] = "qwviewer: Gif File error! ";
constexpr char kNoMemory[] = "qwviewer: Not Enough Free Global Memory to Display! ";

struct Conversion {
  RunResult run;
  bool bmpWritten = false;
  std::optional<TraceEvent> leaks;
};

Conversion Convert(const TempDir& dir, const std::string& gif,
                   const std::vector<std::string>& options = {}) {
  Conversion c;
  const std::string out = dir.File("out.bmp");
  const std::string trace = dir.File("trace.jsonl");
  std::error_code ec;
  fs::remove(out, ec);
  fs::remove(trace, ec);
  std::vector<std::string> args = {"--drive=C=" + dir.path(), "--trace=" + trace};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--to-bmp", out, gif});
  c.run = RunViewer(args, {.workDir = dir.path()});
  c.bmpWritten = fs::exists(out) && fs::file_size(out) > 54;
  for (const TraceEvent& e : ReadTrace(trace)) {
    if (e.Ev() == "leaks") c.leaks = e;
  }
  return c;
}

// Every counted kind of the leaks event is zero (the kept kinds are listed apart).
std::string LiveObjects(const TraceEvent& leaks) {
  std::string live;
  for (const auto& [field, value] : leaks.fields) {
    if (field == "t" || field == "ev" || field == "kept") continue;
    if (leaks.Int(field) != 0) live += " " + field + "=" + value.json;
  }
  return live;
}

std::vector<uint8_t> Repeat(std::vector<uint8_t> unit, std::size_t times) {
  std::vector<uint8_t> out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

ImageDesc Tiny(uint16_t left = 0, uint16_t top = 0) {
  ImageDesc image;
  image.left = left;
  image.top = top;
  image.width = 2;
  image.height = 2;
  image.pixels = {0, 1, 2, 3};
  return image;
}

GifWriter SmallScreen(uint16_t width = 16, uint16_t height = 16) {
  GifWriter w;
  w.Screen({.width = width, .height = height, .globalTable = TestPalette(4)});
  return w;
}

struct HostileCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  int exitCode;
  std::vector<std::string> messages;   // the lines of standard error, in order ({in}, {out}:
                                       // the paths of the conversion)
  bool picture;                        // a BMP is written
  std::vector<std::string> options{};  // more options for the conversion
};

std::vector<HostileCase> HostileCases() {
  return {
      {"ScreenOf65535By65535",
       [] {
         GifWriter w;
         w.Screen({.width = 65535, .height = 65535, .globalTable = TestPalette(256)});
         return w.Image(Tiny()).Trailer().Bytes();
       },
       1,
       {kNoMemory,
        "qwviewer: the picture needs more memory than the budget of 1024 MiB; "
        "--memory-budget=MIB sets it"},
       false,
       {"--memory-budget=1024"}},
      {"ImageOf0By0",
       [] {
         ImageDesc empty = Tiny(3, 3);
         empty.width = 0;
         empty.height = 0;
         empty.lzw.codes = {kClearCode, 0, kEndCode};  // one pixel for an image of none
         return SmallScreen().Image(empty).Image(Tiny(4, 4)).Trailer().Bytes();
       },
       0,
       {},
       true},
      {"LocalTableLargerThanTheScreenSizeField",
       [] {
         GifWriter w;
         w.Screen({.width = 16, .height = 16, .globalTable = TestPalette(2)});
         ImageDesc image;
         image.width = 16;
         image.height = 16;
         image.localTable = TestPalette(256, 5);
         for (int i = 0; i < 256; ++i) image.pixels.push_back(static_cast<uint8_t>(255 - i));
         return w.Image(image).Trailer().Bytes();
       },
       0,
       {},
       true},
      {"LocalTableShorterThanItsSizeField",
       [] {
         GifWriter w;
         w.Screen({.width = 8, .height = 8, .sizeField = 0});  // 2 colours, no table
         // The size field says 256 entries, but 4 follow, then the image data and the trailer:
         // the table's read runs into the end of the file.
         w.Raw({0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0x87});
         w.Raw({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120});
         ImageDesc image;
         image.width = 8;
         image.height = 8;
         image.pixels.assign(64, 3);
         return w.Raw(EncodeImageData(image, 4)).Trailer().Bytes();
       },
       1,
       {kGifError},
       true},
      {"CodesPastTheTable",
       [] {
         ImageDesc image = Tiny();
         image.width = 4;
         image.height = 4;
         // Width 3: 7 is past the table at every step, 6 and 7 straight after a clear code.
         image.lzw.codes = {kClearCode, 7, 0, 7, 7, 6, 7, kClearCode, 6, 7, 7, kEndCode};
         image.lzw.minCodeSize = 2;
         return SmallScreen().Image(image).Trailer().Bytes();
       },
       0,
       {},
       true},
      {"MegabyteOfSubBlocksInAComment",
       [] {
         GifWriter w = SmallScreen();
         w.Image(Tiny());
         w.Raw({0x21, 0xFE});
         std::vector<uint8_t> block(256, 'x');
         block[0] = 255;
         return w.Raw(Repeat(block, 4096)).Bytes();  // no terminator: the file ends
       },
       1,
       {"qwviewer: {in} ends before its trailer: {out} holds the picture as far as it could be "
        "decoded"},
       true},
      {"MegabyteOfClearCodes",
       [] {
         GifWriter w = SmallScreen();
         w.Image(Tiny());
         w.Raw({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2});  // a 2x2 image, minimum code size 2
         // Clear codes of 3 bits, eight to every three bytes, in sub-blocks of 255.
         std::vector<uint8_t> block = {255};
         for (int i = 0; i < 85; ++i) block.insert(block.end(), {0x24, 0x49, 0x92});
         return w.Raw(Repeat(block, 4096)).Raw({0}).Trailer().Bytes();
       },
       1,
       {kGifError},
       true},
      {"FiveThousandFramesRestoringWhatWasUnder",
       [] {
         GifWriter w = SmallScreen();
         for (int i = 0; i < 5000; ++i) {
           w.Control({.disposal = 3, .delay = static_cast<uint16_t>(i % 7)});
           w.Image(Tiny(static_cast<uint16_t>(i % 15), static_cast<uint16_t>(i % 13)));
         }
         return w.Trailer().Bytes();
       },
       0,
       {},
       true},
      {"TenThousandUserInputWaits",
       [] {
         GifWriter w = SmallScreen();
         for (int i = 0; i < 10000; ++i) w.Control({.userInput = true, .delay = 0}).Image(Tiny());
         return w.Trailer().Bytes();
       },
       0,
       {},
       true},
      {"TenThousandControlBlocksWithoutImages",
       [] {
         GifWriter w = SmallScreen();
         for (int i = 0; i < 10000; ++i) w.Control({.userInput = true, .delay = 0});
         return w.Image(Tiny()).Trailer().Bytes();
       },
       0,
       {},
       true},
      {"LongestDelaysWithoutUserInput",
       [] {
         GifWriter w = SmallScreen();
         for (int i = 0; i < 50; ++i) w.Control({.delay = 65535}).Image(Tiny());
         return w.Trailer().Bytes();
       },
       0,
       {},
       true},
      {"BudgetHoldsThePictureAndTheBandsOfItsBmp",
       [] {
         // The picture takes a byte a pixel, its 24-bit DIB three (1.08 MB, which is never
         // made whole: the BMP's rows go out a band at a time).
         ImageDesc image = Tiny(100, 100);
         return SmallScreen(600, 600).Image(image).Trailer().Bytes();
       },
       0,
       {},
       true,
       {"--memory-budget=1"}},
  };
}

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileFile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFile, EndsWithItsMessageAndReleasesEverything) {
  TempDir dir;
  const std::string gif = dir.File("hostile.gif");
  ASSERT_TRUE(WriteBytes(gif, GetParam().bytes()));
  const Conversion c = Convert(dir, gif, GetParam().options);
  ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
  EXPECT_EQ(c.run.exitCode, GetParam().exitCode) << c.run.Describe();
  std::vector<std::string> expected = GetParam().messages;
  for (std::string& line : expected) {
    for (const auto& [name, path] :
         {std::pair<std::string, std::string>{"{in}", gif}, {"{out}", dir.File("out.bmp")}}) {
      if (auto at = line.find(name); at != std::string::npos) line.replace(at, name.size(), path);
    }
  }
  EXPECT_EQ(c.run.ErrLines(), expected) << c.run.Describe();
  EXPECT_EQ(c.bmpWritten, GetParam().picture);
  ASSERT_TRUE(c.leaks) << "no leaks event in the trace";
  EXPECT_EQ(LiveObjects(*c.leaks), "");
}

INSTANTIATE_TEST_SUITE_P(Reliability, HostileFile, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame with disposal 3 that declares itself far taller than the logical screen: only the
// part on the picture has anything under it, so that part is saved and put back, however
// large the declared frame (with a budget of 1 MiB a copy of the whole declared area cannot
// be made, and without one every such frame would cost that much).
TEST(ReliabilityDisposal, FrameFarLargerThanTheScreenIsRestored) {
  TempDir dir;
  ImageDesc first;
  first.width = 16;
  first.height = 16;
  for (int i = 0; i < 256; ++i) first.pixels.push_back(static_cast<uint8_t>(i % 3));
  ImageDesc huge = Tiny();
  huge.width = 16;
  huge.height = 40000;
  huge.lzw.codes = {kClearCode};  // its first row in colour 3
  for (int i = 0; i < 16; ++i) huge.lzw.codes.push_back(3);
  huge.lzw.codes.push_back(kEndCode);
  huge.lzw.minCodeSize = 2;

  const std::string expectedGif = dir.File("first.gif");
  ASSERT_TRUE(WriteBytes(expectedGif, SmallScreen().Image(first).Trailer().Bytes()));
  const Conversion expected = Convert(dir, expectedGif);
  ASSERT_EQ(expected.run.exitCode, 0) << expected.run.Describe();
  const auto want = ReadBmp24(dir.File("out.bmp"));
  ASSERT_TRUE(want);

  const std::string gif = dir.File("huge.gif");
  GifWriter w = SmallScreen();
  w.Image(first);
  for (int i = 0; i < 20; ++i) w.Control({.disposal = 3}).Image(huge);
  ASSERT_TRUE(WriteBytes(gif, w.Trailer().Bytes()));
  const Conversion c = Convert(dir, gif, {"--memory-budget=1"});
  ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
  EXPECT_EQ(c.run.exitCode, 0) << c.run.Describe();
  const auto got = ReadBmp24(dir.File("out.bmp"));
  ASSERT_TRUE(got);
  EXPECT_EQ(DescribeDifference(want->picture, got->picture), "");
  ASSERT_TRUE(c.leaks);
  EXPECT_EQ(LiveObjects(*c.leaks), "");
}

// Files that once made the viewer misbehave (tests/fixtures/regress/README.md lists them):
// each converts with status 0 or 1, with no message other than the decoder's own, and leaves
// nothing alive.
TEST(ReliabilityRegress, PastFindingsConvertCleanly) {
  const fs::path regress = fs::path(FixturePath("regress"));
  ASSERT_TRUE(fs::is_directory(regress));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(regress)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".gif") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    TempDir dir;
    const std::string gif = dir.File("in.gif");
    fs::copy_file(entry.path(), gif);
    const Conversion c = Convert(dir, gif);
    ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
    EXPECT_TRUE(c.run.exitCode == 0 || c.run.exitCode == 1) << c.run.Describe();
    for (const std::string& line : c.run.ErrLines()) {
      EXPECT_TRUE(line == kGifError || line == kNoMemory) << c.run.Describe();
    }
    ASSERT_TRUE(c.leaks) << "no leaks event in the trace";
    EXPECT_EQ(LiveObjects(*c.leaks), "");
  }
  EXPECT_GT(files, 0) << "tests/fixtures/regress holds no .gif file";
}

}  // namespace
}  // namespace qwtest

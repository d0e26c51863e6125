// Batch conversion end to end: `qwviewer --to-bmp OUT.bmp IN.gif` on files made by real
// encoders and by the test's GIF writer must give exactly the picture that giflib's decode
// composes; damaged files must fail with the viewer's message, and no input may crash or
// hang the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/child.h"
#include "support/gifwriter.h"
#include "support/png_reader.h"
#include "support/reference.h"
#include "support/run.h"

namespace qwtest {
namespace {

namespace fs = std::filesystem;

constexpr char kGifError[] = "qwviewer: Gif File error! ";

struct Conversion {
  RunResult run;
  std::optional<BmpFile> bmp;
  std::string bmpProblem;  // why the BMP could not be read
  bool bmpExists = false;
};

// Converts `gif` (a file inside `dir`) with C: mapped to `dir`.
Conversion Convert(const TempDir& dir, const std::string& gif, int timeoutSeconds = 60) {
  Conversion c;
  const std::string out = dir.File("out.bmp");
  std::error_code ec;
  fs::remove(out, ec);
  const std::string trace = dir.File("batch-trace.jsonl");
  c.run = RunViewer({"--drive=C=" + dir.path(), "--trace=" + trace, "--to-bmp", out, gif},
                    {.workDir = dir.path(), .timeoutSeconds = timeoutSeconds});
  c.bmpExists = fs::exists(out);
  if (c.bmpExists) c.bmp = ReadBmp24(out, &c.bmpProblem);
  // Whatever the file did, a program that ended by itself released everything it made.
  if (c.run.Exited()) {
    bool sawLeaks = false;
    for (const TraceEvent& e : ReadTrace(trace)) {
      if (e.Ev() != "leaks") continue;
      sawLeaks = true;
      for (const auto& [name, value] : e.fields) {
        if (name == "t" || name == "ev" || name == "kept") continue;
        EXPECT_EQ(value.json, "0") << name << " left alive converting " << gif;
      }
    }
    EXPECT_TRUE(sawLeaks) << "no leaks event converting " << gif;
  }
  return c;
}

bool HasLine(const RunResult& run, const std::string& line) {
  const auto lines = run.ErrLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::size_t ColourCount(const Picture& picture) {
  std::vector<uint32_t> colours = picture.pixels;
  std::sort(colours.begin(), colours.end());
  return static_cast<std::size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

// The PNG of the same file: exit 0, the BMP's pixels exactly, as palette indices when the
// picture has at most 256 colours and as RGB otherwise, never with an alpha channel.
void ExpectPngMatchesBmp(const TempDir& dir, const std::string& gif, const Picture& bmp) {
  const std::string out = dir.File("out.png");
  const RunResult run =
      RunViewer({"--drive=C=" + dir.path(), "--to-png", out, gif}, {.workDir = dir.path()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  const auto png = ReadPng(out);
  ASSERT_TRUE(png) << "no PNG written; " << run.Describe();
  EXPECT_EQ(DescribeDifference(bmp, *png), "");
  const std::vector<uint8_t> bytes = ReadBytes(out);
  ASSERT_GT(bytes.size(), 25u);
  constexpr int kPalette = 3, kRgb = 2;  // IHDR's colour type, at byte 25 of the file
  EXPECT_EQ(bytes[25], ColourCount(bmp) <= 256 ? kPalette : kRgb);
}

// A converted picture must be the reference exactly: exit 0, a well-formed BMP of the logical
// screen's size with pixel bits at offset 54.
void ExpectMatchesReference(const TempDir& dir, const std::string& gif) {
  const Composite ref = ComposeWithGiflib(gif);
  ASSERT_TRUE(ref.reachedTrailer) << "the reference could not read the file: " << ref.error;
  ASSERT_TRUE(ref.comparable) << ref.whyNotComparable;
  const Conversion c = Convert(dir, gif);
  ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
  EXPECT_EQ(c.run.exitCode, 0) << c.run.Describe();
  ASSERT_TRUE(c.bmp) << (c.bmpExists ? c.bmpProblem : "no BMP written") << "; "
                     << c.run.Describe();
  EXPECT_EQ(c.bmp->offBits, 54u);
  // The file is the 14-byte header and the whole memory block of the packed DIB, whose size
  // the platform rounds up to a multiple of 32 bytes.
  const std::size_t rows =
      ((static_cast<std::size_t>(c.bmp->picture.width) * 3 + 3) & ~std::size_t{3}) *
      static_cast<std::size_t>(c.bmp->picture.height);
  EXPECT_EQ((c.bmp->fileLength - 14) % 32, 0u) << "file of " << c.bmp->fileLength << " bytes";
  EXPECT_LT(c.bmp->fileLength - 14 - 40 - rows, 32u) << "file of " << c.bmp->fileLength;
  EXPECT_EQ(DescribeDifference(ref.picture, c.bmp->picture), "");
  ExpectPngMatchesBmp(dir, gif, c.bmp->picture);
}

// --- files made by real encoders ---

class EncoderFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(EncoderFixture, ConvertsToTheReferencePicture) {
  TempDir dir;
  const std::string gif = dir.File("in.gif");
  fs::copy_file(FixturePath(GetParam()), gif);
  ExpectMatchesReference(dir, gif);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, EncoderFixture,
    ::testing::Values("im_2colors.gif", "im_4colors.gif", "im_16colors.gif", "im_128colors.gif",
                      "im_256colors.gif", "im_interlaced.gif", "gs_interlaced.gif", "im_1x1.gif",
                      "im_3x1000.gif", "im_1000x3.gif", "im_anim_local.gif", "im_dispose_bg.gif",
                      "im_dispose_prev.gif", "gs_transparent_bg.gif", "gs_transparent_prev.gif",
                      "gs_1bit_transparent.gif", "gs_optimized.gif", "im_local_4_16.gif",
                      "im_local_8_64_128.gif"),
    [](const auto& info) {
      std::string name = info.param;
      name = name.substr(0, name.find('.'));
      return name;
    });

// --- files made by the test's writer ---

// A full-screen image of noise in `colours` colours.
ImageDesc NoiseImage(uint16_t w, uint16_t h, int colours, uint32_t seed = 5) {
  ImageDesc image;
  image.width = w;
  image.height = h;
  image.pixels = Noise(std::size_t{w} * h, colours, seed);
  return image;
}

ImageDesc With(ImageDesc image, const std::function<void(ImageDesc&)>& change) {
  change(image);
  return image;
}

GifWriter OneImage(int colours, ImageDesc image, std::string version = "89a") {
  GifWriter w(std::move(version));
  w.Screen({.width = image.width, .height = image.height,
            .globalTable = TestPalette(colours)});
  w.Image(image).Trailer();
  return w;
}

struct WriterCase {
  std::string name;
  std::function<GifWriter()> build;
};

const std::vector<Rgb> kGlobal16 = TestPalette(16, 11);

std::vector<WriterCase> WriterCases() {
  std::vector<WriterCase> cases = {
      // Clear-code policies of the encoder.
      {"ClearWhenTableFull", [] { return OneImage(256, NoiseImage(120, 90, 256)); }},
      {"FullTableKept",
       [] {
         return OneImage(256, With(NoiseImage(120, 90, 256), [](ImageDesc& i) {
                           i.lzw.whenFull = LzwOptions::WhenFull::Keep;
                         }));
       }},
      {"NoClearCodeAtAll",
       [] {
         return OneImage(256, With(NoiseImage(120, 90, 256), [](ImageDesc& i) {
                           i.lzw.whenFull = LzwOptions::WhenFull::Keep;
                           i.lzw.clearAtStart = false;
                         }));
       }},
      {"ClearEvery7Codes",
       [] {
         return OneImage(16, With(NoiseImage(40, 30, 16), [](ImageDesc& i) {
                           i.lzw.clearEvery = 7;
                         }));
       }},
      // Sub-block splits.
      {"SubBlocksOf1",
       [] {
         return OneImage(16, With(NoiseImage(33, 21, 16),
                                  [](ImageDesc& i) { i.lzw.subBlockSizes = {1}; }));
       }},
      {"SubBlocksOf7",
       [] {
         return OneImage(16, With(NoiseImage(33, 21, 16),
                                  [](ImageDesc& i) { i.lzw.subBlockSizes = {7}; }));
       }},
      {"SubBlocksOf255", [] { return OneImage(16, NoiseImage(33, 21, 16)); }},
      // Versions.
      {"Version87a", [] { return OneImage(4, NoiseImage(9, 7, 4), "87a"); }},
      {"Version89a", [] { return OneImage(4, NoiseImage(9, 7, 4), "89a"); }},
      {"MinCode8With2Colours",
       [] {
         return OneImage(2, With(NoiseImage(20, 10, 2),
                                 [](ImageDesc& i) { i.lzw.minCodeSize = 8; }));
       }},
      // A header with its logical screen and trailer only: the background.
      {"ScreenOnly",
       [] {
         GifWriter w;
         w.Screen({.width = 7, .height = 5, .globalTable = kGlobal16, .backgroundIndex = 9})
             .Trailer();
         return w;
       }},
      {"BackgroundIndexBeyondTable",
       [] {
         GifWriter w;
         w.Screen({.width = 6, .height = 4, .globalTable = TestPalette(4), .backgroundIndex = 200})
             .Image({.left = 1, .top = 1, .width = 2, .height = 2, .pixels = {0, 1, 2, 3}})
             .Trailer();
         return w;
       }},
      {"IndexBeyondPaletteIsBlack",
       [] {
         // 32 colours: an 8-bit line; index 40 has no entry.
         GifWriter w;
         w.Screen({.width = 4, .height = 1, .globalTable = TestPalette(32)})
             .Image({.width = 4, .height = 1, .pixels = {40, 31, 63, 0}, .lzw = {.minCodeSize = 6}})
             .Trailer();
         return w;
       }},
      // Placement and clipping.
      {"ImagesAtOffsets",
       [] {
         GifWriter w;
         w.Screen({.width = 30, .height = 20, .globalTable = kGlobal16, .backgroundIndex = 3});
         w.Image(With(NoiseImage(10, 6, 16, 1), [](ImageDesc& i) { i.left = 4, i.top = 2; }));
         w.Image(With(NoiseImage(7, 9, 16, 2), [](ImageDesc& i) { i.left = 20, i.top = 10; }));
         return std::move(w.Trailer());
       }},
      {"ImagePartlyOutsideTheScreen",
       [] {
         GifWriter w;
         w.Screen({.width = 20, .height = 12, .globalTable = kGlobal16});
         w.Image(With(NoiseImage(10, 10, 16, 3), [](ImageDesc& i) { i.left = 15, i.top = 6; }));
         return std::move(w.Trailer());
       }},
      {"ImageWiderThanTheScreen",
       [] {
         GifWriter w;
         w.Screen({.width = 16, .height = 8, .globalTable = TestPalette(256)});
         w.Image(NoiseImage(40, 5, 256, 4));
         w.Image(With(NoiseImage(3, 3, 256, 5), [](ImageDesc& i) { i.top = 5; }));
         return std::move(w.Trailer());
       }},
      // A local table smaller than the LineDib, then an image on the global table with
      // pixel values beyond the local table's size: they take the global colours.
      {"SmallLocalTableThenGlobalImage",
       [] {
         GifWriter w;
         w.Screen({.width = 16, .height = 8, .globalTable = TestPalette(256, 21)});
         w.Image(With(NoiseImage(8, 8, 32, 22),
                      [](ImageDesc& i) { i.localTable = TestPalette(32, 23); }));
         w.Image(With(NoiseImage(8, 8, 256, 24), [](ImageDesc& i) { i.left = 8; }));
         return std::move(w.Trailer());
       }},
      {"PixelsPastTheLastPassAreDropped",
       [] {
         GifWriter w;
         w.Screen({.width = 12, .height = 12, .globalTable = kGlobal16, .backgroundIndex = 1});
         w.Image(With(NoiseImage(6, 3, 16, 7), [](ImageDesc& i) {
           i.top = 7;
           i.interlace = true;
           i.pixels = Noise(24, 16, 8);  // a fourth row after the last pass
         }));
         return std::move(w.Trailer());
       }},
      // Extensions that are skipped, and waits that batch conversion lets pass.
      {"CommentAndApplicationSkipped",
       [] {
         GifWriter w;
         w.Screen({.width = 9, .height = 9, .globalTable = kGlobal16})
             .Comment(std::string(600, 'x'), {100, 255, 3})
             .Application("NETSCAPE", "2.0", {1, 0, 0})
             .Image(NoiseImage(9, 9, 16, 9))
             .Comment("after the image");
         return std::move(w.Trailer());
       }},
      {"DelaysAndUserInput",
       [] {
         GifWriter w;
         w.Screen({.width = 8, .height = 8, .globalTable = kGlobal16})
             .Control({.delay = 250})
             .Image(NoiseImage(8, 8, 16, 10))
             .Control({.userInput = true})
             .Image(With(NoiseImage(4, 4, 16, 11), [](ImageDesc& i) { i.left = 2, i.top = 2; }))
             .Control({.userInput = true, .delay = 150})
             .Image(With(NoiseImage(2, 2, 16, 12), [](ImageDesc& i) { i.left = 6, i.top = 6; }));
         return std::move(w.Trailer());
       }},
      // Colour tables.
      {"LocalTablesOnly",
       [] {
         GifWriter w;
         w.Screen({.width = 10, .height = 10, .sizeField = 2});
         w.Image(With(NoiseImage(10, 5, 8, 13),
                      [](ImageDesc& i) { i.localTable = TestPalette(8, 3); }));
         w.Image(With(NoiseImage(10, 5, 64, 14), [](ImageDesc& i) {
           i.top = 5;
           i.localTable = TestPalette(64, 4);
         }));
         return std::move(w.Trailer());
       }},
      {"LocalTableLargerThanGlobal2",
       [] {
         GifWriter w;
         w.Screen({.width = 16, .height = 16, .globalTable = TestPalette(2, 5)});
         w.Image(With(NoiseImage(16, 16, 256, 15),
                      [](ImageDesc& i) { i.localTable = TestPalette(256, 6); }));
         return std::move(w.Trailer());
       }},
      {"LocalTableLargerThanGlobal16",
       [] {
         GifWriter w;
         w.Screen({.width = 16, .height = 16, .globalTable = kGlobal16});
         w.Image(NoiseImage(16, 8, 16, 16));
         w.Image(With(NoiseImage(16, 8, 256, 17), [](ImageDesc& i) {
           i.top = 8;
           i.localTable = TestPalette(256, 7);
         }));
         return std::move(w.Trailer());
       }},
      // Two images of 256 colours each from two tables: more colours than a palette holds
      // (the PNG is then RGB).
      {"MoreThan256Colours",
       [] {
         GifWriter w;
         w.Screen({.width = 32, .height = 16, .globalTable = TestPalette(256, 40)});
         ImageDesc every;
         every.width = 16;
         every.height = 16;
         for (int i = 0; i < 256; ++i) every.pixels.push_back(static_cast<uint8_t>(i));
         w.Image(every);
         w.Image(With(every, [](ImageDesc& i) {
           i.left = 16;
           i.localTable = TestPalette(256, 41);
         }));
         return std::move(w.Trailer());
       }},
      {"GlobalTableAfterALocalOne",
       [] {
         GifWriter w;
         w.Screen({.width = 8, .height = 4, .globalTable = kGlobal16});
         w.Image(With(NoiseImage(8, 2, 32, 18),
                      [](ImageDesc& i) { i.localTable = TestPalette(32, 8); }));
         w.Image(With(NoiseImage(8, 2, 16, 19), [](ImageDesc& i) { i.top = 2; }));
         return std::move(w.Trailer());
       }},
      // Transparency at every line depth.
      {"Transparent1Bit",
       [] {
         GifWriter w;
         w.Screen({.width = 12, .height = 6, .globalTable = TestPalette(2), .backgroundIndex = 0});
         w.Image(NoiseImage(12, 6, 2, 20));
         w.Control({.transparent = true, .transparentIndex = 1});
         w.Image(With(NoiseImage(8, 4, 2, 21), [](ImageDesc& i) { i.left = 2, i.top = 1; }));
         return std::move(w.Trailer());
       }},
      {"Transparent4Bit",
       [] {
         GifWriter w;
         w.Screen({.width = 12, .height = 6, .globalTable = kGlobal16});
         w.Image(NoiseImage(12, 6, 16, 22));
         w.Control({.transparent = true, .transparentIndex = 4});
         w.Image(With(NoiseImage(9, 5, 16, 23), [](ImageDesc& i) { i.left = 3, i.top = 1; }));
         return std::move(w.Trailer());
       }},
      {"Transparent8Bit",
       [] {
         GifWriter w;
         w.Screen({.width = 12, .height = 6, .globalTable = TestPalette(64)});
         w.Image(NoiseImage(12, 6, 64, 24));
         w.Control({.transparent = true, .transparentIndex = 2});
         w.Image(With(NoiseImage(9, 5, 4, 25), [](ImageDesc& i) { i.left = 3, i.top = 1; }));
         return std::move(w.Trailer());
       }},
      // Long strings that run from transparent pixels into opaque ones and back, so runs
      // start and end in the middle of one code's string.
      {"Transparent8BitRunsInsideStrings",
       [] {
         GifWriter w;
         w.Screen({.width = 180, .height = 6, .globalTable = TestPalette(64)});
         w.Image(NoiseImage(180, 6, 64, 30));
         w.Control({.transparent = true, .transparentIndex = 3});
         ImageDesc image;
         image.width = 170;
         image.height = 5;
         image.left = 4;
         for (int i = 0; i < 170 * 5; ++i) image.pixels.push_back(i % 23 < 9 ? 3 : i % 23 < 17 ? 40 : 7);
         w.Image(image);
         return std::move(w.Trailer());
       }},
      // Disposal.
      {"Disposal2UnderALocalPalette",
       [] {
         GifWriter w;
         w.Screen({.width = 16, .height = 10, .globalTable = kGlobal16, .backgroundIndex = 6});
         w.Image(NoiseImage(16, 10, 16, 26));
         w.Control({.disposal = 2});
         w.Image(With(NoiseImage(6, 4, 64, 27), [](ImageDesc& i) {
           i.left = 3;
           i.top = 2;
           i.localTable = TestPalette(64, 9);
         }));
         w.Image(With(NoiseImage(4, 4, 16, 28), [](ImageDesc& i) { i.left = 11, i.top = 5; }));
         return std::move(w.Trailer());
       }},
      {"Disposal3RestoresUnderneath",
       [] {
         GifWriter w;
         w.Screen({.width = 16, .height = 10, .globalTable = TestPalette(128)});
         w.Image(NoiseImage(16, 10, 128, 29));
         w.Control({.disposal = 3, .transparent = true, .transparentIndex = 0});
         w.Image(With(NoiseImage(10, 6, 128, 30), [](ImageDesc& i) { i.left = 2, i.top = 2; }));
         w.Control({.disposal = 1});
         w.Image(With(NoiseImage(3, 3, 128, 31), [](ImageDesc& i) { i.left = 12, i.top = 0; }));
         return std::move(w.Trailer());
       }},
      {"DisposalOtherValuesKeepTheFrame",
       [] {
         GifWriter w;
         w.Screen({.width = 8, .height = 4, .globalTable = kGlobal16, .backgroundIndex = 2});
         w.Control({.disposal = 4});
         w.Image(NoiseImage(4, 4, 16, 32));
         w.Control({.disposal = 7});
         w.Image(With(NoiseImage(4, 4, 16, 33), [](ImageDesc& i) { i.left = 4; }));
         return std::move(w.Trailer());
       }},
      // Image data that real encoders produce but that strains a decoder.
      {"DataAfterEndCodeThenSecondImage",
       [] {
         GifWriter w;
         w.Screen({.width = 10, .height = 8, .globalTable = kGlobal16});
         w.Image(With(NoiseImage(10, 4, 16, 34), [](ImageDesc& i) {
           i.lzw.afterEnd = {0x3B, 0x2C, 0x00, 0xFF, 0x21};
         }));
         w.Image(With(NoiseImage(10, 4, 16, 35), [](ImageDesc& i) { i.top = 4; }));
         return std::move(w.Trailer());
       }},
      {"SecondImageWithoutLeadingClear",
       [] {
         GifWriter w;
         w.Screen({.width = 12, .height = 8, .globalTable = kGlobal16});
         w.Image(NoiseImage(12, 4, 16, 36));
         w.Image(With(NoiseImage(12, 4, 16, 37), [](ImageDesc& i) {
           i.top = 4;
           i.lzw.clearAtStart = false;
         }));
         return std::move(w.Trailer());
       }},
      {"ExplicitClearClear3End",
       [] {
         GifWriter w;
         w.Screen({.width = 2, .height = 1, .globalTable = TestPalette(4), .backgroundIndex = 1});
         w.Image({.width = 1, .height = 1,
                  .lzw = {.minCodeSize = 2, .codes = {kClearCode, kClearCode, 3, kEndCode}}});
         return std::move(w.Trailer());
       }},
      {"ExplicitCodeEqualToNextFree",
       [] {
         // Code 6 arrives before it is defined (the previous string plus its own first
         // pixel: 1 1), then again once defined: 1 1 1 1 1 in all.
         GifWriter w;
         w.Screen({.width = 5, .height = 1, .globalTable = TestPalette(4)});
         w.Image({.width = 5, .height = 1,
                  .lzw = {.minCodeSize = 2, .codes = {kClearCode, 1, 6, 6, kEndCode}}});
         return std::move(w.Trailer());
       }},
  };
  for (int m = 2; m <= 8; ++m) {
    cases.push_back({"MinCode" + std::to_string(m), [m] {
                       const int colours = 1 << m;
                       return OneImage(colours, With(NoiseImage(31, 17, colours, 40 + m),
                                                     [m](ImageDesc& i) { i.lzw.minCodeSize = m; }));
                     }});
  }
  for (int h : {1, 2, 3, 5, 8, 9, 17}) {
    cases.push_back({"Interlaced" + std::to_string(h), [h] {
                       return OneImage(16, With(NoiseImage(7, static_cast<uint16_t>(h), 16, 50 + h),
                                                [](ImageDesc& i) { i.interlace = true; }));
                     }});
  }
  return cases;
}

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class WriterFile : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterFile, ConvertsToTheReferencePicture) {
  TempDir dir;
  const std::string gif = dir.File("in.gif");
  ASSERT_TRUE(GetParam().build().WriteFile(gif));
  ExpectMatchesReference(dir, gif);
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterFile, ::testing::ValuesIn(WriterCases()),
                         [](const auto& info) { return info.param.name; });

// A non-interlaced image whose data goes on past its last row keeps drawing on the rows
// below it (clipped only by the picture), so it shows exactly what an image one row taller
// with the same data shows.
TEST(BatchRows, DataPastTheLastRowContinuesBelowTheImage) {
  TempDir dir;
  auto build = [](int declaredHeight) {
    GifWriter w;
    w.Screen({.width = 12, .height = 12, .globalTable = kGlobal16, .backgroundIndex = 1});
    w.Image(With(NoiseImage(6, declaredHeight, 16, 6), [](ImageDesc& i) {
      i.left = 2;
      i.top = 2;
      i.pixels = Noise(18, 16, 6);  // three rows of data
    }));
    return std::move(w.Trailer());
  };
  const std::string shortImage = dir.File("short.gif");
  const std::string tallImage = dir.File("tall.gif");
  ASSERT_TRUE(build(2).WriteFile(shortImage));
  ASSERT_TRUE(build(3).WriteFile(tallImage));
  const Composite ref = ComposeWithGiflib(tallImage);
  ASSERT_TRUE(ref.comparable) << ref.whyNotComparable;
  const Conversion c = Convert(dir, shortImage);
  EXPECT_EQ(c.run.exitCode, 0) << c.run.Describe();
  ASSERT_TRUE(c.bmp) << c.bmpProblem;
  EXPECT_EQ(DescribeDifference(ref.picture, c.bmp->picture), "");
}

// A plain text is drawn with a font, which giflib cannot reproduce: everything outside its
// grid must be the reference, and inside the grid the text's colours must show.
TEST(BatchPlainText, DrawsOnlyInsideItsGrid) {
  TempDir dir;
  const std::string gif = dir.File("text.gif");
  const std::vector<Rgb> pal = TestPalette(16, 12);
  GifWriter w;
  w.Screen({.width = 64, .height = 40, .globalTable = pal, .backgroundIndex = 2});
  w.Image(NoiseImage(64, 40, 16, 60));
  w.PlainText({.left = 8, .top = 4, .width = 40, .height = 32, .cellWidth = 8, .cellHeight = 16,
               .foreground = 1, .background = 5, .text = "HIHIHIHIHI"});
  ASSERT_TRUE(w.Trailer().WriteFile(gif));

  const Composite ref = ComposeWithGiflib(gif);
  ASSERT_TRUE(ref.reachedTrailer) << ref.error;
  ASSERT_EQ(ref.textGrids.size(), 1u);
  const Rect grid = ref.textGrids[0];
  const Conversion c = Convert(dir, gif);
  ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
  EXPECT_EQ(c.run.exitCode, 0) << c.run.Describe();
  ASSERT_TRUE(c.bmp) << c.bmpProblem;
  const Picture& got = c.bmp->picture;
  ASSERT_EQ(got.width, ref.picture.width);
  ASSERT_EQ(got.height, ref.picture.height);
  auto pack = [](const Rgb& x) { return (uint32_t{x.r} << 16) | (uint32_t{x.g} << 8) | x.b; };
  int outsideDiffs = 0, foreground = 0, background = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      if (!grid.Contains(x, y)) {
        outsideDiffs += got.At(x, y) != ref.picture.At(x, y);
        continue;
      }
      foreground += got.At(x, y) == pack(pal[1]);
      background += got.At(x, y) == pack(pal[5]);
    }
  EXPECT_EQ(outsideDiffs, 0);
  EXPECT_GT(foreground, 0) << "no text drawn";
  EXPECT_GT(background, 0) << "the grid is not filled with the text background";
}

// --- damaged files and refused names ---

struct DamagedCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  bool pictureMade;  // the logical screen was read, so a picture is written
};

std::vector<uint8_t> Good() {
  GifWriter w;
  w.Screen({.width = 20, .height = 10, .globalTable = kGlobal16, .backgroundIndex = 4});
  w.Image(NoiseImage(20, 5, 16, 70));
  return w.Bytes();
}

std::vector<DamagedCase> DamagedCases() {
  return {
      {"TruncatedHeader", [] { return GifWriter().Raw({10, 0}).Bytes(); }, false},
      {"Signature88a",
       [] {
         GifWriter w("88a");
         w.Screen({.width = 4, .height = 4, .globalTable = kGlobal16}).Trailer();
         return w.Bytes();
       },
       false},
      {"TruncatedColourTable",
       [] {
         GifWriter w;
         w.Screen({.width = 4, .height = 4, .globalTable = kGlobal16}).TruncateAt(13 + 20);
         return w.Bytes();
       },
       false},
      {"ControlBlockSize5",
       [] {
         GifWriter w;
         w.Screen({.width = 20, .height = 10, .globalTable = kGlobal16, .backgroundIndex = 4});
         w.Image(NoiseImage(20, 5, 16, 70));
         w.Control({.blockSize = 5});
         w.Image(With(NoiseImage(20, 5, 16, 71), [](ImageDesc& i) { i.top = 5; }));
         return w.Trailer().Bytes();
       },
       true},
      {"MinCodeSize10",
       [] {
         GifWriter w;
         w.Screen({.width = 20, .height = 10, .globalTable = kGlobal16, .backgroundIndex = 4});
         w.Image(NoiseImage(20, 5, 16, 70));
         w.Image(With(NoiseImage(20, 5, 16, 71), [](ImageDesc& i) {
           i.top = 5;
           i.lzw.minCodeSize = 10;
         }));
         return w.Trailer().Bytes();
       },
       true},
      {"TruncatedImageDescriptor",
       [] {
         std::vector<uint8_t> b = Good();
         b.insert(b.end(), {0x2C, 0, 0, 5});
         return b;
       },
       true},
  };
}

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, FailsWithTheGifErrorMessage) {
  TempDir dir;
  const std::string gif = dir.File("bad.gif");
  ASSERT_TRUE(WriteBytes(gif, GetParam().bytes()));
  const Conversion c = Convert(dir, gif);
  ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
  EXPECT_EQ(c.run.exitCode, 1) << c.run.Describe();
  EXPECT_TRUE(HasLine(c.run, kGifError)) << c.run.Describe();
  if (!GetParam().pictureMade) {
    EXPECT_FALSE(c.bmpExists) << "a BMP was written for a file without a logical screen";
    return;
  }
  // The picture as it stood when the stream failed: giflib stops at the same block.
  const Composite ref = ComposeWithGiflib(gif);
  ASSERT_FALSE(ref.reachedTrailer);
  ASSERT_TRUE(c.bmp) << (c.bmpExists ? c.bmpProblem : "no BMP written");
  EXPECT_EQ(DescribeDifference(ref.picture, c.bmp->picture), "");
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedFile, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Image data cut off in the middle: the rows completed before the cut are written, each
// exactly as in the whole file, and the rest of the picture keeps its background.
TEST(BatchDamaged, TruncatedImageDataKeepsTheRowsBeforeTheCut) {
  TempDir dir;
  GifWriter w;
  w.Screen({.width = 40, .height = 30, .globalTable = TestPalette(64), .backgroundIndex = 7});
  w.Image(NoiseImage(40, 30, 64, 80));
  w.Trailer();
  const std::string whole = dir.File("whole.gif");
  ASSERT_TRUE(w.WriteFile(whole));
  const Composite full = ComposeWithGiflib(whole);
  ASSERT_TRUE(full.reachedTrailer);
  const std::size_t cut = w.Bytes().size() * 2 / 3;
  const std::string gif = dir.File("cut.gif");
  ASSERT_TRUE(w.TruncateAt(cut).WriteFile(gif));

  const Conversion c = Convert(dir, gif);
  ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
  EXPECT_EQ(c.run.exitCode, 1);
  EXPECT_TRUE(HasLine(c.run, kGifError)) << c.run.Describe();
  ASSERT_TRUE(c.bmp) << (c.bmpExists ? c.bmpProblem : "no BMP written");
  const Picture& got = c.bmp->picture;
  ASSERT_EQ(got.width, 40);
  ASSERT_EQ(got.height, 30);
  const uint32_t bg = ComposeWithGiflib(gif).picture.At(0, 29);  // not reached by the data
  auto rowIs = [&](int y, const std::function<uint32_t(int)>& want) {
    for (int x = 0; x < got.width; ++x)
      if (got.At(x, y) != want(x)) return false;
    return true;
  };
  int drawn = 0;
  while (drawn < got.height && rowIs(drawn, [&](int x) { return full.picture.At(x, drawn); }))
    ++drawn;
  EXPECT_GT(drawn, 0) << "nothing of the image was written";
  EXPECT_LT(drawn, got.height) << "rows beyond the cut were written";
  for (int y = drawn; y < got.height; ++y)
    EXPECT_TRUE(rowIs(y, [&](int) { return bg; })) << "row " << y << " is neither whole nor empty";
}

TEST(BatchRefused, NamesWithoutTheGifExtensionOrMissingFiles) {
  TempDir dir;
  ASSERT_TRUE(WriteBytes(dir.File("pic.txt"), Good()));
  Conversion c = Convert(dir, dir.File("pic.txt"));
  ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
  EXPECT_EQ(c.run.exitCode, 1);
  const auto lines = c.run.ErrLines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) {
                           return Lower(l) == "qwviewer: cannot recognize file - c:\\pic.txt";
                         }),
            lines.end())
      << c.run.Describe();
  EXPECT_FALSE(c.bmpExists);

  c = Convert(dir, dir.File("absent.gif"));
  ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
  EXPECT_EQ(c.run.exitCode, 1);
  const auto missing = c.run.ErrLines();
  EXPECT_NE(std::find_if(missing.begin(), missing.end(),
                         [](const std::string& l) {
                           return Lower(l) == "qwviewer: cannot open file - c:\\absent.gif";
                         }),
            missing.end())
      << c.run.Describe();
  EXPECT_FALSE(c.bmpExists);
}

// --- where the BMP goes ---

// The names of a directory's entries, sorted, but for the run's own hidden ones (its
// HOME's .config).
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename();
    if (name.front() != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// OUT is written at exactly the host path given (relative to the working directory), under
// any name a host file may have; a symbolic link is written through to its target.
TEST(BatchOutput, IsWrittenAtExactlyThePathGiven) {
  const struct {
    const char* out;
    std::vector<std::string> names;  // what the output directory holds afterwards
  } cases[] = {
      {"o/Out_Upper.BMP", {"Out_Upper.BMP"}},
      // Another file whose name differs only in case is not the output, and stays.
      {"o/other.bmp", {"OTHER.BMP", "other.bmp"}},
      {"o/with blank \xc3\xa9t\xc3\xa9.bmp", {"with blank \xc3\xa9t\xc3\xa9.bmp"}},
      {"o/link.bmp", {"link.bmp", "target.bmp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    TempDir dir;
    fs::create_directory(dir.File("o"));
    fs::create_symlink("target.bmp", dir.File("o/link.bmp"));
    if (std::string(c.out) == "o/other.bmp") dir.Write("o/OTHER.BMP", "not a picture");
    const std::string gif = dir.File("in.gif");
    ASSERT_TRUE(OneImage(16, NoiseImage(9, 7, 16)).WriteFile(gif));
    const RunResult run = RunViewer({"--to-bmp", c.out, "in.gif"}, {.workDir = dir.path()});
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // The link is still a link (unless it was not the output and is taken away here).
    EXPECT_TRUE(fs::is_symlink(dir.File("o/link.bmp")));
    if (std::string(c.out) != "o/link.bmp") fs::remove(dir.File("o/link.bmp"));
    EXPECT_EQ(Names(dir.File("o")), c.names);
    if (std::string(c.out) == "o/other.bmp") {
      const std::vector<uint8_t> kept = ReadBytes(dir.File("o/OTHER.BMP"));
      EXPECT_EQ(std::string(kept.begin(), kept.end()), "not a picture");
    }
    std::string problem;
    const auto bmp = ReadBmp24(dir.File(c.out), &problem);
    ASSERT_TRUE(bmp) << problem;
    EXPECT_EQ(DescribeDifference(ComposeWithGiflib(gif).picture, bmp->picture), "");
  }
}

// An OUT that names the input, directly or through a link, is refused before anything is
// opened: the GIF stays as it was.
TEST(BatchOutput, TheInputItselfIsAUsageError) {
  TempDir dir;
  const std::string gif = dir.File("in.gif");
  ASSERT_TRUE(WriteBytes(gif, Good()));
  fs::create_symlink("in.gif", dir.File("alias.bmp"));
  for (const char* out : {"in.gif", "alias.bmp", "./in.gif"}) {
    const RunResult run = RunViewer({"--to-bmp", out, "in.gif"}, {.workDir = dir.path()});
    EXPECT_EQ(run.exitCode, 2) << out << ": " << run.Describe();
    EXPECT_TRUE(HasLine(run, std::string("qwviewer: --to-bmp: ") + out + " is the input file in.gif"))
        << run.Describe();
    EXPECT_EQ(ReadBytes(gif), Good()) << out;
  }
}

// A directory that does not exist is a file that cannot be created, named as given.
TEST(BatchOutput, AMissingDirectoryCannotCreateTheFile) {
  TempDir dir;
  ASSERT_TRUE(WriteBytes(dir.File("in.gif"), Good()));
  const RunResult run =
      RunViewer({"--to-bmp", "no/Such dir/out.bmp", "in.gif"}, {.workDir = dir.path()});
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_EQ(run.ErrLines(), std::vector<std::string>{"qwviewer: Unable to Create File no/Such dir/out.bmp"});
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"in.gif"});
}

// Over an existing OUT: a damaged input whose picture was shown still replaces it with what
// was decoded (exit 1); a write that fails part way (the file-size limit standing in for a
// full disk) keeps the old file and leaves no temporary one behind.
TEST(BatchOutput, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  GifWriter damaged;
  damaged.Screen({.width = 40, .height = 30, .globalTable = TestPalette(64)});
  damaged.Image(NoiseImage(40, 30, 64, 80));
  ASSERT_TRUE(damaged.TruncateAt(damaged.Bytes().size() * 2 / 3).WriteFile(dir.File("cut.gif")));
  ASSERT_TRUE(OneImage(16, NoiseImage(64, 48, 16)).WriteFile(dir.File("big.gif")));
  const std::vector<uint8_t> old = {'o', 'l', 'd'};

  ASSERT_TRUE(WriteBytes(dir.File("out.bmp"), old));
  RunResult run = RunViewer({"--to-bmp", "out.bmp", "cut.gif"}, {.workDir = dir.path()});
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_TRUE(HasLine(run, kGifError)) << run.Describe();
  std::string problem;
  EXPECT_TRUE(ReadBmp24(dir.File("out.bmp"), &problem)) << problem;

  // 4 blocks of 512 bytes: far less than the BMP of 64x48 pixels, which reaches the disk
  // whole when its file is closed, and than that of 200x150 pixels, whose first 64 KB go out
  // in the middle of its writes.
  ASSERT_TRUE(OneImage(16, NoiseImage(200, 150, 16)).WriteFile(dir.File("wide.gif")));
  for (const char* gif : {"big.gif", "wide.gif"}) {
    ASSERT_TRUE(WriteBytes(dir.File("out.bmp"), old));
    run = RunProgram("/bin/sh",
                     {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"", QW_BINARY, "--to-bmp",
                      "out.bmp", gif},
                     {.workDir = dir.path()});
    EXPECT_EQ(run.exitCode, 1) << gif << ": " << run.Describe();
    EXPECT_EQ(run.ErrLines(),
              std::vector<std::string>{"qwviewer: Not enough disk space to save out.bmp"})
        << gif;
    EXPECT_EQ(ReadBytes(dir.File("out.bmp")), old) << gif;
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{"big.gif", "cut.gif", "out.bmp", "wide.gif"}))
        << gif;
  }
}

// --- files that are not regular files, and files this user may not write ---

// A FIFO as the input is refused at once as a file that cannot be opened.
TEST(BatchInput, AFifoIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("in.gif").c_str(), 0644), 0);
  const Conversion c = Convert(dir, dir.File("in.gif"), 20);
  ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
  EXPECT_EQ(c.run.exitCode, 1);
  const auto lines = c.run.ErrLines();
  ASSERT_EQ(lines.size(), 1u) << c.run.Describe();
  EXPECT_EQ(Lower(lines[0]), "qwviewer: cannot open file - c:\\in.gif");
  EXPECT_FALSE(c.bmpExists);
}

// The BMP a conversion of in.gif writes to a plain file, for comparing with what a stream got.
std::vector<uint8_t> GoodBmp(const TempDir& dir) {
  const RunResult run = RunViewer({"--to-bmp", "file.bmp", "in.gif"}, {.workDir = dir.path()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  std::vector<uint8_t> bytes = ReadBytes(dir.File("file.bmp"));
  fs::remove(dir.File("file.bmp"));
  return bytes;
}

// An OUT that is a character device or a FIFO with a reader (/dev/stdout here is a pipe to
// this test) is written as a stream and stays what it was; a FIFO nobody reads and a socket
// are refused as files that cannot be created.
TEST(BatchOutput, ADeviceOrAReadPipeIsWrittenAsAStreamAndNeverReplaced) {
  TempDir dir;
  ASSERT_TRUE(OneImage(16, NoiseImage(9, 7, 16)).WriteFile(dir.File("in.gif")));
  const std::vector<uint8_t> bmp = GoodBmp(dir);
  ASSERT_GT(bmp.size(), 54u);

  // The run's standard output is a pipe to this test.
  RunResult run = RunViewer({"--to-bmp=/dev/stdout", "in.gif"}, {.workDir = dir.path()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(std::vector<uint8_t>(run.out.begin(), run.out.end()), bmp);

  // A reader that is there before the run, and a writer of the test's own that keeps the end
  // of the stream away until the run is over, so the reader takes all that comes.
  const std::string fifo = dir.File("pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int holder = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
  std::vector<uint8_t> got;
  std::thread drain([&] {
    uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
      got.insert(got.end(), buffer, buffer + n);
  });
  run =
      RunViewer({"--to-bmp", "pipe.bmp", "in.gif"}, {.workDir = dir.path(), .timeoutSeconds = 20});
  ::close(holder);
  drain.join();
  ::close(reader);
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(got, bmp);

  // Nobody reads the FIFO now; the socket is one a server would listen on.
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.File("sock.bmp");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const char* out : {"pipe.bmp", "sock.bmp"}) {
    run = RunViewer({"--to-bmp", out, "in.gif"}, {.workDir = dir.path(), .timeoutSeconds = 20});
    EXPECT_EQ(run.exitCode, 1) << out << ": " << run.Describe();
    EXPECT_EQ(run.ErrLines(),
              std::vector<std::string>{std::string("qwviewer: Unable to Create File ") + out});
  }
  ::close(socket);
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status(socketPath).type(), fs::file_type::socket);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.gif", "pipe.bmp", "sock.bmp"}));

  // A null device of the test's own: a program that replaced it would replace no more than
  // this node (CI runs as root, which may make one).
  const std::string device = dir.File("null.bmp");
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  struct stat before {};
  struct stat after {};
  ASSERT_EQ(::stat(device.c_str(), &before), 0);
  run = RunViewer({"--to-bmp=null.bmp", "in.gif"}, {.workDir = dir.path()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  ASSERT_EQ(::stat(device.c_str(), &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"in.gif", "null.bmp", "pipe.bmp", "sock.bmp"}));
}

// As an ordinary user (the tests run as root, who may write every file), an OUT this user may
// not write is refused and kept as it was, though the directory would let it be replaced.
TEST(BatchOutput, AFileThisUserMayNotWriteIsKept) {
  if (!qwtest::CanActAsAnotherUser()) GTEST_SKIP() << qwtest::kNeedsRoot;
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_TRUE(OneImage(16, NoiseImage(9, 7, 16)).WriteFile(dir.File("in.gif")));
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  const struct {
    const char* out;
    mode_t mode;
    bool nobodyOwns;
    int exitCode;
  } cases[] = {
      {"readonly.bmp", 0444, true, 1},  // the user's own read-only file
      {"theirs.bmp", 0644, false, 1},   // another user's file
      {"mine.bmp", 0644, true, 0},      // and one the user may write, to show the run works
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteBytes(dir.File(c.out), old));
    ASSERT_EQ(::chmod(dir.File(c.out).c_str(), c.mode), 0);
    if (c.nobodyOwns) {
      ASSERT_EQ(::chown(dir.File(c.out).c_str(), 65534, 65534), 0);
    }
    const RunResult run =
        RunViewer({"--to-bmp", c.out, "in.gif"}, {.workDir = dir.path(), .asNobody = true});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.out << ": " << run.Describe();
    if (c.exitCode == 0) {
      EXPECT_EQ(ReadBytes(dir.File(c.out)), GoodBmp(dir));
      continue;
    }
    EXPECT_EQ(run.ErrLines(),
              std::vector<std::string>{std::string("qwviewer: Unable to Create File ") + c.out});
    EXPECT_EQ(ReadBytes(dir.File(c.out)), old) << c.out;
  }
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"in.gif", "mine.bmp", "readonly.bmp", "theirs.bmp"}));
}

// Messages of several lines carry the prefix on each; a conversion that runs out of memory
// says which budget it ran out of, and writes no file.
TEST(BatchMessages, EveryLineIsPrefixedAndALackOfMemoryIsExplained) {
  TempDir dir;
  // A picture takes a byte a pixel, its 24-bit packed DIB three: 800x800 fits 2 MiB, the
  // DIB the PNG is encoded from does not (the BMP's rows go out a band at a time); 1500x1500
  // does not fit 2 MiB.
  ASSERT_TRUE(OneImage(16, NoiseImage(800, 800, 16)).WriteFile(dir.File("in.gif")));
  GifWriter big;
  big.Screen({.width = 1500, .height = 1500, .globalTable = TestPalette(16)});
  ASSERT_TRUE(big.Image(NoiseImage(4, 4, 16)).Trailer().WriteFile(dir.File("big.gif")));
  const std::string budgetLine =
      "qwviewer: the picture needs more memory than the budget of 2 MiB; --memory-budget=MIB sets it";
  const struct {
    std::string option;
    const char* gif;
    const char* format;
    std::vector<std::string> lines;
  } cases[] = {
      {"--depth=16", "in.gif", "bmp",
       {"qwviewer: Video Driver uses more than 256 colors -", "qwviewer: cannot create bitmap"}},
      {"--memory-budget=2", "in.gif", "png", {budgetLine}},
      {"--memory-budget=2", "big.gif", "bmp",
       {"qwviewer: Not Enough Free Global Memory to Display! ", budgetLine}},
  };
  for (const auto& c : cases) {
    const std::string out = std::string("out.") + c.format;
    const RunResult run = RunViewer({c.option, std::string("--to-") + c.format, out, c.gif},
                                    {.workDir = dir.path()});
    EXPECT_EQ(run.exitCode, 1) << c.option << ": " << run.Describe();
    EXPECT_EQ(run.ErrLines(), c.lines) << c.option;
    EXPECT_FALSE(fs::exists(dir.File(out))) << c.option;
  }
}

TEST(BatchRefused, FilesOfTwoDirectoriesAreAUsageError) {
  TempDir dir;
  fs::create_directory(dir.File("a"));
  fs::create_directory(dir.File("b"));
  ASSERT_TRUE(WriteBytes(dir.File("a/one.gif"), Good()));
  ASSERT_TRUE(WriteBytes(dir.File("b/two.gif"), Good()));
  const RunResult run = RunViewer({"--drive=C=" + dir.path(), "--to-bmp", dir.File("out.bmp"),
                                   dir.File("a/one.gif"), dir.File("b/two.gif")},
                                  {.workDir = dir.path()});
  ASSERT_TRUE(run.Exited()) << run.Describe();
  EXPECT_EQ(run.exitCode, 2) << run.Describe();
  EXPECT_NE(run.err, "");
  EXPECT_FALSE(fs::exists(dir.File("out.bmp")));
}

// --- no input may crash or hang the program ---

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& in, uint32_t seed) {
  uint32_t s = seed * 2654435761u + 1;
  auto next = [&] {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  };
  std::vector<uint8_t> b = in;
  const int edits = 1 + static_cast<int>(next() % 4);
  for (int e = 0; e < edits && !b.empty(); ++e) {
    const std::size_t at = next() % b.size();
    switch (next() % 5) {
      case 0: b.resize(at); break;                                            // truncate
      case 1: b[at] ^= static_cast<uint8_t>(1u << (next() % 8)); break;        // flip a bit
      case 2: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(next())); break;
      case 3: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;     // delete a byte
      default: b[at] = (next() & 1) ? 0xFF : 0x00; break;                      // extreme value
    }
  }
  return b;
}

TEST(BatchRobustness, MutatedFilesNeverCrashOrHang) {
  TempDir dir;
  const std::vector<std::vector<uint8_t>> seeds = {ReadBytes(FixturePath("im_anim_local.gif")),
                                                   ReadBytes(FixturePath("gs_transparent_bg.gif"))};
  for (const auto& s : seeds) ASSERT_FALSE(s.empty());
  const std::string gif = dir.File("m.gif");
  for (uint32_t i = 0; i < 200; ++i) {
    const std::vector<uint8_t> bytes = Mutate(seeds[i % 2], i);
    ASSERT_TRUE(WriteBytes(gif, bytes));
    const Conversion c = Convert(dir, gif, 30);
    SCOPED_TRACE("mutation " + std::to_string(i));
    ASSERT_TRUE(c.run.Exited()) << c.run.Describe();
    ASSERT_TRUE(c.run.exitCode == 0 || c.run.exitCode == 1) << c.run.Describe();
    if (c.run.exitCode == 0) {
      ASSERT_TRUE(c.bmp) << "exit 0 without a readable BMP";
    }
    if (c.bmpExists) {
      ASSERT_TRUE(c.bmp) << c.bmpProblem;
    }
  }
}

}  // namespace
}  // namespace qwtest

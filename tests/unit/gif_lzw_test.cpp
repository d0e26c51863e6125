// The LZW decoder: minimum code sizes, the clear and end codes, codes not yet in the table,
// the growth of the code width, sub-block splits, truncation, the string stack, and the odd
// streams real encoders write (a table left full, data after the end code, no clear code
// at the start). Pixels are checked against giflib's decode where its semantics apply.
// Every case runs with both decoders: the reference one (DecodeImageData) and the fast one
// the interpreter runs (DecodeImageStrings).
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gif_fixture.h"
#include "support/run.h"

namespace giftest {
namespace {

// Pixels that repeat with a short period, so that the table soon holds strings longer than
// eight characters; `key` is given runs of its own in every row.
std::vector<std::uint8_t> RepeatingIndices(int width, int height, int key) {
  std::vector<std::uint8_t> v;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      v.push_back(static_cast<std::uint8_t>((x + y) % 11 < 4 ? key : (x / 3 + y) % 5));
  return v;
}

struct Decoder {
  const char* name;
  ImageDecoder decode;
};
constexpr Decoder kDecoders[] = {{"Reference", DecodeImageData}, {"Fast", DecodeImageStrings}};
std::string DecoderName(const ::testing::TestParamInfo<Decoder>& info) {
  return info.param.name;
}
void PrintTo(const Decoder& d, std::ostream* os) {
  *os << d.name;
}

// The decoder of the test's parameter, also for the stream interpreter.
class DecoderTest : public GifFixture, public ::testing::WithParamInterface<Decoder> {
 protected:
  void SetUp() override {
    GifFixture::SetUp();
    imageDecoder = GetParam().decode;
  }
  void TearDown() override {
    imageDecoder = DecodeImageStrings;
    GifFixture::TearDown();
  }
  DecodeStatus Decode() { return GetParam().decode(); }
};

class LzwTest : public DecoderTest {
 protected:
  // A screen one pixel wide and 16 high with an 8-colour table, and a 1 x 1 image whose data
  // is the given codes (minimum code size `m`). Every pixel ends a row, and pixels past the
  // image go on in the rows below it, so a test sees each pixel as soon as it is put.
  // With `width` above 1 the screen and the image are that wide and 1 high instead, with
  // 256 colours, so the strings land in the line buffer as bytes without ending a row.
  DecodeStatus DecodeCodes(const std::vector<int>& codes, int m = 2, std::uint16_t width = 1) {
    qwtest::ImageDesc img;
    img.lzw.minCodeSize = m;
    img.lzw.codes = codes;
    img.width = width;
    Open(qwtest::GifWriter()
             .Screen(width == 1 ? Screen(1, 16, 8) : Screen(width, 1, 256))
             .Image(img)
             .Trailer());
    BeginScreen();
    BeginImage();
    return Decode();
  }
  // The colour indices now shown in the first `n` pixels, row by row; -1 for a pixel that
  // still shows the fill.
  std::vector<int> Shown(int n) {
    const auto colours = qwtest::TestPalette(8);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
      std::uint32_t rgb =
          ImagePixel(i % DisplaySurfaces.screenWidth, i / DisplaySurfaces.screenWidth);
      int index = -1;
      for (int c = 0; c < 8; ++c)
        if (ToRgb(colours[c]) == rgb) index = c;
      out.push_back(index);
    }
    return out;
  }
  void TearDown() override {
    if (DisplaySurfaces.hdcImage != 0) EndScreen();
    CloseFile();
    DecoderTest::TearDown();
  }
};

constexpr int C = qwtest::kClearCode;
constexpr int E = qwtest::kEndCode;

TEST_P(LzwTest, MinimumCodeSizeOutsideTwoToNineFailsBeforeAnySubBlock) {
  for (int m : {1, 10, 0, 12}) {
    qwtest::ImageDesc img;
    img.rawData = std::vector<std::uint8_t>{static_cast<std::uint8_t>(m), 2, 0x4C, 0x01, 0};
    Open(qwtest::GifWriter().Screen(Screen(4, 1, 8)).Image(img).Trailer());
    BeginScreen();
    BeginImage();
    std::size_t before = Consumed();
    EXPECT_EQ(Decode(), StatusNoMemory) << "minimum code size " << m;
    EXPECT_EQ(Consumed(), before + 1);
    EndScreen();
  }
}

TEST_P(LzwTest, ExplicitCodeSequences) {
  const struct {
    const char* what;
    std::vector<int> codes;
    std::vector<int> shown;  // the first pixels afterwards
  } cases[] = {
      {"clear 0 1 end", {C, 0, 1, E}, {0, 1, -1}},
      {"clear end puts nothing", {C, E}, {-1}},
      {"clear clear 3 end", {C, C, 3, E}, {3, -1}},
      {"6 after a clear is put as a pixel", {C, 6, E}, {6, -1}},
      {"7 after a clear is put as a pixel", {C, 7, E}, {7, -1}},
      {"code equal to nextFree", {C, 1, 6, E}, {1, 1, 1, -1}},
      {"code above nextFree", {C, 2, 7, E}, {2, 2, 2, -1}},
      {"defined entry", {C, 0, 1, 6, E}, {0, 1, 0, 1, -1}},
      {"code equal to nextFree right after a second clear",
       {C, 0, 1, C, 2, 6, E},
       {0, 1, 2, 2, 2, -1}},
      {"a clear after a code above nextFree starts a sound table",
       {C, 2, 7, C, 1, 6, E},
       {2, 2, 2, 1, 1, 1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeCodes(c.codes), StatusDone);
    EXPECT_EQ(Shown(static_cast<int>(c.shown.size())), c.shown);
    EndScreen();
  }
  // The same codes inside one wide row: the line holds the same indices in its columns.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", in a row of 16");
    EXPECT_EQ(DecodeCodes(c.codes, 2, 16), StatusDone);
    std::vector<int> put(lineBits, lineBits + ImagePlacement.curX);
    std::vector<int> expected(c.shown.begin(), c.shown.end() - 1);  // the last one is -1
    EXPECT_EQ(put, expected);
    EndScreen();
  }
  // clear 0 1 end adds exactly one entry.
  DecodeCodes({C, 0, 1, E});
  EXPECT_EQ(LzwState.nextFree, 7);
}

TEST_P(LzwTest, NineBitRootsPutTheirLowEightBits) {
  EXPECT_EQ(DecodeCodes({C, 256 + 5, 3, E}, 9), StatusDone);
  EXPECT_EQ(LzwState.clearCode, 512);
  EXPECT_EQ(Shown(3), (std::vector<int>{5, 3, -1}));
}

TEST_P(LzwTest, CodeWidthGrowsWhenNextFreeReachesEachLimitAndStopsAtTwelve) {
  // With M = 8 the first code after a clear defines nothing; every later one defines one
  // entry from 258 on. The writer sends each code at the width a decoder expects, so a
  // decoder that grew at another point would read different codes.
  const struct {
    int codes;
    int nextFree, codeSize;
  } cases[] = {{254, 511, 9},    {255, 512, 10},   {767, 1024, 11}, {1791, 2048, 12},
               {3838, 4095, 12}, {3839, 4096, 12}, {5000, 4096, 12}};
  for (const auto& c : cases) {
    std::vector<int> codes{C};
    for (int i = 0; i < c.codes; ++i) codes.push_back(i % 200);
    codes.push_back(E);
    SCOPED_TRACE(c.codes);
    EXPECT_EQ(DecodeCodes(codes, 8), StatusDone);
    EXPECT_EQ(LzwState.nextFree, c.nextFree);
    EXPECT_EQ(LzwState.codeSize, c.codeSize);
    // The last code read was the end code, at the expected width.
    EndScreen();
  }
}

TEST_P(LzwTest, CyclicTableOverflowsTheStack) {
  // 7 after the clear becomes oldCode, so entry 6 = (7, 0) and entry 7 = (6, 0): code 6 then
  // expands forever and the stack overflows.
  EXPECT_EQ(DecodeCodes({C, 7, 6, 7, 6, E}), StatusTableOverflow);
  EndScreen();
  // Also where the string would fit in the row: the lengths recorded for the table do not
  // match its cycle, and the stack still finds the overflow.
  EXPECT_EQ(DecodeCodes({C, 7, 6, 7, 6, E}, 2, 64), StatusTableOverflow);
}

TEST_P(LzwTest, StringsAtTheLineBuffersEndStoreNothingPastIt) {
  // The line buffer ends the LineDib block, which is rounded up to 32 bytes: with a screen
  // 25 pixels wide, 31 spare bytes follow the line. They are marked, and keep their mark
  // unless a store runs past the line's end (the bytes a short string's head store writes
  // past the string are zeros, so the mark is not). Rows as wide as the screen, and rows
  // running past its edge, whose pixels beyond the line are dropped.
  for (std::uint16_t left : {0, 5}) {
    SCOPED_TRACE(left);
    qwtest::ImageDesc img;
    img.left = left;
    img.width = 40;
    img.height = 6;
    img.pixels = RepeatingIndices(40, 6, 3);
    Open(qwtest::GifWriter().Screen(Screen(25, 6, 256)).Image(img).Trailer());
    BeginScreen();
    BeginImage();
    BYTE* blockEnd = reinterpret_cast<BYTE*>(lineDib) + GlobalSize(hLineDib);
    BYTE* lineEnd = lineBits + DisplaySurfaces.screenWidth;
    ASSERT_GT(blockEnd, lineEnd);
    constexpr BYTE kMark = 0xA5;
    std::fill(lineEnd, blockEnd, kMark);
    EXPECT_EQ(Decode(), StatusDone);
    EXPECT_EQ(std::count(lineEnd, blockEnd, kMark), blockEnd - lineEnd);
    EndScreen();
  }
}

TEST_P(LzwTest, MissingEndCodeEndsAsAShortFileWithoutReadingPastTheData) {
  qwtest::ImageDesc img;
  img.width = 8;
  img.pixels = {1, 2, 3, 4, 5, 6, 7, 0};
  img.lzw.endCode = false;
  img.lzw.subBlockSizes = {1};
  Open(qwtest::GifWriter().Screen(Screen(8, 1, 8)).Image(img).Trailer());
  BeginScreen();
  BeginImage();
  EXPECT_EQ(Decode(), StatusEndOfFile);
  EXPECT_EQ(Shown(8), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
  // The terminator was fetched; nothing after it was taken.
  EXPECT_EQ(ReadGifByte(), 0x3B);
}

TEST_P(LzwTest, TruncatedDataEndsTheDecodeAtOnce) {
  qwtest::ImageDesc img;
  img.width = 64;
  img.height = 4;
  img.pixels = RandomIndices(256, 8);
  auto gif = qwtest::GifWriter().Screen(Screen(64, 4, 8)).Image(img);
  const std::size_t full = gif.Bytes().size();
  OpenBytes(gif.TruncateAt(full - 20).Bytes());
  BeginScreen();
  BeginImage();
  EXPECT_EQ(Decode(), StatusEndOfFile);
}

TEST_P(LzwTest, NextGivenInARefillStopsTheDecodeBeforeTheNextString) {
  // One row of 4000 pixels from 9-bit roots (a clear code every 200 keeps the width), so each
  // code is one pixel that goes straight into the line, and the row does not end before the
  // data does. Next arrives at the byte source's second refill, when the file's byte 1024 is
  // fetched for a window top-up: the strings of the codes fetched before it are in the line,
  // none after, and the decode ends with the reader's status. With a transparent index,
  // the opaque runs that a transparent pixel ended before the refill are in the picture,
  // and the run still pending there is not.
  constexpr int kWidth = 4000;
  constexpr int kKey = 4;
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    Restart("wait 2\ncommand 209");
    std::vector<int> codes;
    std::vector<int> pixels;
    for (int i = 0; i < kWidth + kWidth / 200; ++i) {
      if (i % 201 == 0) {
        codes.push_back(256);
      } else {
        codes.push_back(i % 7 + 1);
        pixels.push_back(i % 7 + 1);
      }
    }
    codes.push_back(257);
    qwtest::ImageDesc img;
    img.width = kWidth;
    img.lzw.minCodeSize = 8;
    img.lzw.codes = codes;
    const qwtest::GifWriter screen = qwtest::GifWriter().Screen(Screen(kWidth, 1, 256));
    // The data's bytes before file byte 1024: after the descriptor, the minimum code size and
    // the first sub-block's size, with a size byte before every further 255.
    const int dataStart = static_cast<int>(screen.Bytes().size()) + 10 + 1 + 1;
    int fetched = 0;
    while (dataStart + fetched + fetched / 255 < 1024) ++fetched;
    qwtest::GifWriter gif = screen;
    Open(gif.Image(img).Trailer());
    BeginScreen();
    const std::uint32_t fill = ImagePixel(0, 0);
    FrameControl.transparent = transparent;
    FrameControl.transparentIndex = kKey;
    BeginImage();
    EXPECT_EQ(Decode(), StatusNext);
    // The pixels of the codes that end in the bytes fetched before the refill, at most; at
    // least those that end a window and a little before them (the window is topped up at most
    // 64 bytes before it runs out of fetched data).
    auto rootsEndingBy = [&](int bits) {
      int n = 0;
      for (int i = 0; 9 * (i + 1) <= bits; ++i) n += i % 201 != 0;
      return n;
    };
    const int put = ImagePlacement.curX;
    EXPECT_LE(put, rootsEndingBy(8 * fetched));
    EXPECT_GE(put, rootsEndingBy(8 * (fetched - 70)));
    EXPECT_TRUE(std::equal(lineBits, lineBits + put, pixels.begin()));
    if (!transparent) continue;
    const auto colours = qwtest::TestPalette(256);
    int drawn = 0;
    for (int x = 0; x < kWidth; ++x) {
      // Drawn: an opaque pixel put before the stop whose run a transparent one ended.
      bool ended = false;
      for (int after = x + 1; x < put && pixels[x] != kKey && after < put && !ended; ++after)
        ended = pixels[after] == kKey;
      const std::uint32_t want = ended ? ToRgb(colours[pixels[x]]) : fill;
      if (ImagePixel(x, 0) != want) {
        ADD_FAILURE() << "column " << x << " of " << put << " put";
        break;
      }
      drawn += ended;
    }
    EXPECT_GT(drawn, 100);
  }
}

TEST_P(LzwTest, DataAfterTheEndCodeIsConsumedWithTheImage) {
  qwtest::ImageDesc img;
  img.width = 4;
  img.pixels = {1, 2, 3, 1};
  img.lzw.afterEnd = std::vector<std::uint8_t>(300, 0xAB);  // spans further sub-blocks
  Open(qwtest::GifWriter().Screen(Screen(4, 1, 8)).Image(img).Trailer());
  BeginScreen();
  BeginImage();
  EXPECT_EQ(Decode(), StatusDone);
  EXPECT_EQ(ReadGifByte(), 0x3B);
}

// Decoding through the whole interpreter, compared with giflib.
using LzwStreamTest = DecoderTest;

TEST_P(LzwStreamTest, SubBlockSplitsDecodeAlike) {
  for (std::vector<int> sizes : {std::vector<int>{1}, {7}, {255}, {2, 254, 3}}) {
    qwtest::ImageDesc img;
    img.width = 40;
    img.height = 30;
    img.pixels = RandomIndices(1200, 256);
    img.lzw.subBlockSizes = sizes;
    SCOPED_TRACE(sizes.size() == 1 ? sizes[0] : -1);
    ExpectMatchesGiflib(qwtest::GifWriter().Screen(Screen(40, 30, 256)).Image(img).Trailer());
  }
}

TEST_P(LzwStreamTest, EveryMinimumCodeSizeDecodesLikeGiflib) {
  for (int m = 2; m <= 8; ++m) {
    const int colours = 1 << m;
    qwtest::ImageDesc img;
    img.width = 50;
    img.height = 40;
    img.pixels = RandomIndices(2000, colours, static_cast<std::uint32_t>(m));
    img.lzw.minCodeSize = m;
    img.lzw.clearEvery = m == 5 ? 300 : 0;
    SCOPED_TRACE(m);
    ExpectMatchesGiflib(
        qwtest::GifWriter().Screen(Screen(50, 40, colours < 2 ? 2 : colours)).Image(img).Trailer());
  }
}

TEST_P(LzwStreamTest, FullTableKeptWithoutClearCodeGoesOnDecoding) {
  // Enough random pixels to define all 4096 codes long before the end; the encoder then
  // goes on with 12-bit codes and no clear code.
  qwtest::ImageDesc img;
  img.width = 120;
  img.height = 100;
  img.pixels = RandomIndices(12000, 256, 11);
  img.lzw.whenFull = qwtest::LzwOptions::WhenFull::Keep;
  ExpectMatchesGiflib(qwtest::GifWriter().Screen(Screen(120, 100, 256)).Image(img).Trailer());
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_P(LzwStreamTest, LongStringsAtRowAndLineEndsDecodeLikeGiflib) {
  // Strings are stored eight bytes at a time where the line has room for it: they must
  // still end where the row ends (the next string begins the next row) and at the end of
  // the line buffer (the screen's width), with transparency too, where only the opaque runs
  // are drawn. At 16 colours a line packs two pixels a byte, a row starting and ending in
  // either nibble.
  const struct {
    const char* what;
    std::uint16_t screenWidth, left, width;
    bool transparent;
    int colours = 256;
  } cases[] = {
      {"rows of one pixel", 1, 0, 1, false},
      {"rows of 7", 7, 0, 7, false},
      {"rows of 8", 8, 0, 8, false},
      {"rows of 9", 9, 0, 9, false},
      {"rows of 17", 17, 0, 17, false},
      {"rows of 40", 40, 0, 40, false},
      {"rows of 300", 300, 0, 300, false},
      {"rows of 13 in a line of 40", 40, 0, 13, false},
      {"rows past the screen's edge", 24, 5, 40, false},
      {"rows of 9, transparent", 9, 0, 9, true},
      {"rows of 40, transparent", 40, 0, 40, true},
      {"rows of 300, transparent", 300, 0, 300, true},
      {"rows past the screen's edge, transparent", 24, 5, 40, true},
      {"rows of 7 at 4 bits", 7, 0, 7, false, 16},
      {"rows of 40 at 4 bits", 40, 0, 40, false, 16},
      {"rows of 13 in a line of 40 at 4 bits", 40, 0, 13, false, 16},
      {"rows past the screen's edge at 4 bits", 25, 5, 40, false, 16},
      {"rows of 9, transparent, at 4 bits", 9, 0, 9, true, 16},
      {"rows of 13 in a line of 40 at 1 bit", 40, 0, 13, false, 2},
      {"rows of 40 at 1 bit", 40, 0, 40, false, 2},
      {"rows past the screen's edge at 1 bit", 29, 5, 40, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    constexpr std::uint16_t kHeight = 40;
    constexpr int kKey = 3;
    qwtest::ImageDesc under;
    under.width = c.screenWidth;
    under.height = kHeight;
    under.pixels = std::vector<std::uint8_t>(std::size_t{c.screenWidth} * kHeight,
                                             static_cast<std::uint8_t>(6 % c.colours));
    qwtest::ImageDesc img;
    img.left = c.left;
    img.width = c.width;
    img.height = kHeight;
    img.pixels = RepeatingIndices(c.width, kHeight, kKey);
    for (auto& p : img.pixels) p = static_cast<std::uint8_t>(p % c.colours);
    qwtest::GifWriter gif;
    gif.Screen(Screen(c.screenWidth, kHeight, c.colours)).Image(under);
    if (c.transparent) {
      qwtest::ControlExt t;
      t.transparent = true;
      t.transparentIndex = kKey;
      gif.Control(t);
    }
    ExpectMatchesGiflib(gif.Image(img).Trailer());
  }
}

TEST_P(LzwStreamTest, FullTableOfLongStringsKeptWithoutClearCodeGoesOnDecoding) {
  // Long strings in a table that is full at 12 bits and kept: the adds that no longer go
  // into the table must leave every string, and the roots' (0 among them), as they were.
  qwtest::ImageDesc img;
  img.width = 200;
  img.height = 150;
  img.pixels = RepeatingIndices(200, 150, 0);
  const auto noise = RandomIndices(img.pixels.size(), 6, 5);
  for (std::size_t i = 0; i < img.pixels.size(); i += 7) img.pixels[i] = noise[i];
  img.lzw.whenFull = qwtest::LzwOptions::WhenFull::Keep;
  ExpectMatchesGiflib(qwtest::GifWriter().Screen(Screen(200, 150, 8)).Image(img).Trailer());
  EXPECT_EQ(LzwState.nextFree, kCodeTableSize);  // the table was full at the end
}

TEST_P(LzwStreamTest, TrailingDataAfterEndCodeLeavesTheNextImageReadable) {
  qwtest::ImageDesc first;
  first.width = 8;
  first.height = 2;
  first.pixels = RandomIndices(16, 8, 1);
  // More than the code window takes in, so some of it is still in the stream at the end code.
  first.lzw.afterEnd = std::vector<std::uint8_t>(200, 9);
  qwtest::ImageDesc second = first;
  second.top = 2;
  second.pixels = RandomIndices(16, 8, 2);
  second.lzw.afterEnd = {};
  ExpectMatchesGiflib(
      qwtest::GifWriter().Screen(Screen(8, 4, 8)).Image(first).Image(second).Trailer());
}

TEST_P(LzwStreamTest, DataWithoutLeadingClearCodeStartsWithAFreshTable) {
  // The first image leaves oldCode and firstChar behind; the second image's data has no
  // clear code, and its second code (6 = nextFree) must expand from its own first code.
  qwtest::ImageDesc first;
  first.width = 8;
  first.height = 1;
  first.pixels = {3, 3, 3, 3, 3, 3, 3, 3};
  qwtest::ImageDesc second;
  second.top = 1;
  second.width = 4;
  second.height = 1;
  second.lzw.minCodeSize = 2;
  second.lzw.codes = {2, 6, 1, E};
  second.pixels = {2, 2, 2, 1};
  ExpectMatchesGiflib(
      qwtest::GifWriter().Screen(Screen(8, 2, 4)).Image(first).Image(second).Trailer());
  EXPECT_EQ(Picture().At(0, 1), ToRgb(qwtest::TestPalette(4)[2]));
  EXPECT_EQ(Picture().At(2, 1), ToRgb(qwtest::TestPalette(4)[2]));
  EXPECT_EQ(Picture().At(3, 1), ToRgb(qwtest::TestPalette(4)[1]));
}

TEST_P(LzwStreamTest, EncoderWithoutAnyClearCodeMatchesGiflib) {
  qwtest::ImageDesc img;
  img.width = 30;
  img.height = 30;
  img.pixels = RandomIndices(900, 16, 4);
  img.lzw.clearAtStart = false;
  ExpectMatchesGiflib(qwtest::GifWriter().Screen(Screen(30, 30, 16)).Image(img).Trailer());
}

// The fast decoder against the reference one on data no encoder writes: random codes below,
// at and above nextFree, clear codes at random points, first codes that are no roots, tables
// left full, an encoder's long strings with a few bytes spoilt, and plain random bytes, at 8,
// 4 and 1 bit, with transparency and interlace, in
// rows wider and narrower than the screen. Both must leave the same picture, status, line,
// placement and table state, and after the end code the same bytes consumed.
class LzwDifferentialTest : public LzwTest {
 protected:
  struct Outcome {
    DecodeStatus status;
    SinkState sink;
    std::size_t consumed;
    int nextFree, codeSize;

    bool operator==(const Outcome&) const = default;
  };
  Outcome Run(ImageDecoder decode, const std::vector<std::uint8_t>& bytes, int transparentIndex) {
    OpenBytes(bytes);
    BeginScreen();
    FrameControl = FrameControlRecord{};
    FrameControl.transparent = transparentIndex >= 0;
    FrameControl.transparentIndex = static_cast<BYTE>(transparentIndex);
    BeginImage();
    Outcome o{};
    o.status = decode();
    o.sink = CaptureSink();
    o.consumed = Consumed();
    o.nextFree = LzwState.nextFree;
    o.codeSize = LzwState.codeSize;
    EndScreen();
    CloseFile();
    return o;
  }
};

TEST_P(LzwDifferentialTest, OddStreamsDecodeAlikeInBothDecoders) {
  Lcg next{12345};
  for (int round = 0; round < 120; ++round) {
    const int colours = std::array{256, 16, 2}[round % 3];
    const int m = colours == 256 ? 8 : colours == 16 ? static_cast<int>(2 + next(3)) : 2;
    const auto width = static_cast<std::uint16_t>(1 + next(40));
    const auto height = static_cast<std::uint16_t>(1 + next(12));
    qwtest::ScreenDesc screen = Screen(static_cast<std::uint16_t>(1 + next(48)), 12, colours);
    qwtest::ImageDesc img;
    img.left = static_cast<std::uint16_t>(next(4));
    img.width = width;
    img.height = height;
    img.interlace = next(3) == 0;
    img.lzw.minCodeSize = m;
    bool spoil = false;
    if (round % 5 == 3) {
      // Long strings: pixels in runs and short periods.
      img.lzw.whenFull = qwtest::LzwOptions::WhenFull::Keep;
      img.height = static_cast<std::uint16_t>(height * 8);
      img.pixels = RepeatingIndices(width, img.height, 1);
      for (auto& p : img.pixels) p = static_cast<std::uint8_t>(p % colours);
      spoil = round % 2 == 0;
    } else if (round % 5 == 4) {
      img.rawData = std::vector<std::uint8_t>{static_cast<std::uint8_t>(m)};
      for (std::uint32_t n = 1 + next(60); n > 0; --n) {
        img.rawData->push_back(static_cast<std::uint8_t>(n));
        for (std::uint32_t i = 0; i < n; ++i)
          img.rawData->push_back(static_cast<std::uint8_t>(next(256)));
      }
      img.rawData->push_back(0);
    } else {
      // Codes that mostly name roots and entries, some past the table, with clear codes;
      // nextFree followed as the writer's decoder model follows it.
      const int clear = 1 << m;
      int nextFree = clear + 2;
      bool first = round % 7 != 0;  // some streams start without a clear code
      if (first) img.lzw.codes.push_back(C);
      for (std::uint32_t n = 50 + next(3000); n > 0; --n) {
        const std::uint32_t kind = next(100);
        int code;
        if (kind < 2) {
          img.lzw.codes.push_back(C);
          nextFree = clear + 2;
          first = true;
          continue;
        }
        if (kind < 40) {
          code = static_cast<int>(next(static_cast<std::uint32_t>(clear)));
        } else if (kind < 97) {
          code =
              static_cast<int>(clear + 2 + next(static_cast<std::uint32_t>(nextFree - clear - 1)));
        } else {
          code = nextFree + static_cast<int>(next(3));
        }
        img.lzw.codes.push_back(std::min(code, kCodeTableSize - 1));
        if (!first && nextFree < kCodeTableSize) ++nextFree;
        first = false;
      }
      img.lzw.codes.push_back(E);
    }
    qwtest::GifWriter gif;
    gif.Screen(screen).Image(img).Trailer();
    std::vector<std::uint8_t> bytes = gif.Bytes();
    // A few bytes of the image data changed (behind the descriptor and the code size), or
    // the file cut short inside it.
    const std::size_t dataStart = 13 + 3 * static_cast<std::size_t>(colours) + 11;
    for (int i = 0; spoil && i < 3 && bytes.size() > dataStart + 3; ++i)
      bytes[dataStart + next(static_cast<std::uint32_t>(bytes.size() - dataStart - 2))] ^=
          static_cast<std::uint8_t>(1 + next(255));
    if (round % 4 == 1 && bytes.size() > dataStart + 2)
      bytes.resize(dataStart + 1 + next(static_cast<std::uint32_t>(bytes.size() - dataStart - 1)));
    const int key = next(2) == 0 ? static_cast<int>(next(static_cast<std::uint32_t>(colours))) : -1;
    SCOPED_TRACE("round " + std::to_string(round));
    const Outcome reference = Run(DecodeImageData, bytes, key);
    Outcome fast = Run(DecodeImageStrings, bytes, key);
    EXPECT_EQ(fast.status, reference.status);
    EXPECT_TRUE(fast.sink.picture == reference.sink.picture) << "pictures differ";
    // After a failure the stream ends, and how far the window had read ahead by then (the
    // fast decoder tops it up a few bytes earlier) changes nothing; after the end code both
    // have read the image data up to its terminator.
    if (reference.status != StatusDone) fast.consumed = reference.consumed;
    EXPECT_TRUE(fast == reference);
  }
}

// Files of past findings of the differential fuzzer (tests/fixtures/regress/lzw-*.gif),
// viewed whole through the interpreter with each decoder: the same result, the same picture.
TEST_P(LzwDifferentialTest, PastFindingsViewAlikeInBothDecoders) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(qwtest::FixturePath("regress"))) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("lzw-", 0) != 0 || entry.path().extension() != ".gif") continue;
    ++files;
    SCOPED_TRACE(name);
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    DecodeStatus status[2];
    qwtest::Picture picture[2];
    for (int k = 0; k < 2; ++k) {
      imageDecoder = kDecoders[k].decode;
      OpenBytes(bytes);
      status[k] = InterpretGifStream();
      picture[k] = ReadPicture();
      CloseFile();
      ReleaseAllSurfaces();
    }
    EXPECT_EQ(status[1], status[0]);
    EXPECT_TRUE(picture[1].pixels == picture[0].pixels) << "pictures differ";
  }
  EXPECT_GT(files, 0);
}

INSTANTIATE_TEST_SUITE_P(Decoders, LzwTest, ::testing::ValuesIn(kDecoders), DecoderName);
INSTANTIATE_TEST_SUITE_P(Decoders, LzwStreamTest, ::testing::ValuesIn(kDecoders), DecoderName);
// The differential test runs both decoders itself: one instance.
INSTANTIATE_TEST_SUITE_P(Both, LzwDifferentialTest, ::testing::Values(kDecoders[1]), DecoderName);

}  // namespace
}  // namespace giftest

// The pixel sink: packing at 8, 4 and 1 bits, when rows and opaque runs are drawn, the
// interlace passes, rows wider than the logical screen, and the flags seen per pixel. Every
// case runs with both sinks: PutPixel, one pixel at a time, and PutPixels, the pixels given
// as one span, which must store and draw the same.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gif_fixture.h"

namespace giftest {
namespace {

constexpr COLORREF kFill = RGB(1, 2, 3);
// The same colour as kFill in the order ImagePixel returns, red in the high byte. A COLORREF keeps
// red in the low byte, so kFill itself is 0x030201.
constexpr std::uint32_t kFillRgb = 0x010203;

struct Sink {
  const char* name;
  bool spans;  // PutPixels with the whole list, else PutPixel for each pixel
};
constexpr Sink kSinks[] = {{"PutPixel", false}, {"PutPixels", true}};
std::string SinkName(const ::testing::TestParamInfo<Sink>& info) {
  return info.param.name;
}
void PrintTo(const Sink& sink, std::ostream* os) {
  *os << sink.name;
}

class ScanlineTest : public GifFixture, public ::testing::WithParamInterface<Sink> {
 protected:
  // A screen with a `colours` global table and one image as described; the picture is
  // filled with kFill, and the sink is ready for the image's first pixel.
  void Begin(qwtest::ScreenDesc screen, qwtest::ImageDesc img, int transparentIndex = -1) {
    if (img.pixels.empty()) img.pixels.assign(std::size_t{img.width} * img.height, 0);
    colours_ = screen.globalTable;
    Open(qwtest::GifWriter().Screen(screen).Image(img).Trailer());
    BeginScreen(kFill);
    // As after a Graphic Control Extension, which comes before its image.
    FrameControl = FrameControlRecord{};
    if (transparentIndex >= 0) {
      FrameControl.transparent = 1;
      FrameControl.transparentIndex = static_cast<BYTE>(transparentIndex);
    }
    BeginImage();
  }
  std::uint32_t Colour(int index) const { return ToRgb(colours_[index]); }
  // The pixels through the sink of the test's parameter: the status of the first pixel that
  // does not go on, else StatusDone.
  DecodeStatus PutAll(const std::vector<int>& pixels) {
    if (GetParam().spans) {
      std::vector<BYTE> bytes;
      for (int p : pixels) bytes.push_back(static_cast<BYTE>(p));
      return PutPixels(bytes.data(), static_cast<int>(bytes.size()));
    }
    for (int p : pixels)
      if (DecodeStatus r = PutPixel(p); r != StatusDone) return r;
    return StatusDone;
  }
  void Put(const std::vector<int>& pixels) { ASSERT_EQ(PutAll(pixels), StatusDone); }
  void TearDown() override {
    if (DisplaySurfaces.hdcImage != 0) EndScreen();
    CloseFile();
    GifFixture::TearDown();
  }
  std::vector<qwtest::Rgb> colours_;
};

qwtest::ImageDesc Image(std::uint16_t left, std::uint16_t top, std::uint16_t w, std::uint16_t h,
                        bool interlace = false) {
  qwtest::ImageDesc img;
  img.left = left;
  img.top = top;
  img.width = w;
  img.height = h;
  img.interlace = interlace;
  return img;
}

TEST_P(ScanlineTest, OpaqueRowIsDrawnWholeAtItsLastPixel) {
  Begin(Screen(3, 2, 256), Image(0, 0, 3, 2));
  Put({7, 8});
  EXPECT_EQ(ImagePixel(0, 0), kFillRgb);
  Put({9});
  EXPECT_EQ(ImagePixel(0, 0), Colour(7));
  EXPECT_EQ(ImagePixel(2, 0), Colour(9));
  EXPECT_EQ(ImagePlacement.curY, 1);
}

TEST_P(ScanlineTest, TransparentPixelsLeaveThePictureAndEndRunsAt8Bits) {
  Begin(Screen(20, 1, 256), Image(10, 0, 5, 1), 5);
  Put({1, 5});
  // The first transparent pixel drew the run before it.
  EXPECT_EQ(ImagePixel(10, 0), Colour(1));
  Put({5, 2});
  EXPECT_EQ(ImagePixel(13, 0), kFillRgb);
  Put({3});
  const std::uint32_t expected[] = {Colour(1), kFillRgb, kFillRgb, Colour(2), Colour(3)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ImagePixel(10 + i, 0), expected[i]) << "column " << 10 + i;
  EXPECT_EQ(ImagePixel(9, 0), kFillRgb);
  EXPECT_EQ(ImagePixel(15, 0), kFillRgb);
}

TEST_P(ScanlineTest, RowTransparentThroughoutDrawsNothing) {
  for (int colours : {256, 2}) {
    SCOPED_TRACE(colours);
    Begin(Screen(4, 1, colours), Image(0, 0, 4, 1), 1);
    Put({1, 1, 1, 1});
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ImagePixel(x, 0), kFillRgb);
    EndScreen();
  }
}

TEST_P(ScanlineTest, OneBitImageHonoursItsTransparentColour) {
  Begin(Screen(10, 1, 2), Image(0, 0, 10, 1), 0);
  Put({1, 0, 0, 1, 1, 0, 1, 0, 0, 1});
  for (int x = 0; x < 10; ++x) {
    const bool opaque = x == 0 || x == 3 || x == 4 || x == 6 || x == 9;
    EXPECT_EQ(ImagePixel(x, 0), opaque ? Colour(1) : kFillRgb) << "column " << x;
  }
}

TEST_P(ScanlineTest, FourBitTransparencyTakesTheNearestColourOfWhatIsShown) {
  Begin(Screen(4, 1, 16), Image(0, 0, 4, 1), 4);
  // The picture under column 1 shows colour 9 of the palette.
  HBRUSH brush = CreateSolidBrush(PALETTEINDEX(9));
  HGDIOBJ kept = SelectObject(DisplaySurfaces.hdcImage, brush);
  PatBlt(DisplaySurfaces.hdcImage, 1, 0, 1, 1, PATCOPY);
  SelectObject(DisplaySurfaces.hdcImage, kept);
  DeleteObject(brush);
  Put({2, 4, 3, 2});
  EXPECT_EQ(lineBits[0], 0x29);
  EXPECT_EQ(ImagePixel(1, 0), Colour(9));
  EXPECT_EQ(ImagePixel(0, 0), Colour(2));
}

TEST_P(ScanlineTest, PackingAtFourAndOneBitLeavesTheRestOfTheLastByteZero) {
  Begin(Screen(7, 1, 16), Image(0, 0, 7, 1));
  std::fill(lineBits, lineBits + 7, 0xFF);
  Put({1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(lineBits[0], 0x12);
  EXPECT_EQ(lineBits[2], 0x56);
  EXPECT_EQ(lineBits[3], 0x70);
  EXPECT_EQ(ImagePixel(6, 0), Colour(7));
  EndScreen();

  Begin(Screen(10, 1, 2), Image(0, 0, 10, 1));
  std::fill(lineBits, lineBits + 10, 0xFF);
  Put({1, 0, 1, 1, 0, 0, 0, 1, 1, 1});
  EXPECT_EQ(lineBits[0], 0xB1);
  EXPECT_EQ(lineBits[1], 0xC0);
  EXPECT_EQ(ImagePixel(9, 0), Colour(1));
  EXPECT_EQ(ImagePixel(4, 0), Colour(0));
}

TEST_P(ScanlineTest, InterlacedRowsArriveInPassOrder) {
  const struct {
    int height;
    std::vector<int> rows;
  } cases[] = {{10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}, {3, {0, 2, 1}}, {2, {0, 1}}, {1, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    Begin(Screen(1, 12, 256), Image(0, 1, 1, static_cast<std::uint16_t>(c.height), true));
    for (std::size_t k = 0; k < c.rows.size(); ++k) Put({static_cast<int>(10 + k)});
    for (std::size_t k = 0; k < c.rows.size(); ++k)
      EXPECT_EQ(ImagePixel(0, 1 + c.rows[k]), Colour(static_cast<int>(10 + k))) << "data row " << k;
    // Pixels after the last pass have no row: they change nothing.
    Put({200, 201, 202});
    for (int y = 0; y < 12; ++y) {
      const bool inImage = y >= 1 && y < 1 + c.height;
      if (!inImage) {
        EXPECT_EQ(ImagePixel(0, y), kFillRgb) << "row " << y;
      }
    }
    EXPECT_EQ(ImagePixel(0, 1), Colour(10));
    EndScreen();
  }
}

TEST_P(ScanlineTest, RowsWiderThanTheScreenKeepTheirPlaceAndStayInTheBuffer) {
  Begin(Screen(6, 3, 256), Image(0, 0, 20, 2));
  std::vector<int> pixels;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 20; ++x) pixels.push_back(16 * y + (x % 16));
  Put(pixels);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(ImagePixel(x, 0), Colour(x));
    EXPECT_EQ(ImagePixel(x, 1), Colour(16 + x));
  }
}

TEST_P(ScanlineTest, PixelsPastTheLastRowGoOnBelowButNeverWrapOntoThePicture) {
  Begin(Screen(2, 4, 256), Image(0, 0, 2, 1));
  Put({1, 1});
  // Far more rows than the screen (and than a 16-bit row number) holds.
  std::vector<int> pixels;
  for (int i = 0; i < 2 * 70000; ++i) pixels.push_back(2 + (i / 2) % 3);
  Put(pixels);
  EXPECT_EQ(ImagePixel(0, 0), Colour(1));
  EXPECT_EQ(ImagePixel(0, 1), Colour(2));
  EXPECT_EQ(ImagePixel(0, 3), Colour(4));
}

TEST_P(ScanlineTest, ImageWithoutWidthOrBelowTheScreenShowsNothing) {
  for (auto img : {Image(0, 0, 0, 3), Image(0, 0, 3, 0), Image(0, 9, 3, 3), Image(9, 0, 3, 3)}) {
    Begin(Screen(4, 4, 256), img);
    Put(std::vector<int>(1000, 7));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(ImagePixel(x, y), kFillRgb);
    EndScreen();
  }
}

TEST_P(ScanlineTest, FlagsAreSeenBeforeThePixelIsStored) {
  Begin(Screen(4, 1, 256), Image(0, 0, 4, 1));
  Put({1, 2, 3});
  ViewerFlags.nextRequested = 1;
  EXPECT_EQ(PutAll({4, 5}), StatusNext);
  ViewerFlags.nextRequested = 0;
  ViewerFlags.decoding = 0;
  EXPECT_EQ(PutAll({4, 5}), StatusAborted);
  EXPECT_EQ(ImagePlacement.curX, 3);
  // The partial row was not drawn.
  EXPECT_EQ(ImagePixel(0, 0), kFillRgb);
}

TEST_P(ScanlineTest, MinimisedWindowStillGetsTheWholePicture) {
  ShowWindow(hwndMain, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(hwndMain));
  Begin(Screen(2, 2, 256), Image(0, 0, 2, 2));
  Put({1, 2, 3, 4});
  EXPECT_EQ(ImagePixel(0, 0), Colour(1));
  EXPECT_EQ(ImagePixel(1, 1), Colour(4));
}

// PutPixels against PutPixel on random pixels cut into random spans (a span may end in the
// middle of a packed byte, of a run, of a row, or cross several rows): at 8, 4 and 1 bit,
// with and without a transparent index, interlaced or not, in images narrower and wider
// than the screen and placed off its origin. The picture, the line and the placement must
// come out the same.
class SpanSinkTest : public GifFixture {
 protected:
  SinkState Run(const qwtest::ScreenDesc& screen, const qwtest::ImageDesc& img, int key,
                const std::vector<BYTE>& pixels, const std::vector<int>& spans) {
    Open(qwtest::GifWriter().Screen(screen).Image(img).Trailer());
    BeginScreen(kFill);
    FrameControl = FrameControlRecord{};
    FrameControl.transparent = key >= 0;
    FrameControl.transparentIndex = static_cast<BYTE>(key);
    BeginImage();
    if (spans.empty()) {
      for (BYTE p : pixels) EXPECT_EQ(PutPixel(p), StatusDone);
    } else {
      std::size_t at = 0;
      for (int n : spans) {
        EXPECT_EQ(PutPixels(pixels.data() + at, n), StatusDone);
        at += static_cast<std::size_t>(n);
      }
    }
    SinkState state = CaptureSink();
    EndScreen();
    CloseFile();
    return state;
  }
};

TEST_F(SpanSinkTest, SpansStoreAndDrawAsPixelByPixel) {
  Lcg next{99};
  for (int round = 0; round < 90; ++round) {
    const int colours = std::array{256, 16, 2}[round % 3];
    // Some rows wide enough for the blocks the line is packed in at 4 and 1 bits.
    const std::uint32_t wide = round % 4 == 0 ? 200 : 0;
    const qwtest::ScreenDesc screen = Screen(static_cast<std::uint16_t>(1 + next(40 + wide)),
                                             static_cast<std::uint16_t>(1 + next(10)), colours);
    qwtest::ImageDesc img =
        Image(static_cast<std::uint16_t>(next(5)), static_cast<std::uint16_t>(next(3)),
              static_cast<std::uint16_t>(1 + next(45 + wide)),
              static_cast<std::uint16_t>(1 + next(10)), next(3) == 0);
    img.pixels.assign(std::size_t{img.width} * img.height, 0);
    const int key = next(3) == 0 ? -1 : static_cast<int>(next(static_cast<std::uint32_t>(colours)));
    // Runs of one index and noise, past the image's end too; indices beyond the depth's.
    std::vector<BYTE> pixels;
    const std::size_t count = img.pixels.size() + next(60);
    while (pixels.size() < count) {
      const auto v =
          static_cast<BYTE>(next(4) == 0 ? next(256) : next(static_cast<std::uint32_t>(colours)));
      for (std::uint32_t n = 1 + next(next(2) == 0 ? 20 : 3); n > 0 && pixels.size() < count; --n)
        pixels.push_back(v);
    }
    std::vector<int> spans;
    for (std::size_t left = pixels.size(); left > 0;) {
      const auto n = std::min<std::size_t>(left, 1 + next(next(2) == 0 ? 9 : 100 + wide));
      spans.push_back(static_cast<int>(n));
      left -= n;
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const SinkState one = Run(screen, img, key, pixels, {});
    const SinkState spanned = Run(screen, img, key, pixels, spans);
    EXPECT_TRUE(one.picture == spanned.picture) << "pictures differ";
    EXPECT_TRUE(one == spanned);
  }
}

INSTANTIATE_TEST_SUITE_P(Sinks, ScanlineTest, ::testing::ValuesIn(kSinks), SinkName);

}  // namespace
}  // namespace giftest

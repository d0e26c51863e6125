// Device-independent bitmaps: SetDIBits through the DC's palette at 1, 4 and 8 bits,
// GetDIBits header completion, colour tables and bottom-up padded rows, at each depth.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "core/budget.h"
#include "gdi/objects.h"
#include "gdi_fixture.h"

namespace gdi_test {
namespace {

std::vector<COLORREF> DistinctColors(int n) {
  std::vector<COLORREF> colors;
  for (int i = 0; i < n; ++i)
    colors.push_back(RGB(static_cast<BYTE>(17 + i), static_cast<BYTE>(255 - i),
                         static_cast<BYTE>((i * 7) & 0xFF)));
  return colors;
}

// The colour a display of this depth shows for c (5-6-5 keeps the high bits at 16).
COLORREF Shown(COLORREF c, int depth) {
  if (depth != 16) return c;
  auto expand = [](unsigned v, int bits) {
    v >>= 8 - bits;
    return static_cast<BYTE>(v << (8 - bits) | v >> (2 * bits - 8));
  };
  return RGB(expand(GetRValue(c), 5), expand(GetGValue(c), 6), expand(GetBValue(c), 5));
}

// Distinct colours that every depth holds exactly (5-6-5 included).
std::vector<COLORREF> ExactColors(int n) {
  std::vector<COLORREF> colors;
  for (int i = 0; i < n; ++i) {
    unsigned r = i % 32, g = (i * 3) % 64, b = 31 - i % 32;
    colors.push_back(RGB(static_cast<BYTE>(r << 3 | r >> 2), static_cast<BYTE>(g << 2 | g >> 4),
                         static_cast<BYTE>(b << 3 | b >> 2)));
  }
  return colors;
}

// Packs pixel values into one DIB row of the given depth.
std::vector<std::uint8_t> PackRow(const std::vector<int>& pixels, int bpp) {
  std::vector<std::uint8_t> row(Stride(int(pixels.size()), bpp), 0);
  for (std::size_t x = 0; x < pixels.size(); ++x) {
    unsigned v = unsigned(pixels[x]);
    if (bpp == 8) row[x] = std::uint8_t(v);
    if (bpp == 4) row[x / 2] |= std::uint8_t(v << (x % 2 ? 0 : 4));
    if (bpp == 1) row[x / 8] |= std::uint8_t(v << (7 - x % 8));
  }
  return row;
}

class DibTest : public GdiTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { Init(GetParam()); }
};

TEST_P(DibTest, PalColorsGoThroughTheSelectedPalette) {
  HPALETTE pal = MakePalette(DistinctColors(200));
  for (int bpp : {1, 4, 8}) {
    SCOPED_TRACE(bpp);
    const int width = 13;
    MemDC m = MakeMemDC(width, 2);
    SelectPalette(m.dc, pal, FALSE);
    RealizePalette(m.dc);
    int colors = 1 << bpp;
    DibHeader dib(width, 2, bpp);
    // The index table is not the identity: DIB value k names palette entry 3k + 1.
    for (int k = 0; k < colors; ++k) dib.SetIndex(unsigned(k), WORD(3 * k + 1));
    std::vector<int> bottom, top;
    for (int x = 0; x < width; ++x) {
      bottom.push_back((x * 5) % colors);
      top.push_back((x + 1) % colors);
    }
    std::vector<std::uint8_t> bits = PackRow(bottom, bpp);
    std::vector<std::uint8_t> upper = PackRow(top, bpp);
    bits.insert(bits.end(), upper.begin(), upper.end());
    ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 2, bits.data(), dib.info(), DIB_PAL_COLORS), 2);
    std::vector<COLORREF> expected = DistinctColors(200);
    for (int x = 0; x < width; ++x) {
      EXPECT_EQ(GetPixel(m.dc, x, 1), Shown(expected[std::size_t(3 * bottom[x] + 1)], GetParam()))
          << x;
      EXPECT_EQ(GetPixel(m.dc, x, 0), Shown(expected[std::size_t(3 * top[x] + 1)], GetParam()))
          << x;
    }
    SelectObject(m.dc, m.previous);
    DeleteDC(m.dc);
    DeleteObject(m.bitmap);
  }
}

TEST_P(DibTest, PackedRowsWithEveryValueConvertPixelByPixelAlike) {
  // Rows of 4 and 1 bit in which every value of the depth occurs: from the second row on each
  // value is mapped, and a row is taken a whole byte at a time. From the DIB's first pixel
  // (SetDIBits) and from others (SetDIBitsToDevice), so that a row may start and end inside
  // a byte, into a new bitmap and into one of direct pixels; each pixel shows the palette
  // entry its value names.
  const std::vector<COLORREF> colors = DistinctColors(40);
  HPALETTE pal = MakePalette(colors);
  constexpr int kWidth = 37, kRows = 3;
  for (int bpp : {4, 1}) {
    const int values = 1 << bpp;
    DibHeader dib(kWidth, kRows, bpp);
    for (int k = 0; k < values; ++k) dib.SetIndex(unsigned(k), WORD(2 * k + 3));
    auto value = [&](int x, int row) { return (x * 7 + row * 5 + x / 3) % values; };  // row 0 on top
    std::vector<std::uint8_t> bits;
    for (int row = kRows - 1; row >= 0; --row) {  // bottom-up
      std::vector<int> pixels;
      for (int x = 0; x < kWidth; ++x) pixels.push_back(value(x, row));
      std::vector<std::uint8_t> packed = PackRow(pixels, bpp);
      bits.insert(bits.end(), packed.begin(), packed.end());
    }
    for (int srcX : {0, 1, 2, 5, 9}) {
      for (bool direct : {false, true}) {
        SCOPED_TRACE(testing::Message() << bpp << " bits from pixel " << srcX
                                        << (direct ? " into direct pixels" : ""));
        MemDC m = MakeMemDC(kWidth, kRows);
        if (direct)
          plat::gdi::Promote(
              *plat::gdi::Lookup<plat::gdi::BitmapObj>(m.bitmap, plat::Kind::Bitmap)->surface);
        SelectPalette(m.dc, pal, FALSE);
        RealizePalette(m.dc);
        const int width = kWidth - srcX;
        if (srcX == 0) {
          ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, kRows, bits.data(), dib.info(), DIB_PAL_COLORS),
                    kRows);
        } else {
          ASSERT_EQ(SetDIBitsToDevice(m.dc, 0, 0, width, kRows, srcX, 0, 0, kRows, bits.data(),
                                      dib.info(), DIB_PAL_COLORS),
                    kRows);
        }
        for (int row = 0; row < kRows; ++row)
          for (int x = 0; x < width; ++x) {
            const COLORREF want = colors[std::size_t(2 * value(x + srcX, row) + 3)];
            ASSERT_EQ(GetPixel(m.dc, x, row), Shown(want, GetParam())) << x << ", " << row;
          }
        SelectObject(m.dc, m.previous);
        DeleteDC(m.dc);
        DeleteObject(m.bitmap);
      }
    }
  }
}

TEST_P(DibTest, GetDibitsGivesBackThePaletteIndicesItWasGiven) {
  const int width = 6, height = 3;
  std::vector<COLORREF> colors = ExactColors(40);
  HPALETTE pal = MakePalette(colors);
  MemDC m = MakeMemDC(width, height);
  SelectPalette(m.dc, pal, FALSE);
  RealizePalette(m.dc);
  DibHeader in(width, height, 8);
  for (unsigned k = 0; k < 256; ++k) in.SetIndex(k, WORD(k));
  std::vector<std::uint8_t> bits(Stride(width, 8) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bits[Stride(width, 8) * y + x] = std::uint8_t(y * 10 + x);
  ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, height, bits.data(), in.info(), DIB_PAL_COLORS), height);
  SelectObject(m.dc, m.previous);

  HDC screen = plat::gdi::CreateScreenDC();
  SelectPalette(screen, pal, FALSE);
  RealizePalette(screen);
  DibHeader out(width, height, 8);
  ASSERT_NE(GetDIBits(screen, m.bitmap, 0, height, nullptr, out.info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(out.header.biSizeImage, Stride(width, 8) * height);
  EXPECT_EQ(out.header.biBitCount, 8);
  for (unsigned k = 0; k < 256; ++k) {
    RGBQUAD q = out.Color(k);
    COLORREF want = k < colors.size() ? colors[k] : RGB(0, 0, 0);
    ASSERT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), want) << k;
  }
  std::vector<std::uint8_t> back(out.header.biSizeImage, 0xEE);
  ASSERT_EQ(GetDIBits(screen, m.bitmap, 0, height, back.data(), out.info(), DIB_RGB_COLORS),
            height);
  EXPECT_EQ(back, bits);  // same rows, same padding (zero)
  // The same from a bitmap of direct pixels.
  plat::gdi::Promote(
      *plat::gdi::Lookup<plat::gdi::BitmapObj>(m.bitmap, plat::Kind::Bitmap)->surface);
  std::vector<std::uint8_t> direct(out.header.biSizeImage, 0xEE);
  ASSERT_EQ(GetDIBits(screen, m.bitmap, 0, height, direct.data(), out.info(), DIB_RGB_COLORS),
            height);
  EXPECT_EQ(direct, bits);
  DeleteDC(screen);
  DeleteDC(m.dc);
  EXPECT_TRUE(DeleteObject(m.bitmap));
}

TEST_P(DibTest, GetDibitsAt24BitsWritesBottomUpPaddedRows) {
  const int width = 5, height = 3;
  MemDC m = MakeMemDC(width, height, RGB(0, 0, 0));
  SetPixel(m.dc, 0, 0, RGB(255, 0, 0));                   // top-left
  SetPixel(m.dc, width - 1, height - 1, RGB(0, 0, 255));  // bottom-right
  SelectObject(m.dc, m.previous);
  DibHeader dib(width, height, 24);
  HDC screen = plat::gdi::CreateScreenDC();
  ASSERT_NE(GetDIBits(screen, m.bitmap, 0, height, nullptr, dib.info(), DIB_RGB_COLORS), 0);
  const std::size_t stride = 16;  // 15 bytes of pixels padded to 16
  EXPECT_EQ(dib.header.biSizeImage, stride * height);
  EXPECT_EQ(dib.header.biClrUsed, 0u);
  std::vector<std::uint8_t> bits(stride * height, 0xEE);
  ASSERT_EQ(GetDIBits(screen, m.bitmap, 0, height, bits.data(), dib.info(), DIB_RGB_COLORS), 3);
  // Row 0 of the DIB is the bitmap's bottom row; pixels are blue, green, red.
  const std::uint8_t* bottom = bits.data();
  const std::uint8_t* top = bits.data() + 2 * stride;
  EXPECT_EQ(bottom[3 * (width - 1)], 255);  // blue
  EXPECT_EQ(bottom[3 * (width - 1) + 2], 0);
  EXPECT_EQ(top[2], 255);  // red
  EXPECT_EQ(top[0], 0);
  for (int y = 0; y < height; ++y) EXPECT_EQ(bits[stride * y + 15], 0) << "padding of row " << y;
  DeleteDC(screen);
  DeleteDC(m.dc);
  DeleteObject(m.bitmap);
}

// GetDIBits at 24 bits of bitmaps of every width modulo four, of few colours, of more than
// 256 and of direct pixels: each pixel is the colour GetPixel reads, blue, green, red, and
// the padding of each row is zero.
TEST_P(DibTest, GetDibitsAt24BitsGivesEveryPixelOfEveryWidthAndForm) {
  for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 33}) {
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE(::testing::Message() << "width " << width << ", form " << form);
      // Form 1 has a colour a pixel over 11 rows: more than 256 colours where the width allows.
      const int height = form == 1 ? 11 : 2;
      MemDC m = MakeMemDC(width, height, RGB(0, 0, 0));
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const int i = y * width + x;
          SetPixel(m.dc, x, y, RGB(i & 0xFF, 255 - (i * 3 & 0xFF), 40 + (i >> 8) * 50));
        }
      auto* bmp = plat::gdi::Lookup<plat::gdi::BitmapObj>(m.bitmap, plat::Kind::Bitmap);
      if (form == 2) plat::gdi::Promote(*bmp->surface);
      std::vector<COLORREF> shown;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) shown.push_back(GetPixel(m.dc, x, y));
      SelectObject(m.dc, m.previous);
      DibHeader dib(width, height, 24);
      const std::size_t stride = Stride(width, 24);
      std::vector<std::uint8_t> bits(stride * height, 0xEE);
      HDC screen = plat::gdi::CreateScreenDC();
      ASSERT_EQ(GetDIBits(screen, m.bitmap, 0, height, bits.data(), dib.info(), DIB_RGB_COLORS),
                height);
      DeleteDC(screen);
      int wrong = 0, padding = 0;
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bits.data() + stride * std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
          const COLORREF c = shown[std::size_t(y * width + x)];
          if (row[3 * x] != GetBValue(c) || row[3 * x + 1] != GetGValue(c) ||
              row[3 * x + 2] != GetRValue(c))
            ++wrong;
        }
        for (std::size_t k = 3 * std::size_t(width); k < stride; ++k) padding += row[k] != 0;
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(padding, 0);
      DeleteDC(m.dc);
      DeleteObject(m.bitmap);
    }
  }
}

// The decoder's one-line bitmap: every row replaces the whole bitmap through the same
// palette and index table, which it takes once. Whatever else was drawn into it in between
// (a pixel of a new colour, a DIB through another palette, a fill, rows through another
// palette), the next row reads back as its palette says.
TEST_P(DibTest, WholeRowsThroughOnePaletteReadBackAfterAnyOtherDrawing) {
  const int depth = GetParam();
  const int width = 23;
  std::vector<COLORREF> colorsA = ExactColors(200), colorsB = DistinctColors(256);
  HPALETTE palA = MakePalette(colorsA), palB = MakePalette(colorsB);
  MemDC line = MakeMemDC(width, 1);
  DibHeader dib(width, 1, 8);
  for (unsigned k = 0; k < 256; ++k) dib.SetIndex(k, WORD(k));
  int row = 0;
  auto drawRow = [&](HPALETTE pal, const std::vector<COLORREF>& colors, bool check) {
    SelectPalette(line.dc, pal, FALSE);
    RealizePalette(line.dc);
    std::vector<std::uint8_t> bits(Stride(width, 8));
    for (int x = 0; x < width; ++x) bits[x] = std::uint8_t((x * 11 + row * 5) % 200);
    ++row;
    ASSERT_EQ(SetDIBits(line.dc, line.bitmap, 0, 1, bits.data(), dib.info(), DIB_PAL_COLORS), 1);
    if (!check) return;
    for (int x = 0; x < width; ++x) {
      COLORREF want = colors[bits[x]];
      if (depth == 8) {
        // The system palette holds the realised palette's colours.
        EXPECT_EQ(GetPixel(line.dc, x, 0), want) << x;
      } else {
        EXPECT_EQ(GetPixel(line.dc, x, 0), Shown(want, depth)) << x;
      }
    }
  };
  struct Between {
    const char* name;
    std::function<void()> draw;
  };
  const Between between[] = {
      {"nothing", [] {}},
      {"a pixel of a new colour", [&] { SetPixel(line.dc, 3, 0, RGB(1, 2, 250)); }},
      {"a DIB through another palette",
       [&] {
         SelectPalette(line.dc, palB, FALSE);
         std::vector<std::uint8_t> bits(Stride(width, 8), 77);
         SetDIBitsToDevice(line.dc, 2, 0, 9, 1, 0, 0, 0, 1, bits.data(), dib.info(),
                           DIB_PAL_COLORS);
       }},
      {"a fill", [&] { PatBlt(line.dc, 0, 0, width, 1, BLACKNESS); }},
      {"rows through another palette", [&] { drawRow(palB, colorsB, false); }},
  };
  for (const Between& b : between) {
    SCOPED_TRACE(b.name);
    drawRow(palA, colorsA, true);
    b.draw();
    drawRow(palA, colorsA, true);
  }
  SelectObject(line.dc, line.previous);
  DeleteDC(line.dc);
  DeleteObject(line.bitmap);
  DeleteObject(palA);
  DeleteObject(palB);
}

INSTANTIATE_TEST_SUITE_P(Depths, DibTest, ::testing::Values(8, 16, 24));

TEST_F(GdiTest, GetDibitsHeaderOnlyAndRefusals) {
  for (int depth : {8, 16, 24}) {
    Init(depth);
    HDC screen = plat::gdi::CreateScreenDC();
    HBITMAP bmp = CreateCompatibleBitmap(screen, 7, 2);
    DibHeader dib(0, 0, 0);
    ASSERT_NE(GetDIBits(screen, bmp, 0, 2, nullptr, dib.info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(dib.header.biWidth, 7);
    EXPECT_EQ(dib.header.biHeight, 2);
    EXPECT_EQ(dib.header.biBitCount, depth);
    BITMAP info{};
    ASSERT_EQ(GetObject(bmp, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, depth);
    EXPECT_EQ(info.bmWidth, 7);
    DibHeader bad(7, 2, 12);
    EXPECT_EQ(GetDIBits(screen, bmp, 0, 2, nullptr, bad.info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(screen, 0, 0, 2, nullptr, dib.info(), DIB_RGB_COLORS), 0);
    DeleteObject(bmp);
    DeleteDC(screen);
  }
}

// A bitmap whose DIB biSizeImage cannot count (65535 x 21846 at 24 bits is 4 GiB and 128
// KiB): GetDIBits fails before it writes the header, the table or a row, SetDIBits reads
// no row of such a DIB, and a DIB of fewer bits that fits is still described. The bitmap's
// store is a byte a pixel and is never touched: only its size is asked for.
TEST_F(GdiTest, DibsThatBiSizeImageCannotCountAreRefusedBeforeAnyByteIsWritten) {
  const std::size_t savedLimit = plat::budget::Limit();
  plat::budget::SetLimit(std::size_t{4} << 30);
  struct Case {
    int depth;
    int bits;
    DWORD sizeImage;  // 0: refused
  };
  const Case cases[] = {{24, 24, 0}, {16, 24, 0}, {8, 24, 0}, {8, 8, 65536u * 21846u},
                        {24, 32, 0}, {24, 8, 65536u * 21846u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "display " << c.depth << ", DIB of " << c.bits);
    Init(c.depth);
    HDC screen = plat::gdi::CreateScreenDC();
    HBITMAP bmp = CreateCompatibleBitmap(screen, 65535, 21846);
    ASSERT_NE(bmp, 0);
    DibHeader dib(65535, 21846, c.bits);
    DibHeader before = dib;
    const int header = GetDIBits(screen, bmp, 0, 21846, nullptr, dib.info(), DIB_RGB_COLORS);
    if (c.sizeImage == 0) {
      EXPECT_EQ(header, 0);
      EXPECT_EQ(std::memcmp(&dib, &before, sizeof dib), 0);  // nothing written
      // A buffer of the wrapped size, as a caller that trusted 32-bit arithmetic made it.
      std::vector<std::uint8_t> bits(128 * 1024 + 16, 0xA5);
      EXPECT_EQ(GetDIBits(screen, bmp, 0, 21846, bits.data(), dib.info(), DIB_RGB_COLORS), 0);
      EXPECT_EQ(std::count(bits.begin(), bits.end(), 0xA5), std::ptrdiff_t(bits.size()));
      // One row's worth of a DIB that cannot be described is not read either.
      EXPECT_EQ(SetDIBits(screen, bmp, 0, 1, bits.data(), before.info(), DIB_RGB_COLORS), 0);
    } else {
      EXPECT_NE(header, 0);
      EXPECT_EQ(dib.header.biSizeImage, c.sizeImage);
    }
    DeleteObject(bmp);
    DeleteDC(screen);
  }
  plat::budget::SetLimit(savedLimit);
}

TEST_F(GdiTest, TrueColourDibsRoundTripAtSixteenBits) {
  Init(16);
  MemDC m = MakeMemDC(3, 1);
  DibHeader dib(3, 1, 24);
  // Colours a 5-6-5 pixel holds exactly.
  std::uint8_t row[12] = {0xFF, 0, 0, /**/ 0, 0x82, 0x08, /**/ 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 1, row, dib.info(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(8, 0x82, 0));  // green keeps 6 bits
  EXPECT_EQ(GetPixel(m.dc, 2, 0), RGB(255, 255, 255));
  SelectObject(m.dc, m.previous);
  std::uint8_t back[12] = {};
  ASSERT_EQ(GetDIBits(m.dc, m.bitmap, 0, 1, back, dib.info(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(back[0], 0xFF);
  EXPECT_EQ(back[6], 0xFF);
  EXPECT_EQ(back[7], 0xFF);
  DeleteDC(m.dc);
  DeleteObject(m.bitmap);
}

TEST_F(GdiTest, SetDibitsToDeviceDrawsBottomUpAtThePlaceGiven) {
  MemDC m = MakeMemDC(4, 4, RGB(0, 0, 0));
  HPALETTE pal = MakePalette({RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0)});
  SelectPalette(m.dc, pal, FALSE);
  DibHeader dib(2, 2, 8);
  dib.header.biClrUsed = 3;
  for (unsigned k = 0; k < 3; ++k) dib.SetIndex(k, WORD(k));
  std::uint8_t bits[8] = {1, 1, 0, 0, /* upper row */ 2, 2, 0, 0};
  ASSERT_EQ(SetDIBitsToDevice(m.dc, 1, 1, 2, 2, 0, 0, 0, 2, bits, dib.info(), DIB_PAL_COLORS), 2);
  EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(0, 255, 0));  // the DIB's upper row on top
  EXPECT_EQ(GetPixel(m.dc, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 3, 3), RGB(0, 0, 0));
  SelectObject(m.dc, m.previous);
  DeleteDC(m.dc);
  DeleteObject(m.bitmap);
}

}  // namespace
}  // namespace gdi_test

namespace gdi_test {
namespace {

// A packed DIB of 2x2 pixels at 4 bits (colour table of two), bottom-up or top-down.
std::vector<std::uint8_t> SmallDib(bool bottomUp) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 2;
  h.biHeight = bottomUp ? 2 : -2;
  h.biPlanes = 1;
  h.biBitCount = 4;
  h.biClrUsed = 2;
  std::vector<std::uint8_t> dib(sizeof h + 2 * 4 + 2 * 4, 0);
  std::memcpy(dib.data(), &h, sizeof h);
  const std::uint8_t table[8] = {0x30, 0x20, 0x10, 0, 0xCC, 0xBB, 0xAA, 0};  // blue first
  std::memcpy(dib.data() + sizeof h, table, sizeof table);
  dib[sizeof h + 8] = 0x01;      // first stored row: colours 0, 1
  dib[sizeof h + 8 + 4] = 0x10;  // second stored row: colours 1, 0
  return dib;
}

TEST(PackedDibToRgb, GivesTheTopRowFirstAndRefusesABlockShorterThanItsHeaderSays) {
  const std::uint32_t c0 = 0x102030, c1 = 0xAABBCC;
  for (bool bottomUp : {true, false}) {
    std::vector<std::uint8_t> dib = SmallDib(bottomUp);
    int w = 0, h = 0;
    std::vector<std::uint32_t> rgb;
    ASSERT_TRUE(plat::gdi::PackedDibToRgb(dib.data(), dib.size(), w, h, rgb));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // The first stored row is the bottom one of a bottom-up DIB.
    const std::vector<std::uint32_t> expected = bottomUp
                                                    ? std::vector<std::uint32_t>{c1, c0, c0, c1}
                                                    : std::vector<std::uint32_t>{c0, c1, c1, c0};
    EXPECT_EQ(rgb, expected) << bottomUp;
  }
  struct Case {
    const char* what;
    std::size_t keep;      // bytes of the block handed over
    std::uint32_t biSize;  // written into the header
    std::int32_t height;
  };
  const std::size_t whole = SmallDib(true).size();
  const Case refused[] = {
      {"a row cut off", whole - 1, sizeof(BITMAPINFOHEADER), 2},
      {"more rows than the block holds", whole, sizeof(BITMAPINFOHEADER), 3000},
      {"a header larger than the block", whole, 4096, 2},
      {"a header size of no known header", whole, 20, 2},
      {"no whole header", 3, sizeof(BITMAPINFOHEADER), 2},
  };
  for (const Case& c : refused) {
    std::vector<std::uint8_t> dib = SmallDib(true);
    std::memcpy(dib.data(), &c.biSize, sizeof c.biSize);
    std::memcpy(dib.data() + 8, &c.height, sizeof c.height);
    dib.resize(c.keep);
    int w = 0, h = 0;
    std::vector<std::uint32_t> rgb;
    EXPECT_FALSE(plat::gdi::PackedDibToRgb(dib.data(), dib.size(), w, h, rgb)) << c.what;
  }
}

// The word-a-step writer against the plain one at every depth, for every width up to a few
// steps past the longest, from odd places in the values and into odd places in the output:
// the same bytes, zeroed padding, and nothing written past the row's stride. The table's
// entries have bits above the depth set, which neither writer may let through.
TEST(TableDibWriterTest, WritesTheRowsThePlainWriterWrites) {
  std::array<std::uint32_t, 256> table;
  std::uint32_t seed = 0x9E3779B9u;
  for (std::uint32_t& e : table) {
    seed = seed * 1664525u + 1013904223u;
    e = seed;
  }
  std::array<std::uint8_t, 80> values;
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = i % 2 ? static_cast<std::uint8_t>(i * 37 + (i >> 3) * 101) : std::uint8_t(i % 16);
  constexpr std::uint8_t kGuard = 0xA5;
  // Besides every depth a word a step, 24 bits two pixels a step, with all 256 entries or
  // with few: a value past those (every other one here) reads an entry of 0, as its table
  // has.
  std::array<std::uint32_t, 256> few{}, pair{};
  std::copy_n(table.begin(), 16, few.begin());
  std::copy_n(table.begin(), 2, pair.begin());
  const struct {
    int bpp;
    const std::array<std::uint32_t, 256>& entries;
    std::size_t colors;
    bool pairs;
  } forms[] = {{8, table, 256, false},  {16, table, 256, false}, {24, table, 256, false},
               {32, table, 256, false}, {24, table, 256, true},  {24, few, 16, true},
               {24, pair, 2, true}};
  for (const auto& form : forms) {
    const int bpp = form.bpp;
    const plat::gdi::TableDibWriter writer(bpp, form.entries.data(), form.colors, form.pairs);
    for (int n = 1; n <= 67; ++n) {
      const std::size_t stride = (std::size_t(n) * std::size_t(bpp) + 31) / 32 * 4;
      for (std::size_t from : {0u, 1u, 3u}) {
        for (std::size_t at : {0u, 1u, 5u}) {
          std::vector<std::uint8_t> plain(at + stride + 8, kGuard), fast(plain);
          plat::gdi::WriteTableDibRow(plain.data() + at, stride, bpp, values.data() + from, n,
                                      form.entries.data());
          writer.Write(fast.data() + at, stride, values.data() + from, n);
          ASSERT_EQ(fast, plain) << bpp << " bits, " << form.colors << " colours, " << n
                                 << " pixels, from " << from << " at " << at;
          for (std::size_t k = 0; k < at; ++k) ASSERT_EQ(fast[k], kGuard);
          for (std::size_t k = at + stride; k < fast.size(); ++k) ASSERT_EQ(fast[k], kGuard);
          const std::size_t used = std::size_t(n) * std::size_t(bpp / 8);
          for (std::size_t k = at + used; k < at + stride; ++k) ASSERT_EQ(fast[k], 0);
        }
      }
    }
  }
  // A known pixel, so that the two cannot agree on a wrong answer: the plain writer puts the
  // low bytes of an entry in memory order.
  std::array<std::uint8_t, 8> row{};
  const std::uint8_t two[2] = {7, 9};
  plat::gdi::WriteTableDibRow(row.data(), row.size(), 24, two, 2, table.data());
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(row[std::size_t(b)], std::uint8_t(table[7] >> (8 * b)));
    EXPECT_EQ(row[std::size_t(3 + b)], std::uint8_t(table[9] >> (8 * b)));
  }
  EXPECT_EQ(row[6], 0);
  EXPECT_EQ(row[7], 0);
}

// Table values into direct pixels, at each pixel size, for every count through a few steps
// of the widest one: each pixel is its value's entry, cut to the pixel's size, and nothing
// past the count is written.
TEST(LookUpValuesTest, EveryValueBecomesItsEntry) {
  std::array<std::uint32_t, 256> table;
  for (std::size_t v = 0; v < table.size(); ++v) table[v] = std::uint32_t(v * 0x01030507u + 11);
  std::array<std::uint8_t, 40> values;
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::uint8_t(255 - i * 13);
  auto check = [&](auto pixel) {
    using T = decltype(pixel);
    for (std::size_t n = 0; n <= 33; ++n) {
      std::vector<T> out(n + 2, T(0x5A5A5A5Au));
      plat::gdi::LookUpValues(values.data() + 1, n, table.data(), out.data());
      for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(out[i], static_cast<T>(table[values[i + 1]])) << sizeof(T) << n << ":" << i;
      EXPECT_EQ(out[n], T(0x5A5A5A5Au)) << sizeof(T) << " " << n;
    }
  };
  check(std::uint32_t{});
  check(std::uint16_t{});
  check(std::uint8_t{});
}

// Packed values of 4 and 1 bits, unpacked one a byte from any first value for any count:
// each is the bits a plain shift and mask find, and nothing past the count is written.
TEST(UnpackValuesTest, EveryValueIsItsBits) {
  std::array<std::uint8_t, 24> packed;
  for (std::size_t k = 0; k < packed.size(); ++k) packed[k] = std::uint8_t(k * 89 + 0x3C);
  for (int bits : {4, 1}) {
    const int perByte = 8 / bits;
    for (int first = 0; first < 10; ++first) {
      for (int count = 0; count + first <= int(packed.size()) * perByte && count <= 70; ++count) {
        std::vector<std::uint8_t> out(std::size_t(count) + 1, 0xEE);
        plat::gdi::UnpackValues(packed.data(), bits, first, count, out.data());
        for (int i = 0; i < count; ++i) {
          const int v = first + i;
          const int shift = 8 - bits * (v % perByte + 1);
          ASSERT_EQ(out[std::size_t(i)],
                    (packed[std::size_t(v / perByte)] >> shift) & ((1 << bits) - 1))
              << bits << " bits from " << first << ", " << count << " values, value " << i;
        }
        ASSERT_EQ(out[std::size_t(count)], 0xEE) << bits << " " << first << " " << count;
      }
    }
  }
}

}  // namespace
}  // namespace gdi_test

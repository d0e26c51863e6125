// Colour bitmaps that keep one byte per pixel while they hold few colours: whatever is drawn
// reads back exactly as from direct pixels, past 256 colours too, and a decoder-style picture
// (palette rows copied through a one-line bitmap) keeps the compact form while it can.
#include <cstring>
#include <vector>

#include "gdi/objects.h"
#include "gdi_fixture.h"

namespace gdi_test {
namespace {

const plat::gdi::Surface& SurfaceOf(HBITMAP bitmap) {
  return *plat::gdi::Lookup<plat::gdi::BitmapObj>(bitmap, plat::Kind::Bitmap)->surface;
}

// Every pixel of a bitmap as GetDIBits gives it in 24 bits, top row first.
std::vector<COLORREF> ReadBack(HBITMAP bitmap, int width, int height) {
  DibHeader dib(width, height, 24);
  std::vector<std::uint8_t> bits(Stride(width, 24) * height);
  HDC screen = plat::gdi::CreateScreenDC();
  EXPECT_EQ(GetDIBits(screen, bitmap, 0, height, bits.data(), dib.info(), DIB_RGB_COLORS), height);
  DeleteDC(screen);
  std::vector<COLORREF> out;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bits.data() + Stride(width, 24) * (height - 1 - y);
    for (int x = 0; x < width; ++x) out.push_back(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
  }
  return out;
}

COLORREF Distinct(int i) {
  return RGB(i & 0xFF, (i * 7) & 0xFF, (i >> 8) * 40 + 1);
}

// The colour a display of this depth shows for c.
COLORREF Shown(int depth, COLORREF c) {
  return depth == 16 ? plat::gdi::From565(plat::gdi::To565(c)) : c;
}

TEST_F(GdiTest, ManyColoursReadBackExactlyAfterEveryKindOfDrawing) {
  for (int depth : {16, 24}) {
    SCOPED_TRACE(depth);
    Init(depth);
    constexpr int kW = 20, kH = 20;  // 400 colours: the compact form cannot hold them all
    MemDC a = MakeMemDC(kW, kH, RGB(0, 0, 0));
    std::vector<COLORREF> want;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        SetPixel(a.dc, x, y, Distinct(y * kW + x));
        want.push_back(Shown(depth, Distinct(y * kW + x)));
      }
    EXPECT_EQ(ReadBack(a.bitmap, kW, kH), want);
    EXPECT_EQ(GetPixel(a.dc, 19, 19), Shown(depth, Distinct(399)));

    // Blits from two sources of 200 colours each meet in a third bitmap.
    MemDC b = MakeMemDC(kW, kH / 2), c = MakeMemDC(kW, kH / 2), d = MakeMemDC(kW, kH);
    BitBlt(b.dc, 0, 0, kW, kH / 2, a.dc, 0, 0, SRCCOPY);
    BitBlt(c.dc, 0, 0, kW, kH / 2, a.dc, 0, kH / 2, SRCCOPY);
    BitBlt(d.dc, 0, 0, kW, kH / 2, b.dc, 0, 0, SRCCOPY);
    BitBlt(d.dc, 0, kH / 2, kW, kH / 2, c.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(ReadBack(d.bitmap, kW, kH), want);
    // A raster operation that mixes pixels works on their values.
    PatBlt(d.dc, 0, 0, kW, 1, DSTINVERT);
    COLORREF inverted = depth == 16 ? plat::gdi::From565(~plat::gdi::To565(Distinct(3)) & 0xFFFFu)
                                    : Distinct(3) ^ 0xFFFFFF;
    EXPECT_EQ(GetPixel(d.dc, 3, 0), inverted);
    EXPECT_EQ(GetPixel(d.dc, 3, 1), want[kW + 3]);
    for (MemDC* m : {&a, &b, &c, &d}) {
      SelectObject(m->dc, m->previous);
      DeleteDC(m->dc);
      DeleteObject(m->bitmap);
    }
  }
}

TEST_F(GdiTest, PaletteRowsThroughALineBitmapKeepOneBytePerPixel) {
  for (int depth : {16, 24}) {
    SCOPED_TRACE(depth);
    Init(depth);
    constexpr int kW = 300, kH = 6;
    HDC screen = plat::gdi::CreateScreenDC();
    HBITMAP image = CreateCompatibleBitmap(screen, kW, kH);
    HBITMAP line = CreateCompatibleBitmap(screen, kW, 1);
    DeleteDC(screen);
    HDC imageDC = CreateCompatibleDC(0), lineDC = CreateCompatibleDC(0);
    HGDIOBJ oldImage = SelectObject(imageDC, image);
    // Two palettes of 256 colours, none of them black (a new bitmap's colour) and none shared.
    std::vector<COLORREF> colorsA, colorsB;
    for (int i = 0; i < 256; ++i) {
      colorsA.push_back(RGB(i, 255 - i, 17));
      colorsB.push_back(RGB(i, 3, 255 - i));
    }
    HPALETTE palA = MakePalette(colorsA), palB = MakePalette(colorsB);
    DibHeader dib(kW, 1, 8);
    for (unsigned k = 0; k < 256; ++k) dib.SetIndex(k, static_cast<WORD>(k));
    std::vector<COLORREF> want(kW * kH);
    auto drawRows = [&](HPALETTE pal, const std::vector<COLORREF>& colors, int from, int to) {
      SelectPalette(lineDC, pal, FALSE);
      SelectPalette(imageDC, pal, FALSE);
      for (int y = from; y < to; ++y) {
        std::vector<std::uint8_t> row(kW);
        for (int x = 0; x < kW; ++x) {
          row[x] = static_cast<std::uint8_t>(x * 7 + y * 3);
          want[y * kW + x] = Shown(depth, colors[row[x]]);
        }
        ASSERT_EQ(SetDIBits(lineDC, line, 0, 1, row.data(), dib.info(), DIB_PAL_COLORS), 1);
        HGDIOBJ kept = SelectObject(lineDC, line);
        BitBlt(imageDC, 0, y, kW, 1, lineDC, 0, 0, SRCCOPY);
        SelectObject(lineDC, kept);
      }
    };

    // The background in a palette colour, then every row.
    SelectPalette(imageDC, palA, FALSE);
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(5));
    HGDIOBJ oldBrush = SelectObject(imageDC, brush);
    PatBlt(imageDC, 0, 0, kW, kH, PATCOPY);
    SelectObject(imageDC, oldBrush);
    DeleteObject(brush);
    EXPECT_EQ(GetPixel(imageDC, 7, 3), Shown(depth, colorsA[5]));
    drawRows(palA, colorsA, 0, kH);
    EXPECT_EQ(ReadBack(image, kW, kH), want);
    EXPECT_TRUE(plat::gdi::IsIndexed(SurfaceOf(image)));
    EXPECT_TRUE(plat::gdi::IsIndexed(SurfaceOf(line)));

    // Rows in 256 other colours: the line bitmap, each of whose rows replaces the last, takes
    // the new colours in place of the old; the picture holds both palettes at once part
    // way, every pixel still right.
    drawRows(palB, colorsB, 0, kH / 2);
    EXPECT_EQ(ReadBack(image, kW, kH), want);
    EXPECT_TRUE(plat::gdi::IsIndexed(SurfaceOf(line)));
    drawRows(palA, colorsA, 1, kH);
    EXPECT_EQ(ReadBack(image, kW, kH), want);
    EXPECT_EQ(GetPixel(imageDC, 11, kH - 1), want[(kH - 1) * kW + 11]);

    SelectObject(imageDC, oldImage);
    DeleteDC(imageDC);
    DeleteDC(lineDC);
    DeleteObject(image);
    DeleteObject(line);
    DeleteObject(palA);
    DeleteObject(palB);
  }
}

// Rows of a 256-colour line bitmap that use a few of its colours each, copied into a bitmap
// of colours of its own (as a window's frame has): only the colours drawn take places in its
// table, so it keeps one byte a pixel over many rows and tables, every pixel right.
TEST_F(GdiTest, RowsOfFewColoursFromFullTablesTakeOnlyTheColoursDrawn) {
  for (int depth : {16, 24}) {
    SCOPED_TRACE(depth);
    Init(depth);
    constexpr int kW = 64, kH = 40;
    MemDC image = MakeMemDC(kW, kH);
    for (int i = 0; i < 20; ++i) {
      HBRUSH brush = CreateSolidBrush(RGB(250 - i, 3 * i, 100));  // 20 colours of its own
      RECT r{i, 0, i + 1, kH};
      FillRect(image.dc, &r, brush);
      DeleteObject(brush);
    }
    MemDC line = MakeMemDC(kW, 1);
    DibHeader dib(kW, 1, 8);
    std::vector<COLORREF> want(std::size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) want[std::size_t(y) * kW + x] = GetPixel(image.dc, x, y);
    for (int y = 0; y < kH; ++y) {
      // A table of 256 colours of which the row uses three: each row's table is new.
      std::vector<COLORREF> table;
      for (int k = 0; k < 256; ++k) table.push_back(RGB(k, y * 6, 255 - k));
      for (int k = 0; k < 256; ++k) {
        const COLORREF c = table[std::size_t(k)];
        const RGBQUAD q{GetBValue(c), GetGValue(c), GetRValue(c), 0};
        std::memcpy(dib.table + 4 * k, &q, 4);
      }
      std::vector<std::uint8_t> row(kW);
      for (int x = 0; x < kW; ++x) row[std::size_t(x)] = std::uint8_t((x / 22) * 100 + 7);
      ASSERT_EQ(SetDIBits(line.dc, line.bitmap, 0, 1, row.data(), dib.info(), DIB_RGB_COLORS), 1);
      BitBlt(image.dc, 20, y, kW - 20, 1, line.dc, 20, 0, SRCCOPY);
      for (int x = 20; x < kW; ++x)
        want[std::size_t(y) * kW + x] = Shown(depth, table[row[std::size_t(x)]]);
    }
    SelectObject(image.dc, image.previous);
    EXPECT_EQ(ReadBack(image.bitmap, kW, kH), want);
    EXPECT_TRUE(plat::gdi::IsIndexed(SurfaceOf(image.bitmap)));
    EXPECT_LE(SurfaceOf(image.bitmap).colors.size(), 20u + 3u * kH + 1u);
    DeleteDC(image.dc);
    DeleteObject(image.bitmap);
    SelectObject(line.dc, line.previous);
    DeleteDC(line.dc);
    DeleteObject(line.bitmap);
  }
}

// Bitmaps read a band of rows at a time, as a BMP is written: each band has the colours of
// its own bitmap, whatever was read before with the same depth (the word-a-step writer is
// kept from call to call only for the same table), also where the bitmap is large enough
// for the two-pixel table at 24 bits.
TEST_F(GdiTest, BandsOfTwoBitmapsReadBackEachTheirOwnColours) {
  constexpr int kW = 1200, kH = 900;  // 1.08 million pixels
  constexpr int kBand = 100;
  const COLORREF colours[2][2] = {{RGB(200, 10, 30), RGB(5, 90, 250)},
                                  {RGB(1, 2, 3), RGB(250, 240, 230)}};
  MemDC a = MakeMemDC(kW, kH, colours[0][0]);
  MemDC b = MakeMemDC(kW, kH, colours[1][0]);
  // Every third row in the second colour, with a last pixel of the first: the rows of each
  // band differ, and its word-a-step part and its tail both count.
  for (MemDC* m : {&a, &b}) {
    const COLORREF second = colours[m == &a ? 0 : 1][1];
    for (int y = 0; y < kH; y += 3) {
      const HBRUSH brush = CreateSolidBrush(second);
      const RECT r = {0, y, kW - 1, y + 1};
      FillRect(m->dc, &r, brush);
      DeleteObject(brush);
    }
  }
  const std::size_t stride = Stride(kW, 24);
  std::vector<std::uint8_t> bits(stride * kBand);
  HDC screen = plat::gdi::CreateScreenDC();
  for (int first = 0; first < kH; first += kBand) {
    for (int which : {0, 1}) {
      const MemDC& m = which == 0 ? a : b;
      DibHeader dib(kW, kH, 24);
      ASSERT_EQ(GetDIBits(screen, m.bitmap, first, kBand, bits.data(), dib.info(), DIB_RGB_COLORS),
                kBand);
      for (int i = 0; i < kBand; ++i) {
        const int y = kH - 1 - (first + i);  // bottom-up
        const std::uint8_t* row = bits.data() + stride * i;
        for (int x : {0, 1, 2, 601, kW - 2, kW - 1}) {
          const COLORREF want = colours[which][y % 3 == 0 && x < kW - 1 ? 1 : 0];
          ASSERT_EQ(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]), want)
              << "bitmap " << which << " x " << x << " y " << y;
        }
      }
    }
  }
  DeleteDC(screen);
}

}  // namespace
}  // namespace gdi_test

// Blits: clipping at the edges of both bitmaps, the raster operations, monochrome
// conversion, and window DCs with their origin, clip rectangle and detachment.
#include "gdi_fixture.h"

namespace gdi_test {
namespace {

// Red carries the column and green the row, so a pixel fetched from the wrong place shows which
// coordinate slipped: (0, 0) is RGB(10, 20, 99) and (3, 2) is RGB(13, 22, 99). None of them is the
// white that fills the destination.
COLORREF SourceColor(int x, int y) {
  return RGB(static_cast<BYTE>(10 + x), static_cast<BYTE>(20 + y), 99);
}

TEST_F(GdiTest, BitBltClipsToBothBitmaps) {
  const int sw = 4, sh = 3, dw = 6, dh = 5;
  MemDC src = MakeMemDC(sw, sh);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) SetPixel(src.dc, x, y, SourceColor(x, y));
  // The first four numbers place the rectangle in the destination, sx and sy its corner in the
  // source. With {-2, -1, 4, 3, 0, 0} destination (0, 0) gets source (2, 1). With {1, 1, 9, 9, -2,
  // -1} the first painted pixel is (3, 2), which gets source (0, 0). {-9, 0, 4, 3, 0, 0} misses
  // the destination altogether.
  struct Case {
    int x, y, w, h, sx, sy;
  } cases[] = {
      {0, 0, 4, 3, 0, 0}, {-2, -1, 4, 3, 0, 0}, {4, 3, 4, 3, 0, 0},  {1, 1, 9, 9, -2, -1},
      {0, 0, 6, 5, 2, 1}, {5, 4, 1, 1, 3, 2},   {-9, 0, 4, 3, 0, 0}, {2, 2, 3, 3, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from "
                                      << c.sx << "," << c.sy);
    // A new white destination for each case, so whatever the blit leaves alone can be told from a
    // copied pixel.
    MemDC dst = MakeMemDC(dw, dh, RGB(255, 255, 255));
    // A blit that is clipped away completely still reports success.
    EXPECT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY));
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        // Goes back from the destination pixel to the source pixel it should show; the copy
        // happens only where both lie inside their bitmaps and the rectangle.
        int u = x - c.x + c.sx, v = y - c.y + c.sy;
        bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && u >= 0 && u < sw &&
                      v >= 0 && v < sh;
        ASSERT_EQ(GetPixel(dst.dc, x, y), inside ? SourceColor(u, v) : RGB(255, 255, 255))
            << "at " << x << "," << y;
      }
    // Column dw is one past the right edge: reading outside the bitmap gives CLR_INVALID, not a
    // colour.
    EXPECT_EQ(GetPixel(dst.dc, dw, 0), CLR_INVALID);
    // DeleteObject refuses a selected bitmap, so the previous one goes back into the DC first.
    SelectObject(dst.dc, dst.previous);
    DeleteDC(dst.dc);
    DeleteObject(dst.bitmap);
  }
}

TEST_F(GdiTest, OverlappingBlitWithinOneBitmap) {
  MemDC m = MakeMemDC(1, 5, RGB(0, 0, 0));
  for (int y = 0; y < 5; ++y) SetPixel(m.dc, 0, y, RGB(0, 0, static_cast<BYTE>(y + 1)));
  // Source rows 0 to 3 go to rows 1 to 4 of the same bitmap. A plain copy from the top down would
  // read rows it had just overwritten and spread the value 1 over all of them.
  BitBlt(m.dc, 0, 1, 1, 4, m.dc, 0, 0, SRCCOPY);  // move everything down by one row
  // Row y now holds what row y - 1 held, which was (y - 1) + 1 = y.
  for (int y = 1; y < 5; ++y) EXPECT_EQ(GetPixel(m.dc, 0, y), RGB(0, 0, y)) << y;
}

TEST_F(GdiTest, RasterOperationsCombinePatternSourceAndDestination) {
  // The bit patterns overlap only in part, so the operations can be told apart: s | d is RGB(0xFC,
  // 0x3F, 0x5F), s & d is RGB(0xC0, 0x03, 0x05) and s ^ d is RGB(0x3C, 0x3C, 0x5A).
  const COLORREF d = RGB(0xF0, 0x0F, 0x55), s = RGB(0xCC, 0x33, 0x0F), p = RGB(0xAA, 0x81, 0x18);
  // The mask drops the top byte, which the complement would set and which is no part of an RGB
  // colour.
  auto invert = [](COLORREF c) { return ~c & 0xFFFFFF; };
  struct Case {
    DWORD rop;
    COLORREF expected;
  } cases[] = {
      {SRCCOPY, s},           {SRCPAINT, s | d},
      {SRCAND, s & d},        {SRCINVERT, s ^ d},
      {DSTINVERT, invert(d)}, {PATCOPY, p},
      {PATINVERT, p ^ d},     {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},  {0x00BB0226, invert(s) | d},  // MERGEPAINT
  };
  MemDC src = MakeMemDC(1, 1, s);
  for (const Case& c : cases) {
    // The destination is an operand as well as the result, so each operation needs one that still
    // holds d. The source is only read and can be shared.
    MemDC dst = MakeMemDC(1, 1, d);
    HBRUSH brush = CreateSolidBrush(p);
    HGDIOBJ old = SelectObject(dst.dc, brush);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), c.expected) << std::hex << c.rop;
    SelectObject(dst.dc, old);
    DeleteObject(brush);
  }
  // PatBlt refuses an operation that needs a source.
  EXPECT_FALSE(PatBlt(src.dc, 0, 0, 1, 1, SRCCOPY));
}

TEST_F(GdiTest, BlackAndWhiteOnAPaletteDisplayAreTheStaticEnds) {
  Init(8);
  MemDC m = MakeMemDC(2, 1, RGB(0, 0, 128));
  PatBlt(m.dc, 0, 0, 1, 1, WHITENESS);
  // Inverting the bits of the colour would give RGB(255, 255, 127). Pure yellow comes from
  // inverting the palette index: navy is static entry 4, and 255 - 4 = 251 is yellow.
  PatBlt(m.dc, 1, 0, 1, 1, DSTINVERT);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(255, 255, 0));  // the inverse of navy
}

TEST_F(GdiTest, MonochromeBlitsUseTheDcColours) {
  MemDC colour = MakeMemDC(3, 1, RGB(9, 9, 9));
  SetPixel(colour.dc, 1, 0, RGB(1, 2, 3));
  HDC monoDC = CreateCompatibleDC(0);
  HBITMAP mono = CreateCompatibleBitmap(monoDC, 3, 1);  // a fresh memory DC is monochrome
  BITMAP info{};
  GetObject(mono, sizeof info, &info);
  // The conversions below happen only if this bitmap really has one bit per pixel, so the test
  // stops here otherwise.
  ASSERT_EQ(info.bmBitsPixel, 1);
  HGDIOBJ old = SelectObject(monoDC, mono);
  // Colour to monochrome: the source's background colour becomes white, the rest black.
  SetBkColor(colour.dc, RGB(1, 2, 3));
  BitBlt(monoDC, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(monoDC, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(monoDC, 1, 0), RGB(255, 255, 255));
  // Monochrome to colour: 0 in the text colour, 1 in the background colour.
  SetTextColor(colour.dc, RGB(200, 0, 0));
  // The colours again come from the colour DC, now the destination. The bitmap kept only bits, so
  // the middle pixel does not return to RGB(1, 2, 3) but takes the new background colour.
  SetBkColor(colour.dc, RGB(0, 200, 0));
  BitBlt(colour.dc, 0, 0, 3, 1, monoDC, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(colour.dc, 0, 0), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(colour.dc, 1, 0), RGB(0, 200, 0));
  SelectObject(monoDC, old);
  DeleteObject(mono);
  DeleteDC(monoDC);
}

TEST_F(GdiTest, WindowDcDrawsAtItsOriginInsideItsClip) {
  auto surface = plat::gdi::NewSurface(40, 30);
  plat::gdi::WindowTarget target{surface, {10, 5}, {10, 5, 30, 20}};
  // The lambda captures target by reference, so the assignments to target further down reach the
  // DC without creating it again.
  HDC dc = plat::gdi::CreateWindowDC(42, [&] { return target; });
  EXPECT_EQ(plat::gdi::WindowOfDC(dc), 42);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc, red);
  // The rectangle reaches far beyond the surface on all sides, so only the clip rectangle bounds
  // what is painted.
  PatBlt(dc, -100, -100, 1000, 1000, PATCOPY);
  std::vector<std::uint32_t> rgb;
  plat::gdi::SurfaceToRgb(*surface, rgb);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
      // SurfaceToRgb gives 0x00RRGGBB, with red in the high byte, while a COLORREF has red in the
      // low one. The clip's right and bottom edges are exclusive.
      ASSERT_EQ(rgb[std::size_t(y) * 40 + x], inside ? 0xFF0000u : 0u) << x << "," << y;
    }
  // The window origin moves logical coordinates: logical (7, 3) is the client's corner.
  EXPECT_EQ(SetWindowOrg(dc, 7, 3), 0u);
  EXPECT_EQ(GetWindowOrg(dc), DWORD(MAKELONG(7, 3)));
  // A surface position is the logical one minus the window origin plus the target's origin: (7, 3)
  // lands on (10, 5) and (8, 4) on (11, 6), the two pixels read back below.
  SetPixel(dc, 7, 3, RGB(0, 0, 255));
  SetPixel(dc, 8, 4, RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 7, 3), RGB(0, 0, 255));
  plat::gdi::SurfaceToRgb(*surface, rgb);
  EXPECT_EQ(rgb[5 * 40 + 10], 0x0000FFu);
  EXPECT_EQ(rgb[6 * 40 + 11], 0x00FF00u);
  // The resolver is asked at every call: a moved window draws where it is now.
  target.origin = POINT{0, 0};
  target.clip = RECT{0, 0, 40, 30};
  // With the target's origin at (0, 0) the same logical point is now the first pixel of the
  // surface.
  SetPixel(dc, 7, 3, RGB(1, 1, 1));
  plat::gdi::SurfaceToRgb(*surface, rgb);
  EXPECT_EQ(rgb[0], 0x010101u);
  // A hidden window (no surface) and a detached DC draw nowhere, without failing.
  target.surface = nullptr;
  EXPECT_TRUE(PatBlt(dc, 0, 0, 5, 5, BLACKNESS));
  // The surface is put back before detaching, so that only the detachment can keep the next PatBlt
  // from whitening pixel 0.
  target.surface = surface;
  plat::gdi::DetachWindowDC(dc);
  EXPECT_TRUE(PatBlt(dc, 7, 3, 5, 5, WHITENESS));
  plat::gdi::SurfaceToRgb(*surface, rgb);
  EXPECT_EQ(rgb[0], 0x010101u);
  DeleteDC(dc);
  // The brush was never deselected; deleting the DC released it.
  EXPECT_TRUE(DeleteObject(red));
}

TEST_F(GdiTest, RowBlitsIntoWindowAndImage) {
  // The decoder's path: a one-line bitmap filled by SetDIBits, copied into a scrolled window
  // and into the picture.
  for (int depth : {8, 24}) {
    Init(depth);
    auto surface = plat::gdi::NewSurface(20, 10);
    HDC win = plat::gdi::CreateWindowDC(1, [&] {
      return plat::gdi::WindowTarget{surface, {0, 0}, {0, 0, 20, 10}};
    });
    HBITMAP line = CreateCompatibleBitmap(win, 8, 1);
    HBITMAP image = CreateCompatibleBitmap(win, 8, 8);
    HDC lineDC = CreateCompatibleDC(0), imageDC = CreateCompatibleDC(0);
    SelectObject(imageDC, image);
    HPALETTE pal = MakePalette({RGB(12, 34, 56), RGB(200, 100, 50)});
    // DIB_PAL_COLORS looks colours up in the palette of the DC it is given, so lineDC needs pal
    // before SetDIBits runs.
    for (HDC dc : {lineDC, imageDC, win}) SelectPalette(dc, pal, FALSE);
    RealizePalette(win);
    DibHeader dib(8, 1, 8);
    dib.header.biClrUsed = 2;
    // The colour table holds palette indices here, not colours: a pixel of 1 leads to table entry
    // 1, then to palette entry 1, RGB(200, 100, 50).
    dib.SetIndex(0, 0);
    dib.SetIndex(1, 1);
    std::uint8_t row[8] = {0, 1, 1, 0, 1, 0, 0, 1};
    // SetDIBits wants a bitmap that is not selected into a DC, so the line is filled first and
    // selected afterwards.
    SetDIBits(lineDC, line, 0, 1, row, dib.info(), DIB_PAL_COLORS);
    HGDIOBJ old = SelectObject(lineDC, line);
    SetWindowOrg(win, 2, 3);  // scrolled by (2, 3)
    BitBlt(win, 0, 4, 8, 1, lineDC, 0, 0, SRCCOPY);
    BitBlt(imageDC, 0, 4, 8, 1, lineDC, 0, 0, SRCCOPY);
    SelectObject(lineDC, old);
    for (int x = 0; x < 8; ++x) {
      COLORREF want = row[x] ? RGB(200, 100, 50) : RGB(12, 34, 56);
      EXPECT_EQ(GetPixel(imageDC, x, 4), want) << depth << " " << x;
      // Columns 0 and 1 are scrolled off to the left, at surface x -2 and -1, so they cannot be
      // read back; column 2 is the first visible one.
      EXPECT_EQ(GetPixel(win, x, 4), x >= 2 ? want : CLR_INVALID) << depth << " " << x;
    }
    // The DCs go first, because image and pal are still selected and could not be deleted before.
    for (HDC dc : {lineDC, imageDC, win}) DeleteDC(dc);
    DeleteObject(line);
    DeleteObject(image);
    DeleteObject(pal);
  }
}

}  // namespace
}  // namespace gdi_test

// Palettes: colour matching, out-of-range indices, realisation into the system palette of
// an 8-bit display, and what the colours of each depth resolve to.
#include <array>

#include "gdi_fixture.h"

namespace gdi_test {
namespace {

class PaletteTest : public GdiTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { Init(GetParam()); }
};

TEST_P(PaletteTest, IndexBeyondTheEntriesDrawsBlack) {
  MemDC m = MakeMemDC(4, 1);
  HPALETTE pal = MakePalette({RGB(255, 0, 0), RGB(0, 0, 255), RGB(10, 200, 30)});
  SelectPalette(m.dc, pal, FALSE);
  RealizePalette(m.dc);
  struct Case {
    WORD index;
    COLORREF expected;
  } cases[] = {{2, RGB(10, 200, 30)}, {3, RGB(0, 0, 0)}, {200, RGB(0, 0, 0)}, {0, RGB(255, 0, 0)}};
  for (const Case& c : cases) {
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(c.index));
    HGDIOBJ old = SelectObject(m.dc, brush);
    PatBlt(m.dc, 0, 0, 1, 1, PATCOPY);
    SelectObject(m.dc, old);
    DeleteObject(brush);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), c.expected) << "index " << c.index;
  }
  // The same through a DIB_PAL_COLORS colour table: word 7 names no entry.
  DibHeader dib(4, 1, 8);
  dib.header.biClrUsed = 2;
  dib.SetIndex(0, 7);
  dib.SetIndex(1, 1);
  std::uint8_t row[4] = {0, 1, 5, 1};  // pixel 5 lies past the two-entry table
  ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 1, row, dib.info(), DIB_PAL_COLORS), 1);
  EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(m.dc, 2, 0), RGB(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Depths, PaletteTest, ::testing::Values(8, 24));

TEST_F(GdiTest, NearestPaletteIndexTakesTheLowestOnATie) {
  HPALETTE pal =
      MakePalette({RGB(0, 0, 0), RGB(10, 0, 0), RGB(20, 0, 0), RGB(10, 0, 0), RGB(0, 0, 200)});
  struct Case {
    COLORREF color;
    UINT expected;
  } cases[] = {
      {RGB(15, 0, 0), 1},  // 1 and 2 both at distance 25
      {RGB(10, 0, 0), 1},  // exact at 1 and 3
      {RGB(5, 0, 0), 0},   // 0 and 1 tie
      {RGB(16, 0, 0), 2},      {RGB(0, 0, 150), 4},
      {RGB(255, 255, 255), 4},  // 200^2 + ... : blue is nearer than red 20
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetNearestPaletteIndex(pal, c.color), c.expected) << std::hex << c.color;
  PALETTEENTRY e[2];
  EXPECT_EQ(GetPaletteEntries(pal, 3, 5, e), 2u);  // only two entries from 3 on
  EXPECT_EQ(e[1].peBlue, 200);
  WORD count = 0;
  EXPECT_EQ(GetObject(pal, sizeof count, &count), 2);
  EXPECT_EQ(count, 5);
}

TEST_F(GdiTest, RealizePaletteCountsTheSystemEntriesItChanges) {
  Init(8);
  HDC dc = CreateCompatibleDC(0);
  std::vector<HWND> notified;
  plat::gdi::SetPaletteChangedHook([&](HWND w) { notified.push_back(w); });
  // Red and white are static colours; the other three need entries of their own, and the
  // duplicate shares one.
  HPALETTE pal = MakePalette(
      {RGB(255, 0, 0), RGB(1, 2, 3), RGB(4, 5, 6), RGB(255, 255, 255), RGB(7, 8, 9), RGB(4, 5, 6)});
  SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(RealizePalette(dc), 3u);
  EXPECT_EQ(notified.size(), 1u);
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_EQ(notified.size(), 1u);

  std::array<PALETTEENTRY, 256> sys{};
  ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys.data()), 256u);
  int found = 0;
  for (unsigned i = 10; i < 246; ++i)
    for (COLORREF c : {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)})
      if (RGB(sys[i].peRed, sys[i].peGreen, sys[i].peBlue) == c && sys[i].peFlags == 0) ++found;
  EXPECT_EQ(found, 3);

  // A background realisation changes nothing and maps to what the system holds.
  HPALETTE other = MakePalette({RGB(100, 100, 100), RGB(1, 2, 3)});
  HDC dc2 = CreateCompatibleDC(0);
  SelectPalette(dc2, other, TRUE);
  EXPECT_EQ(RealizePalette(dc2), 0u);
  HBITMAP bmp = CreateBitmap(2, 1, 1, 8, nullptr);
  HGDIOBJ old = SelectObject(dc2, bmp);
  SetPixel(dc2, 0, 0, PALETTEINDEX(1));
  EXPECT_EQ(GetPixel(dc2, 0, 0), RGB(1, 2, 3));
  SetPixel(dc2, 1, 0, PALETTEINDEX(0));  // grey 100 is not in the system palette
  EXPECT_EQ(GetPixel(dc2, 1, 0), RGB(128, 128, 128));
  SelectObject(dc2, old);
  DeleteObject(bmp);
  DeleteDC(dc2);
  DeleteDC(dc);
}

TEST_F(GdiTest, StaticColoursAndColourMatchingAtEightBits) {
  Init(8);
  HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
  std::array<PALETTEENTRY, 256> sys{};
  GetSystemPaletteEntries(dc, 0, 256, sys.data());
  EXPECT_EQ(RGB(sys[0].peRed, sys[0].peGreen, sys[0].peBlue), RGB(0, 0, 0));
  EXPECT_EQ(RGB(sys[7].peRed, sys[7].peGreen, sys[7].peBlue), RGB(192, 192, 192));
  EXPECT_EQ(RGB(sys[249].peRed, sys[249].peGreen, sys[249].peBlue), RGB(255, 0, 0));
  EXPECT_EQ(RGB(sys[255].peRed, sys[255].peGreen, sys[255].peBlue), RGB(255, 255, 255));
  // The default palette is the twenty static colours, in system order.
  HPALETTE def = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  std::array<PALETTEENTRY, 20> entries{};
  ASSERT_EQ(GetPaletteEntries(def, 0, 20, entries.data()), 20u);
  for (unsigned i = 0; i < 20; ++i) {
    unsigned s = i < 10 ? i : 236 + i;
    EXPECT_EQ(EntryColor(entries[i]), EntryColor(sys[s])) << i;
  }

  HPALETTE pal = MakePalette({RGB(50, 60, 70)});
  SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  HBITMAP bmp = CreateBitmap(3, 1, 1, 8, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  // Plain RGB takes the nearest colour the system holds, PALETTERGB the nearest entry.
  SetPixel(dc, 0, 0, RGB(52, 60, 70));
  SetPixel(dc, 1, 0, PALETTERGB(250, 250, 250));
  SetPixel(dc, 2, 0, RGB(250, 10, 10));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(50, 60, 70));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(50, 60, 70));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST_F(GdiTest, UpdateColorsKeepsWhatAWindowShowedWhenItsEntriesAreTaken) {
  Init(8);
  auto surface = plat::gdi::NewSurface(4, 1);
  HDC win = plat::gdi::CreateWindowDC(7, [&] {
    return plat::gdi::WindowTarget{surface, {0, 0}, {0, 0, 4, 1}};
  });
  // Fill every free system entry with a palette of 236 colours, then draw its first one.
  std::vector<COLORREF> colors;
  for (int i = 0; i < 236; ++i) colors.push_back(RGB(3 + i, 1, 1));
  HPALETTE first = MakePalette(colors);
  SelectPalette(win, first, FALSE);
  EXPECT_EQ(RealizePalette(win), 236u);
  SetPixel(win, 0, 0, PALETTEINDEX(0));
  std::vector<std::uint32_t> rgb;
  plat::gdi::SurfaceToRgb(*surface, rgb);
  EXPECT_EQ(rgb[0], 0x030101u);
  // Another palette in the foreground needs one entry and takes the first one.
  HDC other = CreateCompatibleDC(0);
  HPALETTE second = MakePalette({RGB(0, 250, 250)});
  SelectPalette(other, second, FALSE);
  EXPECT_EQ(RealizePalette(other), 1u);
  plat::gdi::SurfaceToRgb(*surface, rgb);
  EXPECT_EQ(rgb[0], 0x00FAFAu);  // the window now shows the new colour
  UpdateColors(win);
  plat::gdi::SurfaceToRgb(*surface, rgb);
  EXPECT_EQ(rgb[0], 0x040101u);  // the nearest colour still in the system palette
  // Realising the first palette again takes its entry back: one change.
  EXPECT_EQ(RealizePalette(win), 1u);
  EXPECT_EQ(RealizePalette(win), 0u);
  DeleteDC(other);
  DeleteDC(win);
}

}  // namespace
}  // namespace gdi_test

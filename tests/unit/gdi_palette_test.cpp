// Palettes: colour matching, out-of-range indices, realisation into the system palette of
// an 8-bit display, and what the colours of each depth resolve to.
#include <array>
#include <vector>

#include "gdi/objects.h"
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

// The rule of foreground realisation, written as plainly as it is said: each entry takes
// the lowest system index of the first kind that has one (a static entry of its colour, one
// this realisation claimed for its colour, a used entry of its colour, a free entry, any
// entry not claimed yet), or else the nearest colour among the static and claimed entries.
struct SystemModel {
  std::array<PALETTEENTRY, 256> colors{};
  std::array<bool, 256> used{};
  static bool Static(unsigned k) { return k < 10 || k >= 246; }
  static bool Same(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
  }
  unsigned Realize(const std::vector<PALETTEENTRY>& entries, std::vector<std::uint8_t>& mapping) {
    std::array<bool, 256> claimed{};
    auto next = *this;
    mapping.assign(entries.size(), 0);
    auto first = [](auto&& accept) {
      for (unsigned k = 0; k < 256; ++k)
        if (accept(k)) return int(k);
      return -1;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const PALETTEENTRY& e = entries[i];
      if (e.peFlags & PC_EXPLICIT) {
        mapping[i] = e.peRed;
        continue;
      }
      int s = -1;
      if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE))) {
        s = first([&](unsigned k) { return Static(k) && Same(next.colors[k], e); });
        if (s < 0) s = first([&](unsigned k) { return claimed[k] && Same(next.colors[k], e); });
        if (s < 0)
          s = first(
              [&](unsigned k) { return !Static(k) && next.used[k] && Same(next.colors[k], e); });
      }
      if (s < 0) s = first([&](unsigned k) { return !Static(k) && !claimed[k] && !next.used[k]; });
      if (s < 0) s = first([&](unsigned k) { return !Static(k) && !claimed[k]; });
      if (s < 0) {
        unsigned best = 0, bestDistance = ~0u;
        for (unsigned k = 0; k < 256; ++k) {
          if (!Static(k) && !claimed[k]) continue;
          int dr = next.colors[k].peRed - e.peRed, dg = next.colors[k].peGreen - e.peGreen,
              db = next.colors[k].peBlue - e.peBlue;
          unsigned d = unsigned(dr * dr + dg * dg + db * db);
          if (d < bestDistance) bestDistance = d, best = k;
        }
        mapping[i] = std::uint8_t(best);
        continue;
      }
      if (!Static(unsigned(s))) {
        claimed[s] = true;
        next.colors[s] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
        next.used[s] = true;
      }
      mapping[i] = std::uint8_t(s);
    }
    unsigned changed = 0;
    for (unsigned k = 0; k < 256; ++k)
      if (next.used[k] != used[k] || !Same(next.colors[k], colors[k])) ++changed;
    *this = next;
    return changed;
  }
};

// Palettes of every size up to past the free entries, with colours drawn from a small set
// (so entries repeat each other, the static colours and what other palettes left) and every
// kind of flag, realised one after another, some again after their entries changed: the
// system palette, the count of changed entries and each entry's system index are the rule's.
TEST_F(GdiTest, ForegroundRealisationFollowsTheRuleEntryByEntry) {
  Init(8);
  HDC dc = CreateCompatibleDC(0);
  SystemModel model;
  ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, model.colors.data()), 256u);
  for (unsigned k = 0; k < 256; ++k) model.used[k] = SystemModel::Static(k);
  std::uint32_t seed = 12345;
  auto random = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::vector<PALETTEENTRY> statics;  // the twenty static colours
  for (unsigned k = 0; k < 256; ++k)
    if (SystemModel::Static(k)) statics.push_back(model.colors[k]);
  std::vector<HPALETTE> palettes;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const unsigned sizes[] = {1, 3, 20, 120, 200, 236, 256, 300};
    const unsigned size = sizes[random(8)];
    std::vector<PALETTEENTRY> entries(size);
    for (PALETTEENTRY& e : entries) {
      switch (random(6)) {
        case 0: e = statics[random(unsigned(statics.size()))]; break;
        default: {
          const unsigned c = random(400);  // a small set: repeats within and across palettes
          e = PALETTEENTRY{BYTE(c * 37), BYTE(c / 2), BYTE(c * 11), 0};
        }
      }
      const unsigned flag = random(20);
      e.peFlags = flag == 0 ? PC_NOCOLLAPSE : flag == 1 ? PC_RESERVED : flag == 2 ? PC_EXPLICIT : 0;
    }
    HPALETTE pal = 0;
    if (!palettes.empty() && random(3) == 0) {
      // An earlier palette, its entries changed.
      pal = palettes[random(unsigned(palettes.size()))];
      entries.resize(GetPaletteEntries(pal, 0, 0, nullptr));
      for (PALETTEENTRY& e : entries) e.peFlags &= PC_EXPLICIT;  // keeps its flags simple
      SetPaletteEntries(pal, 0, UINT(entries.size()), entries.data());
    } else {
      std::vector<std::uint8_t> block(4 + 4 * entries.size());
      auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
      log->palVersion = 0x300;
      log->palNumEntries = WORD(entries.size());
      std::copy(entries.begin(), entries.end(), log->palPalEntry);
      pal = CreatePalette(log);
      palettes.push_back(pal);
    }
    std::vector<PALETTEENTRY> now(GetPaletteEntries(pal, 0, 0, nullptr));
    GetPaletteEntries(pal, 0, UINT(now.size()), now.data());
    std::vector<std::uint8_t> want;
    const unsigned wantChanged = model.Realize(now, want);
    HGDIOBJ old = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(RealizePalette(dc), wantChanged);
    SelectPalette(dc, static_cast<HPALETTE>(old), FALSE);
    std::array<PALETTEENTRY, 256> sys{};
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys.data()), 256u);
    int wrongColors = 0;
    for (unsigned k = 0; k < 256; ++k) wrongColors += !SystemModel::Same(sys[k], model.colors[k]);
    EXPECT_EQ(wrongColors, 0);
    auto* obj = plat::gdi::Lookup<plat::gdi::PaletteObj>(pal, plat::Kind::Palette);
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->toSystem == want);
  }
  for (HPALETTE pal : palettes) DeleteObject(pal);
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

// The header, the logical screen and image descriptors, the LineDib's depth and layout, and
// the palettes made from colour tables.
#include <cstring>

#include "gif_fixture.h"

namespace giftest {
namespace {

using DescriptorTest = GifFixture;

// Reads word `i` of the area that starts straight after the 40-byte header of the locked LineDib.
// The same bytes first hold the staged RGBQUAD colours; once a palette has been made from them,
// the tests expect word `i` to hold the value `i`.
WORD IndexWord(int i) {
  const BYTE* area = reinterpret_cast<const BYTE*>(lineDib) + 40;
  WORD w;
  std::memcpy(&w, area + 2 * i, sizeof w);
  return w;
}

TEST_F(DescriptorTest, TableSizeFieldGivesDepthAndCapacityWithOrWithoutTheTable) {
  struct Case {
    int sizeField;
    int colours, bits, capacity;
  };
  // Size field n stands for 2^(n+1) colours, and the depth is the smallest of 1, 4 and 8 bits that
  // can index them. Field 2 means 8 colours, which need 4 bits, so the capacity is 16 while
  // biClrUsed stays 8.
  const Case cases[] = {{0, 2, 1, 2},    {1, 4, 4, 16},   {2, 8, 4, 16},   {3, 16, 4, 16},
                        {4, 32, 8, 256}, {5, 64, 8, 256}, {7, 256, 8, 256}};
  for (const Case& c : cases) {
    for (bool withTable : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "size field " << c.sizeField << " table " << withTable);
      qwtest::ScreenDesc s;
      s.width = 10;
      s.height = 3;
      s.sizeField = c.sizeField;
      s.sortFlag = withTable;  // the sort flag changes nothing that is read
      // Without a table the size field alone still has to give the depth, so the expectations
      // differ just for the palette and globalColorCount.
      if (withTable) s.globalTable = qwtest::TestPalette(c.colours);
      Open(qwtest::GifWriter().Screen(s).Trailer());
      ASSERT_EQ(ReadScreenHeader(), 1);
      EXPECT_EQ(lineDib->biBitCount, c.bits);
      EXPECT_EQ(tableCapacity, c.capacity);
      EXPECT_EQ(lineDib->biClrUsed, static_cast<DWORD>(c.colours));
      EXPECT_EQ(DisplaySurfaces.globalColorCount, withTable ? c.colours : 0);
      EXPECT_EQ(DisplaySurfaces.hpalGlobal != 0, withTable);
      // The pixel row starts after room for the full capacity, not after the colours in use: 4
      // colours at 4 bits give 40 + 4 * 16 = 104, not 56.
      EXPECT_EQ(lineBits, reinterpret_cast<BYTE*>(lineDib) + 40 + 4 * c.capacity);
      // The whole table was read: the trailer comes next.
      EXPECT_EQ(ReadGifByte(), 0x3B);
      if (withTable) {
        PALETTEENTRY pe[256];
        ASSERT_EQ(GetPaletteEntries(DisplaySurfaces.hpalGlobal, 0, c.colours, pe),
                  static_cast<UINT>(c.colours));
        const auto expect = qwtest::TestPalette(c.colours);
        for (int i = 0; i < c.colours; ++i) {
          EXPECT_EQ(pe[i].peRed, expect[i].r);
          EXPECT_EQ(pe[i].peBlue, expect[i].b);
          EXPECT_EQ(IndexWord(i), i);
        }
        DeleteObject(DisplaySurfaces.hpalGlobal);
        DisplaySurfaces.hpalGlobal = 0;
      }
      // TearDown does not free the LineDib and the next pass makes a new one, so each pass gives
      // back its own and clears the handle.
      GlobalUnlock(hLineDib);
      GlobalFree(hLineDib);
      hLineDib = 0;
    }
  }
}

// The expected value is width times depth divided by 8, with the remainder dropped and no rounding
// up to the four-byte boundary of DIB rows: 80 / 8 = 10, 40 / 8 = 5 and 10 / 8 = 1.
TEST_F(DescriptorTest, SizeImageIsTheBareQuotient) {
  const struct {
    int colours;
    DWORD sizeImage;
  } cases[] = {{256, 10}, {16, 5}, {2, 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(CreateLineDib(10, c.colours), 1);
    EXPECT_EQ(lineDib->biSizeImage, c.sizeImage) << c.colours << " colours";
    EXPECT_EQ(lineDib->biWidth, 10);
    EXPECT_EQ(lineDib->biHeight, 1);
    EXPECT_EQ(lineDib->biSize, 40u);
    GlobalUnlock(hLineDib);
    GlobalFree(hLineDib);
  }
}

TEST_F(DescriptorTest, PaletteOfFiveStagedColoursAndItsIndexTable) {
  ASSERT_EQ(CreateLineDib(4, 16), 1);
  auto* slots = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(lineDib) + 40);
  // An RGBQUAD is ordered blue, green, red. Slot 4 therefore holds blue 40, green 80 and red 120,
  // and a palette that mixed up red and blue would fail below.
  for (int i = 0; i < 5; ++i) slots[i] = RGBQUAD{BYTE(10 * i), BYTE(20 * i), BYTE(30 * i), 0};
  HPALETTE pal = CreateTablePalette(5);
  ASSERT_NE(pal, 0);
  PALETTEENTRY pe[5];
  ASSERT_EQ(GetPaletteEntries(pal, 0, 5, pe), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(pe[i].peRed, 30 * i);
    EXPECT_EQ(pe[i].peGreen, 20 * i);
    EXPECT_EQ(pe[i].peBlue, 10 * i);
    // The five words lie in the first 10 of the 20 bytes in which the colours were staged, so the
    // colours have to be read before the words replace them.
    EXPECT_EQ(IndexWord(i), i);
  }
  DeleteObject(pal);
  GlobalUnlock(hLineDib);
  GlobalFree(hLineDib);
}

TEST_F(DescriptorTest, SignatureAcceptsOnlyTheTwoVersions) {
  const struct {
    std::string version;
    int ok;
  } cases[] = {{"87a", 1}, {"89a", 1}, {"88a", 0}, {"87b", 0}, {"89A", 0}};
  for (const auto& c : cases) {
    Open(qwtest::GifWriter(c.version).Screen(Screen(4, 4, 2)).Trailer());
    EXPECT_EQ(ReadScreenHeader(), c.ok) << c.version;
    // An accepted header leaves a LineDib and a palette behind, while a refused one need not, so
    // each is released if it is there.
    if (hLineDib) {
      GlobalUnlock(hLineDib);
      GlobalFree(hLineDib);
      hLineDib = 0;
    }
    if (DisplaySurfaces.hpalGlobal) DeleteObject(DisplaySurfaces.hpalGlobal);
    DisplaySurfaces.hpalGlobal = 0;
  }
  auto lower = qwtest::GifWriter("89a").Screen(Screen(4, 4, 2)).Trailer().Bytes();
  lower[0] = 'g';
  OpenBytes(lower);
  EXPECT_EQ(ReadScreenHeader(), 0);
  // A header cut short, and a global table cut short.
  OpenBytes(qwtest::GifWriter().Screen(Screen(4, 4, 2)).TruncateAt(12).Bytes());
  // The signature takes 6 bytes and the screen descriptor 7, so 12 bytes are one too few.
  EXPECT_EQ(ReadScreenHeader(), 0);
  // The table alone would need 768 bytes after the first 13; the cut leaves 87 of them.
  OpenBytes(qwtest::GifWriter().Screen(Screen(4, 4, 256)).TruncateAt(100).Bytes());
  EXPECT_EQ(ReadScreenHeader(), 0);
  if (hLineDib) GlobalFree(hLineDib);
  hLineDib = 0;
}

TEST_F(DescriptorTest, ImageDescriptorFieldsAndLocalPalette) {
  qwtest::ImageDesc img;
  img.left = 3;
  // 260 and the width of 300 need both bytes of their little-endian fields. A reader that lost the
  // high byte would return 4 and 44.
  img.top = 260;
  img.width = 300;
  img.height = 2;
  img.interlace = true;
  img.localTable = qwtest::TestPalette(8, 5);
  img.pixels.assign(600, 1);
  Open(qwtest::GifWriter().Screen(Screen(400, 300, 16)).Image(img).Trailer());
  ASSERT_EQ(ReadScreenHeader(), 1);
  // The separator is consumed here because ReadImageDescriptor expects to start at the byte after
  // it.
  ASSERT_EQ(ReadGifByte(), 0x2C);
  ASSERT_EQ(ReadImageDescriptor(), 1);
  EXPECT_EQ(ImagePlacement.imageLeft, 3);
  EXPECT_EQ(ImagePlacement.imageTop, 260);
  EXPECT_EQ(ImagePlacement.imageWidth, 300);
  EXPECT_EQ(ImagePlacement.imageHeight, 2);
  EXPECT_EQ(ImagePlacement.interlaced, 1);
  EXPECT_EQ(ImagePlacement.localColorCount, 8);
  ASSERT_NE(DisplaySurfaces.hpalLocal, 0);
  PALETTEENTRY pe[8];
  ASSERT_EQ(GetPaletteEntries(DisplaySurfaces.hpalLocal, 0, 8, pe), 8u);
  EXPECT_EQ(pe[7].peGreen, img.localTable[7].g);
  // The image data follows the table: its minimum code size.
  EXPECT_EQ(ReadGifByte(), 3);
  DeleteObject(DisplaySurfaces.hpalLocal);
  DeleteObject(DisplaySurfaces.hpalGlobal);
  GlobalUnlock(hLineDib);
  GlobalFree(hLineDib);
}

TEST_F(DescriptorTest, ShortDescriptorOrLocalTableFails) {
  qwtest::ImageDesc img;
  img.localTable = qwtest::TestPalette(16);
  img.pixels = {0};
  const auto full = qwtest::GifWriter().Screen(Screen(4, 4, 16)).Image(img).Trailer().Bytes();
  // The image separator follows 13 bytes of signature and screen descriptor and 16 * 3 bytes of
  // global table, at offset 61.
  const std::size_t separator = 13 + 48;
  // The first cut leaves four of the nine descriptor bytes after the separator. The second leaves
  // the whole descriptor and 20 of the 48 bytes of the local table.
  for (std::size_t cut : {separator + 5, separator + 10 + 20}) {
    OpenBytes(std::vector<std::uint8_t>(full.begin(), full.begin() + cut));
    ASSERT_EQ(ReadScreenHeader(), 1);
    ASSERT_EQ(ReadGifByte(), 0x2C);
    EXPECT_EQ(ReadImageDescriptor(), 0) << "cut at " << cut;
    DeleteObject(DisplaySurfaces.hpalGlobal);
    GlobalUnlock(hLineDib);
    GlobalFree(hLineDib);
    hLineDib = 0;
  }
}

TEST_F(DescriptorTest, LocalTableLargerThanTheLineDibMakesItDeeper) {
  // A 2-colour screen gives a 1-bit LineDib; the local table of 256 needs 8 bits.
  qwtest::ImageDesc img;
  img.width = 16;
  img.height = 1;
  img.localTable = qwtest::TestPalette(256, 3);
  Open(qwtest::GifWriter().Screen(Screen(16, 1, 2)).Image(img).Trailer());
  ASSERT_EQ(ReadScreenHeader(), 1);
  ASSERT_EQ(tableCapacity, 2);
  ASSERT_EQ(ReadGifByte(), 0x2C);
  ASSERT_EQ(ReadImageDescriptor(), 1);
  EXPECT_EQ(lineDib->biBitCount, 8);
  EXPECT_EQ(tableCapacity, 256);
  EXPECT_EQ(lineBits, reinterpret_cast<BYTE*>(lineDib) + 40 + 4 * 256);
  // The last word lies at 40 + 2 * 255, far beyond the 8 bytes of colour table that the 1-bit
  // block had, so this also shows that the words were written to the new block.
  EXPECT_EQ(IndexWord(255), 255);
  PALETTEENTRY pe;
  ASSERT_EQ(GetPaletteEntries(DisplaySurfaces.hpalLocal, 255, 1, &pe), 1u);
  EXPECT_EQ(pe.peRed, img.localTable[255].r);
  DeleteObject(DisplaySurfaces.hpalLocal);
  DeleteObject(DisplaySurfaces.hpalGlobal);
  GlobalUnlock(hLineDib);
  GlobalFree(hLineDib);
  // The old, smaller block was given back when the new one was made.
  EXPECT_EQ(plat::LiveObjectCounts()["global"], 0);
}

}  // namespace
}  // namespace giftest

// Device contexts and object lifetime: selection, refused deletion, stock objects,
// compatible bitmaps, the memory budget, fault injection, SaveDC and device capabilities.
#include <functional>

#include "core/budget.h"
#include "gdi_fixture.h"

namespace gdi_test {
namespace {

// Each object goes through selected, refused, taken out and deleted, so the zero counts at the end
// show that a refusal neither destroys an object nor leaves it undeletable.
TEST_F(GdiTest, DeleteObjectIsRefusedWhileSelected) {
  HDC dc = CreateCompatibleDC(0);
  // The screen DC supplies the depth. Asked through the fresh memory DC, the call would give a
  // one-bit bitmap.
  HBITMAP bmp = CreateCompatibleBitmap(plat::gdi::CreateScreenDC(), 4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPALETTE pal = MakePalette({RGB(1, 1, 1)});
  HGDIOBJ oldBitmap = SelectObject(dc, bmp);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HPALETTE oldPalette = SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(oldPalette, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
  for (HGDIOBJ obj : {HGDIOBJ(bmp), HGDIOBJ(brush), HGDIOBJ(pal)}) EXPECT_FALSE(DeleteObject(obj));
  // A bitmap is selected into one DC at a time.
  HDC other = CreateCompatibleDC(0);
  // The refused selection returns 0, and bmp stays in the first DC, as the next line proves by
  // getting it back.
  EXPECT_EQ(SelectObject(other, bmp), 0);
  // Selecting the old objects back returns the ones they replace, which confirms that the failed
  // deletions left them selected. This must happen before the deletions below can succeed.
  EXPECT_EQ(SelectObject(dc, oldBitmap), bmp);
  EXPECT_EQ(SelectObject(dc, oldBrush), brush);
  EXPECT_EQ(SelectPalette(dc, oldPalette, FALSE), pal);
  for (HGDIOBJ obj : {HGDIOBJ(bmp), HGDIOBJ(brush), HGDIOBJ(pal)}) EXPECT_TRUE(DeleteObject(obj));
  // A stale handle is refused, and so is a DC given to DeleteObject.
  EXPECT_FALSE(DeleteObject(bmp));
  EXPECT_FALSE(DeleteObject(dc));
  // Deleting a DC lets go of what it held.
  HBITMAP second = CreateBitmap(2, 2, 1, 1, nullptr);
  SelectObject(other, second);
  EXPECT_FALSE(DeleteObject(second));
  DeleteDC(other);
  EXPECT_TRUE(DeleteObject(second));
  DeleteDC(dc);
  EXPECT_EQ(plat::Handles().LiveCount(plat::Kind::Bitmap), 0);
  EXPECT_EQ(plat::Handles().LiveCount(plat::Kind::Brush), 0);
  EXPECT_EQ(plat::Handles().LiveCount(plat::Kind::Palette), 0);
}

TEST_F(GdiTest, StockObjectsSurviveDeletionAndDrawTheirColours) {
  MemDC m = MakeMemDC(1, 1, RGB(5, 5, 5));
  struct Case {
    int stock;
    COLORREF expected;
  } cases[] = {{WHITE_BRUSH, RGB(255, 255, 255)}, {LTGRAY_BRUSH, RGB(192, 192, 192)},
               {GRAY_BRUSH, RGB(128, 128, 128)},  {DKGRAY_BRUSH, RGB(64, 64, 64)},
               {BLACK_BRUSH, RGB(0, 0, 0)},       {NULL_BRUSH, RGB(0, 0, 0)}};  // draws nothing
  // The cases share one pixel, so their order matters: NULL_BRUSH expects black only because
  // BLACK_BRUSH painted the pixel just before it.
  for (const Case& c : cases) {
    HGDIOBJ brush = GetStockObject(c.stock);
    ASSERT_NE(brush, 0);
    EXPECT_TRUE(DeleteObject(brush));  // a harmless no-op
    // The brush is selected after its deletion was accepted, so the paint and the pixel check show
    // that the handle still works.
    SelectObject(m.dc, brush);
    EXPECT_TRUE(PatBlt(m.dc, 0, 0, 1, 1, PATCOPY));
    EXPECT_EQ(GetPixel(m.dc, 0, 0), c.expected) << c.stock;
  }
  for (int font : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                   SYSTEM_FIXED_FONT})
    EXPECT_EQ(plat::Handles().KindOf(GetStockObject(font)), plat::Kind::Font) << font;
  for (int pen : {WHITE_PEN, BLACK_PEN, NULL_PEN})
    EXPECT_EQ(plat::Handles().KindOf(GetStockObject(pen)), plat::Kind::Pen) << pen;
  WORD entries = 0;
  // For a palette, GetObject yields the number of entries as a WORD, hence the 2 bytes returned;
  // the default palette has 20 entries.
  EXPECT_EQ(GetObject(GetStockObject(DEFAULT_PALETTE), 2, &entries), 2);
  EXPECT_EQ(entries, 20);
  // Index 9 is a gap in the stock numbering, between the pens and the fonts, and 99 lies past its
  // end; both give 0.
  EXPECT_EQ(GetStockObject(9), 0);
  EXPECT_EQ(GetStockObject(99), 0);
  // Stock objects are not leaks.
  SelectObject(m.dc, m.previous);
  // The stock brush last selected goes with the DC, and the DC's first bitmap is already back in
  // place, so m.bitmap can be deleted.
  DeleteDC(m.dc);
  DeleteObject(m.bitmap);
  for (plat::Kind kind : {plat::Kind::DC, plat::Kind::Bitmap, plat::Kind::Brush, plat::Kind::Pen,
                          plat::Kind::Font, plat::Kind::Palette})
    EXPECT_EQ(plat::Handles().LiveCount(kind), 0) << plat::KindName(kind);
}

TEST_F(GdiTest, CompatibleBitmapsFollowTheirDc) {
  for (int depth : {8, 16, 24}) {
    // Init sets the display depth, so it has to run before any DC or bitmap of this pass is made.
    Init(depth);
    auto bitsOf = [](HBITMAP bmp) {
      BITMAP info{};
      GetObject(bmp, sizeof info, &info);
      return int(info.bmBitsPixel);
    };
    HDC screen = plat::gdi::CreateScreenDC();
    HDC window = plat::gdi::CreateWindowDC(3, [] { return plat::gdi::WindowTarget{}; });
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP fromScreen = CreateCompatibleBitmap(screen, 3, 2);
    HBITMAP fromWindow = CreateCompatibleBitmap(window, 3, 2);
    // Taken while the memory DC still holds its initial one-bit bitmap, so the result is
    // monochrome. The same call after the selection below follows the colour bitmap instead.
    HBITMAP fromFreshMemory = CreateCompatibleBitmap(memory, 3, 2);
    SelectObject(memory, fromScreen);
    HBITMAP fromColourMemory = CreateCompatibleBitmap(memory, 3, 2);
    EXPECT_EQ(bitsOf(fromScreen), depth);
    EXPECT_EQ(bitsOf(fromWindow), depth);
    EXPECT_EQ(bitsOf(fromFreshMemory), 1);
    EXPECT_EQ(bitsOf(fromColourMemory), depth);
    BITMAP info{};
    EXPECT_EQ(GetObject(fromScreen, sizeof info, &info), 14);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmPlanes, 1);
    // Rows are padded to an even number of bytes: 3 pixels at 24 bits need 9 bytes, so the row
    // takes at least 10.
    EXPECT_EQ(info.bmWidthBytes % 2, 0);
    EXPECT_EQ(CreateBitmap(3, 2, 1, 4, nullptr), 0);  // no device bitmaps of other depths
    EXPECT_EQ(CreateCompatibleBitmap(screen, -1, 2), 0);
  }
}

TEST_F(GdiTest, BudgetRefusesAHugeBitmap) {
  HDC screen = plat::gdi::CreateScreenDC();
  std::size_t before = plat::budget::InUse();
  // This asks for 4,294,836,225 pixels, nearly 4 GiB even at one byte each. The refusal must also
  // leave nothing charged.
  EXPECT_EQ(CreateCompatibleBitmap(screen, 65535, 65535), 0);
  EXPECT_EQ(plat::budget::InUse(), before);
  HBITMAP small = CreateCompatibleBitmap(screen, 100, 10);
  ASSERT_NE(small, 0);
  EXPECT_GT(plat::budget::InUse(), before);
  DeleteObject(small);
  EXPECT_EQ(plat::budget::InUse(), before);
}

// A bitmap is charged what its pixels take: a byte each while it holds at most 256 colours,
// four (at 24 bits) once it holds more. The growth a drawing forces is charged past the
// limit, so the next creation is refused until the bitmap is deleted.
TEST_F(GdiTest, BitmapsAreChargedWhatTheirPixelsTake) {
  HDC screen = plat::gdi::CreateScreenDC();
  const std::size_t before = plat::budget::InUse();
  const std::size_t limit = plat::budget::Limit();
  // Room for the 1000 bytes of the 100 by 10 bitmap and 500 more, but not for the 4000 it grows
  // to.
  plat::budget::SetLimit(before + 1500);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 10);
  ASSERT_NE(bmp, 0);
  EXPECT_EQ(plat::budget::InUse() - before, 1000u);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  // Each step writes a new colour to a new pixel. The 255 colours and the black of the untouched
  // pixels make exactly 256, the most that fits one byte per pixel.
  for (int i = 0; i < 255; ++i) SetPixel(dc, i % 100, i / 100, RGB(i & 0xFF, i >> 8, 7));
  EXPECT_EQ(plat::budget::InUse() - before, 1000u);  // black and 255 colours
  // Step 255 adds the 257th colour and forces the growth to 4 x 1000 bytes. From 256 on, i >> 8
  // becomes 1, which keeps the colours distinct when the low byte starts again at 0.
  for (int i = 255; i < 300; ++i) SetPixel(dc, i % 100, i / 100, RGB(i & 0xFF, i >> 8, 7));
  EXPECT_EQ(plat::budget::InUse() - before, 4000u);
  // These 100 pixels would have fitted beside the original 1000 bytes; they are refused because
  // 4000 are now in use against a limit of 1500.
  EXPECT_EQ(CreateCompatibleBitmap(screen, 10, 10), 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
  EXPECT_EQ(plat::budget::InUse(), before);
  HBITMAP again = CreateCompatibleBitmap(screen, 10, 10);
  EXPECT_NE(again, 0);
  DeleteObject(again);
  // The limit is not tied to the objects of this test, so the saved value has to be put back.
  plat::budget::SetLimit(limit);
}

TEST_F(GdiTest, FaultInjectionFailsTheNthCreation) {
  using plat::Fault;
  HDC screen = plat::gdi::CreateScreenDC();
  LOGPALETTE log{0x300, 1, {{1, 2, 3, 0}}};
  struct Case {
    Fault fault;
    std::function<HANDLE()> create;
  } cases[] = {
      {Fault::CreateCompatibleBitmap, [&] { return CreateCompatibleBitmap(screen, 2, 2); }},
      {Fault::CreateCompatibleDC, [] { return CreateCompatibleDC(0); }},
      {Fault::CreatePalette, [&] { return CreatePalette(&log); }},
      {Fault::CreateFont,
       [] { return CreateFont(12, 8, 0, 0, 0, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH, ""); }},
  };
  for (const Case& c : cases) {
    // The count starts at this call and the fault fires once: the first creation succeeds, the
    // second returns 0 and the third succeeds again.
    plat::FailNth(c.fault, 2);
    EXPECT_NE(c.create(), 0);
    EXPECT_EQ(c.create(), 0);
    EXPECT_NE(c.create(), 0);
  }
}

TEST_F(GdiTest, SaveDcAndRestoreDc) {
  MemDC m = MakeMemDC(2, 2);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  SetBkColor(m.dc, RGB(10, 10, 10));
  SetWindowOrg(m.dc, 1, 1);
  int first = SaveDC(m.dc);
  EXPECT_EQ(first, 1);
  // Selected after the first save, so that restoring level 1 takes the brush out of the DC and
  // lets it be deleted.
  SelectObject(m.dc, brush);
  SetBkColor(m.dc, RGB(20, 20, 20));
  SetBkMode(m.dc, TRANSPARENT);
  SetWindowOrg(m.dc, 0, 0);
  EXPECT_EQ(SaveDC(m.dc), 2);
  SetBkColor(m.dc, RGB(30, 30, 30));
  // A negative argument counts back from the newest save, so -1 restores level 2 and the
  // background goes from 30 back to 20. Level 1 stays available for the next restore, which names
  // it by number.
  EXPECT_TRUE(RestoreDC(m.dc, -1));
  EXPECT_EQ(GetBkColor(m.dc), RGB(20, 20, 20));
  EXPECT_TRUE(RestoreDC(m.dc, first));
  EXPECT_EQ(GetBkColor(m.dc), RGB(10, 10, 10));
  EXPECT_EQ(GetBkMode(m.dc), OPAQUE);
  // The origin comes back packed, x in the low word and y in the high word.
  EXPECT_EQ(GetWindowOrg(m.dc), DWORD(MAKELONG(1, 1)));
  EXPECT_TRUE(DeleteObject(brush));  // no longer selected after the restore
  EXPECT_FALSE(RestoreDC(m.dc, 1));  // nothing left to restore
}

TEST_F(GdiTest, DeviceCapsFollowTheDepth) {
  struct Case {
    int depth, numColors, sizePalette, reserved;
    bool palette;
  } cases[] = {{8, 20, 256, 20, true}, {16, -1, 0, 0, false}, {24, -1, 0, 0, false}};
  // Only the 8-bit display has a palette: 256 entries, 20 of them reserved. At 16 and 24 bits the
  // colour count is reported as -1 and the palette figures are 0.
  for (const Case& c : cases) {
    Init(c.depth);
    plat::gdi::SetScreenSize(800, 600);
    HDC dc = CreateCompatibleDC(0);
    EXPECT_EQ(plat::gdi::DisplayDepth(), c.depth);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.depth);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), c.numColors);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), c.sizePalette);
    EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), c.reserved);
    EXPECT_EQ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0, c.palette);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
    EXPECT_EQ(RealizePalette(dc), 0u);  // the default palette changes nothing
    DeleteDC(dc);
  }
  // The screen size outlasts the DCs, so 640 by 480 is set again after the loop.
  plat::gdi::SetScreenSize(640, 480);
}

}  // namespace
}  // namespace gdi_test

// Palette messages: a foreground realisation that changes the system palette is heard by
// every top-level window, and activation offers the new active window the foreground, on a
// palette device only.

#include "user_fixture.h"

namespace usertest {
namespace {

// The red byte wraps: with seed 11, entry 1 is (18, 3, 254) and entry 63 has 452 - 256 = 196.
// Since 7 shares no factor with 256, the first 256 reds all differ.
HPALETTE MakePalette(int count, BYTE seed) {
  std::vector<BYTE> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count);
  auto* e = lp->palPalEntry;
  for (int i = 0; i < count; ++i)
    e[i] = PALETTEENTRY{static_cast<BYTE>(i * 7 + seed), static_cast<BYTE>(i * 3),
                        static_cast<BYTE>(255 - i), 0};
  return CreatePalette(lp);
}

class PaletteMessageTest : public UserTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    // The base fixture goes first, so that the graphics setup for this run's parameter, 8 or 24,
    // is the one left in force.
    UserTest::SetUp();
    plat::gdi::Initialize(GetParam());
  }
};

TEST_P(PaletteMessageTest, ForegroundRealisationIsBroadcastOnPaletteDevicesOnly) {
  HWND a = MakeMain();
  HWND b = MakeMain();
  HPALETTE pal = MakePalette(64, 11);
  HDC dc = GetDC(a);
  // FALSE asks for the foreground palette, the only kind of selection whose realisation this test
  // expects to be broadcast.
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  UINT changed = RealizePalette(dc);
  // The old palette goes back first, because a palette must not be deleted while a DC still holds
  // it.
  SelectPalette(dc, old, FALSE);
  ReleaseDC(a, dc);
  DeleteObject(pal);

  const bool paletteDevice = GetParam() == 8;
  EXPECT_EQ(changed != 0, paletteDevice);
  for (HWND w : {a, b}) {
    auto heard = Of(w, WM_PALETTECHANGED);
    ASSERT_EQ(heard.size(), paletteDevice ? 1u : 0u) << "window " << w;
    if (paletteDevice) {
      // wParam names the window that realised, so a hears of its own change too.
      EXPECT_EQ(heard[0].wp, a);
    }
  }
}

TEST_P(PaletteMessageTest, ActivationOffersThePaletteOnPaletteDevicesOnly) {
  HWND a = MakeMain();
  HWND b = MakeMain();
  ShowWindow(a, SW_SHOW);
  // Showing a may activate it and offer it the palette, so those messages are dropped before b is
  // activated.
  Log().clear();
  SetActiveWindow(b);
  EXPECT_EQ(Of(b, WM_QUERYNEWPALETTE).size(), GetParam() == 8 ? 1u : 0u);
  EXPECT_TRUE(Of(a, WM_QUERYNEWPALETTE).empty());
}

INSTANTIATE_TEST_SUITE_P(Depths, PaletteMessageTest, ::testing::Values(8, 24));

}  // namespace
}  // namespace usertest

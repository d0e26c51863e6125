// Icons and cursors as handles: loaded once and kept (not leaks), the predefined ones with any
// instance, and DrawIcon honouring the mask.
#include <gtest/gtest.h>

#include "gdi_fixture.h"
#include "user/resources_internal.h"
#include "win16/resdata.h"
#include "win16/windows.h"

namespace {

using plat::Kind;

class ResourceLoaders : public gdi_test::GdiTest {};

TEST_F(ResourceLoaders, IconsAreLoadedOnceAndKept) {
  HICON viewer = LoadIcon(plat::kModuleInstance, "VIEWER");
  ASSERT_NE(viewer, 0);
  EXPECT_EQ(plat::Handles().KindOf(viewer), Kind::Icon);
  EXPECT_EQ(LoadIcon(plat::kModuleInstance, "viewer"), viewer);
  EXPECT_EQ(plat::res::IconImage(viewer), plat::res::FindIcon("VIEWER"));

  HICON app = LoadIcon(0, IDI_APPLICATION);
  ASSERT_NE(app, 0);
  EXPECT_NE(app, viewer);
  EXPECT_EQ(LoadIcon(plat::kModuleInstance, IDI_APPLICATION), app);
  for (LPCSTR id : {IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
    HICON h = LoadIcon(0, id);
    EXPECT_NE(h, 0);
    EXPECT_NE(plat::res::IconImage(h), nullptr);
  }
  // The module's own icons need its instance; unknown names give nothing.
  EXPECT_EQ(LoadIcon(0, "VIEWER"), 0);
  EXPECT_EQ(LoadIcon(plat::kModuleInstance, "NOSUCH"), 0);
  EXPECT_EQ(LoadIcon(plat::kModuleInstance, MAKEINTRESOURCE(5)), 0);

  HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  ASSERT_NE(arrow, 0);
  EXPECT_EQ(plat::Handles().KindOf(arrow), Kind::Cursor);
  EXPECT_EQ(LoadCursor(plat::kModuleInstance, IDC_ARROW), arrow);
  EXPECT_EQ(plat::res::CursorShape(arrow), 32512);
  EXPECT_EQ(plat::res::CursorShape(LoadCursor(0, IDC_WAIT)), 32514);
  EXPECT_EQ(LoadCursor(plat::kModuleInstance, "ARROW"), 0);

  // Kept for the task's life: not counted as leaks, listed as kept.
  EXPECT_EQ(plat::Handles().LiveCount(Kind::Icon), 6);
  EXPECT_FALSE(plat::KindIsCounted(Kind::Icon));
  EXPECT_FALSE(plat::KindIsCounted(Kind::Cursor));
}

TEST_F(ResourceLoaders, HandlesSurviveANewHandleTable) {
  HICON before = LoadIcon(plat::kModuleInstance, "VIEWER");
  plat::Handles().Clear();
  // A bitmap may now sit where the icon was; the next load must make a new icon.
  HDC dc = CreateCompatibleDC(0);
  HICON after = LoadIcon(plat::kModuleInstance, "VIEWER");
  ASSERT_NE(after, 0);
  EXPECT_EQ(plat::Handles().KindOf(after), Kind::Icon);
  EXPECT_EQ(plat::res::IconImage(after), plat::res::FindIcon("VIEWER"));
  EXPECT_EQ(plat::Handles().KindOf(dc), Kind::DC);
  (void)before;
  DeleteDC(dc);
}

TEST_F(ResourceLoaders, DrawIconPaintsOnlyUnmaskedPixels) {
  const COLORREF kGround = RGB(1, 2, 3);  // no colour of the icon
  auto m = MakeMemDC(40, 40, kGround);
  HICON icon = LoadIcon(plat::kModuleInstance, "VIEWER");
  ASSERT_TRUE(DrawIcon(m.dc, 5, 6, icon));
  const auto* image = plat::res::FindIcon("VIEWER");
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      int p = y * 32 + x;
      std::uint32_t rgb = image->colors[image->pixels[p]];
      COLORREF want = image->mask[p] ? kGround
                                     : RGB(static_cast<BYTE>(rgb >> 16),
                                           static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
      ASSERT_EQ(GetPixel(m.dc, 5 + x, 6 + y), want) << x << "," << y;
    }
  // Nothing outside the icon's square.
  EXPECT_EQ(GetPixel(m.dc, 4, 6), kGround);
  EXPECT_EQ(GetPixel(m.dc, 37, 38), kGround);
  EXPECT_FALSE(DrawIcon(m.dc, 0, 0, 0));
  EXPECT_FALSE(DrawIcon(m.dc, 0, 0, m.bitmap));  // not an icon
  SelectObject(m.dc, m.previous);
  DeleteDC(m.dc);
  DeleteObject(m.bitmap);
}

TEST_F(ResourceLoaders, MenuAndAcceleratorsThroughUser) {
  HMENU menu = LoadMenu(plat::kModuleInstance, "VIEWER");
  ASSERT_NE(menu, 0);
  EXPECT_EQ(plat::Handles().KindOf(menu), Kind::Menu);
  // Items inside popups and on the bar, found by command, with the template's states.
  struct State {
    UINT id;
    bool grayed;
  };
  for (State s : {State{200, false}, State{201, true}, State{202, true}, State{203, false},
                  State{205, false}, State{206, false}, State{207, true}, State{209, true},
                  State{210, true}, State{211, true}, State{212, true}}) {
    SCOPED_TRACE(s.id);
    UINT state = GetMenuState(menu, s.id, MF_BYCOMMAND);
    ASSERT_NE(state, static_cast<UINT>(-1));
    EXPECT_EQ((state & MF_GRAYED) != 0, s.grayed);
  }
  EXPECT_EQ(GetMenuState(menu, 204, MF_BYCOMMAND), static_cast<UINT>(-1));  // no item
  // Each load makes a menu of its own.
  HMENU second = LoadMenu(plat::kModuleInstance, "VIEWER");
  EXPECT_NE(second, menu);
  EXPECT_EQ(LoadMenu(plat::kModuleInstance, "NOSUCH"), 0);
  EXPECT_EQ(LoadMenu(0, "VIEWER"), 0);

  HACCEL accel = LoadAccelerators(plat::kModuleInstance, "VIEWER");
  ASSERT_NE(accel, 0);
  EXPECT_EQ(plat::Handles().KindOf(accel), Kind::Accel);
  EXPECT_EQ(LoadAccelerators(plat::kModuleInstance, "NOSUCH"), 0);
}

}  // namespace

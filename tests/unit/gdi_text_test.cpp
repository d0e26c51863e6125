// Text: TextOut changes only pixels inside the text's box and only to the text colour (or
// the background colour when opaque), fonts have the cells they were asked for, extents add
// up, and OEM text goes through code page 437.
#include <cstring>
#include <string>

#include "gdi/font.h"
#include "gdi/objects.h"
#include "gdi_fixture.h"

namespace gdi_test {
namespace {

constexpr COLORREF kPaper = RGB(0, 0, 128);  // a static colour, exact at 8 bits too

HFONT CellFont(int height, int width, BYTE charSet = OEM_CHARSET) {
  return CreateFont(height, width, 0, 0, 0, 0, 0, 0, charSet, 0, 0, 0, FIXED_PITCH, nullptr);
}

class TextTest : public GdiTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { Init(GetParam()); }

  // Draws text and checks every pixel of the bitmap (font 0: the DC's SYSTEM_FONT).
  void CheckText(HFONT font, int mode, const std::string& text) {
    const int width = 160, height = 40, x = 7, y = 9;
    MemDC m = MakeMemDC(width, height, kPaper);
    HPALETTE pal = MakePalette({RGB(0, 0, 0), RGB(250, 20, 30), RGB(20, 250, 30)});
    SelectPalette(m.dc, pal, FALSE);
    RealizePalette(m.dc);
    HGDIOBJ oldFont = font ? SelectObject(m.dc, font) : 0;
    SetBkMode(m.dc, mode);
    SetTextColor(m.dc, PALETTEINDEX(1));
    SetBkColor(m.dc, PALETTEINDEX(2));
    DWORD extent = GetTextExtent(m.dc, text.c_str(), int(text.size()));
    int w = LOWORD(extent), h = HIWORD(extent);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    EXPECT_TRUE(TextOut(m.dc, x, y, text.c_str(), int(text.size())));
    int ink = 0;
    for (int py = 0; py < height; ++py)
      for (int px = 0; px < width; ++px) {
        COLORREF c = GetPixel(m.dc, px, py);
        bool inBox = px >= x && px < x + w && py >= y && py < y + h;
        if (!inBox) {
          ASSERT_EQ(c, kPaper) << "outside the box at " << px << "," << py;
        } else if (c == RGB(250, 20, 30)) {
          ++ink;
        } else {
          ASSERT_EQ(c, mode == OPAQUE ? RGB(20, 250, 30) : kPaper) << px << "," << py;
        }
      }
    EXPECT_GT(ink, int(text.size()));
    if (font) SelectObject(m.dc, oldFont);
  }
};

TEST_P(TextTest, TextStaysInsideItsBoxInTheTextColour) {
  for (int mode : {TRANSPARENT, OPAQUE}) {
    SCOPED_TRACE(mode == OPAQUE ? "opaque" : "transparent");
    CheckText(0, mode, "Wjy|_Q");
    CheckText(CellFont(16, 8), mode, "g_W\xDB");
    CheckText(CellFont(7, 4), mode, "Mg");
    CheckText(CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                         VARIABLE_PITCH | FF_SWISS, "Helv"),
              mode, "Open \x93quoted\x94");
    CheckText(CreateFont(20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH,
                         "Some Face"),
              mode, "Proportional");
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, TextTest, ::testing::Values(8, 24));

TEST_F(GdiTest, FixedCellFontsHaveTheRequestedCell) {
  MemDC m = MakeMemDC(4, 4);
  struct Case {
    int height, width, cellWidth;
  } cases[] = {{16, 8, 8}, {12, 7, 7}, {30, 9, 9}, {8, 0, 0}};
  for (const Case& c : cases) {
    HFONT font = CellFont(c.height, c.width);
    ASSERT_NE(font, 0);
    HGDIOBJ old = SelectObject(m.dc, font);
    DWORD one = GetTextExtent(m.dc, "A", 1);
    DWORD three = GetTextExtent(m.dc, "iW_", 3);
    EXPECT_EQ(HIWORD(one), c.height);
    if (c.cellWidth) {
      EXPECT_EQ(LOWORD(one), c.cellWidth);
    }
    EXPECT_GT(LOWORD(one), 0);
    EXPECT_EQ(LOWORD(three), 3 * LOWORD(one));  // every character has the same cell
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
    EXPECT_EQ(tm.tmHeight, c.height);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmAveCharWidth, LOWORD(one));
    EXPECT_EQ(tm.tmCharSet, OEM_CHARSET);
    SelectObject(m.dc, old);
    EXPECT_TRUE(DeleteObject(font));
  }
}

TEST_F(GdiTest, SystemFontMetricsAndExtentsAreStable) {
  HDC dc = CreateCompatibleDC(0);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(dc, &tm));  // a new DC has SYSTEM_FONT
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmAveCharWidth, 7);
  EXPECT_GE(tm.tmWeight, FW_BOLD);
  EXPECT_EQ(tm.tmPitchAndFamily & 1, 1);  // variable pitch
  const char* caption = "Viewer - (pict.gif 640x480x256)";
  DWORD a = GetTextExtent(dc, caption, int(std::strlen(caption)));
  DWORD b = GetTextExtent(dc, caption, int(std::strlen(caption)));
  EXPECT_EQ(a, b);
  EXPECT_EQ(HIWORD(a), 16);
  EXPECT_EQ(LOWORD(GetTextExtent(dc, "ab", 2)),
            LOWORD(GetTextExtent(dc, "a", 1)) + LOWORD(GetTextExtent(dc, "b", 1)));
  EXPECT_LT(LOWORD(GetTextExtent(dc, "iiii", 4)), LOWORD(GetTextExtent(dc, "WWWW", 4)));
  EXPECT_EQ(LOWORD(GetTextExtent(dc, "", 0)), 0);
  // A caption's width is in the range the classic system font gives (about 7 per character).
  int perChar = LOWORD(a) / int(std::strlen(caption));
  EXPECT_GE(perChar, 5);
  EXPECT_LE(perChar, 9);
  DeleteDC(dc);
}

// A font opens its file when text first needs it: start-up and CreateFont open none, and
// fonts of one request share one face.
TEST_F(GdiTest, FontsOpenTheirFileWhenTextFirstNeedsIt) {
  EXPECT_EQ(plat::gdi::CachedFaceCount(), 0u);  // every stock font exists, none is open
  auto helv = [] {
    return CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                      VARIABLE_PITCH | FF_SWISS, "Helv");
  };
  HFONT a = helv(), b = helv();
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, a);
  EXPECT_EQ(plat::gdi::CachedFaceCount(), 0u);
  DWORD extent = GetTextExtent(dc, "Helv", 4);
  EXPECT_EQ(plat::gdi::CachedFaceCount(), 1u);
  SelectObject(dc, b);
  EXPECT_EQ(GetTextExtent(dc, "Helv", 4), extent);
  SelectObject(dc, GetStockObject(ANSI_VAR_FONT));  // the same request as the stock font
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_EQ(tm.tmHeight, HIWORD(extent));
  EXPECT_EQ(plat::gdi::CachedFaceCount(), 1u);
  SelectObject(dc, old);  // SYSTEM_FONT
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_EQ(plat::gdi::CachedFaceCount(), 2u);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(b));
}

TEST_F(GdiTest, OemTextUsesCodePage437) {
  // Byte 0xDB is a full block in code page 437 and a letter in 1252.
  auto inkOf = [&](BYTE charSet) {
    MemDC m = MakeMemDC(8, 16, RGB(255, 255, 255));
    HFONT font = CellFont(16, 8, charSet);
    SelectObject(m.dc, font);
    SetBkMode(m.dc, TRANSPARENT);
    SetTextColor(m.dc, RGB(0, 0, 0));
    TextOut(m.dc, 0, 0, "\xDB", 1);
    int ink = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) ink += GetPixel(m.dc, x, y) == RGB(0, 0, 0);
    SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    return ink;
  };
  EXPECT_GT(inkOf(OEM_CHARSET), 8 * 16 * 3 / 4);
  EXPECT_LT(inkOf(ANSI_CHARSET), 8 * 16 / 2);
}

}  // namespace
}  // namespace gdi_test

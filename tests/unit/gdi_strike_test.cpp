// The Helvetica strikes are read from their ISO 8859-1 subset, with the whole file opened
// only for what the subset lacks: every glyph and every metric must still be the whole
// file's, as FreeType reads it, and Latin-1 text must cost the subset alone.
#include <ft2build.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/font.h"
#include "gdi/objects.h"
#include "gdi_fixture.h"
#include FT_FREETYPE_H

namespace gdi_test {
namespace {

using plat::gdi::FontFace;
using plat::gdi::Glyph;

HFONT HelvFont(const plat::gdi::HelvStrike& strike, bool bold, bool italic) {
  return CreateFont(-strike.em, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0, 0, 0,
                    ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
}

FontFace& FaceOfFont(HFONT font) {
  return plat::gdi::FaceOf(*plat::gdi::Lookup<plat::gdi::FontObj>(font, plat::Kind::Font));
}

// A glyph as the whole strike file gives it, read by FreeType alone.
Glyph WholeFileGlyph(FT_Face face, std::uint32_t codepoint) {
  Glyph g;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codepoint), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
    return g;
  const FT_GlyphSlot slot = face->glyph;
  g.advance = int((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = int(slot->bitmap.width);
  g.height = int(slot->bitmap.rows);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      g.pixels.push_back((slot->bitmap.buffer[y * slot->bitmap.pitch + (x >> 3)] >> (7 - (x & 7))) &
                         1);
  return g;
}

TEST_F(GdiTest, EveryStrikeDrawsAndMeasuresAsItsWholeFile) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  // Every character a byte can name (code page 1252 maps 0x80..0x9F beyond Latin-1), and
  // one that neither file holds.
  std::vector<std::uint32_t> codepoints;
  for (std::uint32_t c = 0; c < 0x100; ++c) codepoints.push_back(c);
  for (std::uint32_t c : {0x20AC, 0x2026, 0x2030, 0x2014, 0x0152, 0x2122, 0x4E00})
    codepoints.push_back(c);
  for (bool bold : {false, true})
    for (bool italic : {false, true})
      for (const plat::gdi::HelvStrike& strike : plat::gdi::kHelvStrikes) {
        const std::string file = plat::gdi::HelvFile(bold, italic, strike.em);
        SCOPED_TRACE(file);
        FT_Face whole = nullptr;
        ASSERT_EQ(
            FT_New_Face(library, (plat::gdi::FontDirectory() + "/" + file).c_str(), 0, &whole), 0);
        ASSERT_EQ(FT_Select_Size(whole, 0), 0);
        HFONT font = HelvFont(strike, bold, italic);
        FontFace& face = FaceOfFont(font);
        for (std::uint32_t c : codepoints) {
          const Glyph want = WholeFileGlyph(whole, c);
          const Glyph& got = face.Get(c);
          EXPECT_TRUE(got.advance == want.advance && got.left == want.left && got.top == want.top &&
                      got.width == want.width && got.height == want.height &&
                      got.pixels == want.pixels)
              << "character " << std::hex << c;
        }
        const FT_Size_Metrics& m = whole->size->metrics;
        EXPECT_EQ(face.ascent, int(m.ascender >> 6));
        EXPECT_EQ(face.descent, int(-m.descender >> 6));
        EXPECT_EQ(face.MaxWidth(), int(m.max_advance >> 6));
        EXPECT_EQ(face.italic, (whole->style_flags & FT_STYLE_FLAG_ITALIC) != 0);
        FT_Done_Face(whole);
        EXPECT_TRUE(DeleteObject(font));
      }
  FT_Done_FreeType(library);
}

// Measuring and drawing Latin-1 text in the system font opens one file, the subset; a
// character beyond it or GetTextMetrics (whose widest advance is the whole file's) opens the
// whole file, once.
TEST_F(GdiTest, LatinTextCostsTheStrikesSubsetAlone) {
  MemDC m = MakeMemDC(200, 20, RGB(255, 255, 255));
  const std::size_t start = plat::gdi::OpenedFontFiles();
  auto opened = [&] { return plat::gdi::OpenedFontFiles() - start; };
  const std::string latin = "Gif Viewer - caf\xE9.gif 320x200x256";
  EXPECT_GT(LOWORD(GetTextExtent(m.dc, latin.c_str(), int(latin.size()))), 0);
  EXPECT_TRUE(TextOut(m.dc, 0, 0, latin.c_str(), int(latin.size())));
  EXPECT_EQ(opened(), 1u);
  int height = 0, ascent = 0;
  EXPECT_TRUE(plat::gdi::SelectedFontHeights(m.dc, height, ascent));
  EXPECT_EQ(opened(), 1u);
  EXPECT_TRUE(TextOut(m.dc, 0, 0, "\x80", 1));  // the euro sign
  EXPECT_EQ(opened(), 2u);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
  EXPECT_EQ(opened(), 2u);
  EXPECT_EQ(tm.tmHeight, height);
  EXPECT_EQ(tm.tmAscent, ascent);
  EXPECT_GT(tm.tmMaxCharWidth, tm.tmAveCharWidth);

  // Another strike asked for its metrics first opens both of its files at once.
  HFONT font = HelvFont(plat::gdi::kHelvStrikes[0], false, false);
  HGDIOBJ old = SelectObject(m.dc, font);
  ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
  EXPECT_EQ(opened(), 4u);
  SelectObject(m.dc, old);
  EXPECT_TRUE(DeleteObject(font));
}

}  // namespace
}  // namespace gdi_test

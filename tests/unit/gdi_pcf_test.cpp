// The bitmap strike reader: every Helvetica strike the font table can choose reads exactly as
// FreeType's PCF driver reads it (font metrics, and the glyph of every character text can
// ask for), files of every layout the format allows (written here) read as FreeType reads them
// and as they were written, and damaged files are refused without a read outside them.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gdi/font.h"
#include "gdi/objects.h"
#include "gdi/pcf.h"
#include "gdi_fixture.h"
#include "support/run.h"

namespace gdi_test {
namespace {

using plat::gdi::Glyph;
using plat::gdi::pcf::Strike;

// ---- FreeType as the reference -----------------------------------------------------------------

struct FreeType {
  FT_Library lib = nullptr;
  FreeType() { EXPECT_EQ(FT_Init_FreeType(&lib), 0); }
  ~FreeType() { FT_Done_FreeType(lib); }
};

struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceCloser>;

// The glyph FreeType renders for a character, converted as outline glyphs are.
std::optional<Glyph> FreeTypeGlyph(FT_Face face, std::uint32_t codepoint) {
  FT_UInt index = FT_Get_Char_Index(face, codepoint);
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return std::nullopt;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  Glyph g;
  g.advance = int((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = int(bm.width);
  g.height = int(bm.rows);
  g.pixels.assign(std::size_t(g.width) * g.height, 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
      bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] & (0x80 >> (x & 7))) != 0
                                                    : row[x] >= 128;
      g.pixels[std::size_t(y) * g.width + x] = on;
    }
  return g;
}

void ExpectSameGlyph(const Glyph& ours, const Glyph& ref) {
  EXPECT_EQ(ours.left, ref.left);
  EXPECT_EQ(ours.top, ref.top);
  EXPECT_EQ(ours.width, ref.width);
  EXPECT_EQ(ours.height, ref.height);
  EXPECT_EQ(ours.advance, ref.advance);
  EXPECT_EQ(ours.pixels, ref.pixels);
}

// Every character text can ask for: Latin-1 and the Latin Extended blocks, everything code
// pages 437 and 1252 map bytes to (Greek, punctuation, symbols, box drawing), and a few code
// points past the Basic Multilingual Plane.
std::vector<std::uint32_t> CodePointsToCompare() {
  std::vector<std::uint32_t> points;
  for (std::uint32_t c = 0; c < 0x250; ++c) points.push_back(c);
  for (std::uint32_t c : {0x2C6u, 0x2DCu}) points.push_back(c);
  for (std::uint32_t c = 0x390; c < 0x3D0; ++c) points.push_back(c);
  for (std::uint32_t c = 0x2000; c < 0x2600; ++c) points.push_back(c);
  for (std::uint32_t c : {0xFFFDu, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu}) points.push_back(c);
  return points;
}

// Our strike against FreeType's face of the same bytes.
void ExpectSameAsFreeType(const Strike& strike, FT_Face face,
                          const std::vector<std::uint32_t>& points) {
  ASSERT_GE(face->num_fixed_sizes, 1);
  ASSERT_EQ(FT_Select_Size(face, 0), 0);
  EXPECT_EQ(strike.Ascent(), int(face->size->metrics.ascender >> 6));
  EXPECT_EQ(strike.Descent(), int(-(face->size->metrics.descender >> 6)));
  EXPECT_EQ(strike.PixelSize(), int(face->available_sizes[0].y_ppem >> 6));
  EXPECT_EQ(strike.MaxAdvance(), int(face->size->metrics.max_advance >> 6));
  EXPECT_EQ(strike.Bold(), (face->style_flags & FT_STYLE_FLAG_BOLD) != 0);
  EXPECT_EQ(strike.Italic(), (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0);
  for (std::uint32_t c : points) {
    SCOPED_TRACE("code point " + std::to_string(c));
    std::optional<Glyph> ref = FreeTypeGlyph(face, c);
    ASSERT_TRUE(ref.has_value());
    Glyph ours;
    strike.Render(strike.GlyphOf(c), ours);
    ExpectSameGlyph(ours, *ref);
    if (::testing::Test::HasFailure()) return;  // one glyph's report is enough
  }
}

// ---- The installed strikes ---------------------------------------------------------------------

struct Style {
  bool bold, italic;
};
constexpr Style kStyles[] = {{false, false}, {true, false}, {false, true}, {true, true}};

std::string StrikePath(Style s, int em) {
  return plat::gdi::FontDirectory() + "/" + plat::gdi::HelvFile(s.bold, s.italic, em);
}

// scripts/setup.sh installs xfonts-75dpi, so every file is there.
TEST(PcfStrike, EveryHelveticaStrikeReadsAsFreeTypeReadsIt) {
  FreeType ft;
  const std::vector<std::uint32_t> points = CodePointsToCompare();
  for (Style style : kStyles)
    for (const plat::gdi::HelvStrike& s : plat::gdi::kHelvStrikes) {
      const std::string path = StrikePath(style, s.em);
      SCOPED_TRACE(path);
      std::optional<Strike> strike = Strike::Load(path);
      ASSERT_TRUE(strike.has_value());
      FT_Face raw = nullptr;
      ASSERT_EQ(FT_New_Face(ft.lib, path.c_str(), 0, &raw), 0);
      FacePtr face(raw);
      ExpectSameAsFreeType(*strike, face.get(), points);
      EXPECT_EQ(strike->Ascent() + strike->Descent(), s.cell);  // the font table's cell
      if (HasFailure()) return;
    }
}

// What GetTextMetrics reports for a font on each strike is what the FreeType face gave.
TEST_F(GdiTest, HelveticaFontsHaveTheirStrikesMetrics) {
  FreeType ft;
  HDC dc = CreateCompatibleDC(0);
  for (Style style : kStyles)
    for (const plat::gdi::HelvStrike& s : plat::gdi::kHelvStrikes) {
      const std::string path = StrikePath(style, s.em);
      SCOPED_TRACE(path);
      FT_Face raw = nullptr;
      ASSERT_EQ(FT_New_Face(ft.lib, path.c_str(), 0, &raw), 0);
      FacePtr face(raw);
      ASSERT_EQ(FT_Select_Size(raw, 0), 0);
      // A cell height picks the largest strike whose cell fits it.
      HFONT font = CreateFont(s.cell, 0, 0, 0, style.bold ? FW_BOLD : FW_NORMAL, style.italic, 0, 0,
                              ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Helv");
      HGDIOBJ old = SelectObject(dc, font);
      TEXTMETRIC tm{};
      ASSERT_TRUE(GetTextMetrics(dc, &tm));
      const int ascent = int(raw->size->metrics.ascender >> 6);
      const int descent = int(-(raw->size->metrics.descender >> 6));
      EXPECT_EQ(tm.tmAscent, ascent);
      EXPECT_EQ(tm.tmDescent, descent);
      EXPECT_EQ(tm.tmHeight, ascent + descent);
      EXPECT_EQ(tm.tmInternalLeading,
                std::max(0, ascent + descent - int(raw->available_sizes[0].y_ppem >> 6)));
      EXPECT_EQ(tm.tmAveCharWidth, FreeTypeGlyph(raw, 'x')->advance);
      EXPECT_EQ(tm.tmMaxCharWidth, int(raw->size->metrics.max_advance >> 6));
      EXPECT_EQ(tm.tmWeight, (raw->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL);
      EXPECT_EQ(tm.tmItalic != 0, (raw->style_flags & FT_STYLE_FLAG_ITALIC) != 0);
      SelectObject(dc, old);
      DeleteObject(font);
    }
  DeleteDC(dc);
}

// ---- Files written here ------------------------------------------------------------------------

// How a written file stores its numbers and bitmaps (the low byte of every format word).
struct Layout {
  unsigned padIndex;   // rows padded to 1 << padIndex bytes
  unsigned unitIndex;  // scan unit of 1 << unitIndex bytes
  bool msbBytes;
  bool msbBits;
  bool compressedMetrics;
  std::uint32_t Format() const {
    return padIndex | (msbBytes ? 4u : 0u) | (msbBits ? 8u : 0u) | unitIndex << 4;
  }
};

struct TestGlyph {
  int left, right, advance, ascent, descent;
  std::vector<std::uint8_t> pixels;  // (right - left) x (ascent + descent), 1 = ink
};

struct TestFont {
  std::vector<TestGlyph> glyphs;
  // (code point, glyph) pairs; every other cell of the table has no glyph.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> map;
  unsigned firstCol = 0x20, lastCol = 0xFF, firstRow = 0, lastRow = 1;
  unsigned defaultChar = 0x7F;
  bool pixelSizeProperty = true;  // else the size comes from POINT_SIZE and RESOLUTION_Y
  bool bold = true, italic = false;
};

class Out {
 public:
  explicit Out(bool msb) : msb_(msb) {}
  void N(std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) {
      int shift = 8 * (msb_ ? size - 1 - i : i);
      bytes.push_back(std::uint8_t(v >> shift));
    }
  }
  void U8(std::uint32_t v) { N(v, 1); }
  void U16(std::uint32_t v) { N(v, 2); }
  void U32(std::uint32_t v) { N(v, 4); }
  void Text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end() + 1); }
  std::vector<std::uint8_t> bytes;

 private:
  bool msb_;
};

// A whole PCF file in the layout given: properties, accelerators, metrics, bitmaps and BDF
// encodings, in that order.
std::vector<std::uint8_t> WritePcf(const TestFont& font, const Layout& layout) {
  const std::uint32_t format = layout.Format();
  const bool msb = layout.msbBytes;
  struct Table {
    std::uint32_t type, format;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Table> tables;
  auto begin = [&](std::uint32_t fmt) {
    Out out(msb);
    out.bytes = {std::uint8_t(fmt), std::uint8_t(fmt >> 8), std::uint8_t(fmt >> 16),
                 std::uint8_t(fmt >> 24)};  // every table's format word is little-endian
    return out;
  };

  {  // properties
    struct Prop {
      std::string name;
      bool isString;
      std::string text;
      std::int32_t value;
    };
    std::vector<Prop> props = {
        {"FOUNDRY", true, "Test", 0},
        {"WEIGHT_NAME", true, font.bold ? "Bold" : "Medium", 0},
        {"SLANT", true, font.italic ? "O" : "R", 0},
        {"POINT_SIZE", false, "", 140},
        {"RESOLUTION_Y", false, "", 75},
        {"CHARSET_REGISTRY", true, "ISO10646", 0},
        {"CHARSET_ENCODING", true, "1", 0},
    };
    if (font.pixelSizeProperty) props.push_back({"PIXEL_SIZE", false, "", 13});
    Out strings(msb);
    Out out = begin(format);
    out.U32(std::uint32_t(props.size()));
    for (const Prop& p : props) {
      out.U32(std::uint32_t(strings.bytes.size()));
      strings.Text(p.name);
      out.U8(p.isString);
      if (p.isString) {
        out.U32(std::uint32_t(strings.bytes.size()));
        strings.Text(p.text);
      } else {
        out.U32(std::uint32_t(p.value));
      }
    }
    while (out.bytes.size() % 4) out.U8(0);
    out.U32(std::uint32_t(strings.bytes.size()));
    out.bytes.insert(out.bytes.end(), strings.bytes.begin(), strings.bytes.end());
    tables.push_back({1u << 0, format, out.bytes});
  }

  auto metric = [&](Out& out, const TestGlyph& g, bool compressed) {
    for (int v : {g.left, g.right, g.advance, g.ascent, g.descent})
      compressed ? out.U8(std::uint32_t(v + 0x80)) : out.U16(std::uint32_t(v) & 0xFFFF);
    if (!compressed) out.U16(0);
  };
  {  // accelerators: font ascent 11, descent 3, max bounds from the glyphs
    Out out = begin(format);
    for (int i = 0; i < 8; ++i) out.U8(0);
    out.U32(11);
    out.U32(3);
    out.U32(0);
    TestGlyph minB{0, 0, 0, 0, 0, {}}, maxB{0, 0, 0, 0, 0, {}};
    for (const TestGlyph& g : font.glyphs) maxB.advance = std::max(maxB.advance, g.advance);
    metric(out, minB, false);
    metric(out, maxB, false);
    tables.push_back({1u << 1, format, out.bytes});
  }
  {  // metrics
    std::uint32_t fmt = format | (layout.compressedMetrics ? 0x100u : 0u);
    Out out = begin(fmt);
    if (layout.compressedMetrics) {
      out.U16(std::uint32_t(font.glyphs.size()));
    } else {
      out.U32(std::uint32_t(font.glyphs.size()));
    }
    for (const TestGlyph& g : font.glyphs) metric(out, g, layout.compressedMetrics);
    tables.push_back({1u << 2, fmt, out.bytes});
  }
  {  // bitmaps: rows MSB first, then bits reversed and bytes swapped as the layout says
    std::vector<std::uint8_t> data;
    std::vector<std::uint32_t> offsets;
    std::uint32_t sizes[4] = {};
    for (const TestGlyph& g : font.glyphs) {
      int w = std::max(0, g.right - g.left), h = std::max(0, g.ascent + g.descent);
      bool valid = g.right >= g.left && g.ascent + g.descent >= 0;
      for (unsigned p = 0; p < 4; ++p) {
        std::size_t pad = std::size_t(1) << p;
        sizes[p] += std::uint32_t((w + 8 * pad - 1) / (8 * pad) * pad * h);
      }
      std::size_t pad = std::size_t(1) << layout.padIndex;
      std::size_t pitch = (std::size_t(w) + 8 * pad - 1) / (8 * pad) * pad;
      std::vector<std::uint8_t> rows(pitch * std::size_t(h), 0);
      for (int y = 0; y < h && valid; ++y)
        for (int x = 0; x < w; ++x)
          if (g.pixels[std::size_t(y * w + x)])
            rows[y * pitch + x / 8] |= std::uint8_t(0x80 >> (x % 8));
      if (!layout.msbBits)
        for (std::uint8_t& b : rows) {
          std::uint8_t r = 0;
          for (int i = 0; i < 8; ++i) r |= std::uint8_t(((b >> i) & 1) << (7 - i));
          b = r;
        }
      std::size_t unit = std::size_t(1) << layout.unitIndex;
      if (layout.msbBytes != layout.msbBits && (unit == 2 || unit == 4))
        for (std::size_t i = 0; i + unit <= rows.size(); i += unit)
          std::reverse(rows.begin() + std::ptrdiff_t(i), rows.begin() + std::ptrdiff_t(i + unit));
      offsets.push_back(std::uint32_t(data.size()));
      data.insert(data.end(), rows.begin(), rows.end());
    }
    Out out = begin(format);
    out.U32(std::uint32_t(font.glyphs.size()));
    for (std::uint32_t o : offsets) out.U32(o);
    for (std::uint32_t s : sizes) out.U32(s);
    EXPECT_EQ(sizes[layout.padIndex], data.size());
    out.bytes.insert(out.bytes.end(), data.begin(), data.end());
    tables.push_back({1u << 3, format, out.bytes});
  }
  {  // BDF encodings
    Out out = begin(format);
    for (unsigned v : {font.firstCol, font.lastCol, font.firstRow, font.lastRow, font.defaultChar})
      out.U16(v);
    std::size_t columns = font.lastCol - font.firstCol + 1;
    std::vector<std::uint16_t> cells(columns * (font.lastRow - font.firstRow + 1), 0xFFFF);
    for (auto [c, glyph] : font.map)
      cells[((c >> 8) - font.firstRow) * columns + ((c & 0xFF) - font.firstCol)] = glyph;
    for (std::uint16_t cell : cells) out.U16(cell);
    tables.push_back({1u << 5, format, out.bytes});
  }

  Out file(false);
  file.U32(0x70636601);  // "\1fcp"
  file.U32(std::uint32_t(tables.size()));
  std::uint32_t offset = std::uint32_t(8 + 16 * tables.size());
  for (const Table& t : tables) {
    file.U32(t.type);
    file.U32(t.format);
    file.U32(std::uint32_t(t.bytes.size()));
    file.U32(offset);
    offset += std::uint32_t((t.bytes.size() + 3) / 4 * 4);
  }
  for (std::size_t i = 0; i < tables.size(); ++i) {
    file.bytes.insert(file.bytes.end(), tables[i].bytes.begin(), tables[i].bytes.end());
    if (i + 1 < tables.size())
      while (file.bytes.size() % 4) file.U8(0);  // the last table ends the file
  }
  return file.bytes;
}

TestGlyph Pattern(int left, int width, int advance, int ascent, int descent, unsigned seed) {
  TestGlyph g{left, left + width, advance, ascent, descent, {}};
  std::mt19937 random(seed);
  g.pixels.resize(std::size_t(std::max(0, width) * std::max(0, ascent + descent)));
  for (std::uint8_t& p : g.pixels) p = random() & 1;
  return g;
}

// Glyphs of widths that cross every padding boundary, one empty, one with a negative width
// (the engine makes it empty), one below the baseline only.
TestFont SampleFont() {
  TestFont font;
  font.glyphs = {
      Pattern(1, 5, 7, 7, 0, 1),    // 0: shown for characters without a glyph
      Pattern(0, 9, 10, 11, 0, 2),  // 1: 'A'
      Pattern(-1, 17, 16, 9, 3, 3), Pattern(2, 33, 35, 10, 2, 4),
      Pattern(0, 0, 4, 0, 0, 5),    // 4: ' '
      Pattern(0, 65, 66, 5, 1, 6),  // wider than 64 pixels
      Pattern(3, -2, 5, 4, 0, 7),   // right of left: empty
      Pattern(0, 1, 2, -1, 3, 8),   // under the baseline
  };
  font.map = {{'A', 1},   {'B', 2},   {'C', 3},   {' ', 4},  {0x7F, 0},
              {0x141, 5}, {0x142, 6}, {0x1FF, 7}, {'D', 200}};  // 'D' names a glyph past the last
  return font;
}

std::vector<std::uint32_t> SmallRange() {
  std::vector<std::uint32_t> points;
  for (std::uint32_t c = 0; c < 0x300; ++c) points.push_back(c);
  points.push_back(0x10041);
  return points;
}

TEST(PcfStrike, EveryLayoutReadsAsWrittenAndAsFreeTypeReadsIt) {
  FreeType ft;
  const TestFont font = SampleFont();
  for (unsigned pad = 0; pad < 4; ++pad)
    for (unsigned unit = 0; unit < 4; ++unit)
      for (int order = 0; order < 4; ++order)
        for (bool compressed : {false, true}) {
          Layout layout{pad, unit, (order & 1) != 0, (order & 2) != 0, compressed};
          SCOPED_TRACE("format " + std::to_string(layout.Format()) +
                       (compressed ? " compressed" : ""));
          std::vector<std::uint8_t> file = WritePcf(font, layout);
          std::optional<Strike> strike = Strike::Read(file);
          ASSERT_TRUE(strike.has_value());
          EXPECT_EQ(strike->GlyphCount(), font.glyphs.size());
          EXPECT_EQ(strike->Ascent(), 11);
          EXPECT_EQ(strike->Descent(), 3);
          EXPECT_EQ(strike->PixelSize(), 13);
          EXPECT_EQ(strike->MaxAdvance(), 66);
          EXPECT_TRUE(strike->Bold());
          EXPECT_FALSE(strike->Italic());
          for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
            const TestGlyph& t = font.glyphs[i];
            if (t.right < t.left) continue;
            Glyph g;
            strike->Render(i, g);
            EXPECT_EQ(g.pixels, t.pixels) << "glyph " << i;
            EXPECT_EQ(g.left, t.left);
            EXPECT_EQ(g.advance, t.advance);
          }
          EXPECT_EQ(strike->GlyphOf('A'), 1u);
          EXPECT_EQ(strike->GlyphOf(0x141), 5u);
          EXPECT_EQ(strike->GlyphOf('D'), 0u);      // a glyph past the last
          EXPECT_EQ(strike->GlyphOf('E'), 0u);      // no glyph
          EXPECT_EQ(strike->GlyphOf(0x241), 0u);    // outside the table
          EXPECT_EQ(strike->GlyphOf(0x10041), 0u);  // not 'A'
          FT_Face raw = nullptr;
          ASSERT_EQ(FT_New_Memory_Face(ft.lib, file.data(), FT_Long(file.size()), 0, &raw), 0);
          FacePtr face(raw);
          ExpectSameAsFreeType(*strike, raw, SmallRange());
          if (HasFailure()) return;
        }
}

// The default character: the one DEFAULT_CHAR names, the table's first cell when it names
// one outside the table, the first glyph when its cell has none; and the pixel size from
// the point size when PIXEL_SIZE is missing.
TEST(PcfStrike, DefaultCharacterAndPixelSizeFollowFreeType) {
  FreeType ft;
  struct Case {
    unsigned defaultChar;
    bool pixelSize;
    std::size_t shown;  // the glyph of a character without one
  } cases[] = {{'B', true, 2}, {0x7F, false, 0}, {0xFFFF, true, 4}, {'Z', true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("default char " + std::to_string(c.defaultChar));
    TestFont font = SampleFont();
    font.defaultChar = c.defaultChar;
    font.pixelSizeProperty = c.pixelSize;
    std::vector<std::uint8_t> file = WritePcf(font, Layout{2, 0, true, true, true});
    std::optional<Strike> strike = Strike::Read(file);
    ASSERT_TRUE(strike.has_value());
    EXPECT_EQ(strike->GlyphOf(0x300), c.shown);
    EXPECT_EQ(strike->PixelSize(), c.pixelSize ? 13 : 14);  // 14 points at 75 dpi
    FT_Face raw = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(ft.lib, file.data(), FT_Long(file.size()), 0, &raw), 0);
    FacePtr face(raw);
    ExpectSameAsFreeType(*strike, raw, SmallRange());
  }
}

// ---- Damaged files -----------------------------------------------------------------------------

std::uint32_t Get32(const std::vector<std::uint8_t>& f, std::size_t at, bool msb) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(f[at + i]) << (8 * (msb ? 3 - i : i));
  return v;
}
void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v, bool msb) {
  for (int i = 0; i < 4; ++i) f[at + i] = std::uint8_t(v >> (8 * (msb ? 3 - i : i)));
}
void Put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v, bool msb) {
  f[at + (msb ? 0 : 1)] = std::uint8_t(v >> 8);
  f[at + (msb ? 1 : 0)] = std::uint8_t(v);
}

// Where a table starts (its format word), from the table of contents.
std::size_t TableAt(const std::vector<std::uint8_t>& f, std::uint32_t type) {
  for (std::size_t i = 0; i < Get32(f, 4, false); ++i)
    if (Get32(f, 8 + 16 * i, false) == type) return Get32(f, 8 + 16 * i + 12, false);
  ADD_FAILURE() << "no table " << type;
  return 0;
}

TEST(PcfStrike, DamagedFilesAreRefused) {
  const Layout layout{2, 0, true, true, false};  // big-endian, uncompressed metrics
  const std::vector<std::uint8_t> good = WritePcf(SampleFont(), layout);
  ASSERT_TRUE(Strike::Read(good).has_value());

  // Cut anywhere: every table is needed, and the last one ends the file. Each piece is
  // copied to a buffer of its own size, so a read past it is one past the allocation.
  for (std::size_t size = 0; size < good.size(); ++size) {
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
    EXPECT_FALSE(Strike::Read(cut).has_value()) << "cut at " << size;
  }

  const std::size_t toc = 8;  // the first entry: type, format, size, offset (little-endian)
  const std::size_t props = TableAt(good, 1u << 0), metrics = TableAt(good, 1u << 2);
  const std::size_t bitmaps = TableAt(good, 1u << 3), encodings = TableAt(good, 1u << 5);
  const std::uint32_t glyphs = std::uint32_t(SampleFont().glyphs.size());
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int width;  // 4, or 2 for a 16-bit field
    bool msb;
  } cases[] = {
      {"table count", 4, 0x7FFFFFFF, 4, false},
      {"no tables", 4, 0, 4, false},
      {"table offset past the end", toc + 12, std::uint32_t(good.size() + 1), 4, false},
      {"table offset wraps", toc + 12, 0xFFFFFFF0, 4, false},
      {"table size cut to nothing", toc + 8, 0, 4, false},
      {"property count", props + 4, 0x40000000, 4, true},
      {"property name past the strings", props + 8, 0x00FFFFFF, 4, true},
      {"property name negative", props + 8, 0x80000000, 4, true},
      {"metrics count", metrics + 4, 0xFFFFFFFF, 4, true},
      {"metrics count zero", metrics + 4, 0, 4, true},
      {"metrics count past the table", metrics + 4, glyphs * 50, 4, true},
      {"glyph width past the limit", metrics + 8 + 2, 0x7FFF, 2, true},
      {"bitmap count differs", bitmaps + 4, glyphs + 1, 4, true},
      {"bitmap count absurd", bitmaps + 4, 0xFFFFFFFF, 4, true},
      {"bitmap offset past the data", bitmaps + 8 + 4, 0x10000, 4, true},
      {"bitmap offset wraps", bitmaps + 8 + 4, 0xFFFFFFFF, 4, true},
      {"bitmap data size", bitmaps + 8 + 4 * glyphs + 4 * 2, 0x7FFFFFFF, 4, true},
      {"last column past 255", encodings + 4 + 2, 0x1FF, 2, true},
      {"first row past the last", encodings + 4 + 4, 5, 2, true},
      {"rows past the table", encodings + 4 + 6, 0xFF, 2, true},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    if (c.width == 4) {
      Put32(bad, c.at, c.value, c.msb);
    } else {
      Put16(bad, c.at, c.value, c.msb);
    }
    EXPECT_FALSE(Strike::Read(bad).has_value()) << c.what;
  }

  // A table of another character set would draw the wrong characters.
  std::vector<std::uint8_t> koi8 = good;
  const char* registry = "ISO10646";
  auto found = std::search(koi8.begin(), koi8.end(), registry, registry + std::strlen(registry));
  ASSERT_NE(found, koi8.end());
  std::memcpy(&*found, "KOI8-R\0\0", 8);
  EXPECT_FALSE(Strike::Read(koi8).has_value());
}

// Bytes changed at random: a file is refused or reads whole; either way nothing is read
// outside it (the sanitizer build checks).
TEST(PcfStrike, RandomlyDamagedFilesNeverReadOutside) {
  std::mt19937 random(7);
  for (int order = 0; order < 4; ++order) {
    const std::vector<std::uint8_t> good =
        WritePcf(SampleFont(), Layout{unsigned(order), 1, (order & 1) != 0, order < 2, order == 3});
    for (int round = 0; round < 500; ++round) {
      std::vector<std::uint8_t> bad = good;
      for (int n = 1 + int(random() % 4); n > 0; --n)
        bad[random() % bad.size()] = std::uint8_t(random());
      std::optional<Strike> strike = Strike::Read(bad);
      if (!strike) continue;
      for (std::uint32_t c = 0; c < 0x300; ++c) {
        Glyph g;
        strike->Render(strike->GlyphOf(c), g);
        ASSERT_EQ(g.pixels.size(), std::size_t(g.width) * std::size_t(g.height));
        ASSERT_LE(g.width, plat::gdi::pcf::kMaxGlyphSide);
        ASSERT_LE(g.height, plat::gdi::pcf::kMaxGlyphSide);
      }
    }
  }
}

// A gzipped file reads as its content does, and a file that is not there reads as nothing.
TEST(PcfStrike, LoadInflatesGzippedFiles) {
  const std::vector<std::uint8_t> content =
      WritePcf(SampleFont(), Layout{0, 0, false, false, true});
  qwtest::TempDir dir;
  const std::string gz = dir.File("font.pcf.gz"), plain = dir.File("font.pcf");
  gzFile out = gzopen(gz.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(gzwrite(out, content.data(), unsigned(content.size())), int(content.size()));
  gzclose(out);
  FILE* f = std::fopen(plain.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
  for (const std::string& path : {gz, plain}) {
    std::optional<Strike> strike = Strike::Load(path);
    ASSERT_TRUE(strike.has_value()) << path;
    Glyph g;
    strike->Render(strike->GlyphOf('C'), g);
    EXPECT_EQ(g.pixels, SampleFont().glyphs[3].pixels);
  }
  EXPECT_FALSE(Strike::Load(dir.File("missing.pcf.gz")).has_value());
}

}  // namespace
}  // namespace gdi_test

// A font as text drawing sees it: one font file at one size, its metrics in pixels and its
// glyphs rendered once as on/off pixels (no antialiasing, so text pixels are exactly the text
// colour). FreeType renders the glyphs, from an X11 bitmap strike or from an outline font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "win16/types.h"

namespace plat::gdi {

struct Glyph {
  int left = 0;  // from the pen position to the first column
  int top = 0;   // from the baseline up to the first row
  int width = 0;
  int height = 0;
  int advance = 0;                   // pen movement in pixels
  std::vector<std::uint8_t> pixels;  // width x height, 1 = ink
};

// Where a face's glyphs come from.
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // Fills in the glyph of a character; false (the glyph left as it is) when there is none.
  virtual bool Render(std::uint32_t codepoint, Glyph& glyph) = 0;
  // The largest advance of any character, in pixels.
  virtual int MaxAdvance() = 0;
};

struct FontFace {
  std::unique_ptr<GlyphSource> source;  // null: no file could be opened, nothing is drawn
  int height = 0;                       // cell height: ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int aveWidth = 0;
  int maxWidth = 0;   // kMaxWidthFromSource: the source's, asked for when first needed
  int cellWidth = 0;  // fixed pitch: every character's advance; 0 otherwise
  int weight = 400;
  bool italic = false;
  BYTE pitchAndFamily = 0;
  std::unordered_map<std::uint32_t, Glyph> glyphs;

  static constexpr int kMaxWidthFromSource = -1;

  const Glyph& Get(std::uint32_t codepoint);
  // maxWidth, asked of the source the first time (it may open a file).
  int MaxWidth();
};

// The X11 75-dpi Helvetica strikes the font table chooses from: nominal pixel size (em) and
// cell height.
struct HelvStrike {
  int em;
  int cell;
};
inline constexpr HelvStrike kHelvStrikes[] = {{8, 10},  {10, 12}, {12, 14},
                                              {14, 16}, {18, 21}, {24, 27}};
// A strike's file, relative to the font directory: "X11/75dpi/helv<style><em>.pcf.gz" with
// style R, B, O or BO.
std::string HelvFile(bool bold, bool italic, int em);
// The strike's ISO 8859-1 subset beside it: "X11/75dpi/helv<style><em>-ISO8859-1.pcf.gz".
std::string HelvLatin1File(bool bold, bool italic, int em);
// The directory the font files are named in.
std::string FontDirectory();
// The height and ascent of the font selected into a DC: what GetTextMetrics gives as tmHeight
// and tmAscent, without asking for the rest (a strike's widest advance can cost its second
// file). False, leaving both as they are, for a handle that is no DC.
bool SelectedFontHeights(HDC dc, int& height, int& ascent);
// How many font files have been opened since the program started (both files of a strike
// count): what a test reads to see which files text needed.
std::size_t OpenedFontFiles();

}  // namespace plat::gdi

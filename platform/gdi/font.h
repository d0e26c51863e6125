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
};

struct FontFace {
  std::unique_ptr<GlyphSource> source;  // null: no file could be opened, nothing is drawn
  int height = 0;                       // cell height: ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int aveWidth = 0;
  int maxWidth = 0;
  int cellWidth = 0;  // fixed pitch: every character's advance; 0 otherwise
  int weight = 400;
  bool italic = false;
  BYTE pitchAndFamily = 0;
  std::unordered_map<std::uint32_t, Glyph> glyphs;

  const Glyph& Get(std::uint32_t codepoint);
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
// The directory the font files are named in.
std::string FontDirectory();

}  // namespace plat::gdi

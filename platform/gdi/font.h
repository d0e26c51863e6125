// A font as text drawing sees it: one FreeType face at one size, its metrics in pixels and
// its glyphs rendered once as on/off pixels (no antialiasing, so text pixels are exactly the
// text colour).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "win16/types.h"

struct FT_FaceRec_;

namespace plat::gdi {

struct Glyph {
  int left = 0;  // from the pen position to the first column
  int top = 0;   // from the baseline up to the first row
  int width = 0;
  int height = 0;
  int advance = 0;                   // pen movement in pixels
  std::vector<std::uint8_t> pixels;  // width x height, 1 = ink
};

struct Library;

struct FontFace {
  std::shared_ptr<Library> library;  // keeps FreeType alive while the face is
  FT_FaceRec_* face = nullptr;       // null: no file could be opened, nothing is drawn
  int height = 0;                    // cell height: ascent + descent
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
  FontFace() = default;
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  ~FontFace();
};

}  // namespace plat::gdi

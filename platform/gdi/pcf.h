// The X11 bitmap strikes (.pcf, gzipped as installed): our own reader of the Portable
// Compiled Format, so drawing the bitmap fonts needs no font engine. It keeps only what text
// drawing reads (the font's bounds and style, every glyph's box and bits, the character
// table) and gives the same results as FreeType's PCF driver: glyph boxes and pixels, the
// character -> glyph mapping with its default character, and the strike's pixel size.
//
// A file is read from the bytes of its inflated content, every read checked against them: a
// damaged or hostile file is refused as a whole (Read gives nothing), never read outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gdi/font.h"

namespace plat::gdi::pcf {

// Limits past any real strike, so a hostile file costs little: the inflated content, and the
// width and height of one glyph (the largest installed strike has glyphs of about 30 pixels).
constexpr std::size_t kMaxFileBytes = 8u << 20;
constexpr int kMaxGlyphSide = 256;

class Strike {
 public:
  // The strike of a file's whole content; nothing when the file is damaged, is not a PCF
  // file, or its characters are not Unicode (ISO 10646, ISO 8859-1 or ASCII).
  static std::optional<Strike> Read(std::span<const std::uint8_t> file);
  // The same for a file on disk, gzipped (.gz, inflated first) or not.
  static std::optional<Strike> Load(const std::string& path);

  int Ascent() const { return ascent_; }          // above the baseline, the font's
  int Descent() const { return descent_; }        // below it
  int PixelSize() const { return pixelSize_; }    // the nominal size (PIXEL_SIZE)
  int MaxAdvance() const { return maxAdvance_; }  // the widest character's advance
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }
  std::size_t GlyphCount() const { return boxes_.size(); }

  // The glyph a character shows: its own, or the default character's when the font has none
  // for it.
  std::size_t GlyphOf(std::uint32_t codepoint) const;
  // The box, advance and pixels of a glyph (index below GlyphCount()).
  void Render(std::size_t index, Glyph& glyph) const;

 private:
  struct Box {
    std::int16_t left = 0;  // left and right side bearings from the pen
    std::int16_t right = 0;
    std::int16_t advance = 0;
    std::int16_t ascent = 0;  // rows above the baseline and below it
    std::int16_t descent = 0;
    std::uint32_t bits = 0;  // where its rows start in bits_
  };

  int ascent_ = 0;
  int descent_ = 0;
  int pixelSize_ = 0;
  int maxAdvance_ = 0;
  bool bold_ = false;
  bool italic_ = false;
  std::uint32_t bitmapFormat_ = 0;  // the BITMAPS table's format word: pad, bit and byte order
  std::vector<Box> boxes_;
  // The glyph of every cell of the character table, row (high byte) by column (low byte);
  // kNoGlyph where the font has none.
  static constexpr std::uint16_t kNoGlyph = 0xFFFF;
  std::vector<std::uint16_t> cells_;
  unsigned firstCol_ = 0, lastCol_ = 0, firstRow_ = 0, lastRow_ = 0;
  std::size_t defaultGlyph_ = 0;
  std::vector<std::uint8_t> bits_;  // the glyph rows as the file stores them

  friend class Parser;
};

}  // namespace plat::gdi::pcf

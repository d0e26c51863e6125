// A GIF writer for test fixtures. Every field of the format is named, so a test says exactly
// what it builds: header version, logical screen, colour tables (with an independent size
// field), image descriptors, extensions and the LZW image data, including the odd streams
// that real encoders produce (no clear code, a table left full, data after the end code) and
// malformed ones (a wrong block size, a missing end code, truncation, raw bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qwtest {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A colour table of n colours (2..256); entry i is a deterministic, distinct colour.
std::vector<Rgb> TestPalette(int n, uint32_t seed = 1);
// n pixel indices below `colours`, pseudo-random from the seed (the same on every machine).
std::vector<uint8_t> Noise(std::size_t n, int colours, uint32_t seed);

// Special values in an explicit code list (LzwOptions::codes).
inline constexpr int kClearCode = -1;
inline constexpr int kEndCode = -2;

struct LzwOptions {
  int minCodeSize = 0;  // 0: the smallest size (at least 2) that holds the table's indices
  // What the encoder does once all 4096 codes are defined: send a clear code and start again
  // (what most encoders do), or keep the table as it is and go on with 12-bit codes.
  enum class WhenFull { Clear, Keep } whenFull = WhenFull::Clear;
  bool clearAtStart = true;  // begin the data with a clear code
  int clearEvery = 0;        // also send a clear code after every N data codes (0: never)
  // When not empty, exactly these codes are sent (kClearCode and kEndCode stand for the clear
  // and end codes), each at the width a decoder expects at that point; the pixels are ignored.
  std::vector<int> codes{};
  bool endCode = true;                  // send the end code after the pixels
  std::vector<uint8_t> afterEnd{};      // bytes kept in the sub-blocks behind the end code
  std::vector<int> subBlockSizes{255};  // sizes of the data sub-blocks, repeated in turn
  bool terminator = true;               // close the data with a zero-size block
};

// The code stream of `indices` (before splitting into sub-blocks), least significant bit
// first, as a GIF decoder reads it.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize,
                               const LzwOptions& options);
// Splits `data` into sub-blocks of the given sizes (taken in turn), adding the zero-size
// terminator when asked.
std::vector<uint8_t> PackSubBlocks(const std::vector<uint8_t>& data, const std::vector<int>& sizes,
                                   bool terminator = true);

struct ScreenDesc {
  uint16_t width = 1, height = 1;
  std::vector<Rgb> globalTable{};// empty: no global colour table
  int sizeField = -1;            // bits 2..0 of the packed byte; -1: from the table's size
  int colorResolution = 7;       // bits 6..4
  bool sortFlag = false;         // bit 3
  uint8_t backgroundIndex = 0;
  uint8_t aspect = 0;
};

struct ImageDesc {
  uint16_t left = 0, top = 0, width = 1, height = 1;
  std::vector<Rgb> localTable{};// empty: no local colour table
  int sizeField = -1;           // bits 2..0 of the packed byte; -1: from the table's size
  bool interlace = false;       // the writer sends the rows in interlace order itself
  bool sortFlag = false;
  std::vector<uint8_t> pixels{};// colour indices in picture order, row by row
  LzwOptions lzw{};
  std::optional<std::vector<uint8_t>> rawData{};// replaces the whole image data when set
};

struct ControlExt {
  int disposal = 0;  // 0..7
  bool userInput = false;
  bool transparent = false;
  uint16_t delay = 0;  // hundredths of a second
  uint8_t transparentIndex = 0;
  int blockSize = 4;  // written as given; the body is padded or cut to this many bytes
  uint8_t reservedBits = 0;
};

struct PlainTextExt {
  uint16_t left = 0, top = 0, width = 0, height = 0;  // the text grid
  uint8_t cellWidth = 8, cellHeight = 8;
  uint8_t foreground = 1, background = 0;
  std::string text{};
  int blockSize = 12;
  std::vector<int> subBlockSizes{255};
};

class GifWriter {
 public:
  // The signature is "GIF" followed by `version` ("87a", "89a", or anything for bad files).
  explicit GifWriter(std::string version = "89a") : version_(std::move(version)) {}

  GifWriter& Screen(const ScreenDesc& screen);
  GifWriter& Image(const ImageDesc& image);
  GifWriter& Control(const ControlExt& control);
  GifWriter& Comment(const std::string& text, std::vector<int> subBlockSizes = {255});
  GifWriter& Application(const std::string& identifier8, const std::string& auth3,
                         const std::vector<uint8_t>& data);
  GifWriter& PlainText(const PlainTextExt& text);
  GifWriter& Raw(const std::vector<uint8_t>& bytes);  // inserted as they are
  GifWriter& Trailer();
  // Cuts the file to its first n bytes (applied by Bytes and WriteFile).
  GifWriter& TruncateAt(std::size_t n);

  std::vector<uint8_t> Bytes() const;
  bool WriteFile(const std::string& path) const;

 private:
  std::string version_;
  std::vector<uint8_t> body_;  // everything after the signature
  std::optional<std::size_t> truncateAt_;
};

// Image data for one image: minimum code size byte and sub-blocks, as GifWriter::Image writes
// it (`colourCount` picks the default minimum code size).
std::vector<uint8_t> EncodeImageData(const ImageDesc& image, int colourCount);

// The order in which an interlaced image of `height` rows sends its rows.
std::vector<int> InterlaceRowOrder(int height);

// A logical screen of width x height with a two-colour table and one pixel of image data: a
// file of a few dozen bytes whose surfaces are made at the screen's size.
std::vector<uint8_t> OnePixelOnAScreenOf(uint16_t width, uint16_t height);

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

}  // namespace qwtest

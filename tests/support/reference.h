// The reference picture of a GIF file, composed over giflib's decode, and a reader for the
// 24-bit BMP files the program writes. Pictures are 0xRRGGBB per pixel, top row first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qwtest {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width * height, row by row from the top

  uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  void Set(int x, int y, uint32_t rgb) {
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x)] = rgb;
  }
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Composite {
  Picture picture;
  // False when the picture depends on what giflib cannot tell: colours from no table at all
  // (the device's default palette), or a plain text (drawn by the program with a font).
  bool comparable = true;
  std::string whyNotComparable;
  bool reachedTrailer = false;  // the stream ended with its trailer
  std::string error;            // giflib's complaint when it stopped early
  std::vector<Rect> textGrids;  // the grids of plain text extensions, in order
};

// Composes the picture the program shows for `path` once every frame has been drawn: the
// logical screen filled with the global background colour (black without a global table),
// each image drawn at its place in its own or the global colours, transparency leaving the
// picture as it was, disposal 2 filling the image's rectangle with the global background
// colour and disposal 3 restoring what was under it. Plain texts are not drawn.
Composite ComposeWithGiflib(const std::string& path);

// One image as giflib decodes it: the descriptor and the colour indices in picture order.
struct DecodedImage {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlace = false;
  int localColours = 0;  // 0: no local table
  std::vector<uint8_t> indices;
};
struct DecodedFile {
  int width = 0, height = 0;
  int globalColours = 0;
  int backgroundIndex = 0;
  int colorResolution = 0;
  bool sortFlag = false;
  std::string error;  // empty when giflib read the whole file
  std::vector<DecodedImage> images;
};
DecodedFile DecodeWithGiflib(const std::string& path);

struct BmpFile {
  uint32_t fileSize = 0;   // bfSize
  uint32_t offBits = 0;    // bfOffBits
  uint32_t headerSize = 0; // biSize
  int bitCount = 0;
  uint32_t compression = 0;
  std::size_t fileLength = 0;
  Picture picture;
};
// Reads a bottom-up 24-bit BMP. Fails (nullopt, with `why`) unless bfType is "BM", bfSize
// equals the file's length, and the header, bfOffBits and the rows lie inside the file.
std::optional<BmpFile> ReadBmp24(const std::string& path, std::string* why = nullptr);
// The same for an 8-bit BMP (its pixels the colours of its table) as well as a 24-bit one.
std::optional<BmpFile> ReadBmp(const std::string& path, std::string* why = nullptr);

// The first difference between two pictures in words, or an empty text when they are equal.
std::string DescribeDifference(const Picture& expected, const Picture& actual);

}  // namespace qwtest

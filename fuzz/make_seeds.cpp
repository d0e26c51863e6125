// Writes the fuzzer's seed corpus into the directory given as the only argument: one small
// file for each kind of block and each path through the decoder (depths, interlace, local
// tables, transparency, disposal, waits, plain text, skipped extensions, odd LZW streams).
#include <cstdio>
#include <string>
#include <vector>

#include "support/gifwriter.h"

namespace {

using namespace qwtest;

// Taking the value modulo colours keeps each index inside the table: with 4 colours, pixel 6 gives
// (42 + 1) % 4 = 3. The i / 5 term shifts the sequence after every fifth pixel.
std::vector<uint8_t> Pixels(int width, int height, int colours) {
  std::vector<uint8_t> p(static_cast<std::size_t>(width * height));
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * 7 + i / 5) % colours);
  return p;
}

ImageDesc Picture(uint16_t width, uint16_t height, int colours) {
  ImageDesc image;
  image.width = width;
  image.height = height;
  image.pixels = Pixels(width, height, colours);
  return image;
}

// Sets up the screen and global table only; the caller still has to append the image and the
// trailer. The default size matches the 8 by 6 pictures used below.
GifWriter Still(int colours, uint16_t width = 8, uint16_t height = 6) {
  GifWriter gif;
  gif.Screen({.width = width, .height = height, .globalTable = TestPalette(colours)});
  return gif;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gif_fuzz_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  int failures = 0;
  auto put = [&](const std::string& name, const GifWriter& gif) {
    if (!gif.WriteFile(dir + "/" + name + ".gif")) ++failures;
  };

  for (int colours : {2, 4, 16, 256}) {
    put("still_" + std::to_string(colours), Still(colours).Image(Picture(8, 6, colours)).Trailer());
  }
  {
    ImageDesc image = Picture(5, 9, 4);
    image.interlace = true;
    put("interlaced", Still(4, 5, 9).Image(image).Trailer());
  }
  {
    GifWriter gif("87a");
    gif.Screen({.width = 6, .height = 4, .sizeField = 3});  // no global table
    ImageDesc image = Picture(4, 3, 16);
    image.left = 1;
    image.top = 1;
    image.localTable = TestPalette(16, 2);
    put("local_table", gif.Image(image).Trailer());
  }
  for (int colours : {2, 16, 256}) {
    GifWriter gif = Still(colours);
    gif.Control({.transparent = true, .transparentIndex = 1});
    put("transparent_" + std::to_string(colours), gif.Image(Picture(8, 6, colours)).Trailer());
  }
  {
    GifWriter gif = Still(16, 10, 10);
    gif.Image(Picture(10, 10, 16));
    for (int disposal : {2, 3}) {
      ImageDesc frame = Picture(4, 4, 16);
      frame.left = 3;
      frame.top = 2;
      gif.Control({.disposal = disposal, .delay = 2}).Image(frame);
    }
    put("disposal", gif.Trailer());
  }
  {
    GifWriter gif = Still(4);
    gif.Control({.userInput = true, .delay = 0}).Image(Picture(8, 6, 4));
    gif.Control({.userInput = true, .delay = 300}).Image(Picture(8, 6, 4));
    put("user_input", gif.Trailer());
  }
  {
    GifWriter gif = Still(16, 40, 20);
    gif.Control({.disposal = 3});
    gif.PlainText({.left = 2,
                   .top = 2,
                   .width = 32,
                   .height = 16,
                   .cellWidth = 8,
                   .cellHeight = 8,
                   .text = "plain text",
                   .subBlockSizes = {3, 255}});
    put("plain_text", gif.Trailer());
  }
  {
    GifWriter gif = Still(4);
    gif.Comment("a comment in two blocks", {5, 255});
    gif.Application("NETSCAPE", "2.0", {1, 0, 0});
    put("extensions", gif.Image(Picture(8, 6, 4)).Trailer());
  }
  {
    ImageDesc image = Picture(64, 64, 256);
    image.lzw.whenFull = LzwOptions::WhenFull::Keep;
    image.lzw.subBlockSizes = {1, 7, 255};
    put("table_full", Still(256, 64, 64).Image(image).Trailer());
  }
  {
    ImageDesc image = Picture(8, 6, 4);
    image.lzw.clearAtStart = false;
    image.lzw.clearEvery = 5;
    image.lzw.afterEnd = {1, 2, 3};
    put("odd_lzw", Still(4).Image(image).Trailer());
  }
  {
    ImageDesc image = Picture(12, 3, 16);  // wider than the screen and past its edge
    image.left = 4;
    put("wide_image", Still(16, 8, 6).Image(image).Trailer());
  }
  {
    ImageDesc image = Picture(8, 6, 256);
    image.sizeField = 7;
    image.localTable = TestPalette(256, 3);
    put("big_local_table", Still(2).Image(image).Trailer());
  }
  for (int colours : {2, 16}) {
    // Indices beyond what the line's depth holds (4 and 64 colours' worth), in long strings
    // and in rows that end inside a packed byte: each pixel keeps only its low bits.
    ImageDesc image = Picture(37, 9, colours * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
      if ((i / 11) % 2 == 0) image.pixels[i] = static_cast<uint8_t>(colours * 4 - 1 - (i / 40) % 3);
    put("beyond_depth_" + std::to_string(colours), Still(colours, 37, 9).Image(image).Trailer());
  }
  {
    // A logical screen of 1.43 gigapixels: its 24-bit DIB (196608-byte rows, 4.29 GB) still
    // fits 32 bits, and a screen 46 rows taller does not. The fuzzer's sparse stores let it
    // be made.
    GifWriter gif;
    gif.Screen({.width = 65535, .height = 21800, .globalTable = TestPalette(4)});
    put("large_screen", gif.Image(Picture(4, 4, 4)).Trailer());
  }
  return failures == 0 ? 0 : 1;
}

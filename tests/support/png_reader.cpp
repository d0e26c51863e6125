/*
 * Decodes PNG data into packed RGB pixels through libpng's simplified API. Both entry points
 * prepare a zeroed png_image with its version, begin the read from a path or a buffer, then share
 * one step that sets the output format, decodes and packs.
 */
#include "support/png_reader.h"

#include <png.h>

namespace qwtest {

namespace {

// Finishes a read begun on image: every pixel as 8-bit RGB.
std::optional<Picture> Finish(png_image& image) {
  image.format = PNG_FORMAT_RGB;
  // The size macro depends on the format set above. The zero fill counts too: given no background
  // colour, libpng composes translucent pixels onto the buffer, so onto black.
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const png_byte* p = bytes.data() + i * 3;
    picture.pixels[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return picture;
}

}  // namespace

std::optional<Picture> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  return Finish(image);
}

std::optional<Picture> DecodePng(const std::vector<std::uint8_t>& data) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return std::nullopt;
  return Finish(image);
}

}  // namespace qwtest

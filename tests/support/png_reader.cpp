#include "support/png_reader.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace qwtest {

std::optional<Picture> ReadPng(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  Picture picture;
  std::vector<png_byte> rows;
  // libpng reports a damaged file by a long jump back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (depth != 8 || (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGBA)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  const int channels = colorType == PNG_COLOR_TYPE_RGBA ? 4 : 3;
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  const std::size_t stride = static_cast<std::size_t>(picture.width) * channels;
  rows.resize(stride * static_cast<std::size_t>(picture.height));
  std::vector<png_bytep> pointers(static_cast<std::size_t>(picture.height));
  for (std::size_t y = 0; y < pointers.size(); ++y) pointers[y] = rows.data() + y * stride;
  png_read_image(png, pointers.data());
  png_destroy_read_struct(&png, &info, nullptr);

  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const png_byte* p = rows.data() + i * channels;
    picture.pixels[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return picture;
}

}  // namespace qwtest

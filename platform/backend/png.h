// PNG files of 0x00RRGGBB pixels (screenshots, and the clipboard's image/png), encoded by
// libpng. Each call refuses a size of 0 or below, or one its pixels do not cover.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat::backend {

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& rgb);
// The same with an alpha channel from each pixel's top byte (0xAARRGGBB; 0 transparent).
bool WritePngWithAlpha(const std::string& path, int width, int height,
                       const std::vector<std::uint32_t>& argb);
// Encodes to memory instead of a file.
bool EncodePng(int width, int height, const std::vector<std::uint32_t>& rgb,
               std::vector<std::uint8_t>& out);

// A picture of at most 256 colours, as a palette display's surface holds it: row y is the
// `width` indices at rows[y * stride], each below the palette's size.
struct PalettePicture {
  int width = 0;
  int height = 0;
  std::span<const std::uint32_t> palette;  // 0x00RRGGBB, 1 to 256 entries
  std::span<const std::uint8_t> rows;      // from the first row's first index to the last's end
  std::size_t stride = 0;
};
// Writes the picture as palette indices, as it is; it reads back as the RGB pixels of its
// indices.
bool WritePng(const std::string& path, const PalettePicture& picture);

}  // namespace plat::backend

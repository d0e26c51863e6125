// PNG files of 0x00RRGGBB pixels (screenshots, and the clipboard's image/png), encoded by
// libpng. Each call refuses a size of 0 or below, or one its pixels do not cover.
#pragma once

#include <cstdint>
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

}  // namespace plat::backend

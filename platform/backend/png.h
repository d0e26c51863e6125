// PNG files of 0x00RRGGBB pixels (screenshots, and the clipboard's image/png).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::backend {

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& rgb);
// Encodes to memory instead of a file.
bool EncodePng(int width, int height, const std::vector<std::uint32_t>& rgb,
               std::vector<std::uint8_t>& out);

}  // namespace plat::backend

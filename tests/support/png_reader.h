// The tests' one PNG reader (libpng): the screenshots the program writes (`snap`,
// `snapclient`) and the PNG data it encodes in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/reference.h"

namespace qwtest {

// The picture of a PNG file as 0xRRGGBB pixels (any alpha dropped); nullopt when the file is
// missing or not a PNG that libpng reads.
std::optional<Picture> ReadPng(const std::string& path);
// The same for PNG data in memory.
std::optional<Picture> DecodePng(const std::vector<std::uint8_t>& data);

}  // namespace qwtest

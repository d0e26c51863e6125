// Reads the PNG screenshots the headless backend writes (`snap`, `snapclient`).
#pragma once

#include <optional>
#include <string>

#include "support/reference.h"

namespace qwtest {

// The picture of an 8-bit RGB or RGBA PNG file as 0xRRGGBB pixels; nullopt when the file
// is missing or not such a PNG.
std::optional<Picture> ReadPng(const std::string& path);

}  // namespace qwtest

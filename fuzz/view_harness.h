// The viewing path as the fuzz targets drive it (fuzz/view_harness.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/globals.h"
#include "win16/windows.h"

// Sets the platform, the main window and the input file up, once; `name` heads messages.
void InitializeViewHarness(const char* name);
// Views `data` as a GIF file through ViewFile, then makes the packed DIB of the picture (a
// copy of it into *picture, empty when there is none, unless picture is null) and gives
// everything back, aborting on a leak. What ViewFile answered.
DecodeStatus ViewInput(const std::uint8_t* data, std::size_t size, std::vector<BYTE>* picture);

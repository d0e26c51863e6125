// The screenshot encoder: what it writes to a file or to memory must read back, pixel for
// pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "backend/png.h"
#include "support/gifwriter.h"
#include "support/png_reader.h"
#include "support/run.h"

namespace {

struct PngCase {
  const char* name;
  int width;
  int height;
  int pattern;   // 0 random, 1 flat, 2 vertical bands (rows equal), 3 wrapping gradient,
                 // 4 a colour of its own at every pixel
  bool palette;  // written as palette indices: 256 colours or fewer
};

std::vector<std::uint32_t> Pixels(const PngCase& c) {
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(c.width) * c.height);
  std::mt19937 random(7);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      std::uint32_t p = 0;
      switch (c.pattern) {
        case 0: p = random() & 0xFFFFFF; break;
        case 1: p = 0x123456; break;
        case 2: p = (x % 3 == 0) ? 0xFFFFFF : 0x000080; break;
        case 4: p = static_cast<std::uint32_t>(y * c.width + x) * 0x050301u & 0xFFFFFFu; break;
        default: p = static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFF) * 0x010101u ^ 0xFF00FFu;
      }
      rgb[static_cast<std::size_t>(y) * c.width + x] = p;
    }
  }
  return rgb;
}

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngRoundTrip, ReadsBackExactly) {
  const PngCase& c = GetParam();
  const std::vector<std::uint32_t> rgb = Pixels(c);
  qwtest::TempDir dir;
  const std::string path = dir.path() + "/shot.png";
  ASSERT_TRUE(plat::backend::WritePng(path, c.width, c.height, rgb));
  auto picture = qwtest::ReadPng(path);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, c.width);
  EXPECT_EQ(picture->height, c.height);
  EXPECT_EQ(picture->pixels, rgb);
  // The colour type in the header (byte 25 of the file): 3 for palette indices, 2 for RGB.
  const std::vector<std::uint8_t> bytes = qwtest::ReadBytes(path);
  ASSERT_GT(bytes.size(), 25u);
  EXPECT_EQ(bytes[25], c.palette ? 3 : 2);
  // Encoded in memory, the same picture.
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(plat::backend::EncodePng(c.width, c.height, rgb, data));
  auto decoded = qwtest::DecodePng(data);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, c.width);
  EXPECT_EQ(decoded->pixels, rgb);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PngRoundTrip,
    ::testing::Values(PngCase{"OnePixel", 1, 1, 0, true}, PngCase{"OneRowRandom", 257, 1, 0, false},
                      PngCase{"OneColumn", 1, 300, 3, true}, PngCase{"Flat", 64, 48, 1, true},
                      PngCase{"Bands", 33, 17, 2, true}, PngCase{"Screen", 640, 480, 3, true},
                      PngCase{"Noise", 123, 77, 0, false}, PngCase{"Colours256", 16, 16, 4, true},
                      PngCase{"Colours257", 257, 1, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngEncode, RefusesSizesThePixelsDoNotCover) {
  std::vector<std::uint8_t> out;
  const std::vector<std::uint32_t> four(4, 0);
  EXPECT_FALSE(plat::backend::EncodePng(0, 4, four, out));
  EXPECT_FALSE(plat::backend::EncodePng(4, -1, four, out));
  EXPECT_FALSE(plat::backend::EncodePng(3, 2, four, out));  // 6 pixels asked, 4 given
  EXPECT_FALSE(plat::backend::EncodePng(0x40000000, 0x40000000, four, out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(plat::backend::EncodePng(2, 2, four, out));
  EXPECT_FALSE(out.empty());
}

TEST(PngEncode, UnwritablePathFails) {
  qwtest::TempDir dir;
  EXPECT_FALSE(plat::backend::WritePng(dir.path() + "/missing/shot.png", 1, 1, {0}));
}

}  // namespace

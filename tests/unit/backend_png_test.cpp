// The screenshot encoder: what it writes to a file or to memory must read back, pixel for
// pixel.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "backend/png.h"
#include "support/gifwriter.h"
#include "support/png_reader.h"
#include "support/run.h"
#include "support/sanitized.h"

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

// The same picture as indices into a palette of its colours, in rows further apart than they
// are wide (as an area of a larger surface lies in it): written as they are, they read back
// as the colours they index.
TEST_P(PngRoundTrip, PaletteIndicesReadBackAsTheirColours) {
  const PngCase& c = GetParam();
  if (!c.palette) GTEST_SKIP() << "more than 256 colours";
  const std::vector<std::uint32_t> rgb = Pixels(c);
  const std::size_t width = static_cast<std::size_t>(c.width), stride = width + 5;
  std::vector<std::uint32_t> palette;
  std::map<std::uint32_t, std::uint8_t> place;
  // Between the rows, bytes that are no part of the picture.
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(c.height), 0x5A);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    // Placed from the end of the palette, so no index is its colour's place in the picture.
    auto [it, added] = place.emplace(rgb[i], std::uint8_t(255 - place.size()));
    rows[i / width * stride + i % width] = it->second;
  }
  palette.resize(256, 0xABCDEF);
  for (const auto& [colour, index] : place) palette[index] = colour;
  qwtest::TempDir dir;
  const std::string path = dir.path() + "/indexed.png";
  ASSERT_TRUE(plat::backend::WritePng(
      path, plat::backend::PalettePicture{c.width, c.height, palette,
                                          std::span(rows).first(rows.size() - (stride - width)),
                                          stride}));
  auto picture = qwtest::ReadPng(path);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, c.width);
  EXPECT_EQ(picture->height, c.height);
  EXPECT_EQ(picture->pixels, rgb);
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

TEST(PngEncode, RefusesPalettePicturesTheirRowsOrPaletteDoNotCover) {
  qwtest::TempDir dir;
  const std::string path = dir.path() + "/bad.png";
  const std::vector<std::uint32_t> two{0x000000, 0xFFFFFF};
  const std::vector<std::uint32_t> tooMany(257, 0x808080);
  const std::vector<std::uint8_t> rows(2 * 4 + 2, 1);  // 3 rows 4 apart, 2 wide
  using plat::backend::PalettePicture;
  struct Bad {
    const char* what;
    PalettePicture picture;
  } bad[] = {
      {"no width", PalettePicture{0, 3, two, rows, 4}},
      {"no palette", PalettePicture{2, 3, {}, rows, 4}},
      {"257 colours", PalettePicture{2, 3, tooMany, rows, 4}},
      {"rows closer than wide", PalettePicture{5, 3, two, rows, 4}},
      {"a fourth row", PalettePicture{2, 4, two, rows, 4}},
      {"the last row cut short", PalettePicture{2, 3, two, std::span(rows).first(9), 4}},
  };
  for (const Bad& b : bad) EXPECT_FALSE(plat::backend::WritePng(path, b.picture)) << b.what;
  EXPECT_TRUE(plat::backend::WritePng(path, PalettePicture{2, 3, two, rows, 4}));
}

TEST(PngEncode, UnwritablePathFails) {
  qwtest::TempDir dir;
  EXPECT_FALSE(plat::backend::WritePng(dir.path() + "/missing/shot.png", 1, 1, {0}));
}

// The address space the process holds now, from /proc/self/status (VmSize, in KiB).
std::size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string key;
  std::size_t kib = 0;
  while (status >> key) {
    if (key == "VmSize:" && status >> kib) return kib * 1024;
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

// Memory the host cannot give fails the encoding, and the caller carries on: the clipboard
// encodes from the desktop's event loop, and a screenshot from a running script. Each case
// runs in a child under an address-space limit a little above what it holds; large blocks
// are mapped on their own there, so that none comes out of memory freed earlier. The same
// encoding succeeds once the limit is lifted. (AddressSanitizer cannot start under such a
// limit: the sanitizer build skips this.)
TEST(PngEncode, MemoryTheHostCannotGiveFailsTheCall) {
  if (qwtest::kSanitized) GTEST_SKIP() << "AddressSanitizer cannot start under an address-space limit";
  // 2048 x 2048 noise: 4 MiB of indices looked for, then some 12 MiB of RGB rows encoded.
  const PngCase noise{"Noise", 2048, 2048, 0, false};
  const std::vector<std::uint32_t> rgb = Pixels(noise);
  qwtest::TempDir dir;
  const std::string path = dir.path() + "/big.png";
  const struct {
    const char* what;
    std::size_t room;  // bytes of address space beyond what the child holds
    bool toFile;
  } cases[] = {
      {"no room for the indices", 2u << 20, false},
      {"no room for the encoded bytes", 8u << 20, false},
      {"no room for the indices, to a file", 2u << 20, true},
  };
  for (const auto& c : cases) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      mallopt(M_MMAP_THRESHOLD, 64 * 1024);
      std::vector<std::uint8_t> out;
      out.reserve(1);
      auto encode = [&] {
        return c.toFile ? plat::backend::WritePng(path, noise.width, noise.height, rgb)
                        : plat::backend::EncodePng(noise.width, noise.height, rgb, out);
      };
      rlimit saved{};
      if (getrlimit(RLIMIT_AS, &saved) != 0) _exit(10);
      rlimit limit = saved;
      limit.rlim_cur = AddressSpaceInUse() + c.room;
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
      // An exception that leaves the encoder must not reach the test runner in the child.
      try {
        if (encode()) _exit(1);
        if (!out.empty()) _exit(2);
        if (setrlimit(RLIMIT_AS, &saved) != 0) _exit(12);
        if (!encode()) _exit(3);
      } catch (...) {
        _exit(4);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << c.what << ": 1 encoded under the limit, 2 kept bytes, 3 failed without it, 4 threw";
  }
}

}  // namespace

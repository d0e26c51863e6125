// The resource compiler's icon decoder: the 32x32 16-colour image of a .ico file.
#include "rcparse.h"

namespace rc {

// Checks the header and directory, then unpacks the first 32x32 entry into 0x00RRGGBB colours and,
// top row first, one palette index and one mask value for each pixel. That entry decides the
// result: if it is damaged or has another depth, later entries are not tried. Sizes are checked
// before the bytes are read, because u16 and u32 index the vector unchecked. On failure error
// holds the reason.
bool DecodeIcon(const std::vector<std::uint8_t>& b, Icon& icon, std::string& error) {
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(b[at] | b[at + 1] << 8); };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
  };
  if (b.size() < 6 || u16(0) != 0 || u16(2) != 1) {
    error = "not an icon file";
    return false;
  }
  unsigned count = u16(4);
  if (b.size() < 6 + 16 * static_cast<std::size_t>(count)) {
    error = "icon directory is cut short";
    return false;
  }
  for (unsigned i = 0; i < count; ++i) {
    std::size_t e = 6 + 16 * i;
    if (b[e] != kIconSize || b[e + 1] != kIconSize) continue;
    std::size_t size = u32(e + 8);
    std::size_t offset = u32(e + 12);
    // Subtracting after the offset check cannot wrap, whereas offset + size could with a 32-bit
    // size_t.
    if (offset > b.size() || size > b.size() - offset) {
      error = "icon image lies outside the file";
      return false;
    }
    // A 40-byte header, 16 colours, the 4-bit colour image and the 1-bit mask, rows
    // bottom-up and each padded to four bytes.
    constexpr std::size_t kColorRow = kIconSize / 2;
    constexpr std::size_t kMaskRow = kIconSize / 8;
    // 40 + 64 + 512 + 128 = 744 bytes; rows of 16 and 4 bytes need no padding.
    constexpr std::size_t kNeeded = 40 + 16 * 4 + kColorRow * kIconSize + kMaskRow * kIconSize;
    if (size < kNeeded) {
      error = "icon image is cut short";
      return false;
    }
    std::size_t h = offset;
    // The height field counts colour rows and mask rows together, so 32 pixels are stored as 64.
    if (u32(h) != 40 || u32(h + 4) != kIconSize || u32(h + 8) != 2 * kIconSize ||
        u16(h + 12) != 1 || u16(h + 14) != 4 || u32(h + 16) != 0) {
      error = "the 32x32 image is not an uncompressed 16-colour bitmap";
      return false;
    }
    // Zero means the full palette for the bit depth, here 16.
    std::uint32_t used = u32(h + 32);
    if (used != 0 && used != 16) {
      error = "the 32x32 image does not have 16 colours";
      return false;
    }
    std::size_t pal = h + 40;
    for (int c = 0; c < 16; ++c) {
      std::size_t q = pal + 4 * c;
      icon.colors[c] = static_cast<std::uint32_t>(b[q + 2]) << 16 |
                       static_cast<std::uint32_t>(b[q + 1]) << 8 | b[q];
    }
    std::size_t xorBits = pal + 64;
    std::size_t andBits = xorBits + kColorRow * kIconSize;
    for (int y = 0; y < kIconSize; ++y) {
      // y = 0 reads stored row 31.
      std::size_t row = static_cast<std::size_t>(kIconSize - 1 - y);
      for (int x = 0; x < kIconSize; ++x) {
        std::uint8_t byte = b[xorBits + row * kColorRow + x / 2];
        // The left pixel of a pair is in the high four bits: 0x3A gives 3, then 10.
        icon.pixels[y * kIconSize + x] = (x % 2 == 0) ? byte >> 4 : byte & 0x0F;
        std::uint8_t m = b[andBits + row * kMaskRow + x / 8];
        icon.mask[y * kIconSize + x] = (m >> (7 - x % 8)) & 1;
      }
    }
    return true;
  }
  error = "no 32x32 image in the icon file";
  return false;
}

}  // namespace rc

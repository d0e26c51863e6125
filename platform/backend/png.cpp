// A PNG encoder for screenshots: 8-bit RGB, one IDAT chunk deflated by zlib, every row
// filtered "Up" (a screenshot is mostly runs that repeat the row above). zlib is mapped by
// every run anyway (the bitmap fonts are gzipped), so a screenshot costs no library of its
// own.
#include "backend/png.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

namespace plat::backend {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kFilterUp = 2;
// Width and height are 31-bit fields; a row must also fit zlib's 32-bit sizes.
constexpr std::size_t kMaxSide = 0x7FFFFFFF;

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// Appends one chunk: length, type, data and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
              std::size_t size) {
  PutBigEndian(out, static_cast<std::uint32_t>(size));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32_z(crc, out.data() + typeAt, 4 + size);
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// The filtered image data: each row is its filter byte and the byte differences from the
// row above (the first row is compared with zeros, as the format defines).
std::vector<std::uint8_t> FilteredRows(int width, int height,
                                       const std::vector<std::uint32_t>& rgb) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t rowBytes = 1 + w * 3;
  std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    std::uint8_t* dst = rows.data() + y * rowBytes;
    const std::uint32_t* row = rgb.data() + y * w;
    const std::uint32_t* above = y > 0 ? row - w : nullptr;
    *dst++ = kFilterUp;
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t q = above ? above[x] : 0;
      *dst++ = static_cast<std::uint8_t>((p >> 16) - (q >> 16));
      *dst++ = static_cast<std::uint8_t>((p >> 8) - (q >> 8));
      *dst++ = static_cast<std::uint8_t>(p - q);
    }
  }
  return rows;
}

}  // namespace

bool EncodePng(int width, int height, const std::vector<std::uint32_t>& rgb,
               std::vector<std::uint8_t>& out) {
  out.clear();
  if (width <= 0 || height <= 0 || static_cast<std::size_t>(width) > kMaxSide / 4 ||
      static_cast<std::size_t>(height) > kMaxSide ||
      rgb.size() / static_cast<std::size_t>(width) < static_cast<std::size_t>(height))
    return false;
  const std::vector<std::uint8_t> rows = FilteredRows(width, height, rgb);

  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;

  if (packedSize > kMaxSide) return false;  // one chunk holds at most 2^31 - 1 bytes
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  // 8 bits per sample, RGB, deflate, adaptive filtering (a filter byte per row), no interlace.
  header.insert(header.end(), {8, 2, 0, 0, 0});

  out.reserve(sizeof kSignature + 25 + 12 + packedSize + 12);
  out.insert(out.end(), kSignature, kSignature + sizeof kSignature);
  PutChunk(out, "IHDR", header.data(), header.size());
  PutChunk(out, "IDAT", packed.data(), packedSize);
  PutChunk(out, "IEND", nullptr, 0);
  return true;
}

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& rgb) {
  std::vector<std::uint8_t> data;
  if (!EncodePng(width, height, rgb, data)) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  if (std::fwrite(data.data(), 1, data.size(), file.get()) != data.size()) return false;
  return std::fflush(file.get()) == 0;
}

}  // namespace plat::backend

// Checked byte counts. Every size worked out from a width, a height and a depth (a DIB's
// rows and image, a bitmap's or a window's pixel store, a global block, a clipboard picture,
// a screenshot) is computed here: a count its type cannot hold is no count at all
// (std::nullopt), and the call that needed it fails before anything is allocated or written.
// Header-only: the desktop backend's module, which links nothing of the program, uses it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace plat::sizes {

using Size = std::optional<std::size_t>;

constexpr std::size_t kDwordMax = 0xFFFFFFFFu;  // a 32-bit field's largest count

constexpr Size Multiply(Size a, Size b) {
  if (!a || !b) return std::nullopt;
  std::size_t product = 0;
  if (__builtin_mul_overflow(*a, *b, &product)) return std::nullopt;
  return product;
}

constexpr Size Add(Size a, Size b) {
  if (!a || !b) return std::nullopt;
  std::size_t sum = 0;
  if (__builtin_add_overflow(*a, *b, &sum)) return std::nullopt;
  return sum;
}

// n rounded up to a multiple of granule (a power of two or not; granule 0 gives nothing).
constexpr Size RoundUp(Size n, std::size_t granule) {
  if (!n || granule == 0) return std::nullopt;
  const Size up = Add(n, granule - 1);
  if (!up) return std::nullopt;
  return *up / granule * granule;
}

// A count that cannot be negative: a negative width or height has no size.
constexpr Size Count(long long n) {
  if (n < 0) return std::nullopt;
  return static_cast<std::size_t>(n);
}

// A count that a 32-bit field (biSizeImage, bfSize, a global block's DWORD size) can hold.
constexpr Size FitDword(Size n) {
  if (!n || *n > kDwordMax) return std::nullopt;
  return n;
}

// A count that a signed 32-bit field (biWidth, biHeight, a LONG) can hold.
constexpr Size FitLong(Size n) {
  if (!n || *n > std::size_t(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  return n;
}

// One DIB row of width pixels at bitCount bits, padded to a multiple of 4 bytes.
constexpr Size DibRowBytes(long long width, int bitCount) {
  const Size bits = Multiply(Count(width), Count(bitCount));
  const Size padded = RoundUp(bits, 32);
  if (!padded) return std::nullopt;
  return *padded / 8;
}

// The rows of a whole DIB, as biSizeImage counts them (not yet fitted to its 32 bits).
constexpr Size DibImageBytes(long long width, long long height, int bitCount) {
  return Multiply(DibRowBytes(width, bitCount), Count(height));
}

// A pixel store of width x height pixels of bytesPerPixel bytes each, rows unpadded.
constexpr Size PixelStoreBytes(long long width, long long height, std::size_t bytesPerPixel) {
  return Multiply(Multiply(Count(width), Count(height)), bytesPerPixel);
}

// Elements of an array of width x height entries (an RGB picture of 32-bit words).
constexpr Size PixelCount(long long width, long long height) {
  return Multiply(Count(width), Count(height));
}

}  // namespace plat::sizes

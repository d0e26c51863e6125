// Pixel stores: creation at a depth, resizing, the routines drawing goes through (pixels,
// runs, fills, copies and rows of table values, in either form of the store) and conversion
// to RGB.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/budget.h"
#include "core/sizes.h"
#include "gdi/objects.h"
#include "win16/platform.h"

namespace plat::gdi {

namespace {
int g_depth = 24;
int g_screenWidth = 640;
int g_screenHeight = 480;
}  // namespace

void SetDisplayDepth(int depth) {
  g_depth = (depth == 8 || depth == 16) ? depth : 24;
}
int DisplayDepth() {
  return g_depth;
}

void SetScreenSize(int width, int height) {
  g_screenWidth = std::max(1, width);
  g_screenHeight = std::max(1, height);
}
int ScreenWidth() {
  return g_screenWidth;
}
int ScreenHeight() {
  return g_screenHeight;
}

// A store of `height` rows of `stride` bytes, counted through the checked helper. A count
// that cannot be held is memory the host cannot give: the drawing or creation that needed
// it fails at the API's boundary, as when the host refuses a store it could count.
namespace {
PixelBytes NewStore(long long stride, long long height) {
  const sizes::Size bytes = sizes::PixelStoreBytes(stride, height, 1);
  if (!bytes || ShouldFail(Fault::BitmapMemory)) throw std::bad_alloc();
  return PixelBytes(*bytes);
}
}  // namespace

std::shared_ptr<Surface> NewSurfaceOf(int width, int height, int bpp) {
  auto surface = std::make_shared<Surface>();
  surface->bitsPerPixel = bpp;
  ResizeSurface(*surface, width, height);
  return surface;
}

std::shared_ptr<Surface> NewIndexedSurfaceOf(int width, int height, int bpp) {
  if (bpp != 16 && bpp != 24) return NewSurfaceOf(width, height, bpp);
  auto surface = std::make_shared<Surface>();
  surface->bitsPerPixel = bpp;
  surface->width = std::max(0, width);
  surface->height = std::max(0, height);
  surface->stride = surface->width;
  surface->bits = NewStore(surface->stride, surface->height);
  surface->colors.assign(1, 0);  // every index 0: black, as a new bitmap is
  return surface;
}

std::shared_ptr<Surface> NewSurface(int width, int height) {
  return NewIndexedSurfaceOf(width, height, g_depth);
}

namespace {

// The bytes one pixel takes in the surface's storage.
int StoredBytes(const Surface& s) {
  return IsIndexed(s) ? 1 : BytesPerPixel(s.bitsPerPixel);
}

// The index of a pixel value in an indexed surface's table, appended when new; -1 when the
// table is full and does not have it.
int IndexOfColor(Surface& s, std::uint32_t pixel) {
  const std::size_t n = s.colors.size();
  const std::uint32_t* colors = s.colors.data();
  for (std::size_t i = 0; i < n; ++i)
    if (colors[i] == pixel) return int(i);
  if (n == kMaxIndexedColors) return -1;
  s.colors.push_back(pixel);
  return int(n);
}

// Stores device pixels into a row of direct pixels of type T, as WritePixel stores them.
template <typename T>
void StoreRun(T* out, const std::uint32_t* pixels, int count, std::uint32_t mask) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<T>(pixels[i] & mask);
}

void StoreDirect(Surface& s, int x, int y, int count, const std::uint32_t* pixels) {
  std::uint8_t* row = Row(s, y);
  switch (s.bitsPerPixel) {
    case 24: StoreRun(reinterpret_cast<std::uint32_t*>(row) + x, pixels, count, 0xFFFFFF); break;
    case 16: StoreRun(reinterpret_cast<std::uint16_t*>(row) + x, pixels, count, ~0u); break;
    default: StoreRun(row + x, pixels, count, ~0u); break;
  }
}

// Values of 4 and 1 bits, a byte at a time: the pixels of each byte value, first pixel first.
constexpr std::array<std::array<std::uint8_t, 2>, 256> kNibbles = [] {
  std::array<std::array<std::uint8_t, 2>, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = {std::uint8_t(b >> 4), std::uint8_t(b & 15)};
  return t;
}();
constexpr std::array<std::array<std::uint8_t, 8>, 256> kBits = [] {
  std::array<std::array<std::uint8_t, 8>, 256> t{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned k = 0; k < 8; ++k) t[b][k] = std::uint8_t((b >> (7 - k)) & 1);
  return t;
}();

template <int kBitsPerValue>
void UnpackPacked(const std::uint8_t* src, int first, int count, std::uint8_t* out) {
  constexpr int kPerByte = 8 / kBitsPerValue;
  constexpr unsigned kMask = (1u << kBitsPerValue) - 1;
  auto one = [src](int v) {
    return std::uint8_t((src[v / kPerByte] >> (8 - kBitsPerValue * (v % kPerByte + 1))) & kMask);
  };
  int i = 0, v = first;
  for (; v % kPerByte != 0 && i < count; ++i, ++v) out[i] = one(v);
  const std::uint8_t* byte = src + v / kPerByte;
  auto put = [](std::uint8_t* to, std::uint8_t b) {
    if constexpr (kBitsPerValue == 4)
      std::memcpy(to, kNibbles[b].data(), 2);
    else
      std::memcpy(to, kBits[b].data(), 8);
  };
#if defined(__SSE2__)
  if constexpr (kBitsPerValue == 4) {
    // Sixteen values from eight bytes a step: the high and the low nibbles of the bytes,
    // interleaved, are the values in order (half an instruction a value, where the table
    // below takes two).
    const __m128i low = _mm_set1_epi8(0x0F);
    for (; i + 16 <= count; i += 16, v += 16, byte += 8) {
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(byte));
      const __m128i first = _mm_and_si128(_mm_srli_epi16(b, 4), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_unpacklo_epi8(first, _mm_and_si128(b, low)));
    }
  }
#endif
  // Four bytes a step, then byte by byte.
  for (; i + 4 * kPerByte <= count; i += 4 * kPerByte, v += 4 * kPerByte, byte += 4) {
    put(out + i, byte[0]);
    put(out + i + kPerByte, byte[1]);
    put(out + i + 2 * kPerByte, byte[2]);
    put(out + i + 3 * kPerByte, byte[3]);
  }
  for (; i + kPerByte <= count; i += kPerByte, v += kPerByte, ++byte) put(out + i, *byte);
  for (; i < count; ++i, ++v) out[i] = one(v);
}

}  // namespace

void UnpackValues(const std::uint8_t* src, int bits, int first, int count, std::uint8_t* out) {
  switch (bits) {
    case 4: UnpackPacked<4>(src, first, count, out); break;
    case 1: UnpackPacked<1>(src, first, count, out); break;
    default: std::memmove(out, src + first, std::size_t(count)); break;
  }
}

void ResizeSurface(Surface& surface, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  // New pixels are black, as direct storage starts them: an indexed surface that grows
  // needs black in its table, and one that cannot have it takes direct pixels.
  std::uint32_t black = 0;
  if (IsIndexed(surface) && (width > surface.width || height > surface.height)) {
    int index = IndexOfColor(surface, 0);
    if (index >= 0)
      black = std::uint32_t(index);
    else
      Promote(surface);
  }
  const int bytes = StoredBytes(surface);
  const int stride = width * bytes;
  PixelBytes bits = NewStore(stride, height);
  if (black != 0) std::memset(bits.data(), int(black), bits.size());  // rows have no padding
  int keepRows = std::min(height, surface.height);
  int keepBytes = std::min(stride, surface.stride);
  for (int y = 0; y < keepRows; ++y)
    std::memcpy(bits.data() + std::size_t(y) * stride, Row(surface, y), std::size_t(keepBytes));
  surface.bits = std::move(bits);
  surface.width = width;
  surface.height = height;
  surface.stride = stride;
  RechargeStorage(surface);
}

void RechargeStorage(Surface& surface) {
  if (!surface.budgeted) return;
  const std::size_t now = IsSparseSize(surface.bits.size()) ? 0 : surface.bits.size();
  if (now > surface.charged)
    budget::Charge(now - surface.charged);
  else
    budget::Release(surface.charged - now);
  surface.charged = now;
}

void MoveSurfacePixels(Surface& s, const RECT& dst, int dx, int dy) {
  // Only what lies inside the surface both where it goes and where it comes from is moved.
  RECT to{std::max<int>(dst.left, std::max(0, dx)), std::max<int>(dst.top, std::max(0, dy)),
          std::min<int>(dst.right, s.width + std::min(0, dx)),
          std::min<int>(dst.bottom, s.height + std::min(0, dy))};
  if (to.left >= to.right || to.top >= to.bottom) return;
  const std::size_t bytes = std::size_t(StoredBytes(s));
  const std::size_t rowBytes = std::size_t(to.right - to.left) * bytes;
  const int rows = to.bottom - to.top;
  for (int i = 0; i < rows; ++i) {
    int row = dy > 0 ? rows - 1 - i : i;  // rows moving down go bottom-up
    std::memmove(Row(s, to.top + row) + std::size_t(to.left) * bytes,
                 Row(s, to.top + row - dy) + std::size_t(to.left - dx) * bytes, rowBytes);
  }
}

void Promote(Surface& s) {
  if (!IsIndexed(s)) return;
  const int bytes = BytesPerPixel(s.bitsPerPixel);
  const int stride = s.width * bytes;
  PixelBytes bits = NewStore(stride, s.height);
  std::array<std::uint32_t, 256> colors{};
  std::copy(s.colors.begin(), s.colors.end(), colors.begin());
  auto expand = [&](auto* out) {
    using T = std::remove_reference_t<decltype(*out)>;
    if (s.colors.size() == 1) {
      // Every pixel index 0 (a new bitmap, a fill of the whole): one value, and nothing to
      // store for black, which the new store is already.
      if (colors[0] != 0) std::fill_n(out, s.bits.size(), static_cast<T>(colors[0]));
      return;
    }
    LookUpValues(s.bits.data(), s.bits.size(), colors.data(), out);  // rows have no padding
  };
  if (bytes == 4)
    expand(reinterpret_cast<std::uint32_t*>(bits.data()));
  else
    expand(reinterpret_cast<std::uint16_t*>(bits.data()));
  s.bits = std::move(bits);
  s.stride = stride;
  RechargeStorage(s);
  s.colors.clear();
  s.colors.shrink_to_fit();
}

std::uint32_t ReadPixel(const Surface& s, int x, int y) {
  const std::uint8_t* row = Row(s, y);
  if (IsIndexed(s)) return s.colors[row[x]];
  switch (s.bitsPerPixel) {
    case 16: return reinterpret_cast<const std::uint16_t*>(row)[x];
    case 24: return reinterpret_cast<const std::uint32_t*>(row)[x];
    default: return row[x];
  }
}

void ReadPixels(const Surface& s, int x, int y, int count, std::uint32_t* out) {
  const std::uint8_t* row = Row(s, y);
  if (IsIndexed(s)) {
    for (int i = 0; i < count; ++i) out[i] = s.colors[row[x + i]];
    return;
  }
  switch (s.bitsPerPixel) {
    case 16: {
      const auto* p = reinterpret_cast<const std::uint16_t*>(row) + x;
      for (int i = 0; i < count; ++i) out[i] = p[i];
      break;
    }
    case 24:
      std::memcpy(out, reinterpret_cast<const std::uint32_t*>(row) + x, std::size_t(count) * 4);
      break;
    default:
      for (int i = 0; i < count; ++i) out[i] = row[x + i];
      break;
  }
}

void WritePixels(Surface& s, int x, int y, int count, const std::uint32_t* pixels) {
  if (count <= 0) return;
  int i = 0;
  if (IsIndexed(s)) {
    // Runs of one value look their index up once.
    const std::uint32_t mask = PixelMask(s.bitsPerPixel);  // as a direct store would keep it
    std::uint8_t* out = Row(s, y) + x;
    std::uint32_t last = pixels[0] & mask;
    int index = IndexOfColor(s, last);
    for (; i < count && index >= 0; ++i) {
      const std::uint32_t pixel = pixels[i] & mask;
      if (pixel != last) {
        last = pixel;
        index = IndexOfColor(s, pixel);
        if (index < 0) break;
      }
      out[i] = static_cast<std::uint8_t>(index);
    }
    if (i == count) return;
    Promote(s);  // what this call stored so far is kept in the direct pixels
  }
  StoreDirect(s, x + i, y, count - i, pixels + i);
}

void WritePixel(Surface& s, int x, int y, std::uint32_t value) {
  WritePixels(s, x, y, 1, &value);
}

void FillPixels(Surface& s, const RECT& r, std::uint32_t pixel) {
  if (IsIndexed(s)) {
    pixel &= PixelMask(s.bitsPerPixel);
    if (r.left == 0 && r.top == 0 && r.right == s.width && r.bottom == s.height) {
      // Every pixel the one value: the table starts afresh with it at index 0. With one
      // entry every pixel is index 0 already (a new bitmap's black): only the colour changes.
      if (s.colors.size() != 1) std::memset(s.bits.data(), 0, s.bits.size());
      s.colors.assign(1, pixel);
      return;
    }
    const int index = IndexOfColor(s, pixel);
    if (index >= 0) {
      if (r.right - r.left == 1) {
        // A frame's upright edge: a store a row, where a call of memset costs several times more.
        for (int y = r.top; y < r.bottom; ++y) Row(s, y)[r.left] = std::uint8_t(index);
      } else {
        for (int y = r.top; y < r.bottom; ++y)
          std::memset(Row(s, y) + r.left, index, std::size_t(r.right - r.left));
      }
      return;
    }
    Promote(s);
  }
  // Rows of one pixel value, stored as WritePixel stores it.
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint8_t* row = Row(s, y);
    const int n = r.right - r.left;
    switch (s.bitsPerPixel) {
      case 24:
        std::fill_n(reinterpret_cast<std::uint32_t*>(row) + r.left, n, pixel & 0xFFFFFF);
        break;
      case 16:
        std::fill_n(reinterpret_cast<std::uint16_t*>(row) + r.left, n,
                    static_cast<std::uint16_t>(pixel));
        break;
      default: std::memset(row + r.left, static_cast<std::uint8_t>(pixel), std::size_t(n)); break;
    }
  }
}

void CopyPixels(Surface& ds, int dx, int dy, const Surface& ss, int sx, int sy, int w, int h,
                bool upward) {
  if (IsIndexed(ss)) {
    // The source's rows are values through its table.
    TableRows rows(ds, ss.colors.data(), ss.colors.size(), false);
    for (int i = 0; i < h; ++i) {
      const int r = upward ? h - 1 - i : i;
      rows.Store(dy + r, dx, Row(ss, sy + r), 8, sx, w);
    }
    return;
  }
  Promote(ds);
  const std::size_t bpp = std::size_t(BytesPerPixel(ds.bitsPerPixel));
  const std::size_t bytes = std::size_t(w) * bpp;
  for (int i = 0; i < h; ++i) {
    const int r = upward ? h - 1 - i : i;
    std::memmove(Row(ds, dy + r) + std::size_t(dx) * bpp, Row(ss, sy + r) + std::size_t(sx) * bpp,
                 bytes);
  }
}

std::size_t ByteValues(const Surface& s, std::array<std::uint32_t, 256>& values) {
  if (IsIndexed(s)) {
    values.fill(0);
    std::copy(s.colors.begin(), s.colors.end(), values.begin());
    return s.colors.size();
  }
  if (s.bitsPerPixel != 8 && s.bitsPerPixel != kMono) return 0;
  for (unsigned i = 0; i < 256; ++i) values[i] = i;
  return 256;
}

// ---- Rows of values through a table ------------------------------------------------------------

namespace {
// A surface of at most this many colours, all of them in a source's table, takes that table
// (a new bitmap's black, a background fill): its rows are then plain copies. The bound is
// our choice: it keeps the check to a few searches of the table a call, and every surface
// the decoder draws a picture into starts with one colour.
constexpr std::size_t kAdoptableColors = 16;
}  // namespace

TableRows::TableRows(Surface& s, const std::uint32_t* pixels, std::size_t count, bool replacesAll)
    : s_(s), pixels_(pixels) {
  count = std::min(count, kMaxIndexedColors);
  if (count < kMaxIndexedColors) {
    // A table of fewer entries is completed with black, so any byte value stands for a pixel.
    std::copy_n(pixels, count, padded_.begin());
    std::fill(padded_.begin() + std::ptrdiff_t(count), padded_.end(), 0);
    pixels_ = padded_.data();
  }
  if (!IsIndexed(s)) return;
  std::vector<std::uint32_t>& colors = s.colors;
  if (replacesAll) {
    // Every pixel is about to be replaced: the table becomes this one, value for index.
    colors.assign(pixels, pixels + count);
    identity_ = true;
  } else if (count <= colors.size() && std::equal(pixels, pixels + count, colors.begin())) {
    identity_ = true;  // the surface's table starts with this one
  } else if (colors.size() <= kAdoptableColors && colors.size() <= count) {
    std::array<std::uint8_t, kAdoptableColors> remap{};
    bool all = true, moves = false;
    for (std::size_t k = 0; k < colors.size() && all; ++k) {
      const auto* at = std::find(pixels, pixels + count, colors[k]);
      all = at != pixels + count;
      remap[k] = std::uint8_t(at - pixels);
      moves = moves || remap[k] != k;
    }
    if (all) {
      if (moves && colors.size() == 1)
        std::memset(s.bits.data(), remap[0], s.bits.size());  // every pixel is index 0
      else if (moves)
        for (std::uint8_t& p : s.bits) p = remap[p];
      colors.assign(pixels, pixels + count);
      identity_ = true;
    }
  }
  if (!identity_) to_.fill(kUnmapped);
}

void TableRows::StoreDirect(int y, int x, const std::uint8_t* values, int count) {
  // Table entries are device pixels of the surface's depth already.
  std::uint8_t* row = Row(s_, y);
  auto put = [&](auto* out) { LookUpValues(values, std::size_t(count), pixels_, out); };
  switch (s_.bitsPerPixel) {
    case 24: put(reinterpret_cast<std::uint32_t*>(row) + x); break;
    case 16: put(reinterpret_cast<std::uint16_t*>(row) + x); break;
    default: put(row + x); break;
  }
}

void TableRows::Store(int y, int x, const std::uint8_t* src, int bits, int first, int count) {
  if (count <= 0) return;
  if (identity_ && IsIndexed(s_)) {
    // The values are the indices: unpacked straight into the row.
    UnpackValues(src, bits, first, count, Row(s_, y) + x);
    return;
  }
  if (bits == 8) {
    StoreValues(y, x, src + first, count);
    return;
  }
  std::array<std::uint8_t, 512> values;  // unpacked a piece of the row at a time
  for (int i = 0; i < count; i += int(values.size())) {
    const int n = std::min(count - i, int(values.size()));
    UnpackValues(src, bits, first + i, n, values.data());
    StoreValues(y, x + i, values.data(), n);
  }
}

void TableRows::StoreValues(int y, int x, const std::uint8_t* values, int count) {
  if (IsIndexed(s_)) {
    std::uint8_t* out = Row(s_, y) + x;
    int i = 0;
    while (i < count) {
      // Eight values a step, stored first and checked once after (mapped indices are below
      // 256): the rows of a picture whose colours the surface has already. A group with a
      // value not mapped yet is stored again one by one below.
      for (; i + 8 <= count; i += 8) {
        unsigned any = 0;
        for (int k = 0; k < 8; ++k) {
          const unsigned t = to_[values[i + k]];
          any |= t;
          out[i + k] = static_cast<std::uint8_t>(t);
        }
        if (any > 0xFF) break;
      }
      for (const int stop = std::min(count, i + 8); i < stop; ++i) {
        std::uint16_t t = to_[values[i]];
        if (t == kUnmapped) [[unlikely]] {
          const int index = IndexOfColor(s_, pixels_[values[i]] & PixelMask(s_.bitsPerPixel));
          if (index < 0) {
            // The table is full: the surface takes direct pixels, this row's too.
            Promote(s_);
            StoreDirect(y, x + i, values + i, count - i);
            return;
          }
          t = to_[values[i]] = std::uint16_t(index);
        }
        out[i] = static_cast<std::uint8_t>(t);
      }
    }
    return;
  }
  StoreDirect(y, x, values, count);
}

COLORREF PixelToRgb(int bpp, std::uint32_t pixel) {
  switch (bpp) {
    case kMono: return pixel ? RGB(255, 255, 255) : RGB(0, 0, 0);
    case 8: return SystemColor(pixel & 0xFF);
    case 16: return From565(pixel);
    default: return From24(pixel);
  }
}

void SurfaceToRgb(const Surface& surface, std::vector<std::uint32_t>& out) {
  SurfaceToRgb(surface, RECT{0, 0, surface.width, surface.height}, out);
}

RECT ClampedToSurface(const Surface& surface, const RECT& area) {
  RECT r;
  r.left = std::clamp(int(area.left), 0, surface.width);
  r.right = std::clamp(int(area.right), int(r.left), surface.width);
  r.top = std::clamp(int(area.top), 0, surface.height);
  r.bottom = std::clamp(int(area.bottom), int(r.top), surface.height);
  return r;
}

void SurfaceToRgb(const Surface& surface, const RECT& area, std::vector<std::uint32_t>& out) {
  const RECT on = ClampedToSurface(surface, area);
  const int left = on.left, top = on.top, bottom = on.bottom;
  const int width = on.right - on.left;
  out.resize(std::size_t(width) * std::size_t(bottom - top));
  std::uint32_t* dst = out.data();
  std::array<std::uint32_t, 256> lut;
  if (const std::size_t n = ByteValues(surface, lut)) {
    for (std::size_t i = 0; i < n; ++i) lut[i] = To24(PixelToRgb(surface.bitsPerPixel, lut[i]));
    for (int y = top; y < bottom; ++y, dst += width) {
      const std::uint8_t* row = Row(surface, y) + left;
      for (int x = 0; x < width; ++x) dst[x] = lut[row[x]];
    }
    return;
  }
  for (int y = top; y < bottom; ++y, dst += width) {
    const std::uint8_t* row = Row(surface, y);
    if (surface.bitsPerPixel == 24) {
      std::memcpy(dst, row + std::size_t(left) * 4, std::size_t(width) * 4);
    } else {
      const auto* p = reinterpret_cast<const std::uint16_t*>(row) + left;
      for (int x = 0; x < width; ++x) dst[x] = To24(From565(p[x]));
    }
  }
}

bool SurfaceToPalette(const Surface& surface, const RECT& area, PaletteArea& out) {
  std::array<std::uint32_t, 256> values;
  // Monochrome surfaces are bitmaps, never a window's: they are left to the RGB picture.
  const std::size_t n = surface.bitsPerPixel == kMono ? 0 : ByteValues(surface, values);
  if (n == 0) return false;
  const RECT on = ClampedToSurface(surface, area);
  const int left = on.left, top = on.top, bottom = on.bottom;
  out.width = on.right - on.left;
  out.height = bottom - top;
  out.colors.clear();
  out.rows = {};
  out.stride = 0;
  if (out.width == 0 || out.height == 0) return true;
  const std::size_t width = std::size_t(out.width);
  const std::size_t extent = std::size_t(out.height - 1) * surface.stride + width;
  for (std::size_t i = 0; i < n; ++i)
    out.colors.push_back(To24(PixelToRgb(surface.bitsPerPixel, values[i])));
  out.rows = {Row(surface, top) + left, extent};
  out.stride = std::size_t(surface.stride);
  return true;
}

bool ClipRect(RECT& r, const RECT& clip) {
  r.left = std::max(r.left, clip.left);
  r.top = std::max(r.top, clip.top);
  r.right = std::min(r.right, clip.right);
  r.bottom = std::min(r.bottom, clip.bottom);
  return r.left < r.right && r.top < r.bottom;
}

}  // namespace plat::gdi

// Pixel stores: creation at a depth, resizing, single-pixel access and conversion to RGB.
#include <algorithm>
#include <cstring>

#include "gdi/objects.h"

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

std::uint32_t NextSerial() {
  static std::uint32_t serial = 0;
  return ++serial;
}

std::shared_ptr<Surface> NewSurfaceOf(int width, int height, int bpp) {
  auto surface = std::make_shared<Surface>();
  surface->bitsPerPixel = bpp;
  surface->serial = NextSerial();
  ResizeSurface(*surface, width, height);
  return surface;
}

std::shared_ptr<Surface> NewIndexedSurfaceOf(int width, int height, int bpp) {
  if (bpp != 16 && bpp != 24) return NewSurfaceOf(width, height, bpp);
  auto surface = std::make_shared<Surface>();
  surface->bitsPerPixel = bpp;
  surface->serial = NextSerial();
  surface->width = std::max(0, width);
  surface->height = std::max(0, height);
  surface->stride = surface->width;
  surface->bits.assign(std::size_t(surface->stride) * surface->height, 0);
  surface->colors.assign(1, 0);  // every index 0: black, as a new bitmap is
  surface->dibCache.Forget();
  return surface;
}

std::shared_ptr<Surface> NewSurface(int width, int height) {
  return NewSurfaceOf(width, height, g_depth);
}

void ResizeSurface(Surface& surface, int width, int height) {
  if (IsIndexed(surface)) Promote(surface);
  width = std::max(0, width);
  height = std::max(0, height);
  int stride = width * BytesPerPixel(surface.bitsPerPixel);
  std::vector<std::uint8_t> bits(std::size_t(stride) * height, 0);
  int keepRows = std::min(height, surface.height);
  int keepBytes = std::min(stride, surface.stride);
  for (int y = 0; y < keepRows; ++y)
    std::memcpy(bits.data() + std::size_t(y) * stride, Row(surface, y), keepBytes);
  surface.bits = std::move(bits);
  surface.width = width;
  surface.height = height;
  surface.stride = stride;
}

void Promote(Surface& s) {
  if (!IsIndexed(s)) return;
  int bytes = BytesPerPixel(s.bitsPerPixel);
  int stride = s.width * bytes;
  std::vector<std::uint8_t> bits(std::size_t(stride) * s.height, 0);
  const std::uint32_t* colors = s.colors.data();
  for (int y = 0; y < s.height; ++y) {
    const std::uint8_t* src = Row(s, y);
    std::uint8_t* dst = bits.data() + std::size_t(y) * stride;
    if (bytes == 4) {
      auto* d = reinterpret_cast<std::uint32_t*>(dst);
      for (int x = 0; x < s.width; ++x) d[x] = colors[src[x]];
    } else {
      auto* d = reinterpret_cast<std::uint16_t*>(dst);
      for (int x = 0; x < s.width; ++x) d[x] = static_cast<std::uint16_t>(colors[src[x]]);
    }
  }
  s.bits = std::move(bits);
  s.stride = stride;
  s.colors.clear();
  s.colors.shrink_to_fit();
}

namespace {

// A table entry that no pixel uses any more; no pixel value is ever this.
constexpr std::uint32_t kFreeEntry = 0xFFFFFFFFu;
// A large surface is scanned for unused entries only when that pays: a scan that frees
// fewer than this many leaves the surface to be promoted instead.
constexpr std::size_t kSmallSurface = 65536;
constexpr int kWorthwhileScan = 16;

// Frees the entries of a full table that no pixel refers to (a new bitmap's black, colours
// since drawn over); the count freed. Mappings into the table are forgotten and the surface
// gets a new serial, so no cached mapping names a freed entry.
int FreeUnusedColors(Surface& s) {
  std::array<std::uint8_t, 256> used{};
  const std::size_t n = s.bits.size();
  for (int y = 0; y < s.height; ++y) {
    const std::uint8_t* p = Row(s, y);
    int from = y == s.skipRow ? s.skipFrom : s.width;
    for (int x = 0; x < from; ++x) used[p[x]] = 1;
    if (y == s.skipRow)
      for (int x = s.skipTo; x < s.width; ++x) used[p[x]] = 1;
  }
  int freed = 0;
  for (std::size_t k = 0; k < s.colors.size(); ++k)
    if (!used[k] && s.colors[k] != kFreeEntry) ++freed;
  if (freed == 0 || (n > kSmallSurface && freed < kWorthwhileScan)) return 0;
  for (std::size_t k = 0; k < s.colors.size(); ++k)
    if (!used[k]) s.colors[k] = kFreeEntry;
  s.serial = NextSerial();
  s.dibCache.Forget();
  s.blitCache.Forget();
  return freed;
}

}  // namespace

int IndexOfColor(Surface& s, std::uint32_t pixel) {
  const std::size_t n = s.colors.size();
  for (std::size_t i = 0; i < n; ++i)
    if (s.colors[i] == pixel) return int(i);
  // Any change of the table renames the surface, so no blit from it uses a stale mapping.
  if (n < kMaxIndexedColors) {
    s.colors.push_back(pixel);
    s.serial = NextSerial();
    return int(n);
  }
  auto freeEntry = [&s] {
    for (std::size_t i = 0; i < s.colors.size(); ++i)
      if (s.colors[i] == kFreeEntry) return int(i);
    return -1;
  };
  int slot = freeEntry();
  if (slot < 0 && FreeUnusedColors(s) > 0) slot = freeEntry();
  if (slot >= 0) {
    s.colors[std::size_t(slot)] = pixel;
    s.serial = NextSerial();
  }
  return slot;
}

bool AdoptColors(Surface& ds, const Surface& ss) {
  if (!IsIndexed(ds) || !IsIndexed(ss) || ss.colors.size() < ds.colors.size()) return false;
  std::array<std::uint8_t, 256> remap{};
  bool moves = false;
  for (std::size_t k = 0; k < ds.colors.size(); ++k) {
    if (ds.colors[k] == kFreeEntry) continue;
    auto at = std::find(ss.colors.begin(), ss.colors.end(), ds.colors[k]);
    if (at == ss.colors.end()) return false;
    remap[k] = static_cast<std::uint8_t>(at - ss.colors.begin());
    moves = moves || remap[k] != k;
  }
  if (moves) {
    std::uint8_t* p = ds.bits.data();
    const std::size_t n = ds.bits.size();
    if (ds.colors.size() == 1)
      std::memset(p, remap[0], n);
    else
      for (std::size_t i = 0; i < n; ++i) p[i] = remap[p[i]];
  }
  ds.colors = ss.colors;
  ds.serial = NextSerial();
  ds.dibCache.Forget();
  ds.blitCache.key = ss.serial;
  ds.blitCache.SetIdentity();
  return true;
}

void AdoptDibTable(Surface& s, const std::array<std::uint32_t, 256>& table) {
  if (!std::equal(s.colors.begin(), s.colors.end(), table.begin(), table.end())) {
    s.colors.assign(table.begin(), table.end());
    s.serial = NextSerial();
    s.blitCache.Forget();
  }
  if (!s.dibCache.identity || s.dibCache.from != table) {
    s.dibCache.from = table;
    s.dibCache.SetIdentity();
  }
}

void ResetColors(Surface& s, std::uint32_t pixel) {
  // With one entry every pixel is index 0 already (a new bitmap's black): only the colour
  // changes.
  if (s.colors.size() != 1) std::memset(s.bits.data(), 0, s.bits.size());
  s.colors.assign(1, pixel);
  // Mappings from this surface's old indices are void: it gets a new name.
  s.serial = NextSerial();
  s.dibCache.Forget();
  s.blitCache.key = 0;
  s.blitCache.Forget();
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

void WritePixel(Surface& s, int x, int y, std::uint32_t value) {
  if (IsIndexed(s)) {
    value &= PixelMask(s.bitsPerPixel);  // as a direct store would keep it
    std::uint8_t* row = Row(s, y);
    if (s.colors[row[x]] == value) return;
    int index = IndexOfColor(s, value);
    if (index >= 0) {
      row[x] = static_cast<std::uint8_t>(index);
      return;
    }
    Promote(s);
  }
  std::uint8_t* row = Row(s, y);
  switch (s.bitsPerPixel) {
    case 16: reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(value); break;
    case 24: reinterpret_cast<std::uint32_t*>(row)[x] = value & 0xFFFFFF; break;
    default: row[x] = static_cast<std::uint8_t>(value); break;
  }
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
  out.resize(std::size_t(surface.width) * surface.height);
  std::uint32_t* dst = out.data();
  if (IsIndexed(surface)) {
    std::array<std::uint32_t, 256> lut{};
    for (std::size_t i = 0; i < surface.colors.size(); ++i)
      lut[i] = To24(PixelToRgb(surface.bitsPerPixel, surface.colors[i]));
    for (int y = 0; y < surface.height; ++y, dst += surface.width) {
      const std::uint8_t* row = Row(surface, y);
      for (int x = 0; x < surface.width; ++x) dst[x] = lut[row[x]];
    }
    return;
  }
  if (surface.bitsPerPixel == 24) {
    for (int y = 0; y < surface.height; ++y, dst += surface.width)
      std::memcpy(dst, Row(surface, y), std::size_t(surface.width) * 4);
    return;
  }
  std::array<std::uint32_t, 256> lut{};
  if (surface.bitsPerPixel == 8 || surface.bitsPerPixel == kMono)
    for (unsigned i = 0; i < 256; ++i) lut[i] = To24(PixelToRgb(surface.bitsPerPixel, i));
  for (int y = 0; y < surface.height; ++y, dst += surface.width) {
    const std::uint8_t* row = Row(surface, y);
    if (surface.bitsPerPixel == 16) {
      const auto* p = reinterpret_cast<const std::uint16_t*>(row);
      for (int x = 0; x < surface.width; ++x) dst[x] = To24(From565(p[x]));
    } else {
      for (int x = 0; x < surface.width; ++x) dst[x] = lut[row[x]];
    }
  }
}

bool ClipRect(RECT& r, const RECT& clip) {
  r.left = std::max(r.left, clip.left);
  r.top = std::max(r.top, clip.top);
  r.right = std::min(r.right, clip.right);
  r.bottom = std::min(r.bottom, clip.bottom);
  return r.left < r.right && r.top < r.bottom;
}

}  // namespace plat::gdi

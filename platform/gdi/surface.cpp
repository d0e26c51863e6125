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

std::shared_ptr<Surface> NewSurfaceOf(int width, int height, int bpp) {
  auto surface = std::make_shared<Surface>();
  surface->bitsPerPixel = bpp;
  ResizeSurface(*surface, width, height);
  return surface;
}

std::shared_ptr<Surface> NewSurface(int width, int height) {
  return NewSurfaceOf(width, height, g_depth);
}

void ResizeSurface(Surface& surface, int width, int height) {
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

std::uint32_t ReadPixel(const Surface& s, int x, int y) {
  const std::uint8_t* row = Row(s, y);
  switch (s.bitsPerPixel) {
    case 16: return reinterpret_cast<const std::uint16_t*>(row)[x];
    case 24: return reinterpret_cast<const std::uint32_t*>(row)[x];
    default: return row[x];
  }
}

void WritePixel(Surface& s, int x, int y, std::uint32_t value) {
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

// Device-dependent bitmaps: monochrome or in the display's format, charged to the memory
// budget for their lifetime.
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>

#include "core/budget.h"
#include "core/nothrow.h"
#include "core/sizes.h"
#include "gdi/objects.h"
#include "win16/platform.h"

namespace plat::gdi {

BitmapObj::~BitmapObj() {
  if (surface && surface->budgeted) {
    budget::Release(surface->charged);
    surface->budgeted = false;
    surface->charged = 0;
  }
}

namespace {

HBITMAP MakeBitmap(int width, int height, int bpp) {
  if (width < 0 || height < 0) return 0;
  if (width == 0 || height == 0) {
    // As Windows does: an empty request gives a 1 x 1 monochrome bitmap.
    width = height = 1;
    bpp = kMono;
  }
  // A new bitmap stores a byte a pixel (indices at 16 and 24 bits, palette indices at 8, a
  // byte a bit in monochrome); what it takes beyond that when a drawing converts it is
  // charged then. The budget is asked before the store is made.
  // A row of direct pixels (four bytes each at 24 bits) must fit the store's int stride.
  const sizes::Size bytes = sizes::PixelStoreBytes(width, height, 1);
  if (!bytes || *bytes > std::numeric_limits<std::size_t>::max() / 4) return 0;
  if (!sizes::FitLong(sizes::PixelStoreBytes(width, 1, 4))) return 0;
  // A sparse store (fuzzing) costs no memory until written and is not charged.
  const std::size_t charge = IsSparseSize(*bytes) ? 0 : *bytes;
  if (!budget::Reserve(charge)) return 0;
  // The host may have no memory for the store or its record (an address-space limit): the
  // creation fails and gives its reservation back.
  std::unique_ptr<BitmapObj> bmp;
  try {
    bmp = std::make_unique<BitmapObj>();
    bmp->surface = NewIndexedSurfaceOf(width, height, bpp);
  } catch (const std::exception&) {
    budget::Release(charge);
    return 0;
  }
  bmp->surface->budgeted = true;
  bmp->surface->charged = charge;
  RechargeStorage(*bmp->surface);  // in case the store is not a byte a pixel after all
  return Handles().Add(Kind::Bitmap, std::move(bmp));
}

// Copies Win16 device-dependent bits (rows padded to 16 bits) into a new bitmap.
void LoadBits(Surface& s, const std::uint8_t* bits) {
  int rowBits = s.width * (s.bitsPerPixel == kMono ? 1 : s.bitsPerPixel);
  std::size_t srcStride = std::size_t(rowBits + 15) / 16 * 2;
  for (int y = 0; y < s.height; ++y) {
    const std::uint8_t* src = bits + srcStride * y;
    for (int x = 0; x < s.width; ++x) {
      std::uint32_t v = 0;
      switch (s.bitsPerPixel) {
        case kMono: v = (src[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 8: v = src[x]; break;
        case 16: v = std::uint32_t(src[2 * x]) | std::uint32_t(src[2 * x + 1]) << 8; break;
        default:
          v = std::uint32_t(src[3 * x + 2]) << 16 | std::uint32_t(src[3 * x + 1]) << 8 | src[3 * x];
          break;
      }
      WritePixel(s, x, y, v);
    }
  }
}

}  // namespace

HBITMAP CreateStockBitmap() {
  HBITMAP bmp = MakeBitmap(1, 1, kMono);
  if (auto* obj = Lookup<BitmapObj>(bmp, Kind::Bitmap)) obj->stock = true;
  return bmp;
}

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

namespace {
HBITMAP CreateCompatibleBitmapUnguarded(HDC hdc, int width, int height) {
  if (ShouldFail(Fault::CreateCompatibleBitmap)) return 0;
  int bpp = DisplayDepth();
  if (hdc) {
    DcObj* dc = LookupDC(hdc);
    if (!dc) return 0;
    // A memory DC makes bitmaps like the one selected into it: a new memory DC holds the
    // 1 x 1 monochrome bitmap, so it makes monochrome bitmaps.
    if (dc->type == DcType::Memory)
      if (auto* bmp = Lookup<BitmapObj>(dc->state.bitmap, Kind::Bitmap))
        if (bmp->surface) bpp = bmp->surface->bitsPerPixel;
  }
  return MakeBitmap(width, height, bpp);
}
}  // namespace

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  return plat::Guarded<HBITMAP>(
      0, [&] { return CreateCompatibleBitmapUnguarded(hdc, width, height); });
}

namespace {
HBITMAP CreateBitmapUnguarded(int width, int height, UINT planes, UINT bitsPerPixel,
                              const void* bits) {
  unsigned total = planes * bitsPerPixel;
  int bpp = 0;
  if (total == 1)
    bpp = kMono;
  else if (int(total) == DisplayDepth())
    bpp = DisplayDepth();
  else
    return 0;  // only monochrome and the display's own format are device bitmaps here
  HBITMAP handle = MakeBitmap(width, height, bpp);
  if (handle && bits && width > 0 && height > 0)
    if (auto* bmp = Lookup<BitmapObj>(handle, Kind::Bitmap))
      LoadBits(*bmp->surface, static_cast<const std::uint8_t*>(bits));
  return handle;
}
}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  return plat::Guarded<HBITMAP>(
      0, [&] { return CreateBitmapUnguarded(width, height, planes, bitsPerPixel, bits); });
}

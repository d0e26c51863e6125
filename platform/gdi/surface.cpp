// Pixel stores: creation at a depth, resizing, single-pixel access and conversion to RGB.
#include <algorithm>
#include <cstring>
#include <new>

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
  surface->bits = NewStore(surface->stride, surface->height);
  surface->colors.assign(1, 0);  // every index 0: black, as a new bitmap is
  surface->dibCache.Forget();
  return surface;
}

std::shared_ptr<Surface> NewSurface(int width, int height) {
  return NewIndexedSurfaceOf(width, height, g_depth);
}

namespace {

// A table entry that no pixel uses any more; no pixel value is ever this.
constexpr std::uint32_t kFreeEntry = 0xFFFFFFFFu;
constexpr std::uint32_t kNoEntry = Surface::ColorLookup::kNoEntry;
// A large surface is scanned for unused entries only when that pays: a scan that frees
// fewer than this many leaves the surface to be widened or promoted instead.
constexpr std::size_t kSmallSurface = 65536;
constexpr int kWorthwhileScan = 16;

std::size_t TableLimit(const Surface& s) {
  return s.indexBytes == 2 ? kMaxWideColors : kMaxIndexedColors;
}

// ---- The wide table's lookup: linear probing over a power-of-two table kept at most three
// quarters full; entries are only added, and the whole is rebuilt when entries are freed.
inline std::size_t HashOf(std::uint32_t pixel) {
  std::uint32_t h = pixel * 0x9E3779B1u;
  return h ^ (h >> 15);
}

void RebuildLookup(Surface& s) {
  Surface::ColorLookup& l = s.lookup;
  std::size_t size = 1024;
  while (size / 4 * 3 < s.colors.size() + 1) size *= 2;
  l.slots.assign(size, kNoEntry);
  l.taken = 0;
  const std::size_t mask = size - 1;
  for (std::size_t k = 0; k < s.colors.size(); ++k) {
    if (s.colors[k] == kFreeEntry) continue;
    std::size_t i = HashOf(s.colors[k]) & mask;
    while (l.slots[i] != kNoEntry) i = (i + 1) & mask;
    l.slots[i] = std::uint32_t(k);
    ++l.taken;
  }
}

int LookupFind(const Surface& s, std::uint32_t pixel) {
  const Surface::ColorLookup& l = s.lookup;
  if (l.slots.empty()) return -1;
  const std::size_t mask = l.slots.size() - 1;
  for (std::size_t i = HashOf(pixel) & mask;; i = (i + 1) & mask) {
    std::uint32_t e = l.slots[i];
    if (e == kNoEntry) return -1;
    if (s.colors[e] == pixel) return int(e);
  }
}

// Enters colors[index], just set, in the lookup.
void LookupAdd(Surface& s, std::size_t index) {
  Surface::ColorLookup& l = s.lookup;
  if (l.taken + 1 > l.slots.size() / 4 * 3) {
    RebuildLookup(s);  // enters every entry, this one too
    return;
  }
  const std::size_t mask = l.slots.size() - 1;
  std::size_t i = HashOf(s.colors[index]) & mask;
  while (l.slots[i] != kNoEntry) i = (i + 1) & mask;
  l.slots[i] = std::uint32_t(index);
  ++l.taken;
}

void DropLookup(Surface& s) {
  s.lookup.slots = {};
  s.lookup.taken = 0;
}

// One-byte indices to two: every index keeps its value, so mappings into the surface stay
// valid; mappings from it are renamed away, since its index range has grown.
void Widen(Surface& s) {
  const std::size_t width = std::size_t(s.width);
  PixelBytes bits = NewStore(static_cast<long long>(s.width) * 2, s.height);
  for (int y = 0; y < s.height; ++y) {
    const std::uint8_t* src = Row(s, y);
    auto* dst = reinterpret_cast<std::uint16_t*>(bits.data() + std::size_t(y) * width * 2);
    for (std::size_t x = 0; x < width; ++x) dst[x] = src[x];
  }
  s.bits = std::move(bits);
  s.stride = int(width * 2);
  s.indexBytes = 2;
  RechargeStorage(s);
  RebuildLookup(s);
  s.serial = NextSerial();
}

// Back to one-byte indices, every one 0, before every pixel is replaced.
void Narrow(Surface& s) {
  s.bits = NewStore(s.width, s.height);
  s.stride = s.width;
  s.indexBytes = 1;
  RechargeStorage(s);
  DropLookup(s);
}

template <typename I>
void MarkUsed(const Surface& s, std::vector<std::uint8_t>& used) {
  for (int y = 0; y < s.height; ++y) {
    const I* p = IndexRow<I>(s, y);
    int from = y == s.skipRow ? s.skipFrom : s.width;
    for (int x = 0; x < from; ++x) used[p[x]] = 1;
    if (y == s.skipRow)
      for (int x = s.skipTo; x < s.width; ++x) used[p[x]] = 1;
  }
}

// Frees the entries of a full table that no pixel refers to (a new bitmap's black, colours
// since drawn over) and lists them for reuse; the count freed. Mappings into the table are
// forgotten and the surface gets a new serial, so no cached mapping names a freed entry.
int FreeUnusedColors(Surface& s) {
  std::vector<std::uint8_t> used(std::size_t(1) << (8 * s.indexBytes), 0);  // every index
  WithIndexType(s, [&](auto index) { MarkUsed<decltype(index)>(s, used); });
  int freed = 0;
  for (std::size_t k = 0; k < s.colors.size(); ++k)
    if (!used[k] && s.colors[k] != kFreeEntry) ++freed;
  if (freed == 0 || (s.bits.size() > kSmallSurface && freed < kWorthwhileScan)) return 0;
  s.freeEntries.clear();
  for (std::size_t k = s.colors.size(); k-- > 0;)
    if (!used[k]) {
      s.colors[k] = kFreeEntry;
      s.freeEntries.push_back(std::uint32_t(k));  // the lowest index is given out first
    }
  if (s.indexBytes == 2) RebuildLookup(s);
  s.serial = NextSerial();
  s.dibCache.Forget();
  s.blitCache.Forget();
  return freed;
}

// A colour the table does not have yet: appended, put in a free entry, or given room by
// widening the indices; -1 when none of these can be done.
int AddColor(Surface& s, std::uint32_t pixel) {
  // Any change of the table renames the surface, so no blit from it uses a stale mapping.
  const std::size_t n = s.colors.size();
  if (n < TableLimit(s)) {
    s.colors.push_back(pixel);
    if (s.indexBytes == 2) LookupAdd(s, n);
    s.serial = NextSerial();
    return int(n);
  }
  if (s.freeEntries.empty()) FreeUnusedColors(s);
  if (!s.freeEntries.empty()) {
    std::uint32_t slot = s.freeEntries.back();
    s.freeEntries.pop_back();
    s.colors[slot] = pixel;
    if (s.indexBytes == 2) LookupAdd(s, slot);
    s.serial = NextSerial();
    return int(slot);
  }
  if (s.indexBytes == 1 && s.bitsPerPixel == 24) {
    Widen(s);
    return AddColor(s, pixel);
  }
  return -1;
}

template <typename I, typename P>
void ExpandInto(const Surface& s, PixelBytes& bits, int stride) {
  const std::uint32_t* colors = s.colors.data();
  for (int y = 0; y < s.height; ++y) {
    const I* src = IndexRow<I>(s, y);
    auto* dst = reinterpret_cast<P*>(bits.data() + std::size_t(y) * stride);
    for (int x = 0; x < s.width; ++x) dst[x] = static_cast<P>(colors[src[x]]);
  }
}

template <typename I>
void FillRows(Surface& s, const RECT& r, std::uint32_t index) {
  for (int y = r.top; y < r.bottom; ++y)
    std::fill_n(IndexRow<I>(s, y) + r.left, r.right - r.left, static_cast<I>(index));
}

}  // namespace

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
  if (black != 0) {
    // Rows have no padding: the whole store is one run of pixels.
    if (bytes == 2)
      std::fill_n(reinterpret_cast<std::uint16_t*>(bits.data()), bits.size() / 2,
                  static_cast<std::uint16_t>(black));
    else
      std::memset(bits.data(), int(black), bits.size());
  }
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
  int bytes = BytesPerPixel(s.bitsPerPixel);
  int stride = s.width * bytes;
  PixelBytes bits = NewStore(stride, s.height);
  WithIndexType(s, [&](auto index) {
    using I = decltype(index);
    if (bytes == 4)
      ExpandInto<I, std::uint32_t>(s, bits, stride);
    else
      ExpandInto<I, std::uint16_t>(s, bits, stride);
  });
  s.bits = std::move(bits);
  s.stride = stride;
  s.indexBytes = 1;
  RechargeStorage(s);
  s.colors.clear();
  s.colors.shrink_to_fit();
  s.freeEntries = {};
  DropLookup(s);
  s.dibCache.wide = {};
  s.blitCache.wide = {};
}

int IndexOfColor(Surface& s, std::uint32_t pixel) {
  if (s.indexBytes == 2) {
    int found = LookupFind(s, pixel);
    if (found >= 0) return found;
  } else {
    const std::size_t n = s.colors.size();
    for (std::size_t i = 0; i < n; ++i)
      if (s.colors[i] == pixel) return int(i);
  }
  return AddColor(s, pixel);
}

bool AdoptColors(Surface& ds, const Surface& ss) {
  if (!IsIndexed(ds) || !IsIndexed(ss) || ss.colors.size() < ds.colors.size()) return false;
  if (ds.bitsPerPixel != ss.bitsPerPixel) return false;
  std::vector<std::uint32_t> remap(ds.colors.size(), 0);
  bool moves = false;
  for (std::size_t k = 0; k < ds.colors.size(); ++k) {
    if (ds.colors[k] == kFreeEntry) continue;
    int at;
    if (ss.indexBytes == 2) {
      at = LookupFind(ss, ds.colors[k]);
    } else {
      auto found = std::find(ss.colors.begin(), ss.colors.end(), ds.colors[k]);
      at = found == ss.colors.end() ? -1 : int(found - ss.colors.begin());
    }
    if (at < 0) return false;
    remap[k] = std::uint32_t(at);
    moves = moves || remap[k] != k;
  }
  if (ds.indexBytes != ss.indexBytes) {
    // The pixels take the source's index width too, so its rows copy as they are.
    Surface out;
    out.width = ds.width;
    out.height = ds.height;
    out.indexBytes = ss.indexBytes;
    out.stride = ds.width * ss.indexBytes;
    out.bits = NewStore(out.stride, ds.height);
    WithIndexType(ds, [&](auto from) {
      WithIndexType(out, [&](auto to) {
        using F = decltype(from);
        using T = decltype(to);
        if (ds.colors.size() == 1) {
          // Every pixel is index 0 (a new bitmap's black): one fill.
          std::fill_n(reinterpret_cast<T*>(out.bits.data()), out.bits.size() / sizeof(T),
                      static_cast<T>(remap[0]));
          return;
        }
        for (int y = 0; y < ds.height; ++y) {
          const F* p = IndexRow<F>(ds, y);
          T* q = IndexRow<T>(out, y);
          for (int x = 0; x < ds.width; ++x) q[x] = static_cast<T>(remap[p[x]]);
        }
      });
    });
    ds.bits = std::move(out.bits);
    ds.stride = out.stride;
    ds.indexBytes = out.indexBytes;
    RechargeStorage(ds);
  } else if (moves) {
    WithIndexType(ds, [&](auto index) {
      using I = decltype(index);
      auto* p = reinterpret_cast<I*>(ds.bits.data());
      const std::size_t n = ds.bits.size() / sizeof(I);
      if (ds.colors.size() == 1)
        std::fill_n(p, n, static_cast<I>(remap[0]));
      else
        for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<I>(remap[p[i]]);
    });
  }
  ds.colors = ss.colors;
  ds.freeEntries = ss.freeEntries;
  ds.lookup = ss.lookup;
  ds.serial = NextSerial();
  ds.dibCache.Forget();
  ds.blitCache.key = ss.serial;
  ds.blitCache.SetIdentity();
  return true;
}

void AdoptDibTable(Surface& s, const std::array<std::uint32_t, 256>& table, std::uint32_t stamp) {
  // Every change of the table gives the surface a new serial: the one left here says that
  // the table, the index width and the identity mapping are as this call would leave them.
  if (stamp != 0 && s.dibCache.fromStamp == stamp && s.dibCache.identity &&
      s.adoptedSerial == s.serial && s.indexBytes == 1)
    return;
  if (s.indexBytes != 1) {
    Narrow(s);
    s.colors.clear();
  }
  if (!std::equal(s.colors.begin(), s.colors.end(), table.begin(), table.end())) {
    s.colors.assign(table.begin(), table.end());
    s.freeEntries.clear();
    s.serial = NextSerial();
    s.blitCache.Forget();
  }
  if (!s.dibCache.identity || s.dibCache.from != table) {
    s.dibCache.from = table;
    s.dibCache.SetIdentity();
  }
  s.dibCache.fromStamp = stamp;
  s.adoptedSerial = s.serial;
}

void ResetColors(Surface& s, std::uint32_t pixel) {
  // With one entry every pixel is index 0 already (a new bitmap's black): only the colour
  // changes.
  if (s.indexBytes != 1)
    Narrow(s);
  else if (s.colors.size() != 1)
    std::memset(s.bits.data(), 0, s.bits.size());
  s.colors.assign(1, pixel);
  s.freeEntries.clear();
  // Mappings from this surface's old indices are void: it gets a new name.
  s.serial = NextSerial();
  s.dibCache.Forget();
  s.blitCache.key = 0;
  s.blitCache.Forget();
}

void FillIndices(Surface& s, const RECT& r, std::uint32_t index) {
  if (s.indexBytes == 2) {
    FillRows<std::uint16_t>(s, r, index);
    return;
  }
  if (r.right - r.left == 1) {
    // A frame's upright edge: a store a row, where a call of memset costs several times more.
    for (int y = r.top; y < r.bottom; ++y) Row(s, y)[r.left] = std::uint8_t(index);
    return;
  }
  for (int y = r.top; y < r.bottom; ++y)
    std::memset(Row(s, y) + r.left, int(index), std::size_t(r.right - r.left));
}

std::uint32_t ReadPixel(const Surface& s, int x, int y) {
  const std::uint8_t* row = Row(s, y);
  if (IsIndexed(s))
    return s.colors[s.indexBytes == 2 ? reinterpret_cast<const std::uint16_t*>(row)[x] : row[x]];
  switch (s.bitsPerPixel) {
    case 16: return reinterpret_cast<const std::uint16_t*>(row)[x];
    case 24: return reinterpret_cast<const std::uint32_t*>(row)[x];
    default: return row[x];
  }
}

void WritePixel(Surface& s, int x, int y, std::uint32_t value) {
  if (IsIndexed(s)) {
    value &= PixelMask(s.bitsPerPixel);  // as a direct store would keep it
    if (ReadPixel(s, x, y) == value) return;
    int index = IndexOfColor(s, value);  // may widen the surface
    if (index >= 0) {
      if (s.indexBytes == 2)
        IndexRow<std::uint16_t>(s, y)[x] = static_cast<std::uint16_t>(index);
      else
        Row(s, y)[x] = static_cast<std::uint8_t>(index);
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
  if (IsIndexed(surface)) {
    std::vector<std::uint32_t> lut(std::size_t(1) << (8 * surface.indexBytes), 0);
    for (std::size_t i = 0; i < surface.colors.size(); ++i)
      lut[i] = To24(PixelToRgb(surface.bitsPerPixel, surface.colors[i]));
    WithIndexType(surface, [&](auto index) {
      using I = decltype(index);
      for (int y = top; y < bottom; ++y, dst += width) {
        const I* row = IndexRow<I>(surface, y) + left;
        for (int x = 0; x < width; ++x) dst[x] = lut[row[x]];
      }
    });
    return;
  }
  if (surface.bitsPerPixel == 24) {
    for (int y = top; y < bottom; ++y, dst += width)
      std::memcpy(dst, Row(surface, y) + std::size_t(left) * 4, std::size_t(width) * 4);
    return;
  }
  std::array<std::uint32_t, 256> lut{};
  if (surface.bitsPerPixel == 8 || surface.bitsPerPixel == kMono)
    for (unsigned i = 0; i < 256; ++i) lut[i] = To24(PixelToRgb(surface.bitsPerPixel, i));
  for (int y = top; y < bottom; ++y, dst += width) {
    const std::uint8_t* row = Row(surface, y);
    if (surface.bitsPerPixel == 16) {
      const auto* p = reinterpret_cast<const std::uint16_t*>(row) + left;
      for (int x = 0; x < width; ++x) dst[x] = To24(From565(p[x]));
    } else {
      for (int x = 0; x < width; ++x) dst[x] = lut[row[left + x]];
    }
  }
}

bool SurfaceToPalette(const Surface& surface, const RECT& area, PaletteArea& out) {
  const bool systemIndices = !IsIndexed(surface) && surface.bitsPerPixel == 8;
  if (!IsIndexed(surface) && !systemIndices) return false;
  const RECT on = ClampedToSurface(surface, area);
  const int left = on.left, top = on.top, bottom = on.bottom;
  out.width = on.right - on.left;
  out.height = bottom - top;
  out.colors.clear();
  out.rows = {};
  out.stride = 0;
  out.renumbered.reset();
  if (out.width == 0 || out.height == 0) return true;
  const std::size_t width = std::size_t(out.width);
  const std::size_t extent = std::size_t(out.height - 1) * surface.stride + width;
  if (systemIndices) {
    for (unsigned i = 0; i < 256; ++i) out.colors.push_back(To24(SystemColor(i)));
    out.rows = {Row(surface, top) + left, extent};
    out.stride = std::size_t(surface.stride);
    return true;
  }
  if (surface.indexBytes == 1) {
    for (std::uint32_t pixel : surface.colors)
      out.colors.push_back(To24(PixelToRgb(surface.bitsPerPixel, pixel)));
    out.rows = {Row(surface, top) + left, extent};
    out.stride = std::size_t(surface.stride);
    return true;
  }
  // Every index starts unmapped; each is given the next place the first time it is seen.
  constexpr std::uint16_t kUnmapped = 0xFFFF;
  std::vector<std::uint16_t> to(kMaxWideColors, kUnmapped);
  out.renumbered = std::make_unique_for_overwrite<std::uint8_t[]>(width * std::size_t(out.height));
  std::uint8_t* dst = out.renumbered.get();
  for (int y = top; y < bottom; ++y, dst += width) {
    const std::uint16_t* row = IndexRow<std::uint16_t>(surface, y) + left;
    for (std::size_t x = 0; x < width; ++x) {
      std::uint16_t& place = to[row[x]];
      if (place == kUnmapped) {
        if (out.colors.size() == kMaxIndexedColors) {
          out.colors.clear();
          out.renumbered.reset();
          return false;
        }
        place = std::uint16_t(out.colors.size());
        out.colors.push_back(To24(PixelToRgb(surface.bitsPerPixel, surface.colors[row[x]])));
      }
      dst[x] = std::uint8_t(place);
    }
  }
  out.rows = {out.renumbered.get(), width * std::size_t(out.height)};
  out.stride = width;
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

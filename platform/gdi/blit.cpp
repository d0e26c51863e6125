// Block transfers and single pixels: BitBlt, PatBlt, GetPixel and SetPixel with every
// ternary raster operation, clipped to the destination and the source.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/nothrow.h"
#include "gdi/objects.h"

namespace plat::gdi {

namespace {

// The raster operation's index byte: bit i is the result for pattern, source and
// destination bits taken from bit i of 0xF0, 0xCC and 0xAA.
inline std::uint8_t RopCode(DWORD rop) {
  return static_cast<std::uint8_t>(rop >> 16);
}
inline bool UsesSource(std::uint8_t code) {
  return ((code >> 2) & 0x33) != (code & 0x33);
}
inline bool UsesPattern(std::uint8_t code) {
  return ((code >> 4) & 0x0F) != (code & 0x0F);
}

std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x55: return ~d;
    case 0x33: return ~s;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x5A: return p ^ d;
    case 0xBB: return ~s | d;
    case 0x44: return s & ~d;
    case 0x22: return ~s & d;
    default: break;
  }
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1 << i))) continue;
    std::uint32_t term = ((0xF0 >> i) & 1) ? p : ~p;
    term &= ((0xCC >> i) & 1) ? s : ~s;
    term &= ((0xAA >> i) & 1) ? d : ~d;
    r |= term;
  }
  return r;
}

// Applies the operation to one row of a destination whose pixels are of type T.
template <typename T>
void ApplyRow(std::uint8_t* row, int x, int width, std::uint8_t code, std::uint32_t pattern,
              const std::uint32_t* source, std::uint32_t mask) {
  T* d = reinterpret_cast<T*>(row) + x;
  if (code == 0xF0) {
    std::fill(d, d + width, static_cast<T>(pattern & mask));
    return;
  }
  if (code == 0x00 || code == 0xFF) {
    std::fill(d, d + width, static_cast<T>(Rop3(code, 0, 0, 0) & mask));
    return;
  }
  for (int i = 0; i < width; ++i)
    d[i] = static_cast<T>(Rop3(code, pattern, source ? source[i] : 0, d[i]) & mask);
}

void ApplyRowAny(Surface& s, int y, int x, int width, std::uint8_t code, std::uint32_t pattern,
                 const std::uint32_t* source) {
  Promote(s);  // mixing pixels needs their values
  std::uint8_t* row = Row(s, y);
  std::uint32_t mask = PixelMask(s.bitsPerPixel);
  switch (s.bitsPerPixel) {
    case 16: ApplyRow<std::uint16_t>(row, x, width, code, pattern, source, mask); break;
    case 24: ApplyRow<std::uint32_t>(row, x, width, code, pattern, source, mask); break;
    default: ApplyRow<std::uint8_t>(row, x, width, code, pattern, source, mask); break;
  }
}

// The brush pixel for an operation that needs one; false when the brush draws nothing.
bool PatternPixel(DcObj& dc, int bpp, std::uint32_t& pixel) {
  auto* brush = Lookup<BrushObj>(dc.state.brush, Kind::Brush);
  if (!brush || brush->hollow) return false;
  pixel = ColorToPixel(&dc, brush->color, bpp);
  return true;
}

// Turns source pixels into destination pixels, with the Windows rules for monochrome:
// a monochrome source draws 0 in the destination's text colour and 1 in its background
// colour; a colour source becomes white where it has the source's background colour.
struct SourceConverter {
  int srcBpp = 24;
  int dstBpp = 24;
  std::uint32_t monoZero = 0, monoOne = 0;  // mono -> colour
  std::uint32_t srcBackground = 0;          // colour -> mono
  DcObj* dst = nullptr;

  std::uint32_t operator()(std::uint32_t v) const {
    if (srcBpp == dstBpp) return v;
    if (srcBpp == kMono) return v ? monoOne : monoZero;
    if (dstBpp == kMono) return v == srcBackground ? 1u : 0u;
    return ColorToPixel(dst, PixelToRgb(srcBpp, v), dstBpp);
  }
};

// Fills a rectangle of an indexed surface with one pixel value; false when the value does not
// fit its table (the caller then promotes the surface). A fill of the whole surface starts
// its table afresh.
bool FillIndexed(Surface& s, const RECT& r, std::uint32_t pixel) {
  pixel &= PixelMask(s.bitsPerPixel);
  if (r.left == 0 && r.top == 0 && r.right == s.width && r.bottom == s.height) {
    ResetColors(s, pixel);
    return true;
  }
  int index = IndexOfColor(s, pixel);  // may widen the surface: the rows are stored after
  if (index < 0) return false;
  FillIndices(s, r, std::uint32_t(index));
  return true;
}

// One row of an indexed source into direct pixels of the same depth.
template <typename S, typename P>
void ExpandRow(P* d, const S* s, int w, const std::uint32_t* colors) {
  for (int k = 0; k < w; ++k) d[k] = static_cast<P>(colors[s[k]]);
}

// Indices of a source row whose values are those of the destination's (the same surface, or a
// table adopted): copied as they are, widened when the destination's are wider.
template <typename D, typename S>
void CopyIndices(D* d, const S* s, int w) {
  if constexpr (sizeof(D) == sizeof(S))
    std::memmove(d, s, std::size_t(w) * sizeof(D));
  else
    for (int k = 0; k < w; ++k) d[k] = static_cast<D>(s[k]);
}

// Stores source indices s[from..w) as destination indices through the mapping `map` (the
// destination's blitCache, per source index), mapping values met for the first time. Returns
// where it stopped: w, or the first pixel the destination's table could not take in this
// index width (the table then widened, or it is full).
template <typename D, typename S>
int MapRow(Surface& ds, int y, int x, D* d, const S* s, int from, int w, std::uint32_t* map,
           const std::uint32_t* colors) {
  // The mapping is read where it is: each entry is loaded once per pixel whatever the stores
  // alias, and a value mapped below is seen at once (a copy of it would cost more per call
  // than the stores it spares).
  const std::uint32_t* to = map;
  int k = from;
  while (k < w) {
    // Eight pixels at a time, stored first and tested once after (mapped indices lie below
    // kUnmapped): the copy of every row of a picture, so it is kept to a load, a lookup and a
    // store a pixel. A group with a value not mapped yet is stored again one by one below;
    // what it stored meanwhile lies in the part of the row still to be replaced.
    {
      const S* sp = s + k;
      D* dp = d + k;
      for (const S* end = s + (k + (w - k) / 8 * 8); sp != end; sp += 8, dp += 8) {
        std::uint32_t any = 0;
        for (int j = 0; j < 8; ++j) {
          const std::uint32_t t = to[sp[j]];
          any |= t;
          dp[j] = static_cast<D>(t);
        }
        if (any >= Surface::IndexCache::kUnmapped) break;
      }
      k = int(sp - s);
    }
    // Up to eight pixels one by one: the rest of the row, or the group that stopped above.
    const int stop = std::min(w, k + 8);
    for (; k < stop; ++k) {
      std::uint32_t t = to[s[k]];
      if (t >= Surface::IndexCache::kUnmapped) [[unlikely]] {
        // What this row has still to replace does not keep a colour in the table.
        ds.skipRow = y;
        ds.skipFrom = x + k;
        ds.skipTo = x + w;
        int index = MapIndex(ds, map, colors, s[k]);
        ds.skipRow = -1;
        if (index < 0 || ds.indexBytes != int(sizeof(D))) return k;
        t = std::uint32_t(index);
      }
      d[k] = static_cast<D>(t);
    }
  }
  return w;
}

// Whether every index of the source names the same colour in the destination, the source's
// table being the start of the destination's (a copy of a picture taken before it gained
// colours, put back: what a frame's disposal restores): then the source's rows are copied as
// they are, and the destination's cache says so until the source changes.
bool SharesIndices(Surface& ds, const Surface& ss) {
  if (ss.colors.size() > ds.colors.size() || ss.indexBytes > ds.indexBytes) return false;
  if (!std::equal(ss.colors.begin(), ss.colors.end(), ds.colors.begin())) return false;
  ds.blitCache.key = ss.serial;
  ds.blitCache.SetIdentity();
  return true;
}

// SRCCOPY between surfaces of one depth of which at least one is indexed: indices are
// carried over (through the destination's mapping of the source's colours), or looked up
// into direct pixels. False when the destination is indexed and the source is not. A
// destination whose one-byte table overflows part way through a row widens and goes on
// from that pixel; one whose table is full is promoted and the copy goes on in pixels.
bool CopyIndexed(Surface& ds, int dx, int dy, const Surface& ss, int sx, int sy, int w, int h,
                 bool upward) {
  if (IsIndexed(ds) && !IsIndexed(ss)) return false;
  const bool same = &ds == &ss;
  Surface::IndexCache& cache = ds.blitCache;
  if (IsIndexed(ds) && !same) {
    if (cache.key != ss.serial && !SharesIndices(ds, ss) && !AdoptColors(ds, ss)) {
      cache.key = ss.serial;
      if (ss.indexBytes == 2)
        cache.wide.assign(ss.colors.size(), Surface::IndexCache::kUnmapped);
      else
        cache.wide = {};
      cache.Forget();
    }
    // An adopted table maps index to index while the destination is as wide as the source.
    if (cache.identity && ds.indexBytes < ss.indexBytes) cache.Forget();
    if (!cache.identity && ss.indexBytes == 2 && cache.wide.size() != ss.colors.size())
      cache.wide.assign(ss.colors.size(), Surface::IndexCache::kUnmapped);
  }
  std::uint32_t* map = ss.indexBytes == 2 ? cache.wide.data() : cache.to.data();
  const std::uint32_t* colors = ss.colors.data();
  WithIndexType(ss, [&](auto sourceIndex) {
    using S = decltype(sourceIndex);
    for (int i = 0; i < h; ++i) {
      int r = upward ? h - 1 - i : i;
      const S* s = IndexRow<S>(ss, sy + r) + sx;
      int k = 0;
      while (IsIndexed(ds) && k < w) {
        const int width = ds.indexBytes;
        WithIndexType(ds, [&](auto destIndex) {
          using D = decltype(destIndex);
          D* d = IndexRow<D>(ds, dy + r) + dx;
          if (same || cache.identity) {
            CopyIndices(d, s, w);
            k = w;
          } else {
            k = MapRow(ds, dy + r, dx, d, s, k, w, map, colors);
          }
        });
        if (k < w && ds.indexBytes == width) {
          Promote(ds);  // this row is then copied again in pixels, and so are the rest
          k = 0;
        }
      }
      if (IsIndexed(ds)) continue;
      if (ds.bitsPerPixel == 24)
        ExpandRow(reinterpret_cast<std::uint32_t*>(Row(ds, dy + r)) + dx, s, w, colors);
      else
        ExpandRow(reinterpret_cast<std::uint16_t*>(Row(ds, dy + r)) + dx, s, w, colors);
    }
  });
  return true;
}

std::vector<std::uint32_t>& Scratch() {
  static std::vector<std::uint32_t> buffer;
  return buffer;
}

}  // namespace

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

namespace {
BOOL PatBltUnguarded(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  DcObj* dc = LookupDC(hdc);
  std::uint8_t code = RopCode(rop);
  if (!dc || UsesSource(code)) return FALSE;
  if (width <= 0 || height <= 0) return TRUE;
  DrawTarget t = ResolveTarget(*dc);
  if (!t.surface) return TRUE;
  RECT r{x + t.offsetX, y + t.offsetY, x + t.offsetX + width, y + t.offsetY + height};
  if (!ClipRect(r, t.clip)) return TRUE;
  std::uint32_t pattern = 0;
  if (UsesPattern(code) && !PatternPixel(*dc, t.surface->bitsPerPixel, pattern)) return TRUE;
  if (IsIndexed(*t.surface)) {
    // One colour over the whole rectangle keeps the table; anything else needs pixels.
    bool solid = code == 0xF0 || code == 0x00 || code == 0xFF;
    std::uint32_t pixel = code == 0xF0 ? pattern : Rop3(code, 0, 0, 0);
    if (solid && FillIndexed(*t.surface, r, pixel)) return TRUE;
    Promote(*t.surface);
  }
  for (int row = r.top; row < r.bottom; ++row)
    ApplyRowAny(*t.surface, row, r.left, r.right - r.left, code, pattern, nullptr);
  return TRUE;
}
}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  return plat::Guarded<BOOL>(FALSE, [&] { return PatBltUnguarded(hdc, x, y, width, height, rop); });
}

namespace {
BOOL BitBltUnguarded(HDC hdest, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY,
                     DWORD rop) {
  std::uint8_t code = RopCode(rop);
  if (!UsesSource(code)) return PatBlt(hdest, x, y, width, height, rop);
  DcObj* dst = LookupDC(hdest);
  DcObj* src = LookupDC(hsrc);
  if (!dst || !src) return FALSE;
  if (width <= 0 || height <= 0) return TRUE;
  DrawTarget dt = ResolveTarget(*dst);
  DrawTarget st = ResolveTarget(*src);
  if (!dt.surface || !st.surface) return TRUE;

  // Clip against the destination, then the source, keeping the two rectangles aligned.
  RECT d{x + dt.offsetX, y + dt.offsetY, x + dt.offsetX + width, y + dt.offsetY + height};
  RECT dc = d;
  if (!ClipRect(dc, dt.clip)) return TRUE;
  int sx = srcX + st.offsetX + (dc.left - d.left);
  int sy = srcY + st.offsetY + (dc.top - d.top);
  RECT s{sx, sy, sx + (dc.right - dc.left), sy + (dc.bottom - dc.top)};
  RECT sc = s;
  if (!ClipRect(sc, st.clip)) return TRUE;
  int dx0 = dc.left + (sc.left - s.left);
  int dy0 = dc.top + (sc.top - s.top);
  int w = sc.right - sc.left;
  int h = sc.bottom - sc.top;

  Surface& ds = *dt.surface;
  const Surface& ss = *st.surface;
  bool sameSurface = &ds == &ss;
  // Rows go bottom-up when a copy within one surface moves pixels down.
  bool upward = sameSurface && dy0 > sc.top;
  auto rowAt = [&](int i) { return upward ? h - 1 - i : i; };

  if (code == 0xCC && ds.bitsPerPixel == ss.bitsPerPixel && (IsIndexed(ds) || IsIndexed(ss))) {
    if (CopyIndexed(ds, dx0, dy0, ss, sc.left, sc.top, w, h, upward)) return TRUE;
    Promote(ds);
    if (IsIndexed(ss)) {
      CopyIndexed(ds, dx0, dy0, ss, sc.left, sc.top, w, h, upward);
      return TRUE;
    }
  }
  if (code == 0xCC && ds.bitsPerPixel == ss.bitsPerPixel && !IsIndexed(ds) && !IsIndexed(ss)) {
    std::size_t bpp = std::size_t(BytesPerPixel(ds.bitsPerPixel));
    std::size_t bytes = std::size_t(w) * bpp;
    for (int i = 0; i < h; ++i) {
      int r = rowAt(i);
      std::memmove(Row(ds, dy0 + r) + std::size_t(dx0) * bpp,
                   Row(ss, sc.top + r) + std::size_t(sc.left) * bpp, bytes);
    }
    return TRUE;
  }

  SourceConverter convert;
  convert.srcBpp = ss.bitsPerPixel;
  convert.dstBpp = ds.bitsPerPixel;
  convert.dst = dst;
  if (ss.bitsPerPixel == kMono && ds.bitsPerPixel != kMono) {
    convert.monoZero = ColorToPixel(dst, dst->state.textColor, ds.bitsPerPixel);
    convert.monoOne = ColorToPixel(dst, dst->state.bkColor, ds.bitsPerPixel);
  } else if (ds.bitsPerPixel == kMono && ss.bitsPerPixel != kMono) {
    convert.srcBackground = ColorToPixel(src, src->state.bkColor, ss.bitsPerPixel);
  }
  std::uint32_t pattern = 0;
  if (UsesPattern(code) && !PatternPixel(*dst, ds.bitsPerPixel, pattern)) return TRUE;

  std::vector<std::uint32_t>& line = Scratch();
  if (line.size() < std::size_t(w)) line.resize(std::size_t(w));
  for (int i = 0; i < h; ++i) {
    int r = rowAt(i);
    for (int k = 0; k < w; ++k) line[k] = convert(ReadPixel(ss, sc.left + k, sc.top + r));
    ApplyRowAny(ds, dy0 + r, dx0, w, code, pattern, line.data());
  }
  return TRUE;
}
}  // namespace

BOOL BitBlt(HDC hdest, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY,
            DWORD rop) {
  return plat::Guarded<BOOL>(
      FALSE, [&] { return BitBltUnguarded(hdest, x, y, width, height, hsrc, srcX, srcY, rop); });
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  DrawTarget t = ResolveTarget(*dc);
  if (!t.surface) return CLR_INVALID;
  int px = x + t.offsetX, py = y + t.offsetY;
  if (px < t.clip.left || px >= t.clip.right || py < t.clip.top || py >= t.clip.bottom)
    return CLR_INVALID;
  return PixelToRgb(t.surface->bitsPerPixel, ReadPixel(*t.surface, px, py));
}

namespace {
COLORREF SetPixelUnguarded(HDC hdc, int x, int y, COLORREF color) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  DrawTarget t = ResolveTarget(*dc);
  if (!t.surface) return CLR_INVALID;
  int px = x + t.offsetX, py = y + t.offsetY;
  if (px < t.clip.left || px >= t.clip.right || py < t.clip.top || py >= t.clip.bottom)
    return CLR_INVALID;
  std::uint32_t pixel = ColorToPixel(dc, color, t.surface->bitsPerPixel);
  WritePixel(*t.surface, px, py, pixel);
  return PixelToRgb(t.surface->bitsPerPixel, pixel);
}
}  // namespace

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  return plat::Guarded<COLORREF>(CLR_INVALID, [&] { return SetPixelUnguarded(hdc, x, y, color); });
}

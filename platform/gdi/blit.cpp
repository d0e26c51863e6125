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
  if (code == 0xF0 || code == 0x00 || code == 0xFF) {
    // One value over the whole rectangle.
    std::uint32_t pixel = code == 0xF0 ? pattern : Rop3(code, 0, 0, 0);
    FillPixels(*t.surface, r, pixel & PixelMask(t.surface->bitsPerPixel));
    return TRUE;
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
  // A destination that shows nothing (a hidden window, every window in a conversion) needs
  // no source: the decoder's every row goes to the window as well as to the picture.
  DrawTarget dt = ResolveTarget(*dst);
  if (!dt.surface) return TRUE;
  DrawTarget st = ResolveTarget(*src);
  if (!st.surface) return TRUE;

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

  if (code == 0xCC && ds.bitsPerPixel == ss.bitsPerPixel) {
    CopyPixels(ds, dx0, dy0, ss, sc.left, sc.top, w, h, upward);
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
    ReadPixels(ss, sc.left, sc.top + r, w, line.data());
    for (int k = 0; k < w; ++k) line[k] = convert(line[k]);
    if (code == 0xCC)
      WritePixels(ds, dx0, dy0 + r, w, line.data());  // a copy between depths
    else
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

// Device-independent bitmaps: SetDIBits and SetDIBitsToDevice convert 1-, 4-, 8-, 16-, 24-
// and 32-bit DIB rows into device pixels through a per-call table (palette indices with
// DIB_PAL_COLORS, RGB colours with DIB_RGB_COLORS); GetDIBits completes a header and reads
// a bitmap back as bottom-up rows padded to 4 bytes.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "gdi/objects.h"

namespace plat::gdi {

namespace {

constexpr DWORD kCoreHeaderSize = 12;

struct DibFormat {
  int width = 0;
  int height = 0;  // rows, always positive
  bool bottomUp = true;
  int bpp = 0;
  std::size_t stride = 0;  // bytes per row, padded to 4
  unsigned colors = 0;     // colour table entries
  bool core = false;       // BITMAPCOREHEADER: RGBTRIPLE entries
  const std::uint8_t* table = nullptr;
};

std::size_t StrideOf(int width, int bpp) {
  return (std::size_t(width) * bpp + 31) / 32 * 4;
}

bool ParseHeader(const BITMAPINFO* info, DibFormat& f) {
  if (!info) return false;
  const auto* base = reinterpret_cast<const std::uint8_t*>(info);
  DWORD size = info->bmiHeader.biSize;
  if (size == kCoreHeaderSize) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, info, sizeof core);
    f.width = core.bcWidth;
    f.height = core.bcHeight;
    f.bpp = core.bcBitCount;
    f.core = true;
  } else if (size >= sizeof(BITMAPINFOHEADER)) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biCompression != BI_RGB || h.biWidth < 0) return false;
    f.width = h.biWidth;
    f.bottomUp = h.biHeight >= 0;
    f.height = h.biHeight >= 0 ? h.biHeight : -h.biHeight;
    f.bpp = h.biBitCount;
    if (f.bpp <= 8 && h.biClrUsed) f.colors = std::min<DWORD>(h.biClrUsed, 1u << f.bpp);
  } else {
    return false;
  }
  if (f.bpp != 1 && f.bpp != 4 && f.bpp != 8 && f.bpp != 16 && f.bpp != 24 && f.bpp != 32)
    return false;
  if (f.bpp <= 8 && f.colors == 0) f.colors = 1u << f.bpp;
  f.stride = StrideOf(f.width, f.bpp);
  f.table = base + size;
  return true;
}

// A small memo of colour -> device pixel for true-colour DIBs on palette targets.
class ColorMemo {
 public:
  explicit ColorMemo(DcObj* dc, int bpp) : dc_(dc), bpp_(bpp) {}
  std::uint32_t operator()(COLORREF rgb) {
    switch (bpp_) {
      case kMono: return ToMono(rgb);
      case 16: return To565(rgb);
      case 24: return To24(rgb);
      default: break;
    }
    auto it = memo_.find(rgb);
    if (it != memo_.end()) return it->second;
    std::uint32_t pixel = ColorToPixel(dc_, 0x02000000u | rgb, bpp_);
    memo_.emplace(rgb, pixel);
    return pixel;
  }

 private:
  DcObj* dc_;
  int bpp_;
  std::unordered_map<COLORREF, std::uint32_t> memo_;
};

// The device pixel of every DIB pixel value 0..255; values past the colour table are black.
void BuildTable(DcObj* dc, const DibFormat& f, UINT usage, int dstBpp,
                std::array<std::uint32_t, 256>& out) {
  out.fill(0);
  if (f.bpp > 8) return;
  if (usage == DIB_PAL_COLORS) {
    PaletteObj& pal = dc ? PaletteOf(*dc) : DefaultPalette();
    const auto* words = reinterpret_cast<const std::uint8_t*>(f.table);
    bool device = dstBpp != kMono;
    const std::array<std::uint32_t, 256>* palTable = device ? &DeviceTable(pal) : nullptr;
    for (unsigned k = 0; k < f.colors; ++k) {
      unsigned w = unsigned(words[2 * k]) | unsigned(words[2 * k + 1]) << 8;
      if (w >= pal.entries.size()) continue;  // beyond the palette: black
      if (!device)
        out[k] = ToMono(EntryRgb(pal.entries[w]));
      else if (w < 256)
        out[k] = (*palTable)[w];
      else
        out[k] = ColorToPixel(dc, PALETTEINDEX(static_cast<WORD>(w)), dstBpp);
    }
    return;
  }
  ColorMemo memo(dc, dstBpp);
  for (unsigned k = 0; k < f.colors; ++k) {
    const std::uint8_t* e = f.table + k * (f.core ? 3 : 4);
    out[k] = memo(RGB(e[2], e[1], e[0]));
  }
}

// Converts count pixels of a DIB row, starting at pixel first, into device pixels.
template <typename T>
void ConvertRow(const std::uint8_t* src, const DibFormat& f, int first, int count,
                const std::array<std::uint32_t, 256>& table, ColorMemo& memo, T* out) {
  switch (f.bpp) {
    case 8:
      src += first;
      for (int i = 0; i < count; ++i) out[i] = static_cast<T>(table[src[i]]);
      break;
    case 4:
      for (int i = 0, x = first; i < count; ++i, ++x)
        out[i] = static_cast<T>(table[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]);
      break;
    case 1:
      for (int i = 0, x = first; i < count; ++i, ++x)
        out[i] = static_cast<T>(table[(src[x >> 3] >> (7 - (x & 7))) & 1]);
      break;
    case 16:
      for (int i = 0, x = first; i < count; ++i, ++x) {
        unsigned v = unsigned(src[2 * x]) | unsigned(src[2 * x + 1]) << 8;
        unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        out[i] = static_cast<T>(
            memo(RGB(static_cast<BYTE>(r << 3 | r >> 2), static_cast<BYTE>(g << 3 | g >> 2),
                     static_cast<BYTE>(b << 3 | b >> 2))));
      }
      break;
    case 24:
      for (int i = 0, x = first; i < count; ++i, ++x) {
        const std::uint8_t* p = src + 3 * x;
        out[i] = static_cast<T>(memo(RGB(p[2], p[1], p[0])));
      }
      break;
    case 32:
      for (int i = 0, x = first; i < count; ++i, ++x) {
        const std::uint8_t* p = src + 4 * x;
        out[i] = static_cast<T>(memo(RGB(p[2], p[1], p[0])));
      }
      break;
    default: break;
  }
}

void ConvertInto(Surface& s, int y, int x, const std::uint8_t* src, const DibFormat& f, int first,
                 int count, const std::array<std::uint32_t, 256>& table, ColorMemo& memo) {
  std::uint8_t* row = Row(s, y);
  switch (s.bitsPerPixel) {
    case 16:
      ConvertRow(src, f, first, count, table, memo, reinterpret_cast<std::uint16_t*>(row) + x);
      break;
    case 24:
      ConvertRow(src, f, first, count, table, memo, reinterpret_cast<std::uint32_t*>(row) + x);
      break;
    default: ConvertRow(src, f, first, count, table, memo, row + x); break;
  }
}

// Where GetDIBits takes colours from and how device pixels become DIB pixel values.
class IndexMapper {
 public:
  IndexMapper(DcObj* dc, const Surface& s, int bpp) : surfaceBpp_(s.bitsPerPixel) {
    unsigned n = 1u << bpp;
    if (surfaceBpp_ == kMono) {
      table_.assign(n, PALETTEENTRY{0, 0, 0, 0});
      table_[1] = PALETTEENTRY{255, 255, 255, 0};
      count_ = 2;
      return;
    }
    PaletteObj& pal = dc ? PaletteOf(*dc) : DefaultPalette();
    count_ = std::min<std::size_t>(n, pal.entries.size());
    table_.assign(n, PALETTEENTRY{0, 0, 0, 0});
    std::copy_n(pal.entries.begin(), count_, table_.begin());
    if (surfaceBpp_ == 8) {
      // The pixels are system palette indices: take the entry the palette's realisation
      // put there, else the entry nearest to the colour the pixel shows.
      const std::vector<std::uint8_t>& map = SystemMapping(pal);
      std::array<int, 256> owner;
      owner.fill(-1);
      for (std::size_t i = count_; i-- > 0;) owner[map[i]] = int(i);
      for (unsigned s8 = 0; s8 < 256; ++s8)
        inverse_[s8] = owner[s8] >= 0 ? std::uint8_t(owner[s8])
                                      : std::uint8_t(NearestEntry(table_, count_, SystemColor(s8)));
    }
  }
  const std::vector<PALETTEENTRY>& Table() const { return table_; }
  std::uint8_t Index(std::uint32_t pixel) {
    if (surfaceBpp_ == kMono) return static_cast<std::uint8_t>(pixel & 1);
    if (surfaceBpp_ == 8) return inverse_[pixel & 0xFF];
    auto it = memo_.find(pixel);
    if (it != memo_.end()) return it->second;
    auto index =
        static_cast<std::uint8_t>(NearestEntry(table_, count_, PixelToRgb(surfaceBpp_, pixel)));
    memo_.emplace(pixel, index);
    return index;
  }

 private:
  int surfaceBpp_;
  std::size_t count_ = 0;
  std::vector<PALETTEENTRY> table_;
  std::array<std::uint8_t, 256> inverse_{};
  std::unordered_map<std::uint32_t, std::uint8_t> memo_;
};

}  // namespace

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

int SetDIBits(HDC hdc, HBITMAP hbitmap, UINT startLine, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  DcObj* dc = LookupDC(hdc);
  auto* bmp = Lookup<BitmapObj>(hbitmap, Kind::Bitmap);
  DibFormat f;
  if (!bmp || !bmp->surface || !bits || !ParseHeader(info, f)) return 0;
  if (usage == DIB_PAL_COLORS && !dc) return 0;
  if (usage != DIB_PAL_COLORS && usage != DIB_RGB_COLORS) return 0;
  if (startLine >= unsigned(f.height)) return 0;
  unsigned count = std::min<unsigned>(lines, unsigned(f.height) - startLine);
  Surface& s = *bmp->surface;
  std::array<std::uint32_t, 256> table;
  BuildTable(dc, f, usage, s.bitsPerPixel, table);
  ColorMemo memo(dc, s.bitsPerPixel);
  int width = std::min(f.width, s.width);
  const auto* src = static_cast<const std::uint8_t*>(bits);
  for (unsigned i = 0; i < count; ++i) {
    int j = int(startLine + i);  // scan line of the DIB, counted from its first stored row
    int y = f.bottomUp ? f.height - 1 - j : j;
    if (y < 0 || y >= s.height) continue;
    ConvertInto(s, y, 0, src + f.stride * i, f, 0, width, table, memo);
  }
  return int(count);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, int srcX, int srcY,
                      UINT startLine, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
  DcObj* dc = LookupDC(hdc);
  DibFormat f;
  if (!dc || !bits || !ParseHeader(info, f)) return 0;
  if (usage != DIB_PAL_COLORS && usage != DIB_RGB_COLORS) return 0;
  if (startLine >= unsigned(f.height)) return 0;
  unsigned count = std::min<unsigned>(lines, unsigned(f.height) - startLine);
  DrawTarget t = ResolveTarget(*dc);
  if (!t.surface || width <= 0 || height <= 0) return int(count);
  Surface& s = *t.surface;
  std::array<std::uint32_t, 256> table;
  BuildTable(dc, f, usage, s.bitsPerPixel, table);
  ColorMemo memo(dc, s.bitsPerPixel);
  const auto* src = static_cast<const std::uint8_t*>(bits);
  // The source rectangle's origin is its lower-left corner in a bottom-up DIB, so the
  // destination's top row shows DIB row srcY + height - 1 (counted from the bottom).
  for (int r = 0; r < height; ++r) {
    int dy = y + r + t.offsetY;
    if (dy < t.clip.top || dy >= t.clip.bottom) continue;
    int j = f.bottomUp ? srcY + (height - 1 - r) : srcY + r;  // DIB scan line
    if (j < int(startLine) || j >= int(startLine + count)) continue;
    int dx = x + t.offsetX;
    int first = srcX, n = width;
    if (dx < t.clip.left) first += t.clip.left - dx, n -= t.clip.left - dx, dx = t.clip.left;
    n = std::min(n, t.clip.right - dx);
    if (first < 0) n += first, dx -= first, first = 0;
    n = std::min(n, f.width - first);
    if (n <= 0) continue;
    ConvertInto(s, dy, dx, src + f.stride * std::size_t(j - int(startLine)), f, first, n, table,
                memo);
  }
  return int(count);
}

int GetDIBits(HDC hdc, HBITMAP hbitmap, UINT startLine, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
  DcObj* dc = LookupDC(hdc);
  auto* bmp = Lookup<BitmapObj>(hbitmap, Kind::Bitmap);
  if (!bmp || !bmp->surface || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (usage != DIB_PAL_COLORS && usage != DIB_RGB_COLORS) return 0;
  const Surface& s = *bmp->surface;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount == 0) {
    // Only the header is asked for: the bitmap's own size and depth.
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(s.bitsPerPixel);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(StrideOf(s.width, s.bitsPerPixel) * s.height);
    h.biClrUsed = h.biClrImportant = 0;
    return s.height ? s.height : 1;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) return 0;
  int width = h.biWidth;
  bool bottomUp = h.biHeight > 0;
  int height = bottomUp ? h.biHeight : -h.biHeight;
  std::size_t stride = StrideOf(width, bpp);
  h.biPlanes = 1;
  h.biSizeImage = static_cast<DWORD>(stride * std::size_t(height));
  // The table written always has all 2^bpp entries; biClrUsed 0 says so.
  h.biClrUsed = h.biClrImportant = 0;

  std::optional<IndexMapper> mapper;
  if (bpp <= 8) {
    mapper.emplace(dc, s, bpp);
    auto* out = reinterpret_cast<std::uint8_t*>(info) + h.biSize;
    const auto& table = mapper->Table();
    for (std::size_t k = 0; k < table.size(); ++k) {
      if (usage == DIB_PAL_COLORS) {
        out[2 * k] = static_cast<std::uint8_t>(k);
        out[2 * k + 1] = static_cast<std::uint8_t>(k >> 8);
      } else {
        out[4 * k] = table[k].peBlue;
        out[4 * k + 1] = table[k].peGreen;
        out[4 * k + 2] = table[k].peRed;
        out[4 * k + 3] = 0;
      }
    }
  }
  if (startLine >= unsigned(height)) return bits ? 0 : 1;
  unsigned count = std::min<unsigned>(lines, unsigned(height) - startLine);
  if (!bits) return count ? int(count) : 1;

  auto* dst = static_cast<std::uint8_t*>(bits);
  int copyWidth = std::min(width, s.width);
  for (unsigned i = 0; i < count; ++i) {
    std::uint8_t* out = dst + stride * i;
    std::memset(out, 0, stride);
    int j = int(startLine + i);
    int y = bottomUp ? height - 1 - j : j;
    if (y < 0 || y >= s.height) continue;
    for (int x = 0; x < copyWidth; ++x) {
      std::uint32_t pixel = ReadPixel(s, x, y);
      switch (bpp) {
        case 8: out[x] = mapper->Index(pixel); break;
        case 4: out[x >> 1] |= std::uint8_t(mapper->Index(pixel) << ((x & 1) ? 0 : 4)); break;
        case 1: out[x >> 3] |= std::uint8_t((mapper->Index(pixel) & 1) << (7 - (x & 7))); break;
        default: {
          COLORREF c = PixelToRgb(s.bitsPerPixel, pixel);
          if (bpp == 16) {
            unsigned v = unsigned(GetRValue(c) >> 3) << 10 | unsigned(GetGValue(c) >> 3) << 5 |
                         unsigned(GetBValue(c) >> 3);
            out[2 * x] = std::uint8_t(v);
            out[2 * x + 1] = std::uint8_t(v >> 8);
          } else {
            std::size_t step = bpp == 24 ? 3 : 4;
            out[step * x] = GetBValue(c);
            out[step * x + 1] = GetGValue(c);
            out[step * x + 2] = GetRValue(c);
          }
          break;
        }
      }
    }
  }
  return int(count);
}

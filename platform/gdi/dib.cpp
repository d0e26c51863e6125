// Device-independent bitmaps: SetDIBits and SetDIBitsToDevice convert 1-, 4-, 8-, 16-, 24-
// and 32-bit DIB rows into device pixels through a per-call table (palette indices with
// DIB_PAL_COLORS, RGB colours with DIB_RGB_COLORS); GetDIBits completes a header and reads
// a bitmap back as bottom-up rows padded to 4 bytes.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/nothrow.h"
#include "core/sizes.h"
#include "core/zeroed.h"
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
  // Widths are ints and depths at most 32 bits: a row's count always fits a size_t.
  return sizes::DibRowBytes(width, bpp).value_or(0);
}

// The rows of a DIB as its 32-bit biSizeImage counts them; nothing when that field cannot
// hold them (such a DIB cannot be described, so no call reads or writes it).
std::optional<DWORD> ImageSizeOf(long long width, long long height, int bpp) {
  const sizes::Size bytes = sizes::FitDword(sizes::DibImageBytes(width, height, bpp));
  if (!bytes) return std::nullopt;
  return static_cast<DWORD>(*bytes);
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
    if (h.biHeight == std::numeric_limits<LONG>::min()) return false;  // no positive height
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
  if (!ImageSizeOf(f.width, f.height, f.bpp)) return false;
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

// The last table made from palette index words for a device target: the decoder converts
// every row through the same words and palette, so the table is made once per image (for
// the 200 frames of 255 colours of an animation, building it for every row costs a fifth
// of the conversion).
struct PaletteTableMemo {
  bool valid = false;
  std::uint32_t serial = 0;  // the palette, and the state of its device table
  std::uint32_t tableVersion = 0;
  std::uint32_t tableStamp = 0;
  int tableDepth = 0;
  std::size_t entries = 0;
  unsigned colors = 0;
  std::array<std::uint8_t, 512> words{};
  std::array<std::uint32_t, 256> table{};
};

// The device pixel of every DIB pixel value 0..255; values past the colour table are black.
// `out` is where a table not kept in the memo is made.
const std::array<std::uint32_t, 256>& BuildTable(DcObj* dc, const DibFormat& f, UINT usage,
                                                 int dstBpp, std::array<std::uint32_t, 256>& out) {
  if (usage == DIB_PAL_COLORS && f.bpp <= 8) {
    PaletteObj& pal = dc ? PaletteOf(*dc) : DefaultPalette();
    const auto* words = reinterpret_cast<const std::uint8_t*>(f.table);
    bool device = dstBpp != kMono;
    const std::array<std::uint32_t, 256>* palTable = device ? &DeviceTable(pal) : nullptr;
    static PaletteTableMemo memo;
    const std::size_t wordBytes = 2 * std::size_t(f.colors);
    if (device && memo.valid && memo.serial == pal.serial &&
        memo.tableVersion == pal.tableVersion && memo.tableStamp == pal.tableStamp &&
        memo.tableDepth == pal.tableDepth && memo.entries == pal.entries.size() &&
        memo.colors == f.colors && std::memcmp(memo.words.data(), words, wordBytes) == 0)
      return memo.table;
    out.fill(0);
    bool memoable = device;
    for (unsigned k = 0; k < f.colors; ++k) {
      unsigned w = unsigned(words[2 * k]) | unsigned(words[2 * k + 1]) << 8;
      if (w >= pal.entries.size()) continue;  // beyond the palette: black
      if (!device) {
        out[k] = ToMono(EntryRgb(pal.entries[w]));
      } else if (w < 256) {
        out[k] = (*palTable)[w];
      } else {
        out[k] = ColorToPixel(dc, PALETTEINDEX(static_cast<WORD>(w)), dstBpp);
        memoable = false;  // depends on more than the device table
      }
    }
    memo.valid = memoable;
    if (!memoable) return out;
    memo.serial = pal.serial;
    memo.tableVersion = pal.tableVersion;
    memo.tableStamp = pal.tableStamp;
    memo.tableDepth = pal.tableDepth;
    memo.entries = pal.entries.size();
    memo.colors = f.colors;
    std::memcpy(memo.words.data(), words, wordBytes);
    memo.table = out;
    return memo.table;
  }
  out.fill(0);
  if (f.bpp > 8) return out;
  ColorMemo memo(dc, dstBpp);
  for (unsigned k = 0; k < f.colors; ++k) {
    const std::uint8_t* e = f.table + k * (f.core ? 3 : 4);
    out[k] = memo(RGB(e[2], e[1], e[0]));
  }
  return out;
}

// Converts count pixels of a DIB row, starting at pixel first, into device pixels.
template <typename T>
void ConvertRow(const std::uint8_t* src, const DibFormat& f, int first, int count,
                const std::array<std::uint32_t, 256>& table, ColorMemo& memo, T* out) {
  switch (f.bpp) {
    case 8: LookUpValues(src + first, std::size_t(count), table.data(), out); break;
    case 4:
    case 1: {
      // Unpacked a byte at a time, a piece of the row after another.
      std::array<std::uint8_t, 512> values;
      for (int i = 0; i < count; i += int(values.size())) {
        const int n = std::min(count - i, int(values.size()));
        UnpackValues(src, f.bpp, first + i, n, values.data());
        LookUpValues(values.data(), std::size_t(n), table.data(), out + i);
      }
      break;
    }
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

// A call's rows of a DIB into a surface: values of up to 8 bits through the call's table,
// deeper pixels as the device pixels of their colours.
class DibRows {
 public:
  DibRows(Surface& s, const DibFormat& f, const std::array<std::uint32_t, 256>& table,
          ColorMemo& memo, bool wholeSurface)
      : s_(s), f_(f), table_(table), memo_(memo) {
    if (f.bpp <= 8) values_.emplace(s, table.data(), table.size(), wholeSurface);
  }
  void Store(int y, int x, const std::uint8_t* src, int first, int count) {
    if (values_) {
      values_->Store(y, x, src, f_.bpp, first, count);
      return;
    }
    line_.resize(std::size_t(count));
    ConvertRow(src, f_, first, count, table_, memo_, line_.data());
    WritePixels(s_, x, y, count, line_.data());
  }

 private:
  Surface& s_;
  const DibFormat& f_;
  const std::array<std::uint32_t, 256>& table_;
  ColorMemo& memo_;
  std::optional<TableRows> values_;
  std::vector<std::uint32_t> line_;
};

// The bytes of one pixel of a DIB deeper than 8 bits, in the order they are stored.
std::uint32_t DibValue(int bpp, COLORREF c) {
  if (bpp == 16)
    return unsigned(GetRValue(c) >> 3) << 10 | unsigned(GetGValue(c) >> 3) << 5 |
           unsigned(GetBValue(c) >> 3);
  return std::uint32_t(GetBValue(c)) | std::uint32_t(GetGValue(c)) << 8 |
         std::uint32_t(GetRValue(c)) << 16;
}

// Writes n pixel values of a DIB row at bpp 8, 16, 24 or 32 and zeroes the padding after them.
template <typename Value>
void WriteDibRow(std::uint8_t* out, std::size_t stride, int bpp, int n, Value value) {
  std::size_t used = 0;
  switch (bpp) {
    case 8:
      for (int x = 0; x < n; ++x) out[x] = static_cast<std::uint8_t>(value(x));
      used = std::size_t(n);
      break;
    case 16:
      for (int x = 0; x < n; ++x) {
        std::uint32_t v = value(x);
        out[2 * x] = std::uint8_t(v);
        out[2 * x + 1] = std::uint8_t(v >> 8);
      }
      used = std::size_t(n) * 2;
      break;
    case 24: {
      // A store a pixel, the packed picture's every row: four bytes at every third byte, the
      // fourth of which is the next pixel's first and is written again by that pixel's
      // store; the last pixel takes its three.
      auto put = [out](int at, std::uint32_t v) { std::memcpy(out + 3 * at, &v, 4); };
      int x = 0;
      for (; x + 4 < n; x += 4) {
        put(x, value(x));
        put(x + 1, value(x + 1));
        put(x + 2, value(x + 2));
        put(x + 3, value(x + 3));
      }
      for (; x + 1 < n; ++x) put(x, value(x));
      if (x < n) {
        std::uint32_t v = value(x);
        std::memcpy(out + 3 * x, &v, 3);
      }
      used = std::size_t(n) * 3;
      break;
    }
    default:
      for (int x = 0; x < n; ++x) {
        std::uint32_t v = value(x);
        std::memcpy(out + 4 * x, &v, 4);
      }
      used = std::size_t(n) * 4;
      break;
  }
  if (used < stride) std::memset(out + used, 0, stride - used);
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

void WriteTableDibRow(std::uint8_t* out, std::size_t stride, int bpp, const std::uint8_t* values,
                      int n, const std::uint32_t* table) {
  WriteDibRow(out, stride, bpp, n, [&](int x) { return table[values[x]]; });
}

namespace {

// Where each part of the eight 24-bit pixels of three words goes: the byte shift of its
// pixel's value in its word, left (or right, for the high bytes of a pixel that straddles
// into the next word, negative here).
constexpr std::array<int, 10> kShifts24 = {0, 24, 48, -16, 8, 32, 56, -8, 16, 40};

// `words` words of `Per` pixels each, every word the or of its pixels' shifted entries.
template <int Per>
void WriteWords(const std::array<std::array<std::uint64_t, 256>, 10>& t, std::uint8_t* out,
                const std::uint8_t* values, int words) {
  for (int i = 0; i < words; ++i, values += Per, out += 8) {
    std::uint64_t w = 0;
    for (int k = 0; k < Per; ++k) w |= t[std::size_t(k)][values[k]];
    std::memcpy(out, &w, 8);
  }
}

}  // namespace

TableDibWriter::TableDibWriter(int bpp, const std::uint32_t* table, std::size_t colors, bool pairs)
    : bpp_(bpp), table_(table) {
  if (bpp == 24 && pairs) {
    colors = std::min<std::size_t>(colors, 256);
    // Only the pairs with a value below `colors` are written: the others are two entries
    // of 0, which the host's zero pages hold already.
    pairs_ = static_cast<std::uint64_t*>(AllocateZeroed(sizeof(std::uint64_t) << 16));
    if (pairs_) {
      auto put = [this, table](std::size_t first, std::size_t second) {
        pairs_[first | second << 8] =
            (table[first] & 0xFFFFFFu) | std::uint64_t(table[second] & 0xFFFFFFu) << 24;
      };
      for (std::size_t second = 0; second < 256; ++second)
        for (std::size_t first = 0; first < colors; ++first) put(first, second);
      for (std::size_t second = 0; second < colors; ++second)
        for (std::size_t first = colors; first < 256; ++first) put(first, second);
      return;
    }
  }
  const std::uint64_t mask = (std::uint64_t{1} << bpp) - 1;
  const int parts = bpp == 24 ? kParts : 64 / bpp;
  for (int p = 0; p < parts; ++p) {
    const int shift = bpp == 24 ? kShifts24[std::size_t(p)] : p * bpp;
    for (std::size_t v = 0; v < 256; ++v) {
      const std::uint64_t e = table[v] & mask;
      shifted_[std::size_t(p)][v] = shift >= 0 ? e << shift : e >> -shift;
    }
  }
}

TableDibWriter::~TableDibWriter() {
  if (pairs_) FreeZeroed(pairs_);
}

void TableDibWriter::Write(std::uint8_t* out, std::size_t stride, const std::uint8_t* values,
                           int n) const {
  const auto& t = shifted_;
  int x = 0;
  if (pairs_) {
    // Eight bytes a pair at every sixth byte: the last two of each are the next pair's first
    // and are written again by its store. A pair's store ends inside the row's pixels (three
    // bytes of them at least after it), and the last pixels are the plain writer's.
    // (The table's address in a local: a store could change the member as far as the
    // compiler knows, which would load it again for every pair.)
    const std::uint64_t* pairs = pairs_;
    auto pair = [pairs, values, out](int at) {
      std::uint16_t two;
      std::memcpy(&two, values + at, 2);
      std::memcpy(out + 3 * std::size_t(at), &pairs[two], 8);
    };
    for (; x + 19 <= n; x += 16)
      for (int k = 0; k < 16; k += 2) pair(x + k);
    for (; x + 3 <= n; x += 2) pair(x);
  } else {
    switch (bpp_) {
      case 24: {
        auto eight = [&t, values, out](int at) {
          const std::uint8_t* s = values + at;
          std::uint8_t* o = out + 3 * std::size_t(at);
          const std::uint64_t w0 = t[0][s[0]] | t[1][s[1]] | t[2][s[2]];
          const std::uint64_t w1 = t[3][s[2]] | t[4][s[3]] | t[5][s[4]] | t[6][s[5]];
          const std::uint64_t w2 = t[7][s[5]] | t[8][s[6]] | t[9][s[7]];
          std::memcpy(o, &w0, 8);
          std::memcpy(o + 8, &w1, 8);
          std::memcpy(o + 16, &w2, 8);
        };
        // Sixteen pixels a turn of the loop, then eight: the loop's own count and jump are
        // an eighth of the work at eight.
        for (; x + 16 <= n; x += 16) {
          eight(x);
          eight(x + 8);
        }
        if (x + 8 <= n) eight(x), x += 8;
        break;
      }
      case 8: WriteWords<8>(t, out, values, n / 8), x = n / 8 * 8; break;
      case 16: WriteWords<4>(t, out, values, n / 4), x = n / 4 * 4; break;
      case 32: WriteWords<2>(t, out, values, n / 2), x = n / 2 * 2; break;
      default: break;
    }
  }
  // The last pixels that fill no whole step, and the padding, as the plain writer does them.
  const std::size_t done = std::size_t(x) * std::size_t(bpp_ / 8);
  WriteTableDibRow(out + done, stride - done, bpp_, values + x, n - x, table_);
}

namespace {

// The last word-a-step writer made, kept for the next call with the same table and depth, so
// that a bitmap read a band of rows at a time pays for its tables (half a megabyte of pairs
// at 24 bits) once rather than every band. One per thread, as GetDIBits may run on several.
struct WriterCache {
  int bpp = 0;
  std::size_t colors = 0;
  bool pairs = false;
  std::array<std::uint32_t, 256> table{};
  std::optional<TableDibWriter> writer;
};

const TableDibWriter& CachedWriter(int bpp, const std::array<std::uint32_t, 256>& table,
                                   std::size_t colors, bool pairs) {
  thread_local WriterCache cache;
  if (!cache.writer || cache.bpp != bpp || cache.colors != colors || cache.pairs != pairs ||
      cache.table != table) {
    cache.writer.reset();
    cache.bpp = bpp;
    cache.colors = colors;
    cache.pairs = pairs;
    cache.table = table;
    // The writer reads the cache's copy of the table, which lives as long as it does.
    cache.writer.emplace(bpp, cache.table.data(), colors, pairs);
  }
  return *cache.writer;
}

}  // namespace

bool PackedDibToRgb(const std::uint8_t* dib, std::size_t size, int& width, int& height,
                    std::vector<std::uint32_t>& rgb) {
  DWORD headerSize = 0;
  if (dib == nullptr || size < sizeof headerSize) return false;
  std::memcpy(&headerSize, dib, sizeof headerSize);
  if (headerSize < kCoreHeaderSize || headerSize > size) return false;
  if (headerSize != kCoreHeaderSize && headerSize < sizeof(BITMAPINFOHEADER)) return false;
  DibFormat f;
  if (!ParseHeader(reinterpret_cast<const BITMAPINFO*>(dib), f)) return false;
  // The colour table and every row lie inside the block.
  const std::size_t tableBytes = f.bpp <= 8 ? std::size_t(f.colors) * (f.core ? 3 : 4) : 0;
  const std::size_t offset = headerSize + tableBytes;
  if (offset > size || f.width <= 0 || f.height <= 0) return false;
  if (f.stride > (size - offset) / std::size_t(f.height)) return false;
  std::array<std::uint32_t, 256> scratch;
  const std::array<std::uint32_t, 256>& table = BuildTable(nullptr, f, DIB_RGB_COLORS, 24, scratch);
  ColorMemo memo(nullptr, 24);
  const sizes::Size pixels = sizes::PixelCount(f.width, f.height);
  if (!pixels || !TryAssign(rgb, *pixels, std::uint32_t{0})) return false;
  width = f.width;
  height = f.height;
  for (int j = 0; j < f.height; ++j) {
    int y = f.bottomUp ? f.height - 1 - j : j;
    ConvertRow(dib + offset + f.stride * std::size_t(j), f, 0, f.width, table, memo,
               rgb.data() + std::size_t(y) * std::size_t(f.width));
  }
  return true;
}

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

namespace {
int SetDIBitsUnguarded(HDC hdc, HBITMAP hbitmap, UINT startLine, UINT lines, const void* bits,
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
  std::array<std::uint32_t, 256> scratch;
  const std::array<std::uint32_t, 256>& table = BuildTable(dc, f, usage, s.bitsPerPixel, scratch);
  ColorMemo memo(dc, s.bitsPerPixel);
  // A call that replaces the whole bitmap (the decoder's one-line bitmap, every row).
  bool whole =
      startLine == 0 && count == unsigned(f.height) && f.height == s.height && f.width >= s.width;
  DibRows rows(s, f, table, memo, whole);
  int width = std::min(f.width, s.width);
  const auto* src = static_cast<const std::uint8_t*>(bits);
  for (unsigned i = 0; i < count; ++i) {
    int j = int(startLine + i);  // scan line of the DIB, counted from its first stored row
    int y = f.bottomUp ? f.height - 1 - j : j;
    if (y < 0 || y >= s.height) continue;
    rows.Store(y, 0, src + f.stride * i, 0, width);
  }
  return int(count);
}
}  // namespace

int SetDIBits(HDC hdc, HBITMAP hbitmap, UINT startLine, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  return plat::Guarded<int>(
      0, [&] { return SetDIBitsUnguarded(hdc, hbitmap, startLine, lines, bits, info, usage); });
}

namespace {
int SetDIBitsToDeviceUnguarded(HDC hdc, int x, int y, int width, int height, int srcX, int srcY,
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
  std::array<std::uint32_t, 256> scratch;
  const std::array<std::uint32_t, 256>& table = BuildTable(dc, f, usage, s.bitsPerPixel, scratch);
  ColorMemo memo(dc, s.bitsPerPixel);
  DibRows rows(s, f, table, memo, false);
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
    rows.Store(dy, dx, src + f.stride * std::size_t(j - int(startLine)), first, n);
  }
  return int(count);
}
}  // namespace

int SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, int srcX, int srcY,
                      UINT startLine, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
  return plat::Guarded<int>(0, [&] {
    return SetDIBitsToDeviceUnguarded(hdc, x, y, width, height, srcX, srcY, startLine, lines, bits,
                                      info, usage);
  });
}

DWORD DibBitsSize(UINT bitCount, LONG width, LONG height) {
  return ImageSizeOf(width, height, int(std::min<UINT>(bitCount, 64))).value_or(0);
}

namespace {
int GetDIBitsUnguarded(HDC hdc, HBITMAP hbitmap, UINT startLine, UINT lines, void* bits,
                       BITMAPINFO* info, UINT usage) {
  DcObj* dc = LookupDC(hdc);
  auto* bmp = Lookup<BitmapObj>(hbitmap, Kind::Bitmap);
  if (!bmp || !bmp->surface || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (usage != DIB_PAL_COLORS && usage != DIB_RGB_COLORS) return 0;
  const Surface& s = *bmp->surface;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount == 0) {
    // Only the header is asked for: the bitmap's own size and depth.
    const std::optional<DWORD> image = ImageSizeOf(s.width, s.height, s.bitsPerPixel);
    if (!image) return 0;
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(s.bitsPerPixel);
    h.biCompression = BI_RGB;
    h.biSizeImage = *image;
    h.biClrUsed = h.biClrImportant = 0;
    return s.height ? s.height : 1;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) return 0;
  int width = h.biWidth;
  bool bottomUp = h.biHeight > 0;
  if (h.biHeight == std::numeric_limits<LONG>::min()) return 0;  // no positive height
  int height = bottomUp ? h.biHeight : -h.biHeight;
  // Rows that biSizeImage cannot count fail the call before the header, the colour table
  // or any row is written: the caller's buffer was sized from that field.
  const std::optional<DWORD> image = ImageSizeOf(width, height, bpp);
  if (!image) return 0;
  std::size_t stride = StrideOf(width, bpp);
  h.biPlanes = 1;
  h.biSizeImage = *image;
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
  // A surface of one byte per pixel (indexed, palette device, monochrome) goes through the
  // DIB value of each of its 256 byte values, worked out once; the others through the
  // device pixels of each row.
  auto dibValue = [&](std::uint32_t pixel) {
    return bpp <= 8 ? mapper->Index(pixel) : DibValue(bpp, PixelToRgb(s.bitsPerPixel, pixel));
  };
  std::array<std::uint32_t, 256> lut{};
  const std::size_t byteValues = ByteValues(s, lut);
  const bool indexed = byteValues != 0;
  for (std::size_t k = 0; k < byteValues; ++k) lut[k] = dibValue(lut[k]);
  std::vector<std::uint32_t> line(indexed ? 0 : std::size_t(copyWidth));
  // The word-a-step writer pays for its tables from about 2000 pixels on; a call of fewer
  // (a row or a few of a small bitmap) writes them a pixel at a time.
  // At 24 bits its table of pairs costs up to 65536 entries and half a megabyte, about as
  // much as it saves on a quarter of a million pixels: it is made from a million on.
  constexpr std::size_t kWriterPixels = 4096;
  constexpr std::size_t kPairPixels = 1u << 20;
  // Whether pairs pay is judged by the whole bitmap: a caller that reads a large one a band
  // of rows at a time (a BMP written in pieces) gets the same writer for every band, made
  // once.
  const std::size_t pixels = std::size_t(copyWidth) * count;
  const std::size_t all = std::size_t(copyWidth) * std::size_t(std::max(s.height, 0));
  const TableDibWriter* writer = nullptr;
  if (indexed && bpp >= 8 && pixels >= kWriterPixels)
    writer = &CachedWriter(bpp, lut, byteValues, all >= kPairPixels);
  // Palette indices of 4 and 1 bits, packed from the high bits of each byte down.
  auto pack = [bpp](std::uint8_t* out, int x, std::uint8_t index) {
    if (bpp == 4)
      out[x >> 1] |= std::uint8_t(index << ((x & 1) ? 0 : 4));
    else
      out[x >> 3] |= std::uint8_t((index & 1) << (7 - (x & 7)));
  };
  for (unsigned i = 0; i < count; ++i) {
    std::uint8_t* out = dst + stride * i;
    int j = int(startLine + i);
    int y = bottomUp ? height - 1 - j : j;
    if (y < 0 || y >= s.height) {
      std::memset(out, 0, stride);
      continue;
    }
    const std::uint8_t* row = Row(s, y);
    if (!indexed) ReadPixels(s, 0, y, copyWidth, line.data());
    if (bpp == 4 || bpp == 1) {
      std::memset(out, 0, stride);
      for (int x = 0; x < copyWidth; ++x) {
        std::uint8_t index = indexed ? std::uint8_t(lut[row[x]]) : mapper->Index(line[x]);
        pack(out, x, index);
      }
    } else if (writer) {
      writer->Write(out, stride, row, copyWidth);
    } else if (indexed) {
      WriteTableDibRow(out, stride, bpp, row, copyWidth, lut.data());
    } else if (s.bitsPerPixel == 24 && bpp >= 24) {
      // 0x00RRGGBB words are already blue, green, red in memory order.
      WriteDibRow(out, stride, bpp, copyWidth, [&](int x) { return line[x]; });
    } else if (bpp == 8) {
      WriteDibRow(out, stride, bpp, copyWidth,
                  [&](int x) { return std::uint32_t(mapper->Index(line[x])); });
    } else {
      WriteDibRow(out, stride, bpp, copyWidth,
                  [&](int x) { return DibValue(bpp, PixelToRgb(s.bitsPerPixel, line[x])); });
    }
  }
  return int(count);
}
}  // namespace

int GetDIBits(HDC hdc, HBITMAP hbitmap, UINT startLine, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
  return plat::Guarded<int>(
      0, [&] { return GetDIBitsUnguarded(hdc, hbitmap, startLine, lines, bits, info, usage); });
}

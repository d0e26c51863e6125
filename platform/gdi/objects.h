// The GDI objects as they live in the handle table, and the helpers the GDI files share:
// pixel formats, colour resolution through a DC's palette, and where a DC draws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/handles.h"
#include "gdi/surface.h"
#include "win16/gdi.h"

namespace plat::gdi {

// ---- Pixels ------------------------------------------------------------------------------------
// Surfaces store 1 (monochrome bitmaps: one byte per pixel, 0 black, 1 white), 8 (system
// palette index), 16 (RGB 5-6-5 in a uint16) or 24 (0x00RRGGBB in a uint32) bits per pixel.
constexpr int kMono = 1;

inline int BytesPerPixel(int bpp) {
  return bpp == 24 ? 4 : bpp == 16 ? 2 : 1;
}
// The bits a pixel value may have, so raster operations keep values in range.
inline std::uint32_t PixelMask(int bpp) {
  switch (bpp) {
    case kMono: return 0x1;
    case 8: return 0xFF;
    case 16: return 0xFFFF;
    default: return 0xFFFFFF;
  }
}
std::shared_ptr<Surface> NewSurfaceOf(int width, int height, int bpp);
// A bitmap's surface: indexed at 16 and 24 bits (see Surface), direct otherwise.
std::shared_ptr<Surface> NewIndexedSurfaceOf(int width, int height, int bpp);

// ---- The pixel store ---------------------------------------------------------------------------
// Drawing goes through these routines, which hold a surface's pixels as one-byte indices
// into its table or as direct pixels (see Surface) and read back the same either way.
constexpr std::size_t kMaxIndexedColors = 256;  // one-byte indices
inline bool IsIndexed(const Surface& s) {
  return !s.colors.empty();
}
// Converts an indexed surface to direct pixels (nothing for a direct one): the one
// conversion between the two forms.
void Promote(Surface& s);

inline std::uint8_t* Row(Surface& s, int y) {
  return s.bits.data() + std::size_t(y) * s.stride;
}
inline const std::uint8_t* Row(const Surface& s, int y) {
  return s.bits.data() + std::size_t(y) * s.stride;
}
std::uint32_t ReadPixel(const Surface& s, int x, int y);
void WritePixel(Surface& s, int x, int y, std::uint32_t value);
// The device pixels of `count` pixels of row y from x.
void ReadPixels(const Surface& s, int x, int y, int count, std::uint32_t* out);
// Stores `count` device pixels into row y from x, each as WritePixel would.
void WritePixels(Surface& s, int x, int y, int count, const std::uint32_t* pixels);
// Fills a rectangle of the surface (in its own coordinates, inside it) with one device
// pixel, as WritePixel would store it at each point. A fill of the whole surface of an
// indexed surface starts its table afresh.
void FillPixels(Surface& s, const RECT& r, std::uint32_t pixel);
// SRCCOPY of a w x h rectangle between two surfaces of one depth (or within one), rows
// bottom-up when `upward`; both rectangles lie inside their surfaces.
void CopyPixels(Surface& ds, int dx, int dy, const Surface& ss, int sx, int sy, int w, int h,
                bool upward);
// The device pixel of each byte value of a store that keeps a byte a pixel (an indexed
// surface: its table; 8 bits and monochrome: the byte itself) and how many byte values
// occur at most; 0 for a store of wider pixels.
std::size_t ByteValues(const Surface& s, std::array<std::uint32_t, 256>& values);

// `count` values of `bits` bits each (1, 4 or 8; packed from the high bits of a byte down)
// from value `first` of a row, one byte each.
void UnpackValues(const std::uint8_t* src, int bits, int first, int count, std::uint8_t* out);

// The table entry of each of `count` byte values, as pixels of type T: every picture drawn
// as table values into direct pixels goes through here. Four-byte pixels go eight a step,
// two looked up and stored at a time: a store may change the table as far as the compiler
// knows, so it keeps three instructions a pixel instead of gathering four into a vector
// register (four and a half a pixel, the most of an animation's line output). Two- and
// one-byte pixels go one by one, which the compiler turns into faster code than the four a
// step it makes of them (a sixth more time for an animation's frames at 16 bits).
template <typename T>
void LookUpValues(const std::uint8_t* values, std::size_t count, const std::uint32_t* table,
                  T* out) {
  std::size_t i = 0;
  if constexpr (sizeof(T) == 4) {
    for (; i + 8 <= count; i += 8) {
      for (std::size_t k = 0; k < 8; k += 2) {
        const std::uint32_t a = table[values[i + k]], b = table[values[i + k + 1]];
        out[i + k] = a;
        out[i + k + 1] = b;
      }
    }
  }
  for (; i < count; ++i) out[i] = static_cast<T>(table[values[i]]);
}

// Writes a DIB row of n pixels at bpp 8, 16, 24 or 32 (each pixel the low bytes of
// `table[values[x]]`, in memory order) and zeroes the padding up to `stride`: the plain
// writer, a pixel at a time.
void WriteTableDibRow(std::uint8_t* out, std::size_t stride, int bpp, const std::uint8_t* values,
                      int n, const std::uint32_t* table);

// The same rows, written eight bytes at a time: the table is kept once for each place a
// pixel takes in an eight-byte word, already shifted there, so that a word is the or of
// one entry of each. Making the tables costs about as much as writing 2000 pixels.
// With `pairs`, 24-bit rows go two pixels a step instead, through a table of the six bytes
// of every two values, indexed by the two bytes read as one word; `colors` says which
// values have entries (every entry from there on is 0), so that only pairs with one of
// them need be written.
class TableDibWriter {
 public:
  TableDibWriter(int bpp, const std::uint32_t* table, std::size_t colors, bool pairs);
  ~TableDibWriter();
  TableDibWriter(const TableDibWriter&) = delete;
  TableDibWriter& operator=(const TableDibWriter&) = delete;
  void Write(std::uint8_t* out, std::size_t stride, const std::uint8_t* values, int n) const;

 private:
  // 65536 entries, zero-filled, of which only the pairs with a value below `colors` are
  // written; null when not used.
  std::uint64_t* pairs_ = nullptr;
  // At 24 bits eight pixels fill three words, ten parts in all (two pixels straddle a
  // word); at 8, 16 and 32 bits a word holds 8, 4 or 2 whole pixels.
  static constexpr int kParts = 10;
  int bpp_;
  const std::uint32_t* table_;
  std::array<std::array<std::uint64_t, 256>, kParts> shifted_;
};

// Rows of small values (1, 4 or 8 bits, as DIB rows and the rows of an indexed surface hold
// them) that stand for the device pixels of a table, stored into a surface. An indexed
// surface whose table starts with the whole of that table takes the values as its indices;
// one of few colours, all in the table, takes the table as its own (its pixels renumbered);
// otherwise each value is given the index of its pixel the first time it is stored, so
// colours the table lists but no pixel uses never take a place. One drawing call's rows go
// through one TableRows; nothing else draws into the surface meanwhile.
class TableRows {
 public:
  // `pixels`: the device pixel of each value 0..count-1 (count at most 256; the rows hold
  // no other value, and values past 256 entries are black). `replacesAll`: the rows about
  // to be stored replace every pixel.
  TableRows(Surface& s, const std::uint32_t* pixels, std::size_t count, bool replacesAll);
  void Store(int y, int x, const std::uint8_t* src, int bits, int first, int count);

 private:
  static constexpr std::uint16_t kUnmapped = 0xFFFF;
  void StoreValues(int y, int x, const std::uint8_t* values, int count);  // one a byte
  void StoreDirect(int y, int x, const std::uint8_t* values, int count);
  Surface& s_;
  const std::uint32_t* pixels_;            // 256 entries: the caller's, or padded_
  std::array<std::uint32_t, 256> padded_;  // a shorter table, completed with black
  std::array<std::uint16_t, 256> to_;      // the surface's index of each value, or kUnmapped
  bool identity_ = false;                  // every value is its own index
};

// Writes one value into pixel after pixel, each as WritePixel writes it, with the value's
// index looked up once, at the first pixel: text's ink is thousands of pixels of one colour.
// Nothing else may draw into the surface while the pen is in use.
class PixelPen {
 public:
  PixelPen(Surface& s, std::uint32_t value) : s_(s), value_(value) {}
  void Put(int x, int y) {
    if (index_ >= 0 && IsIndexed(s_))
      Row(s_, y)[x] = static_cast<std::uint8_t>(index_);
    else
      First(x, y);
  }

 private:
  // WritePixel, after which an indexed surface's pixel holds the value's index.
  void First(int x, int y) {
    WritePixel(s_, x, y, value_);
    index_ = IsIndexed(s_) ? Row(s_, y)[x] : -1;
  }
  Surface& s_;
  std::uint32_t value_;
  int index_ = -1;  // the value's index, once known
};

inline COLORREF Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return RGB(r, g, b);
}
inline COLORREF EntryRgb(const PALETTEENTRY& e) {
  return RGB(e.peRed, e.peGreen, e.peBlue);
}
inline std::uint16_t To565(COLORREF c) {
  return static_cast<std::uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) |
                                    (GetBValue(c) >> 3));
}
inline COLORREF From565(std::uint32_t p) {
  unsigned r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
  return RGB(static_cast<BYTE>(r << 3 | r >> 2), static_cast<BYTE>(g << 2 | g >> 4),
             static_cast<BYTE>(b << 3 | b >> 2));
}
inline std::uint32_t To24(COLORREF c) {
  return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}
inline COLORREF From24(std::uint32_t p) {
  return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}
// Black and white pick for a monochrome target: the brighter half of the colours is white.
inline std::uint32_t ToMono(COLORREF c) {
  return (GetRValue(c) * 30u + GetGValue(c) * 59u + GetBValue(c) * 11u) >= 128u * 100u ? 1u : 0u;
}
// The colour a device pixel shows (through the system palette at 8 bits).
COLORREF PixelToRgb(int bpp, std::uint32_t pixel);

// ---- Objects -----------------------------------------------------------------------------------
struct BitmapObj : Object {
  std::shared_ptr<Surface> surface;  // charged to the memory budget while the bitmap lives
  HDC selectedInto = 0;              // a bitmap is selected into at most one memory DC
  ~BitmapObj() override;
};

struct PaletteObj : Object {
  std::vector<PALETTEENTRY> entries;
  std::uint32_t serial = 0;   // unique for the process, never reused
  std::uint32_t version = 1;  // bumped when the entries change
  // 8-bit displays: the system palette index of each entry, as the last realisation left
  // it. A palette never realised is mapped to the nearest existing colours on demand.
  std::vector<std::uint8_t> toSystem;
  bool realised = false;
  std::uint32_t mappedGeneration = 0;  // system palette generation of toSystem, 0 = stale
  std::uint32_t mappingStamp = 0;      // changes whenever toSystem does (process-unique)
  // The system palette generation and entry version of the last foreground realisation:
  // while both still hold, realising again changes nothing and costs nothing.
  std::uint32_t foregroundGeneration = 0;
  std::uint32_t foregroundVersion = 0;
  // The device pixel of each index 0..255 (black beyond the entries), for DIB conversion,
  // valid while the three keys match.
  std::array<std::uint32_t, 256> deviceTable{};
  std::uint32_t tableVersion = 0;
  std::uint32_t tableStamp = 0;
  int tableDepth = 0;
  int selectCount = 0;
};

struct BrushObj : Object {
  COLORREF color = 0;
  bool hollow = false;
  int selectCount = 0;
};

struct PenObj : Object {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  int selectCount = 0;
};

// What CreateFont asked for (the stock fonts ask too).
struct FontRequest {
  int height = 0;
  int width = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  BYTE charSet = ANSI_CHARSET;
  BYTE pitchAndFamily = DEFAULT_PITCH;
  std::string faceName;
};

struct FontFace;  // font.h: a font file at one size with its glyph cache
// A font object keeps its request and finds its face the first time text needs it
// (FaceOf): a program that never draws or measures in a font never opens its file.
struct FontObj : Object {
  FontRequest request;
  std::shared_ptr<FontFace> face;  // null until FaceOf builds it
  int selectCount = 0;
};

enum class DcType { Memory, Window, Screen };

// What SaveDC keeps and RestoreDC puts back.
struct DcState {
  HBITMAP bitmap = 0;
  HPALETTE palette = 0;
  HBRUSH brush = 0;
  HPEN pen = 0;
  HFONT font = 0;
  bool forceBackground = false;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  int bkMode = OPAQUE;
  POINT windowOrg{0, 0};
  POINT penPos{0, 0};
};

struct DcObj : Object {
  DcType type = DcType::Memory;
  HWND owner = 0;
  TargetResolver resolver;  // window DCs
  bool detached = false;    // the window is gone: draws nowhere
  DcState state;
  std::vector<DcState> saved;
};

template <typename T>
T* Lookup(std::uint16_t handle, Kind kind) {
  return Handles().As<T>(handle, kind);
}
inline DcObj* LookupDC(HDC dc) {
  return Lookup<DcObj>(dc, Kind::DC);
}

// ---- Where a DC draws --------------------------------------------------------------------------
// device = logical + offset; everything outside clip (surface coordinates) is left alone.
struct DrawTarget {
  std::shared_ptr<Surface> keep;  // holds a window surface for the time of one call
  Surface* surface = nullptr;     // null: the drawing is discarded
  int offsetX = 0;
  int offsetY = 0;
  RECT clip{0, 0, 0, 0};
};
DrawTarget ResolveTarget(DcObj& dc);
// Intersects r with clip; false when nothing is left.
bool ClipRect(RECT& r, const RECT& clip);

// ---- Palettes and colours (palette.cpp) --------------------------------------------------------
PaletteObj& PaletteOf(DcObj& dc);  // the selected palette, the default one when none is
PaletteObj& DefaultPalette();
// The device pixel for a COLORREF drawn in this DC onto a surface of bpp bits:
// PALETTEINDEX through the DC's palette (black beyond its entries), PALETTERGB through the
// nearest palette entry, plain RGB exact at 16/24 bits and the nearest system colour at 8.
std::uint32_t ColorToPixel(DcObj* dc, COLORREF color, int bpp);
// The RGB colour a COLORREF stands for in this DC (PALETTEINDEX resolved).
COLORREF ResolveRgb(DcObj* dc, COLORREF color);
// The table of device pixels for palette indices 0..255 at the display depth.
const std::array<std::uint32_t, 256>& DeviceTable(PaletteObj& pal);
// The system palette index of every entry (8-bit displays), mapped on demand.
const std::vector<std::uint8_t>& SystemMapping(PaletteObj& pal);
std::unique_ptr<PaletteObj> NewPalette(const PALETTEENTRY* entries, std::size_t count);
// Nearest entry by least squared RGB distance, lowest index on a tie; count limits the search.
unsigned NearestEntry(const std::vector<PALETTEENTRY>& entries, std::size_t count, COLORREF c);
// The nearest used system palette entry (8-bit displays).
std::uint8_t NearestSystemIndex(COLORREF c);
COLORREF SystemColor(unsigned index);
void ResetPalettes(int depth);
HPALETTE StockDefaultPalette();

// ---- Stock objects (stock.cpp) -----------------------------------------------------------------
HBITMAP StockMonoBitmap();
HBITMAP CreateStockBitmap();  // bitmap.cpp
HFONT StockSystemFont();
void CreateStockObjects();
void DestroyStockObjects();

// ---- Fonts (font.cpp) --------------------------------------------------------------------------
std::unique_ptr<FontObj> MakeFont(const FontRequest& request);
// The font's face, built on first use; never fails (without a font file the face has the
// requested metrics and draws nothing).
FontFace& FaceOf(FontObj& font);
void ResetFonts();
// Faces held by the face cache, in use or kept for reuse (for tests).
std::size_t CachedFaceCount();

// ---- Display -----------------------------------------------------------------------------------
void SetDisplayDepth(int depth);
int ScreenWidth();
int ScreenHeight();

}  // namespace plat::gdi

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

// ---- Indexed surfaces --------------------------------------------------------------------------
constexpr std::size_t kMaxIndexedColors = 256;  // one-byte indices
constexpr std::size_t kMaxWideColors = 65536;   // two-byte indices (wide, 24 bits only)
inline bool IsIndexed(const Surface& s) {
  return !s.colors.empty();
}
inline bool IsWide(const Surface& s) {
  return IsIndexed(s) && s.indexBytes == 2;
}
// The bytes one pixel takes in the surface's storage.
inline int StoredBytes(const Surface& s) {
  return IsIndexed(s) ? s.indexBytes : BytesPerPixel(s.bitsPerPixel);
}
// Converts an indexed surface to direct pixels (nothing for a direct one).
void Promote(Surface& s);
// The index of a pixel value, appended when new. A one-byte table at 24 bits that has no
// room left widens the surface (a caller holding a row pointer fetches it again); -1 when
// the table cannot take the colour at all, and the caller promotes the surface.
int IndexOfColor(Surface& s, std::uint32_t pixel);
// Takes the source's table (and index width) as its own when every colour it has is in it
// (its pixels are renumbered), so blits from the source are plain copies; false when it
// cannot.
bool AdoptColors(Surface& ds, const Surface& ss);
// Before a DIB replaces every pixel: the table becomes the DIB's device pixels, value for
// index, in one-byte indices, so its rows are plain copies. A table with a stamp (not 0) that
// the surface took last, its table unchanged since, is known to be there without a compare.
void AdoptDibTable(Surface& s, const std::array<std::uint32_t, 256>& table,
                   std::uint32_t stamp = 0);
// Makes every pixel of an indexed surface the one value (a fill of the whole surface); a
// wide surface goes back to one-byte indices.
void ResetColors(Surface& s, std::uint32_t pixel);
// Stores one index in every pixel of a rectangle (inside the surface) of an indexed surface.
void FillIndices(Surface& s, const RECT& r, std::uint32_t index);
// Fills a rectangle of the surface (in its own coordinates, inside it) with one device
// pixel, as WritePixel would store it at each point: through the table of an indexed
// surface, which is widened or given up for direct pixels as the colour needs.
void FillPixels(Surface& s, const RECT& r, std::uint32_t pixel);
// The index of value v through a mapping (an IndexCache's `to` or `wide`), mapped on first
// use; -1 when the table is full, and the caller promotes the surface.
inline int MapIndex(Surface& s, std::uint32_t* to, const std::uint32_t* pixels, unsigned v) {
  std::uint32_t t = to[v];
  if (t < Surface::IndexCache::kUnmapped) return int(t);
  int index = IndexOfColor(s, pixels[v]);
  if (index >= 0) to[v] = std::uint32_t(index);
  return index;
}

inline std::uint8_t* Row(Surface& s, int y) {
  return s.bits.data() + std::size_t(y) * s.stride;
}
inline const std::uint8_t* Row(const Surface& s, int y) {
  return s.bits.data() + std::size_t(y) * s.stride;
}
// A row of an indexed surface as indices of type I (std::uint8_t or std::uint16_t, as
// indexBytes says).
template <typename I>
I* IndexRow(Surface& s, int y) {
  return reinterpret_cast<I*>(Row(s, y));
}
template <typename I>
const I* IndexRow(const Surface& s, int y) {
  return reinterpret_cast<const I*>(Row(s, y));
}
// Calls f with a value of the index type of an indexed surface, so row loops are written
// once as templates and chosen once per row, not per pixel.
template <typename F>
decltype(auto) WithIndexType(const Surface& s, F&& f) {
  if (s.indexBytes == 2) return f(std::uint16_t{});
  return f(std::uint8_t{});
}
std::uint32_t ReadPixel(const Surface& s, int x, int y);
void WritePixel(Surface& s, int x, int y, std::uint32_t value);
// Writes one value into pixel after pixel, each as WritePixel writes it, with the value's
// index looked up once, at the first pixel: text's ink is thousands of pixels of one colour.
// Nothing else may draw into the surface while the pen is in use.
class PixelPen {
 public:
  PixelPen(Surface& s, std::uint32_t value) : s_(s), value_(value) {}
  void Put(int x, int y) {
    if (index_ < 0 || !IsIndexed(s_)) {
      First(x, y);
    } else if (s_.indexBytes == 2) {
      IndexRow<std::uint16_t>(s_, y)[x] = static_cast<std::uint16_t>(index_);
    } else {
      Row(s_, y)[x] = static_cast<std::uint8_t>(index_);
    }
  }

 private:
  // WritePixel, after which an indexed surface's pixel holds the value's index.
  void First(int x, int y) {
    WritePixel(s_, x, y, value_);
    if (!IsIndexed(s_)) return;
    index_ = s_.indexBytes == 2 ? IndexRow<std::uint16_t>(s_, y)[x] : Row(s_, y)[x];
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
  HDC selectedInto = 0;      // a bitmap is selected into at most one memory DC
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

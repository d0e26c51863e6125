// Text: TextOut with the DC's background mode and colours, GetTextExtent and
// GetTextMetrics. Bytes become characters through code page 437 for OEM_CHARSET fonts and
// code page 1252 for the others.
#include <algorithm>

#include "core/nothrow.h"
#include "gdi/font.h"
#include "gdi/objects.h"

namespace plat::gdi {

namespace {

// Code page 437, bytes 0x00..0x1F and 0x7F..0xFF (the others are ASCII).
constexpr std::uint16_t kCp437Low[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// Indexed by byte - 0x7F, so 0x7F reads entry 0, 0x80 reads entry 1 (0x00C7) and 0xFF reads entry
// 128.
constexpr std::uint16_t kCp437High[129] = {
    0x2302,  // 0x7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// Ties the table's size to the range that ToUnicode indexes: 0x100 - 0x7F = 129 entries, one for
// each byte from 0x7F up.
static_assert(sizeof kCp437High / sizeof kCp437High[0] == 0x100 - 0x7F);

// Code page 1252, bytes 0x80..0x9F (the rest is ISO 8859-1); unassigned bytes stay as
// they are.
constexpr std::uint16_t kCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte must arrive unsigned: callers cast from char, which may be signed, or the bytes from
// 0x80 up would miss their ranges. Byte 0x80 gives 0x00C7 under OEM_CHARSET and 0x20AC under any
// other set.
std::uint32_t ToUnicode(BYTE charSet, unsigned char byte) {
  if (charSet == OEM_CHARSET) {
    if (byte < 0x20) return kCp437Low[byte];
    if (byte >= 0x7F) return kCp437High[byte - 0x7F];
    return byte;
  }
  if (byte >= 0x80 && byte < 0xA0) return kCp1252[byte - 0x80];
  return byte;
}

// A font handle in the DC that does not resolve to a font falls back to the stock system font. The
// result is null only when that lookup fails too, so callers still test it.
FontObj* FontOf(DcObj& dc) {
  if (auto* font = Lookup<FontObj>(dc.state.font, Kind::Font)) return font;
  return Lookup<FontObj>(StockSystemFont(), Kind::Font);
}

// Sums the glyph advances, with the same byte translation as the drawing loop in TextOutUnguarded,
// so the measured width is where its pen ends. The text needs no terminator but must not be null
// when count is positive; a count of zero or less gives 0.
int Extent(FontObj& font, LPCSTR text, int count) {
  FontFace& face = FaceOf(font);
  int width = 0;
  for (int i = 0; i < count; ++i)
    width += face.Get(ToUnicode(font.request.charSet, static_cast<unsigned char>(text[i]))).advance;
  return width;
}

}  // namespace

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

namespace {
// FALSE is kept for a bad DC or for null text with a positive count. Having nothing to draw, or
// nowhere to draw it, counts as success.
BOOL TextOutUnguarded(HDC hdc, int x, int y, LPCSTR text, int count) {
  DcObj* dc = LookupDC(hdc);
  if (!dc || (count > 0 && !text)) return FALSE;
  FontObj* font = FontOf(*dc);
  if (!font || count <= 0) return TRUE;
  DrawTarget t = ResolveTarget(*dc);
  if (!t.surface) return TRUE;
  FontFace& face = FaceOf(*font);
  int bpp = t.surface->bitsPerPixel;
  int width = Extent(*font, text, count);
  // Everything drawn stays inside the text's box: the extent by the cell height.
  RECT box{x + t.offsetX, y + t.offsetY, x + t.offsetX + width, y + t.offsetY + face.height};
  if (!ClipRect(box, t.clip)) return TRUE;
  // The background goes down once for the whole box, before any glyph, so that it cannot cover ink
  // already drawn. In other modes the pixels around the strokes keep what they had.
  if (dc->state.bkMode == OPAQUE)
    FillPixels(*t.surface, box, ColorToPixel(dc, dc->state.bkColor, bpp));
  PixelPen ink(*t.surface, ColorToPixel(dc, dc->state.textColor, bpp));
  int penX = x + t.offsetX;
  // y names the top of the character cell, so the baseline lies one ascent below it.
  int baseline = y + t.offsetY + face.ascent;
  for (int i = 0; i < count; ++i) {
    const Glyph& g =
        face.Get(ToUnicode(font->request.charSet, static_cast<unsigned char>(text[i])));
    int left = penX + g.left, top = baseline - g.top;
    // Limits the glyph's rows and columns to the box. With top = 10, height 12 and a box from 13
    // to 20, y0 = 3 and y1 = 10, so rows 3 to 9 land on 13 to 19. A glyph wholly outside gets an
    // empty range.
    int y0 = std::max(0, box.top - top), y1 = std::min(g.height, box.bottom - top);
    int x0 = std::max(0, box.left - left), x1 = std::min(g.width, box.right - left);
    for (int gy = y0; gy < y1; ++gy) {
      const std::uint8_t* src = g.pixels.data() + std::size_t(gy) * g.width;
      for (int gx = x0; gx < x1; ++gx)
        if (src[gx]) ink.Put(left + gx, top + gy);
    }
    // The pen moves on even when the glyph was clipped away, so later ones keep their places.
    penX += g.advance;
  }
  return TRUE;
}
}  // namespace

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
  return plat::Guarded<BOOL>(FALSE, [&] { return TextOutUnguarded(hdc, x, y, text, count); });
}

// Packs the width in the low word and the cell height in the high word: 50 by 16 gives 0x00100032.
// A width above 0xFFFF is capped rather than wrapped. Null or empty text still reports the height.
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return 0;
  FontObj* font = FontOf(*dc);
  if (!font) return 0;
  int width = (text && count > 0) ? Extent(*font, text, count) : 0;
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(std::min(width, 0xFFFF)),
                                     static_cast<WORD>(FaceOf(*font).height)));
}

namespace plat::gdi {

// On false, height and ascent are left untouched.
bool SelectedFontHeights(HDC hdc, int& height, int& ascent) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return false;
  FontObj* font = FontOf(*dc);
  if (!font) return false;
  const FontFace& face = FaceOf(*font);
  height = face.height;
  ascent = face.ascent;
  return true;
}

}  // namespace plat::gdi

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics) {
  DcObj* dc = LookupDC(hdc);
  if (!dc || !metrics) return FALSE;
  FontObj* font = FontOf(*dc);
  if (!font) return FALSE;
  FontFace& face = FaceOf(*font);
  // Filled locally and copied out at the end, so a failed call leaves the caller's structure
  // alone; fields not set below stay zero.
  TEXTMETRIC tm{};
  tm.tmHeight = face.height;
  tm.tmAscent = face.ascent;
  tm.tmDescent = face.descent;
  tm.tmInternalLeading = face.internalLeading;
  tm.tmExternalLeading = 0;
  tm.tmAveCharWidth = face.aveWidth;
  tm.tmMaxCharWidth = face.MaxWidth();
  tm.tmWeight = face.weight;
  tm.tmItalic = face.italic ? 1 : 0;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x80;
  tm.tmBreakChar = 0x20;
  // As in Windows, the low bit of tmPitchAndFamily is set for a variable-pitch font.
  tm.tmPitchAndFamily = static_cast<BYTE>((face.pitchAndFamily & 0xF0) |
                                          ((face.pitchAndFamily & 0x03) == VARIABLE_PITCH ? 1 : 0));
  // Taken from the font request, the same value that selects the code page in ToUnicode.
  tm.tmCharSet = font->request.charSet;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  *metrics = tm;
  return TRUE;
}

// Device contexts: memory, window and screen DCs, object selection and deletion, GetObject,
// device capabilities, window origin, drawing attributes and SaveDC/RestoreDC.
#include <algorithm>
#include <cstring>
#include <utility>

#include "gdi/objects.h"
#include "win16/platform.h"

namespace plat::gdi {

namespace {

// Creates device contexts, finds the surface each one draws on, and tracks which objects they
// hold. Every DC is made by AddDC with the defaults below, and drawing calls ask ResolveTarget for
// a surface, offset and clip each time. SelectInto moves the holds, a DC handle on a bitmap and a
// count on other objects, which DeleteObject checks before removing anything. DeleteDC gives the
// holds back, and RestoreDC reselects saved objects instead of copying their handles, so the holds
// keep matching the state.
void SetDefaults(DcState& state) {
  state = DcState{};
  state.brush = GetStockObject(WHITE_BRUSH);
  state.pen = GetStockObject(BLACK_PEN);
  state.font = StockSystemFont();
  state.palette = StockDefaultPalette();
}

// A handle that no longer names an object of this kind is passed over, so a stale selection needs
// no check by the caller.
template <typename T>
void Count(std::uint16_t handle, Kind kind, int delta) {
  if (T* obj = Lookup<T>(handle, kind)) obj->selectCount += delta;
}

// Takes the DC's hold on every object of its current state (for DeleteDC).
void DropSelections(DcObj& dc) {
  // A bitmap records the one DC holding it instead of a count. Stock bitmaps carry no such mark,
  // since several DCs can hold them at once.
  if (auto* bmp = Lookup<BitmapObj>(dc.state.bitmap, Kind::Bitmap))
    if (!bmp->stock) bmp->selectedInto = 0;
  Count<BrushObj>(dc.state.brush, Kind::Brush, -1);
  Count<PenObj>(dc.state.pen, Kind::Pen, -1);
  Count<FontObj>(dc.state.font, Kind::Font, -1);
  Count<PaletteObj>(dc.state.palette, Kind::Palette, -1);
}

HDC AddDC(DcType type, HWND owner, TargetResolver resolver) {
  auto dc = std::make_unique<DcObj>();
  dc->type = type;
  dc->owner = owner;
  dc->resolver = std::move(resolver);
  // The defaults are assigned directly, without going through Count.
  SetDefaults(dc->state);
  if (type == DcType::Memory) dc->state.bitmap = StockMonoBitmap();
  return Handles().Add(Kind::DC, std::move(dc));
}

// The object's own kind decides which selection it replaces. Returns the previous handle, or 0
// with the state unchanged when the selection is refused.
HGDIOBJ SelectInto(DcObj& dc, HDC hdc, HGDIOBJ obj) {
  // The decoder selects its line bitmap in and out for every row: the table is fetched once.
  HandleTable& table = Handles();
  switch (table.KindOf(obj)) {
    case Kind::Bitmap: {
      auto* bmp = table.As<BitmapObj>(obj, Kind::Bitmap);
      if (!bmp || dc.type != DcType::Memory) return 0;
      // A bitmap can be in only one DC at a time, but selecting it again into the same DC is
      // allowed.
      if (!bmp->stock && bmp->selectedInto && bmp->selectedInto != hdc) return 0;
      HGDIOBJ previous = dc.state.bitmap;
      // The old bitmap is released before the new one is marked. If both are the same bitmap, the
      // opposite order would leave it selected but unmarked, and DeleteObject would remove it.
      if (auto* old = table.As<BitmapObj>(previous, Kind::Bitmap))
        if (!old->stock) old->selectedInto = 0;
      if (!bmp->stock) bmp->selectedInto = hdc;
      dc.state.bitmap = obj;
      return previous;
    }
    case Kind::Brush: {
      // Reselecting the current brush takes its count down and up again, for example 1, 0, 1, so
      // it ends unchanged.
      Count<BrushObj>(dc.state.brush, Kind::Brush, -1);
      Count<BrushObj>(obj, Kind::Brush, +1);
      return std::exchange(dc.state.brush, obj);
    }
    case Kind::Pen: {
      Count<PenObj>(dc.state.pen, Kind::Pen, -1);
      Count<PenObj>(obj, Kind::Pen, +1);
      return std::exchange(dc.state.pen, obj);
    }
    case Kind::Font: {
      Count<FontObj>(dc.state.font, Kind::Font, -1);
      Count<FontObj>(obj, Kind::Font, +1);
      return std::exchange(dc.state.font, obj);
    }
    default: return 0;  // palettes go through SelectPalette
  }
}

std::uint64_t g_drawCount = 0;

}  // namespace

// Counts target resolutions, including those that find no surface, not pixels or shapes drawn.
std::uint64_t DrawCount() { return g_drawCount; }

// A target with a null surface means there is nowhere to draw; callers must test for it. Adding
// the offset to a logical coordinate gives a surface coordinate: with window origin 100 and
// windowOrg 10, the offset is 90 and logical 10 lands at 100.
DrawTarget ResolveTarget(DcObj& dc) {
  ++g_drawCount;
  DrawTarget t;
  POINT org = dc.state.windowOrg;
  switch (dc.type) {
    case DcType::Memory: {
      auto* bmp = Lookup<BitmapObj>(dc.state.bitmap, Kind::Bitmap);
      if (!bmp || !bmp->surface) return t;
      // This pointer is borrowed from the bitmap, so the target must not outlive it.
      t.surface = bmp->surface.get();
      t.offsetX = -org.x;
      t.offsetY = -org.y;
      t.clip = RECT{0, 0, t.surface->width, t.surface->height};
      return t;
    }
    case DcType::Window: {
      if (dc.detached || !dc.resolver) return t;
      // The resolver runs for every target, so a window's current surface, origin and clip are
      // used rather than values stored in the DC.
      WindowTarget w = dc.resolver();
      if (!w.surface) return t;
      // The target itself holds the window's surface, which keeps the raw pointer valid while the
      // target lives.
      t.keep = std::move(w.surface);
      t.surface = t.keep.get();
      t.offsetX = w.origin.x - org.x;
      t.offsetY = w.origin.y - org.y;
      t.clip = w.clip;
      // The window's clip may reach past its surface. With no overlap it becomes an empty
      // rectangle, so nothing passes the clip tests.
      if (!ClipRect(t.clip, RECT{0, 0, t.surface->width, t.surface->height}))
        t.clip = RECT{0, 0, 0, 0};
      return t;
    }
    // Screen DCs have no surface to draw on here; they still answer queries such as GetDeviceCaps.
    case DcType::Screen: return t;
  }
  return t;
}

HDC CreateWindowDC(HWND owner, TargetResolver resolver) {
  return AddDC(DcType::Window, owner, std::move(resolver));
}

// The handle stays valid and keeps its owner, but later drawing finds no surface. Clearing the
// resolver also lets go of whatever it captured.
void DetachWindowDC(HDC hdc) {
  if (DcObj* dc = LookupDC(hdc)) {
    dc->detached = true;
    dc->resolver = nullptr;
  }
}

HWND WindowOfDC(HDC hdc) {
  DcObj* dc = LookupDC(hdc);
  return dc && dc->type == DcType::Window ? dc->owner : 0;
}

HDC CreateScreenDC() {
  return AddDC(DcType::Screen, 0, nullptr);
}

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

HDC CreateCompatibleDC(HDC hdc) {
  if (ShouldFail(Fault::CreateCompatibleDC)) return 0;
  // A zero handle is accepted; any other must name a DC, though nothing is copied from it.
  if (hdc && !LookupDC(hdc)) return 0;
  return AddDC(DcType::Memory, 0, nullptr);
}

BOOL DeleteDC(HDC hdc) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  // Holds must be released while the DC's state can still be read, or its objects could no longer
  // be deleted.
  DropSelections(*dc);
  Handles().Remove(hdc, Kind::DC);
  return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return 0;
  return SelectInto(*dc, hdc, obj);
}

BOOL DeleteObject(HGDIOBJ obj) {
  Kind kind = Handles().KindOf(obj);
  Object* base = nullptr;
  bool selected = false;
  switch (kind) {
    case Kind::Bitmap: {
      auto* bmp = Lookup<BitmapObj>(obj, kind);
      base = bmp;
      selected = bmp && bmp->selectedInto != 0;
      break;
    }
    case Kind::Palette: {
      auto* pal = Lookup<PaletteObj>(obj, kind);
      base = pal;
      selected = pal && pal->selectCount > 0;
      break;
    }
    case Kind::Brush: {
      auto* brush = Lookup<BrushObj>(obj, kind);
      base = brush;
      selected = brush && brush->selectCount > 0;
      break;
    }
    case Kind::Pen: {
      auto* pen = Lookup<PenObj>(obj, kind);
      base = pen;
      selected = pen && pen->selectCount > 0;
      break;
    }
    case Kind::Font: {
      auto* font = Lookup<FontObj>(obj, kind);
      base = font;
      selected = font && font->selectCount > 0;
      break;
    }
    // Regions have no selection mark to check, so they are removed at once.
    case Kind::Region: return Handles().Remove(obj, kind) ? TRUE : FALSE;
    default: return FALSE;
  }
  if (!base) return FALSE;
  // This test comes before the selection test, so the counts of stock objects play no part in the
  // answer.
  if (base->stock) return TRUE;  // stock objects stay; deleting one is harmless
  if (selected) return FALSE;    // still selected into a DC
  return Handles().Remove(obj, kind) ? TRUE : FALSE;
}

// A null buffer asks for the size needed. Otherwise at most size bytes are copied, which may cut
// the structure short, and the number copied is returned.
int GetObject(HGDIOBJ obj, int size, void* out) {
  switch (Handles().KindOf(obj)) {
    case Kind::Bitmap: {
      auto* bmp = Lookup<BitmapObj>(obj, Kind::Bitmap);
      if (!bmp || !bmp->surface) return 0;
      const Surface& s = *bmp->surface;
      BITMAP info{};
      info.bmType = 0;
      info.bmWidth = static_cast<WORD>(s.width);
      info.bmHeight = static_cast<WORD>(s.height);
      // Win16 rows are padded to whole 16-bit words.
      int rowBits = s.width * (s.bitsPerPixel == kMono ? 1 : s.bitsPerPixel);
      // A 24-bit row of 3 pixels has 72 bits, which round up to 5 words or 10 bytes.
      info.bmWidthBytes = static_cast<WORD>((rowBits + 15) / 16 * 2);
      info.bmPlanes = 1;
      info.bmBitsPixel = static_cast<BYTE>(s.bitsPerPixel);
      info.bmBits = 0;
      if (!out) return sizeof(BITMAP);
      int n = std::clamp(size, 0, int(sizeof(BITMAP)));
      std::memcpy(out, &info, std::size_t(n));
      return n;
    }
    case Kind::Palette: {
      auto* pal = Lookup<PaletteObj>(obj, Kind::Palette);
      if (!pal) return 0;
      WORD count = static_cast<WORD>(pal->entries.size());
      if (!out) return sizeof(WORD);
      // For a palette the data is just its entry count, one WORD.
      int n = std::clamp(size, 0, int(sizeof(WORD)));
      std::memcpy(out, &count, std::size_t(n));
      return n;
    }
    default: return 0;
  }
}

int GetDeviceCaps(HDC hdc, int index) {
  // The DC only has to exist: a memory DC reports the display's depth, not that of its selected
  // bitmap.
  if (!LookupDC(hdc)) return 0;
  int depth = DisplayDepth();
  switch (index) {
    case HORZRES: return ScreenWidth();
    case VERTRES: return ScreenHeight();
    case BITSPIXEL: return depth;
    case PLANES: return 1;
    case NUMCOLORS: return depth == 8 ? 20 : -1;
    case RASTERCAPS: {
      constexpr int kBitBlt = 0x0001, kBitmap64 = 0x0008, kDiBitmap = 0x0080, kDibToDevice = 0x0200;
      return kBitBlt | kBitmap64 | kDiBitmap | kDibToDevice | (depth == 8 ? RC_PALETTE : 0);
    }
    case SIZEPALETTE: return depth == 8 ? 256 : 0;
    case NUMRESERVED: return depth == 8 ? 20 : 0;
    case COLORRES: return depth == 8 ? 18 : depth;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

DWORD SetWindowOrg(HDC hdc, int x, int y) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return 0;
  // Takes effect at the next ResolveTarget, which subtracts it from the offsets. In the packed
  // result a negative coordinate keeps its low 16 bits, so -8 becomes 0xFFF8.
  POINT old = std::exchange(dc->state.windowOrg, POINT{x, y});
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

DWORD GetWindowOrg(HDC hdc) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return 0;
  POINT org = dc->state.windowOrg;
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(org.x), static_cast<WORD>(org.y)));
}

int SaveDC(HDC hdc) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return 0;
  // The copy holds plain handles and adds no counts, so an object that is only in a saved state
  // can still be deleted.
  dc->saved.push_back(dc->state);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  int depth = int(dc->saved.size());
  // With three saved states, -1 gives level 3 and -2 gives level 2.
  int level = saved < 0 ? depth + 1 + saved : saved;  // -1 is the last SaveDC
  if (level < 1 || level > depth) return FALSE;
  // Copied out first, because the resize below discards this level along with all later ones.
  DcState target = dc->saved[std::size_t(level - 1)];
  dc->saved.resize(std::size_t(level - 1));
  // Objects deleted since the save are left as they are now.
  for (HGDIOBJ obj : {target.bitmap, target.brush, target.pen, target.font})
    if (obj) SelectInto(*dc, hdc, obj);
  // The palette may have been deleted since the save, in which case the current one stays.
  if (Handles().KindOf(target.palette) == Kind::Palette)
    SelectPalette(hdc, target.palette, target.forceBackground);
  // These are the handles really selected now, which differ from the saved ones where an object
  // was gone or refused. They are kept across the assignment of the whole state, which brings back
  // the rest, such as colours, origin and pen position.
  HBITMAP bitmap = dc->state.bitmap;
  HPALETTE palette = dc->state.palette;
  HBRUSH brush = dc->state.brush;
  HPEN pen = dc->state.pen;
  HFONT font = dc->state.font;
  bool force = dc->state.forceBackground;
  dc->state = target;
  dc->state.bitmap = bitmap;
  dc->state.palette = palette;
  dc->state.brush = brush;
  dc->state.pen = pen;
  dc->state.font = font;
  dc->state.forceBackground = force;
  return TRUE;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  DcObj* dc = LookupDC(hdc);
  // CLR_INVALID marks a bad DC, since 0 is a real colour, black.
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->state.bkColor, color);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->state.textColor, color);
}

COLORREF GetBkColor(HDC hdc) {
  DcObj* dc = LookupDC(hdc);
  return dc ? dc->state.bkColor : CLR_INVALID;
}

COLORREF GetTextColor(HDC hdc) {
  DcObj* dc = LookupDC(hdc);
  return dc ? dc->state.textColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
  DcObj* dc = LookupDC(hdc);
  // An unknown mode is refused and leaves the current one in place. Both valid modes are nonzero,
  // so 0 can only mean failure.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->state.bkMode, mode);
}

int GetBkMode(HDC hdc) {
  DcObj* dc = LookupDC(hdc);
  return dc ? dc->state.bkMode : 0;
}

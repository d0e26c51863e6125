// Solid brushes and pens and the simple shapes drawn with them: FillRect, FrameRect,
// Rectangle, MoveTo and LineTo. Colours are resolved when drawing, so a PALETTEINDEX brush
// follows the palette selected into the DC it draws in.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/nothrow.h"
#include "gdi/objects.h"

namespace plat::gdi {

namespace {

// Fills a rectangle given in logical coordinates with one device pixel.
void Fill(const DrawTarget& t, RECT r, std::uint32_t pixel) {
  // The offset moves the caller's logical coordinates to surface coordinates, the space t.clip is
  // in, so it has to come before clipping. The surface is dereferenced here without a null test;
  // every caller checks it first.
  r.left += t.offsetX, r.right += t.offsetX, r.top += t.offsetY, r.bottom += t.offsetY;
  if (ClipRect(r, t.clip)) FillPixels(*t.surface, r, pixel);
}

// False means there is nothing to paint, either because the handle is no brush or because the
// brush is hollow. The pixel is written only on true, so callers may leave theirs uninitialised
// but must test the result.
bool BrushPixel(DcObj& dc, HBRUSH hbrush, int bpp, std::uint32_t& pixel) {
  auto* brush = Lookup<BrushObj>(hbrush, Kind::Brush);
  if (!brush || brush->hollow) return false;
  pixel = ColorToPixel(&dc, brush->color, bpp);
  return true;
}

// A missing pen and a PS_NULL pen both come back as nullptr, so callers need one test for "no
// outline".
PenObj* DrawingPen(DcObj& dc) {
  auto* pen = Lookup<PenObj>(dc.state.pen, Kind::Pen);
  return pen && pen->style != PS_NULL ? pen : nullptr;
}

void Frame(const DrawTarget& t, const RECT& r, int thickness, std::uint32_t pixel) {
  // Half the size, rounded up, caps the strips so that a thick frame stays inside the rectangle
  // yet leaves no gap: width 5 with thickness 4 gives 3, and columns 0..2 and 2..4 meet in the
  // middle.
  int tx = std::min(thickness, (r.right - r.left + 1) / 2);
  int ty = std::min(thickness, (r.bottom - r.top + 1) / 2);
  Fill(t, RECT{r.left, r.top, r.right, r.top + ty}, pixel);
  Fill(t, RECT{r.left, r.bottom - ty, r.right, r.bottom}, pixel);
  // The side strips run only between the top and bottom ones, which already hold the corners.
  Fill(t, RECT{r.left, r.top + ty, r.left + tx, r.bottom - ty}, pixel);
  Fill(t, RECT{r.right - tx, r.top + ty, r.right, r.bottom - ty}, pixel);
}

}  // namespace

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_unique<BrushObj>();
  brush->color = color;
  return Handles().Add(Kind::Brush, std::move(brush));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto pen = std::make_unique<PenObj>();
  pen->style = style == PS_NULL ? PS_NULL : PS_SOLID;  // dashed styles draw solid here
  // Zero and negative widths become 1.
  pen->width = std::max(1, width);
  pen->color = color;
  return Handles().Add(Kind::Pen, std::move(pen));
}

namespace {
int FillRectUnguarded(HDC hdc, const RECT* rect, HBRUSH hbrush) {
  DcObj* dc = LookupDC(hdc);
  // A hollow brush passes this test, so the call paints nothing and still returns 1; only a bad
  // DC, rectangle or brush handle gives 0.
  if (!dc || !rect || !Lookup<BrushObj>(hbrush, Kind::Brush)) return 0;
  DrawTarget t = ResolveTarget(*dc);
  std::uint32_t pixel;
  if (t.surface && BrushPixel(*dc, hbrush, t.surface->bitsPerPixel, pixel)) Fill(t, *rect, pixel);
  return 1;
}
}  // namespace

int FillRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
  return plat::Guarded<int>(0, [&] { return FillRectUnguarded(hdc, rect, hbrush); });
}

namespace {
int FrameRectUnguarded(HDC hdc, const RECT* rect, HBRUSH hbrush) {
  DcObj* dc = LookupDC(hdc);
  if (!dc || !rect || !Lookup<BrushObj>(hbrush, Kind::Brush)) return 0;
  DrawTarget t = ResolveTarget(*dc);
  std::uint32_t pixel;
  // An empty or inverted rectangle draws nothing but counts as success.
  if (t.surface && rect->right > rect->left && rect->bottom > rect->top &&
      BrushPixel(*dc, hbrush, t.surface->bitsPerPixel, pixel))
    Frame(t, *rect, 1, pixel);
  return 1;
}
}  // namespace

int FrameRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
  return plat::Guarded<int>(0, [&] { return FrameRectUnguarded(hdc, rect, hbrush); });
}

namespace {
BOOL RectangleUnguarded(HDC hdc, int left, int top, int right, int bottom) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  DrawTarget t = ResolveTarget(*dc);
  if (!t.surface) return TRUE;
  // The corners may come in either order; the inset and frame arithmetic below needs them sorted.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  RECT r{left, top, right, bottom};
  int bpp = t.surface->bitsPerPixel;
  PenObj* pen = DrawingPen(*dc);
  // The interior stops where the outline begins: 0..10 with a pen of 3 fills 3..7. Without a pen
  // the brush covers the whole rectangle.
  int inset = pen ? pen->width : 0;
  std::uint32_t pixel;
  if (BrushPixel(*dc, dc->state.brush, bpp, pixel))
    Fill(t, RECT{left + inset, top + inset, right - inset, bottom - inset}, pixel);
  if (pen) Frame(t, r, pen->width, ColorToPixel(dc, pen->color, bpp));
  return TRUE;
}
}  // namespace

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return plat::Guarded<BOOL>(FALSE,
                             [&] { return RectangleUnguarded(hdc, left, top, right, bottom); });
}

DWORD MoveTo(HDC hdc, int x, int y) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return 0;
  POINT old = std::exchange(dc->state.penPos, POINT{x, y});
  // The old position is packed with x in the low word and y in the high one, each cut to 16 bits:
  // (5, 2) returns 0x00020005.
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

namespace {
BOOL LineToUnguarded(HDC hdc, int x, int y) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  // The position moves before the pen and surface are checked, so a line that draws nothing still
  // sets the start of the next one.
  POINT from = std::exchange(dc->state.penPos, POINT{x, y});
  PenObj* pen = DrawingPen(*dc);
  DrawTarget t = ResolveTarget(*dc);
  if (!pen || !t.surface) return TRUE;
  std::uint32_t pixel = ColorToPixel(dc, pen->color, t.surface->bitsPerPixel);
  // Bresenham; the end point itself is not drawn, as in Windows.
  int dx = std::abs(x - from.x), dy = -std::abs(y - from.y);
  int sx = from.x < x ? 1 : -1, sy = from.y < y ? 1 : -1;
  int err = dx + dy;
  int px = from.x, py = from.y;
  while (px != x || py != y) {
    int devX = px + t.offsetX, devY = py + t.offsetY;
    // Clipping each pixel, rather than the end points, keeps the visible part on the same path as
    // the unclipped line.
    if (devX >= t.clip.left && devX < t.clip.right && devY >= t.clip.top && devY < t.clip.bottom)
      WritePixel(*t.surface, devX, devY, pixel);
    // Both tests use this one value, so a turn can step in x and y together. From (0,0) to (3,1),
    // err starts at 2 and the pixels are (0,0), (1,0) and (2,1).
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, px += sx;
    if (e2 <= dx) err += dx, py += sy;
  }
  return TRUE;
}
}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
  return plat::Guarded<BOOL>(FALSE, [&] { return LineToUnguarded(hdc, x, y); });
}

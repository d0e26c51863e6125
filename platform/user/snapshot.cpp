// Pictures of windows as the platform draws them, for the script's snap and snapclient.

#include "backend/png.h"
#include "core/sizes.h"
#include "core/zeroed.h"
#include "user/menu_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

// Copies a top-level window's pixels into a picture of width x height at dx, dy, clipped.
void ComposeOnto(std::vector<std::uint32_t>& picture, int width, int height, const Window& w,
                 int dx, int dy) {
  if (!w.surface) return;
  std::vector<std::uint32_t> pixels;
  gdi::SurfaceToRgb(*w.surface, pixels);
  const gdi::Surface& ps = *w.surface;
  if (pixels.size() < sizes::PixelCount(ps.width, ps.height).value_or(SIZE_MAX))
    return;
  for (int y = 0; y < ps.height; ++y) {
    int ty = y + dy;
    if (ty < 0 || ty >= height) continue;
    for (int x = 0; x < ps.width; ++x) {
      int tx = x + dx;
      if (tx < 0 || tx >= width) continue;
      picture[static_cast<std::size_t>(ty) * static_cast<std::size_t>(width) +
              static_cast<std::size_t>(tx)] =
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(ps.width) +
                 static_cast<std::size_t>(x)];
    }
  }
}

// The part of its top-level window's surface that a snapshot of the window (or of its client
// area) shows, clipped to the surface, with the frame drawn up to date; null for a window
// that has no surface.
const gdi::Surface* ShownArea(HWND hwnd, bool clientOnly, RECT& area) {
  HWND topHandle = TopLevelOf(hwnd);
  Window* top = Find(topHandle);
  Window* w = Find(hwnd);
  if (top == nullptr || w == nullptr || !top->surface) return nullptr;
  if (IsShowing(topHandle)) DrawNonClient(topHandle);
  const gdi::Surface& s = *top->surface;
  if (clientOnly) {
    area = ClientInSurface(hwnd);
  } else {
    POINT o = OriginInSurface(hwnd);
    area =
        RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  }
  area = gdi::ClampedToSurface(s, area);
  return &s;
}

// The shown popups of the window's open menu, which a snapshot composes over it.
std::vector<Window*> ShownPopups(HWND topHandle) {
  std::vector<Window*> shown;
  for (HWND popup : OpenMenuPopups(topHandle)) {
    Window* p = Find(popup);
    if (p != nullptr && IsShowing(popup)) shown.push_back(p);
  }
  return shown;
}

// The area of the surface as RGB, with the open menu's popups composed over it.
void ComposeArea(HWND topHandle, const gdi::Surface& s, const RECT& area,
                 const std::vector<Window*>& popups, std::vector<std::uint32_t>& rgb) {
  gdi::SurfaceToRgb(s, area, rgb);
  const Window* top = Find(topHandle);
  const int width = area.right - area.left, height = area.bottom - area.top;
  for (const Window* p : popups)
    ComposeOnto(rgb, width, height, *p, p->rect.left - top->rect.left - area.left,
                p->rect.top - top->rect.top - area.top);
}

}  // namespace

bool RenderWindow(HWND hwnd, bool clientOnly, int& width, int& height,
                  std::vector<std::uint32_t>& rgb) {
  RECT area;
  const gdi::Surface* s = ShownArea(hwnd, clientOnly, area);
  if (s == nullptr) return false;
  width = area.right - area.left;
  height = area.bottom - area.top;
  // An open menu's popups are windows of their own, but a snapshot shows the window as the
  // user sees it: the popups over it are composed onto the picture, clipped to it.
  HWND topHandle = TopLevelOf(hwnd);
  ComposeArea(topHandle, *s, area, ShownPopups(topHandle), rgb);
  return true;
}

bool RenderScreen(int& width, int& height, std::vector<std::uint32_t>& rgb) {
  SIZE screen = backend::Current().ScreenSize();
  width = screen.cx;
  height = screen.cy;
  if (width <= 0 || height <= 0) return false;
  COLORREF desktop = SysColor(COLOR_BACKGROUND);
  const sizes::Size pixels = sizes::PixelCount(width, height);
  if (!pixels ||
      !TryAssign(rgb, *pixels,
                 (std::uint32_t{GetRValue(desktop)} << 16) |
                     (std::uint32_t{GetGValue(desktop)} << 8) | GetBValue(desktop)))
    return false;
  // From the bottom of the z-order up, so each window covers those below it.
  std::vector<HWND> tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = Find(*it);
    if (w == nullptr || !w->surface || !IsShowing(*it)) continue;
    DrawNonClient(*it);
    w = Find(*it);
    if (w != nullptr) ComposeOnto(rgb, width, height, *w, w->rect.left, w->rect.top);
  }
  return true;
}

bool SnapScreen(const std::string& path) {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  if (!RenderScreen(width, height, rgb)) return false;
  return backend::WritePng(path, width, height, rgb);
}

bool SnapWindow(HWND hwnd, bool clientOnly, const std::string& path) {
  RECT area;
  const gdi::Surface* s = ShownArea(hwnd, clientOnly, area);
  if (s == nullptr) return false;
  HWND topHandle = TopLevelOf(hwnd);
  const std::vector<Window*> popups = ShownPopups(topHandle);
  // Without popups to compose, a surface of palette indices is written as it is: no RGB
  // picture is made only for the encoder to find its colours again.
  gdi::PaletteArea indexed;
  if (popups.empty() && gdi::SurfaceToPalette(*s, area, indexed)) {
    return backend::WritePng(
        path, backend::PalettePicture{indexed.width, indexed.height, indexed.colors, indexed.rows,
                                      indexed.stride});
  }
  std::vector<std::uint32_t> rgb;
  ComposeArea(topHandle, *s, area, popups, rgb);
  return backend::WritePng(path, area.right - area.left, area.bottom - area.top, rgb);
}

}  // namespace plat::user

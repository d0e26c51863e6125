// Pictures of windows as the platform draws them, for the script's snap and snapclient.

#include "backend/png.h"
#include "user/menu_internal.h"
#include "user/wnd.h"

namespace plat::user {

bool RenderWindow(HWND hwnd, bool clientOnly, int& width, int& height,
                  std::vector<std::uint32_t>& rgb) {
  HWND topHandle = TopLevelOf(hwnd);
  Window* top = Find(topHandle);
  Window* w = Find(hwnd);
  if (top == nullptr || w == nullptr || !top->surface) return false;
  if (IsShowing(topHandle)) DrawNonClient(topHandle);
  std::vector<std::uint32_t> all;
  gdi::SurfaceToRgb(*top->surface, all);
  const gdi::Surface& s = *top->surface;
  if (all.size() < static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height))
    return false;
  // An open menu's popups are windows of their own, but a snapshot shows the window as the
  // user sees it: the popups over it are composed onto the picture, clipped to the window.
  for (HWND popup : OpenMenuPopups(topHandle)) {
    Window* p = Find(popup);
    if (p == nullptr || !p->surface || !IsShowing(popup)) continue;
    std::vector<std::uint32_t> pixels;
    gdi::SurfaceToRgb(*p->surface, pixels);
    const gdi::Surface& ps = *p->surface;
    if (pixels.size() < static_cast<std::size_t>(ps.width) * static_cast<std::size_t>(ps.height))
      continue;
    int dx = p->rect.left - top->rect.left;
    int dy = p->rect.top - top->rect.top;
    for (int y = 0; y < ps.height; ++y) {
      int ty = y + dy;
      if (ty < 0 || ty >= s.height) continue;
      for (int x = 0; x < ps.width; ++x) {
        int tx = x + dx;
        if (tx < 0 || tx >= s.width) continue;
        all[static_cast<std::size_t>(ty) * static_cast<std::size_t>(s.width) +
            static_cast<std::size_t>(tx)] =
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(ps.width) +
                   static_cast<std::size_t>(x)];
      }
    }
  }
  RECT area;
  if (clientOnly) {
    area = ClientInSurface(hwnd);
  } else {
    POINT o = OriginInSurface(hwnd);
    area =
        RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  }
  area.left = std::clamp(area.left, 0, s.width);
  area.right = std::clamp(area.right, area.left, s.width);
  area.top = std::clamp(area.top, 0, s.height);
  area.bottom = std::clamp(area.bottom, area.top, s.height);
  width = area.right - area.left;
  height = area.bottom - area.top;
  rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(x)] =
          all[static_cast<std::size_t>(area.top + y) * static_cast<std::size_t>(s.width) +
              static_cast<std::size_t>(area.left + x)];
  return true;
}

bool SnapWindow(HWND hwnd, bool clientOnly, const std::string& path) {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  if (!RenderWindow(hwnd, clientOnly, width, height, rgb)) return false;
  return backend::WritePng(path, width, height, rgb);
}

}  // namespace plat::user

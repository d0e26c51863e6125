// Pictures of windows as the platform draws them, for the script's snap and snapclient.

#include "backend/png.h"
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
  if (pixels.size() < static_cast<std::size_t>(ps.width) * static_cast<std::size_t>(ps.height))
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

}  // namespace

bool RenderWindow(HWND hwnd, bool clientOnly, int& width, int& height,
                  std::vector<std::uint32_t>& rgb) {
  HWND topHandle = TopLevelOf(hwnd);
  Window* top = Find(topHandle);
  Window* w = Find(hwnd);
  if (top == nullptr || w == nullptr || !top->surface) return false;
  if (IsShowing(topHandle)) DrawNonClient(topHandle);
  const gdi::Surface& s = *top->surface;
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
  // An open menu's popups are windows of their own, but a snapshot shows the window as the
  // user sees it: the popups over it are composed onto the picture, clipped to it.
  gdi::SurfaceToRgb(s, area, rgb);
  for (HWND popup : OpenMenuPopups(topHandle)) {
    Window* p = Find(popup);
    if (p != nullptr && IsShowing(popup))
      ComposeOnto(rgb, width, height, *p, p->rect.left - top->rect.left - area.left,
                  p->rect.top - top->rect.top - area.top);
  }
  return true;
}

bool RenderScreen(int& width, int& height, std::vector<std::uint32_t>& rgb) {
  SIZE screen = backend::Current().ScreenSize();
  width = screen.cx;
  height = screen.cy;
  if (width <= 0 || height <= 0) return false;
  COLORREF desktop = SysColor(COLOR_BACKGROUND);
  rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
             (std::uint32_t{GetRValue(desktop)} << 16) | (std::uint32_t{GetGValue(desktop)} << 8) |
                 GetBValue(desktop));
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
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  if (!RenderWindow(hwnd, clientOnly, width, height, rgb)) return false;
  return backend::WritePng(path, width, height, rgb);
}

}  // namespace plat::user

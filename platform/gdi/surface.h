// Pixel stores in the display's format, and the part of GDI that USER and the backends use
// directly: window device contexts bound to a window's surface, the desktop context, and the
// conversion of a surface to RGB for the screen and for screenshots.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "win16/types.h"

namespace plat::gdi {

// A rectangle of pixels in the display's format: 8 bits (system palette indices), 16 bits
// (RGB 5-6-5) or 24 bits (stored as 32-bit 0x00RRGGBB words for speed). Device-dependent
// bitmaps and every top-level window's surface are Surfaces.
struct Surface {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 24;       // 8, 16 or 24
  int stride = 0;              // bytes per row
  std::vector<std::uint8_t> bits;
};

std::shared_ptr<Surface> NewSurface(int width, int height);  // at the display depth
void ResizeSurface(Surface& surface, int width, int height);  // keeps the overlapping pixels
int DisplayDepth();

// Where a window DC draws: the surface of its top-level window, the device position of the
// window's logical (0,0) in that surface, and the clip rectangle in surface coordinates.
// USER supplies a resolver that is asked before each drawing call, so a DC kept across a
// resize or a scroll-bar change draws where the window is now.
struct WindowTarget {
  std::shared_ptr<Surface> surface;  // null: drawing is discarded (a hidden window has one)
  POINT origin{0, 0};
  RECT clip{0, 0, 0, 0};
};
using TargetResolver = std::function<WindowTarget()>;

HDC CreateWindowDC(HWND owner, TargetResolver resolver);
// The DC belongs to a window that was destroyed: it draws nowhere from now on.
void DetachWindowDC(HDC dc);
HWND WindowOfDC(HDC dc);  // 0 for memory and screen DCs

// The screen DC that GetDC(0) hands out: display capabilities and palette realisation;
// drawing into it is discarded.
HDC CreateScreenDC();
// The screen size that GetDeviceCaps(HORZRES, VERTRES) reports (default 640 x 480).
void SetScreenSize(int width, int height);

// Converts a surface to 0x00RRGGBB pixels (through the system palette at 8 bits).
void SurfaceToRgb(const Surface& surface, std::vector<std::uint32_t>& out);

// How many drawing calls have reached a surface (a bitmap's or a window's) so far. A real
// backend lets a polling loop rest only while nothing is being drawn between its polls.
std::uint64_t DrawCount();

// Called when a foreground RealizePalette changed the system palette (8-bit displays), so
// USER can send WM_PALETTECHANGED to the top-level windows.
void SetPaletteChangedHook(std::function<void(HWND realizer)> hook);

// Resets GDI for Platform::Initialize (stock objects, system palette, fonts).
void Initialize(int depth);
void Shutdown();

}  // namespace plat::gdi

// Pixel stores in the display's format, and the part of GDI that USER and the backends use
// directly: window device contexts bound to a window's surface, the desktop context, and the
// conversion of a surface to RGB for the screen and for screenshots.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "core/zeroed.h"
#include "win16/types.h"

namespace plat::gdi {

// The allocator of pixel stores: the memory comes from AllocateZeroed and is zero already, so a
// store made at its size (`PixelBytes(n)`) is not cleared a second time. A large store is fresh
// pages from the system, which are only touched when pixels are drawn into them: a picture's
// bitmap costs no pass over memory before its first row. Stores that are refilled or grown
// are always given their value (`assign(n, v)`, `resize(n, v)`).
template <typename T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <typename U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n == 0) n = 1;
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = AllocateZeroed(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { FreeZeroed(p); }
  // Value-initialisation is the zero that calloc gave; every other construction is as usual.
  template <typename U>
  void construct(U*) {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ZeroedAllocator<U>&) const {
    return true;
  }
};
using PixelBytes = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

// A rectangle of pixels in the display's format: 8 bits (system palette indices), 16 bits
// (RGB 5-6-5) or 24 bits (stored as 32-bit 0x00RRGGBB words for speed). Device-dependent
// bitmaps and every top-level window's surface are Surfaces.
//
// A colour surface at 16 or 24 bits holds its pixels in one of two forms. It starts out
// indexed: while `colors` is not empty, `bits` holds a one-byte index into `colors` for each
// pixel (stride = width), and `colors` lists the device pixel values drawn into it so far,
// at most 256, appended as they come. The first drawing the table cannot serve (a 257th
// colour, a raster operation that mixes pixels) converts the surface to direct pixels for
// good (`Promote` in the GDI's store, the one conversion between the forms). Drawing code
// goes through the store's routines (objects.h), which read and write a pixel the same in
// either form.
struct Surface {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 24;  // 8, 16 or 24
  int stride = 0;         // bytes per row
  PixelBytes bits;
  std::vector<std::uint32_t> colors;  // indexed storage: the pixel value of each index
  // A bitmap's pixel store is charged to the memory budget as it is: a byte a pixel while
  // indexed, more once converted to direct pixels (RechargeStorage).
  bool budgeted = false;    // a bitmap's surface (window surfaces are not charged)
  std::size_t charged = 0;  // bytes of `bits` taken from the budget
};
// Brings a budgeted surface's charge to the size of its pixel store after the store changed.
// Growth is charged even past the limit (a drawing cannot fail): later requests are refused
// until it is given back.
void RechargeStorage(Surface& surface);

// A top-level window's surface, at the display depth: indexed at 16 and 24 bits, as a
// bitmap is (a window shows a picture's few colours and those of its frame).
std::shared_ptr<Surface> NewSurface(int width, int height);
void ResizeSurface(Surface& surface, int width, int height);  // keeps the overlapping pixels
int DisplayDepth();
// Moves the pixels of the rectangle dst - (dx, dy) to dst, within the surface (a scroll),
// in whatever form the surface stores them; only what lies inside the surface at both ends
// is moved.
void MoveSurfacePixels(Surface& surface, const RECT& dst, int dx, int dy);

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

// The part of `area` that lies on the surface; an area beside it comes out empty (right at
// left, bottom at top), never reversed.
RECT ClampedToSurface(const Surface& surface, const RECT& area);

// Converts a surface to 0x00RRGGBB pixels (through the system palette at 8 bits).
void SurfaceToRgb(const Surface& surface, std::vector<std::uint32_t>& out);
// The same for the part of the surface inside `area` (clipped to it), row by row.
void SurfaceToRgb(const Surface& surface, const RECT& area, std::vector<std::uint32_t>& out);

// The part of a surface inside `area` (clipped to it) as one-byte indices into a table of
// 0x00RRGGBB colours, for a picture that needs no conversion to RGB.
struct PaletteArea {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> colors;  // at most 256
  // From the top row's first index to the bottom row's last, in the surface itself: valid
  // while nothing is drawn into it.
  std::span<const std::uint8_t> rows;
  std::size_t stride = 0;  // from one row's first index to the next's
};
// An indexed surface and an 8-bit surface give their own rows (with the whole of their
// table, or the system palette). False, with the conversion left to SurfaceToRgb, for
// direct pixels.
bool SurfaceToPalette(const Surface& surface, const RECT& area, PaletteArea& out);

// The pixels of a packed DIB (header, colour table, bottom-up or top-down rows of 1 to 32
// bits, colours by RGB) as 0x00RRGGBB, top row first; false when the block is not such a
// DIB or is shorter than its header says.
bool PackedDibToRgb(const std::uint8_t* dib, std::size_t size, int& width, int& height,
                    std::vector<std::uint32_t>& rgb);

// How many drawing calls have reached a surface (a bitmap's or a window's) so far. A real
// backend lets a polling loop rest only while nothing is being drawn between its polls.
std::uint64_t DrawCount();

// Called when a foreground RealizePalette changed the system palette (8-bit displays), so
// USER can send WM_PALETTECHANGED to the top-level windows.
void SetPaletteChangedHook(std::function<void(HWND realizer)> hook);

// Resets GDI for Platform::Initialize (stock objects, system palette, fonts). With keepFonts
// the font faces already opened stay for the run (one of many runs in a process).
void Initialize(int depth, bool keepFonts = false);
void Shutdown(bool keepFonts = false);

}  // namespace plat::gdi

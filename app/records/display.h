// The drawing surfaces of a decode: what the decoder draws into, and what painting, scrolling
// and export read once it is over. The routines that make and release them are in
// display/display.h.
#pragma once

#include <cstdint>

#include "win16/windows.h"

struct DisplaySurfacesRecord {
  HDC hdcWindow;              // the main window's DC, held for the whole decode
  HDC hdcImage;               // memory DC with hbmImage selected
  HBITMAP hbmImage;           // the picture, screenWidth x screenHeight; outlives the decode
  HDC hdcLine;                // memory DC for hbmLine and for copying hbmSaved
  HBITMAP hbmLine;            // one-line bitmap every decoded row passes through
  HPALETTE hpalGlobal;        // palette of the global colour table; outlives the decode
  HPALETTE hpalLocal;         // palette of the current image's local colour table
  HPALETTE hpalCurrent;       // the palette last selected into the three DCs (not owned)
  HBITMAP hbmSaved;           // the area under a frame with disposal method 3
  RECT areaRect;              // the current frame's area for disposal and plain text
  std::uint16_t screenWidth;  // logical screen size
  std::uint16_t screenHeight;
  std::int16_t globalColorCount;  // entries of the global colour table, 0 when none
  std::int16_t fittedWidth;       // window width chosen by CreateSurfaces
};
extern DisplaySurfacesRecord DisplaySurfaces;

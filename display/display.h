// The drawing surfaces of a decode, the fitting of the main window to the picture, the
// scroll ranges and the caption.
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

// Keeps UpdateScrollRanges from running inside itself (a range change sends WM_SIZE).
extern std::int16_t scrollRangesBusy;

int CreateSurfaces();
void ReleaseDecodeSurfaces();
void ReleaseAllSurfaces();
void UpdateScrollRanges(HWND hwnd);
void GetFullClientRect(HWND hwnd, RECT* rect);
// form 0: the full caption for a window `width` pixels wide; form 1: the minimised caption.
void SetViewerCaption(HWND hwnd, int form, int width = 0);

// ---- Painting, scrolling, palettes and full screen -----------------------------------------

// The window rectangle before full screen, in screen coordinates.
extern RECT savedWindowRect;

// Draws the picture into hdc so that picture pixel (x, y) lands at the client origin.
void PaintImage(HDC hdc, int x, int y);
// WM_PAINT of the main window: validates only while no picture is shown.
void PaintMainWindow(HWND hwnd);
// The movement of a scroll code: line and page steps of `extent` pixels, or the thumb.
int ScrollDistance(int code, int extent, int position, int thumb);
// WM_HSCROLL (SB_HORZ) and WM_VSCROLL (SB_VERT): moves the view within the bar's range.
void ScrollView(HWND hwnd, int bar, int code, int thumb);
// The scroll keys post their scroll codes to the window; F9 enters full screen.
void ScrollKeyDown(HWND hwnd, WPARAM key);
void ScrollKeyUp(HWND hwnd, WPARAM key);
// WM_QUERYNEWPALETTE: 1 when realising the picture's palette changed colours (the window
// is then repainted), else 0.
LRESULT QueryNewPalette(HWND hwnd);
// WM_PALETTECHANGED from another window: realises again and updates the colours.
void PaletteChanged(HWND hwnd, HWND realizer);
// WM_GETMINMAXINFO: the largest tracking size is the picture with its frame, caption and
// menu bar.
void LimitTrackingSize(MINMAXINFO* info);
void EnterFullScreen();
void LeaveFullScreen();

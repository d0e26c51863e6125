// The drawing surfaces of a decode (the record DisplaySurfaces is in app/records/display.h),
// the fitting of the main window to the picture, the scroll ranges and the caption.
#pragma once

#include <cstdint>

#include "win16/windows.h"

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

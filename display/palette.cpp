// The palette messages of the main window. While a picture is decoded the palette is
// realised in the decoder's own window DC; afterwards in a fresh one with the global palette.
#include "app/globals.h"
#include "display/display.h"

namespace {

// Realises the picture's palette in the window. `changed` receives RealizePalette's result;
// after it the DC is handed to `then` (UpdateColors for a palette change). False when there
// was nothing to realise.
template <typename Then>
bool RealizePicturePalette(HWND hwnd, UINT* changed, Then then) {
  const DisplaySurfacesRecord& s = DisplaySurfaces;
  if (ViewerFlags.decoding != 0) {
    if (s.hpalCurrent == 0 || s.hdcWindow == 0) return false;
    SelectPalette(s.hdcWindow, s.hpalCurrent, FALSE);
    *changed = RealizePalette(s.hdcWindow);
    if (*changed != 0) then(s.hdcWindow);
    return true;
  }
  if (s.hpalGlobal == 0) return false;
  const HDC dc = GetDC(hwnd);
  const HPALETTE old = SelectPalette(dc, s.hpalGlobal, FALSE);
  *changed = RealizePalette(dc);
  if (*changed != 0) then(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(hwnd, dc);
  return true;
}

}  // namespace

LRESULT QueryNewPalette(HWND hwnd) {
  UINT changed = 0;
  if (!RealizePicturePalette(hwnd, &changed, [](HDC) {})) return 0;
  if (changed == 0) return 0;
  InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

void PaletteChanged(HWND hwnd, HWND realizer) {
  // This window's own realisation is reported back to it as well.
  if (realizer == hwnd) return;
  UINT changed = 0;
  RealizePicturePalette(hwnd, &changed, [](HDC dc) { UpdateColors(dc); });
}

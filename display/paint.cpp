// Painting the main window from the off-screen picture, through a viewport that starts at
// the two scroll positions.
#include "app/globals.h"
#include "display/display.h"

namespace {

// The picture's size as its bitmap gives it.
BITMAP PictureBitmap() {
  BITMAP bm = {};
  GetObject(DisplaySurfaces.hbmImage, sizeof bm, &bm);
  return bm;
}

// Once the class background brush is gone, every erased paint comes here. The picture is
// about to cover its own area, so only what lies right of it and below it (a client area
// larger than the picture) is filled, with the black the class background had: nothing of
// the picture flickers and no stale pixels stay beside it.
void FillOutsidePicture(HDC dc, const RECT& paint, int x, int y) {
  const int right = DisplaySurfaces.screenWidth - x;  // the picture's edges in the client
  const int bottom = DisplaySurfaces.screenHeight - y;
  const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  if (paint.right > right) {
    const int left = paint.left > right ? paint.left : right;
    PatBlt(dc, left, paint.top, paint.right - left, paint.bottom - paint.top, PATCOPY);
  }
  if (paint.bottom > bottom) {
    const int top = paint.top > bottom ? paint.top : bottom;
    const int width = (paint.right < right ? paint.right : right) - paint.left;
    if (width > 0) PatBlt(dc, paint.left, top, width, paint.bottom - top, PATCOPY);
  }
  SelectObject(dc, oldBrush);
}

}  // namespace

void PaintImage(HDC hdc, int x, int y) {
  SetWindowOrg(hdc, x, y);
  const DisplaySurfacesRecord& s = DisplaySurfaces;
  if (ViewerFlags.decoding != 0) {
    // The memory DC holds every line decoded so far; the window DC is the decoder's.
    if (s.hbmImage != 0 && s.hdcImage != 0) {
      const BITMAP bm = PictureBitmap();
      BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, s.hdcImage, 0, 0, SRCCOPY);
    }
    return;
  }
  if (s.hbmImage == 0) return;
  HPALETTE oldPalette = 0;
  if (s.hpalGlobal != 0) {
    oldPalette = SelectPalette(hdc, s.hpalGlobal, FALSE);
    RealizePalette(hdc);
  }
  const BITMAP bm = PictureBitmap();
  const HDC memory = CreateCompatibleDC(hdc);
  const HGDIOBJ oldBitmap = SelectObject(memory, s.hbmImage);
  BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
  if (oldPalette != 0) SelectPalette(hdc, oldPalette, FALSE);
}

void PaintMainWindow(HWND hwnd) {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(hwnd, &ps);
  if (ViewerFlags.imageShown != 0) {
    const int x = GetScrollPos(hwnd, SB_HORZ);
    const int y = GetScrollPos(hwnd, SB_VERT);
    if (ps.fErase) FillOutsidePicture(dc, ps.rcPaint, x, y);
    PaintImage(dc, x, y);
  }
  EndPaint(hwnd, &ps);
}

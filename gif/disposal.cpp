// Disposal of a frame after its wait: restore to the background colour (method 2), or
// restore what the picture showed under the frame before it was drawn (method 3).
#include "gif/gif.h"

namespace {

// Logical coordinates of the window's context become picture coordinates.
void FollowScrollPosition() {
  SetWindowOrg(DisplaySurfaces.hdcWindow, GetScrollPos(hwndMain, SB_HORZ),
               GetScrollPos(hwndMain, SB_VERT));
}

// The part of the frame's area that lies on the picture. Only that part has anything under it
// to save; a frame declared far larger than the logical screen would otherwise cost a bitmap
// of its own declared size for every frame.
RECT AreaOnPicture() {
  const DisplaySurfacesRecord& ds = DisplaySurfaces;
  RECT r = ds.areaRect;
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > ds.screenWidth) r.right = ds.screenWidth;
  if (r.bottom > ds.screenHeight) r.bottom = ds.screenHeight;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

}  // namespace

void SaveUnderArea() {
  DisplaySurfacesRecord& ds = DisplaySurfaces;
  const RECT r = AreaOnPicture();
  // A copy still held from an earlier frame is not needed any more.
  if (ds.hbmSaved != 0) DeleteObject(ds.hbmSaved);
  ds.hbmSaved = CreateCompatibleBitmap(ds.hdcImage, r.right - r.left, r.bottom - r.top);
  if (ds.hbmSaved == 0) return;
  HGDIOBJ kept = SelectObject(ds.hdcLine, ds.hbmSaved);
  BitBlt(ds.hdcLine, 0, 0, r.right - r.left, r.bottom - r.top, ds.hdcImage, r.left, r.top, SRCCOPY);
  SelectObject(ds.hdcLine, kept);
}

void RestoreUnderArea() {
  DisplaySurfacesRecord& ds = DisplaySurfaces;
  // Nothing was saved (the copy could not be made): there is nothing to put back.
  if (ds.hbmSaved == 0) return;
  const RECT r = AreaOnPicture();
  FollowScrollPosition();
  HGDIOBJ kept = SelectObject(ds.hdcLine, ds.hbmSaved);
  BitBlt(ds.hdcImage, r.left, r.top, r.right - r.left, r.bottom - r.top, ds.hdcLine, 0, 0, SRCCOPY);
  BitBlt(ds.hdcWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, ds.hdcLine, 0, 0,
         SRCCOPY);
  SelectObject(ds.hdcLine, kept);
  DeleteObject(ds.hbmSaved);
  ds.hbmSaved = 0;
}

void FillAreaWithBackground() {
  DisplaySurfacesRecord& ds = DisplaySurfaces;
  const RECT& r = ds.areaRect;
  FollowScrollPosition();
  // The background colour is the global colour table's entry, also while an image's local
  // palette is selected: the fill is made through the global palette, which is then put
  // back. Realising it first makes the colour exact on a palette device. Only a file
  // without a global table takes the entry of the palette in use.
  bool throughGlobal =
      ds.globalColorCount != 0 && ds.hpalGlobal != 0 && ds.hpalCurrent != ds.hpalGlobal;
  if (throughGlobal) {
    SelectPalette(ds.hdcImage, ds.hpalGlobal, FALSE);
    SelectPalette(ds.hdcWindow, ds.hpalGlobal, FALSE);
    RealizePalette(ds.hdcWindow);
  }
  HBRUSH brush = CreateSolidBrush(PALETTEINDEX(backgroundIndex));
  HGDIOBJ kept = SelectObject(ds.hdcImage, brush);
  PatBlt(ds.hdcImage, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
  SelectObject(ds.hdcImage, kept);
  DeleteObject(brush);
  BitBlt(ds.hdcWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, ds.hdcImage, r.left,
         r.top, SRCCOPY);
  if (throughGlobal) {
    SelectPalette(ds.hdcImage, ds.hpalCurrent, FALSE);
    SelectPalette(ds.hdcWindow, ds.hpalCurrent, FALSE);
    RealizePalette(ds.hdcWindow);
  }
}

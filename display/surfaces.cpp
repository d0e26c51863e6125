// The drawing surfaces of a decode and the fitting of the main window to the picture.
#include "app/commands.h"
#include "app/globals.h"
#include "display/display.h"

namespace {

constexpr int kWindowOffset = 25;  // the window's distance from the screen's edges, per instance

void SetMenuItem(HMENU menu, UINT id, UINT state) { EnableMenuItem(menu, id, MF_BYCOMMAND | state); }

}  // namespace

int CreateSurfaces() {
  DisplaySurfacesRecord& s = DisplaySurfaces;
  const int offset = kWindowOffset * (instanceIndex + 1);

  int w = s.screenWidth + 2 * GetSystemMetrics(SM_CXFRAME);
  if (w >= GetSystemMetrics(SM_CXSCREEN) - offset) w = GetSystemMetrics(SM_CXSCREEN) - offset;
  s.fittedWidth = static_cast<std::int16_t>(w);

  int h = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) +
          2 * GetSystemMetrics(SM_CYFRAME) + s.screenHeight;
  if (h >= GetSystemMetrics(SM_CYSCREEN) - kWindowOffset) {
    h = GetSystemMetrics(SM_CYSCREEN) - kWindowOffset;
  }

  s.hdcWindow = GetDC(hwndMain);
  s.hbmImage = CreateCompatibleBitmap(s.hdcWindow, s.screenWidth, s.screenHeight);
  if (s.hbmImage == 0) return 0;
  s.hbmLine = CreateCompatibleBitmap(s.hdcWindow, s.screenWidth, 1);
  if (s.hbmLine == 0) return 0;
  s.hdcLine = CreateCompatibleDC(0);
  if (s.hdcLine == 0) return 0;
  s.hdcImage = CreateCompatibleDC(0);
  if (s.hdcImage == 0) return 0;
  SelectObject(s.hdcImage, s.hbmImage);

  // The first picture places the window; later ones only size it, so it stays where the
  // user moved it.
  const UINT flags = ViewerFlags.imageShown == 0
                         ? SWP_NOZORDER
                         : static_cast<UINT>(SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  SetWindowPos(hwndMain, 0, offset, kWindowOffset, w, h, flags);
  if (ViewerFlags.imageShown == 0) {
    ShowWindow(hwndMain, SW_SHOW);
    ViewerFlags.imageShown = 1;
    SetClassWord(hwndMain, GCW_HBRBACKGROUND, 0);
  }

  // Nothing may be saved, copied or opened while the picture is being decoded. Full Screen
  // is offered only for a picture at least as large as the screen in both directions.
  const HMENU menu = GetMenu(hwndMain);
  SetMenuItem(menu, kCmdSaveAs, MF_GRAYED);
  SetMenuItem(menu, kCmdCopy, MF_GRAYED);
  SetMenuItem(menu, kCmdOpen, MF_GRAYED);
  const auto screenX = static_cast<unsigned>(GetSystemMetrics(SM_CXSCREEN));
  const auto screenY = static_cast<unsigned>(GetSystemMetrics(SM_CYSCREEN));
  const bool tooSmall = screenX > s.screenWidth || screenY > s.screenHeight;
  SetMenuItem(menu, kCmdFullScreen, tooSmall ? MF_GRAYED : MF_ENABLED);
  DrawMenuBar(hwndMain);

  UpdateScrollRanges(hwndMain);
  SetBkMode(s.hdcWindow, TRANSPARENT);
  SetBkMode(s.hdcImage, TRANSPARENT);
  if (IsIconic(hwndMain)) {
    SetViewerCaption(hwndMain, 1);
  } else {
    SetViewerCaption(hwndMain, 0, s.fittedWidth);
  }
  return 1;
}

void ReleaseDecodeSurfaces() {
  DisplaySurfacesRecord& s = DisplaySurfaces;
  if (s.hdcLine != 0) {
    DeleteDC(s.hdcLine);
    s.hdcLine = 0;
  }
  if (s.hdcImage != 0) {
    DeleteDC(s.hdcImage);
    s.hdcImage = 0;
  }
  if (s.hbmLine != 0) {
    DeleteObject(s.hbmLine);
    s.hbmLine = 0;
  }
  if (s.hdcWindow != 0) {
    ReleaseDC(hwndMain, s.hdcWindow);
    s.hdcWindow = 0;
  }
  if (hLineDib != 0) {
    GlobalUnlock(hLineDib);
    GlobalFree(hLineDib);
    hLineDib = 0;
    lineDib = nullptr;
    lineBits = nullptr;
  }
  if (s.hbmSaved != 0) {
    DeleteObject(s.hbmSaved);
    s.hbmSaved = 0;
  }
  if (s.hpalLocal != 0) {
    DeleteObject(s.hpalLocal);
    s.hpalLocal = 0;
  }
  ViewerFlags.decoding = 0;
  s.hpalCurrent = 0;
  SetMenuItem(GetMenu(hwndMain), kCmdOpen, MF_ENABLED);
  DrawMenuBar(hwndMain);
}

void ReleaseAllSurfaces() {
  DisplaySurfacesRecord& s = DisplaySurfaces;
  // The decode surfaces go first, also when a decode left some behind with `decoding`
  // already cleared (the window closed during it): the picture can only be deleted once no
  // memory DC holds it.
  const bool decodeSurfacesLeft = s.hdcWindow != 0 || s.hdcImage != 0 || s.hdcLine != 0 ||
                                  s.hbmLine != 0 || s.hbmSaved != 0 || s.hpalLocal != 0 ||
                                  hLineDib != 0;
  if (ViewerFlags.decoding != 0 || ViewerFlags.slideWaiting != 0 || decodeSurfacesLeft) {
    ReleaseDecodeSurfaces();
  }
  if (s.hbmImage != 0) {
    DeleteObject(s.hbmImage);
    s.hbmImage = 0;
  }
  if (s.hpalGlobal != 0) {
    DeleteObject(s.hpalGlobal);
    s.hpalGlobal = 0;
  }
  ViewerFlags.imageShown = 0;
}

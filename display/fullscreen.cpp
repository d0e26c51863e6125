// Full screen: the client area covers the screen exactly, the frame, caption and menu bar
// lying outside it.
#include "app/globals.h"
#include "display/display.h"

RECT savedWindowRect;

void EnterFullScreen() {
  // Without a picture nothing could leave full screen again (keys and clicks only leave it
  // while a picture is shown), so there is nothing to enter.
  if (ViewerFlags.imageShown == 0) return;
  const DisplaySurfacesRecord& s = DisplaySurfaces;
  const auto screenX = static_cast<unsigned>(GetSystemMetrics(SM_CXSCREEN));
  const auto screenY = static_cast<unsigned>(GetSystemMetrics(SM_CYSCREEN));
  // Only a picture at least as large as the screen in both directions fills it.
  if (screenX > s.screenWidth || screenY > s.screenHeight) return;
  // Already full screen (command 207 has no item on the screen then, but may still come):
  // the rectangle to go back to is kept, not replaced by the full-screen one.
  if (ViewerFlags.fullScreen != 0) return;
  GetWindowRect(hwndMain, &savedWindowRect);
  ViewerFlags.fullScreen = 1;

  const int oldV = SetScrollPos(hwndMain, SB_VERT, 0, FALSE);
  const int oldH = SetScrollPos(hwndMain, SB_HORZ, 0, FALSE);
  if (oldV != 0 || oldH != 0) {
    InvalidateRect(hwndMain, nullptr, FALSE);
    UpdateWindow(hwndMain);
  }
  SetScrollRange(hwndMain, SB_VERT, 0, 0, FALSE);
  SetScrollRange(hwndMain, SB_HORZ, 0, 0, FALSE);

  RECT r = {0, 0, static_cast<int>(screenX), static_cast<int>(screenY)};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
  SetWindowPos(hwndMain, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
}

void LeaveFullScreen() {
  ViewerFlags.fullScreen = 0;
  const RECT& r = savedWindowRect;
  SetWindowPos(hwndMain, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
}

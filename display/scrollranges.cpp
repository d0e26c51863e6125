// The scroll ranges of the main window follow the picture and the client size, and the
// window can not be made larger than the picture with its frame, caption and menu bar.
#include "app/globals.h"
#include "display/display.h"

std::int16_t scrollRangesBusy;

namespace {
constexpr int kRangePasses = 3;  // no bars, one bar, both bars
}  // namespace

void GetFullClientRect(HWND hwnd, RECT* rect) {
  GetClientRect(hwnd, rect);
  const auto style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  if ((style & WS_HSCROLL) != 0) rect->bottom += GetSystemMetrics(SM_CYHSCROLL);
  if ((style & WS_VSCROLL) != 0) rect->right += GetSystemMetrics(SM_CXVSCROLL);
}

void UpdateScrollRanges(HWND hwnd) {
  // A range change can show or hide a bar, which sends WM_SIZE back here.
  if (scrollRangesBusy != 0) return;
  ++scrollRangesBusy;
  RECT rect;
  GetFullClientRect(hwnd, &rect);
  // The first pass assumes no bars; each further one sees the client size the bars of the
  // pass before leave, so a bar in one direction can make the other one necessary, and the
  // range of the bar that came first then grows by the room of the one that came second.
  // Bars are only added from pass to pass (a smaller client area never shortens a range), so
  // the client size settles after at most three passes; the ranges then let every pixel of
  // the picture be scrolled into view.
  for (int pass = 0; pass < kRangePasses; ++pass) {
    const RECT used = rect;
    int vmax = DisplaySurfaces.screenHeight - rect.bottom;
    int hmax = DisplaySurfaces.screenWidth - rect.right;
    if (vmax < 0) vmax = 0;
    if (hmax < 0) hmax = 0;
    // A position beyond the new range is pulled into it, which shifts the picture.
    if (GetScrollPos(hwnd, SB_VERT) > vmax || GetScrollPos(hwnd, SB_HORZ) > hmax) {
      InvalidateRect(hwnd, nullptr, TRUE);
    }
    SetScrollRange(hwnd, SB_VERT, 0, vmax, TRUE);
    SetScrollRange(hwnd, SB_HORZ, 0, hmax, TRUE);
    GetClientRect(hwnd, &rect);
    if (rect.right == used.right && rect.bottom == used.bottom) break;
  }
  --scrollRangesBusy;
}

void LimitTrackingSize(MINMAXINFO* info) {
  if (DisplaySurfaces.hbmImage == 0 || info == nullptr) return;
  BITMAP bm = {};
  GetObject(DisplaySurfaces.hbmImage, sizeof bm, &bm);
  info->ptMaxTrackSize.x = bm.bmWidth + 2 * GetSystemMetrics(SM_CXFRAME);
  info->ptMaxTrackSize.y = bm.bmHeight + GetSystemMetrics(SM_CYCAPTION) +
                           GetSystemMetrics(SM_CYMENU) + 2 * GetSystemMetrics(SM_CYFRAME);
}

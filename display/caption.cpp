// The main window's caption: title, file name and picture size, as long as the width allows.
#include "app/globals.h"
#include "app/strings.h"
#include "display/display.h"

namespace {

constexpr int kShortTitleSize = 20;
constexpr int kMiddleTitleSize = 40;
constexpr int kLongTitleSize = 50;
constexpr int kCaptionSize = 1024;  // wsprintf writes at most 1024 bytes

struct CaptionTitle {
  UINT number;
  int capacity;
};
// Longest first; the first whose caption fits is taken.
constexpr CaptionTitle kTitles[] = {
    {kStrLongTitle, kLongTitleSize},
    {kStrMiddleTitle, kMiddleTitleSize},
    {kStrShortTitle, kShortTitleSize},
};

// The name part of currentFile: after its last path or drive separator.
char* FileNameOfCurrent() {
  char* name = currentFile;
  for (char* p = currentFile; *p != '\0'; ++p) {
    if (*p == pathSeparator[0] || *p == driveSeparator[0]) name = p + 1;
  }
  return name;
}

}  // namespace

void SetViewerCaption(HWND hwnd, int form, int width) {
  if (form == 1) {
    LoadString(hInst, kStrShortTitle, captionText, kShortTitleSize);
    SetWindowText(hwnd, captionText);
    return;
  }
  if (form != 0) return;

  const HDC dc = GetDC(hwnd);
  const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  const int available = width - (3 * GetSystemMetrics(SM_CXSIZE) +
                                 2 * (GetSystemMetrics(SM_CXFRAME) + 1));
  char* name = FileNameOfCurrent();
  AnsiLower(name);  // currentFile keeps the lower-case name

  char caption[kCaptionSize];
  bool fitted = false;
  // A window narrower than its frames and boxes has no room for any caption: it gets the
  // shortest form, the short title alone, without measuring.
  if (available > 0) {
    for (const CaptionTitle& title : kTitles) {
      LoadString(hInst, title.number, captionText, title.capacity);
      wsprintf(caption, captionFormat, captionText, name,
               static_cast<int>(DisplaySurfaces.screenWidth),
               static_cast<int>(DisplaySurfaces.screenHeight),
               static_cast<int>(DisplaySurfaces.globalColorCount));
      if (LOWORD(GetTextExtent(dc, caption, lstrlen(caption))) < available) {
        fitted = true;
        break;
      }
    }
  }
  if (!fitted) {
    LoadString(hInst, kStrShortTitle, captionText, kShortTitleSize);
    CopyText(caption, kCaptionSize, captionText);
  }
  SetWindowText(hwnd, caption);
  SelectObject(dc, oldFont);
  ReleaseDC(hwnd, dc);
}

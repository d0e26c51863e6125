// System metrics and colours: the fixed values of a VGA display under Windows 3.1, the same
// on every backend so that layouts and fitted window sizes never depend on the machine. Only
// the screen size follows the backend.

#include "backend/backend.h"
#include "user/wnd.h"
#include "win16/gdi.h"

namespace plat::user {

namespace {

struct Metric {
  int index;
  int value;
};
constexpr Metric kMetrics[] = {
    {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CYCAPTION, 20},   {SM_CXBORDER, 1},
    {SM_CYBORDER, 1},   {SM_CXDLGFRAME, 4}, {SM_CYDLGFRAME, 4},   {SM_CYVTHUMB, 17},
    {SM_CXHTHUMB, 17},  {SM_CXICON, 32},    {SM_CYICON, 32},      {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32},  {SM_CYMENU, 18},    {SM_CYVSCROLL, 17},   {SM_CXHSCROLL, 17},
    {SM_CXMIN, 100},    {SM_CYMIN, 28},     {SM_CXSIZE, 18},      {SM_CYSIZE, 18},
    {SM_CXFRAME, 4},    {SM_CYFRAME, 4},    {SM_CXMINTRACK, 100}, {SM_CYMINTRACK, 28},
    {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4},
};

// The fixed metrics by index, so a query is one load: frame and client sizes are worked out
// from them for every drawing call into a window.
constexpr int kMetricSlots = 64;
constexpr std::array<int, kMetricSlots> MetricTable() {
  std::array<int, kMetricSlots> table{};
  for (const auto& m : kMetrics) table[static_cast<std::size_t>(m.index)] = m.value;
  return table;
}
constexpr std::array<int, kMetricSlots> kMetricByIndex = MetricTable();

// The colours of the Windows 3.1 default scheme, by COLOR_ index.
constexpr COLORREF kSysColors[] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(192, 192, 192),  // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(255, 255, 255),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
};

}  // namespace

COLORREF SysColor(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kSysColors))) return 0;
  return kSysColors[index];
}

}  // namespace plat::user

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return plat::backend::Current().ScreenSize().cx;
    case SM_CYSCREEN: return plat::backend::Current().ScreenSize().cy;
    case SM_CYFULLSCREEN:
      return plat::backend::Current().ScreenSize().cy - GetSystemMetrics(SM_CYCAPTION);
    default: break;
  }
  if (index < 0 || index >= plat::user::kMetricSlots) return 0;
  return plat::user::kMetricByIndex[static_cast<std::size_t>(index)];
}

DWORD GetSysColor(int index) {
  return plat::user::SysColor(index);
}

// The Windows default: half a second between the presses of a double click.
UINT GetDoubleClickTime() {
  return 500;
}

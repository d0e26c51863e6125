// What the standard controls share: font base units, mnemonics, colours from the parent and
// notifications.

#include <cctype>

#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

SIZE FontBaseUnits(HFONT font) {
  HDC dc = CreateCompatibleDC(0);
  if (dc == 0) return SIZE{8, 16};
  HGDIOBJ old = SelectObject(dc, font != 0 ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The average of the 52 letters, rounded, rather than the font's own average width: it is
  // what dialog templates were laid out against, and it does not depend on how a font file
  // states its average.
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  int width = LOWORD(GetTextExtent(dc, kLetters, 52));
  SelectObject(dc, old);
  DeleteDC(dc);
  SIZE units{(width / 26 + 1) / 2, tm.tmHeight};
  if (units.cx <= 0) units.cx = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
  if (units.cy <= 0) units.cy = 16;
  return units;
}

char MnemonicOf(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

void FillColor(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void FrameColor(HDC dc, const RECT& r, COLORREF color) {
  FillColor(dc, RECT{r.left, r.top, r.right, r.top + 1}, color);
  FillColor(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
  FillColor(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
  FillColor(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
}

HBRUSH ControlColors(HWND ctl, HDC dc, WORD kind, bool& owned) {
  owned = false;
  // The defaults: window text on the window colour.
  SetBkColor(dc, SysColor(COLOR_WINDOW));
  SetTextColor(dc, SysColor(COLOR_WINDOWTEXT));
  HWND parent = GetParent(ctl);
  if (parent != 0) {
    auto brush = static_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLOR, dc, MAKELPARAM(ctl, kind)));
    if (brush != 0 && Handles().KindOf(brush) == Kind::Brush) return brush;
  }
  owned = true;
  return CreateSolidBrush(SysColor(COLOR_WINDOW));
}

void NotifyParent(HWND ctl, WORD code) {
  Window* w = Find(ctl);
  if (w == nullptr || w->parent == 0) return;
  SendMessage(w->parent, WM_COMMAND, w->id, MAKELPARAM(ctl, code));
}

}  // namespace plat::user

// The non-client area drawn in the Windows 3.1 manner: frame, caption bar with the system
// menu box, the minimise and maximise boxes and the title, the menu bar and the window's
// scroll bars. The same code draws for every backend.

#include "user/scroll_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

// An empty or inverted rectangle paints nothing, so callers can pass strips that have shrunk away
// without testing them first. The right and bottom edges are exclusive, as FillRect has it, and
// the brush lives only for this one call.
void Fill(HDC dc, RECT r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The outline lies inside r: since right and bottom are exclusive, the last lines fall on right -
// 1 and bottom - 1.
void Frame1(HDC dc, RECT r, COLORREF color) {
  Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, color);
  Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
  Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
  Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
}

void DrawBar(HDC dc, const Window& w, int bar) {
  BarGeometry g = ScrollBarGeometry(w, bar, DraggedThumbOffset(w.self, bar));
  bool vertical = g.vertical;
  Fill(dc, g.bar, SysColor(COLOR_SCROLLBAR));
  Frame1(dc, g.bar, SysColor(COLOR_WINDOWFRAME));
  // Both arrow boxes start as the whole bar and are cut to g.arrow along its length only, so they
  // keep the bar's full thickness and their outlines fall on the bar's own.
  RECT first = g.bar, last = g.bar;
  if (vertical) {
    first.bottom = first.top + g.arrow;
    last.top = last.bottom - g.arrow;
  } else {
    first.right = first.left + g.arrow;
    last.left = last.right - g.arrow;
  }
  DrawRaisedBox(dc, first);
  DrawRaisedBox(dc, last);
  COLORREF ink = SysColor(COLOR_BTNTEXT);
  DrawArrow(dc, first, vertical ? ArrowDir::Up : ArrowDir::Left, ink);
  DrawArrow(dc, last, vertical ? ArrowDir::Down : ArrowDir::Right, ink);
  // The thumb comes last, on top of the trough and the arrow boxes; one without width is left out.
  if (g.thumb.right > g.thumb.left) DrawRaisedBox(dc, g.thumb);
}

// Works inwards from both ends of the bar, and the title gets what is left. With a width of 200, a
// border of 4 and boxes 18 wide, the system box takes 4 to 22 and its divider 22 to 23, the
// maximise box 178 to 196 and the minimise box 159 to 177, each with a divider on its left, which
// leaves the title 23 to 158.
void DrawCaption(HDC dc, const Window& w, const Frame& f, bool active) {
  int width = w.rect.right - w.rect.left;
  RECT bar{f.border, f.border, width - f.border, f.border + f.caption};
  COLORREF face = SysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  COLORREF frame = SysColor(COLOR_WINDOWFRAME);
  Fill(dc, bar, face);
  Fill(dc, RECT{bar.left, bar.bottom - 1, bar.right, bar.bottom}, frame);
  int box = GetSystemMetrics(SM_CXSIZE);
  // One less than the caption, so the boxes leave the line along the bar's bottom visible.
  int boxHeight = f.caption - 1;
  RECT title = RECT{bar.left, bar.top, bar.right, bar.bottom - 1};
  if (w.style & WS_SYSMENU) {
    RECT sys{bar.left, bar.top, bar.left + box, bar.top + boxHeight};
    Fill(dc, sys, SysColor(COLOR_BTNFACE));
    Fill(dc, RECT{sys.right, sys.top, sys.right + 1, sys.bottom}, frame);
    // The system menu box: a bar with a shadow, as on the classic desktop.
    int y = (sys.top + sys.bottom) / 2 - 1;
    Fill(dc, RECT{sys.left + 4, y + 1, sys.right - 2, y + 3}, SysColor(COLOR_BTNSHADOW));
    Fill(dc, RECT{sys.left + 3, y, sys.right - 3, y + 2}, SysColor(COLOR_BTNHIGHLIGHT));
    Frame1(dc, RECT{sys.left + 3, y, sys.right - 3, y + 2}, frame);
    title.left = sys.right + 1;
  }
  int right = bar.right;
  // The child test is needed because WS_MAXIMIZEBOX and WS_MINIMIZEBOX share their bits with
  // WS_TABSTOP and WS_GROUP, which mean something else on a child window.
  if (w.style & WS_MAXIMIZEBOX && (w.style & WS_CHILD) == 0) {
    RECT max{right - box, bar.top, right, bar.top + boxHeight};
    DrawRaisedBox(dc, max);
    if (w.state == ShowState::Maximized) {
      // A maximised window shows an up and a down arrow in the two halves of the box, which
      // overlap by two rows: a box from 4 to 23 gives 4 to 14 and 12 to 23.
      RECT up = max, down = max;
      up.bottom = (max.top + max.bottom) / 2 + 1;
      down.top = up.bottom - 2;
      DrawArrow(dc, up, ArrowDir::Up, SysColor(COLOR_BTNTEXT));
      DrawArrow(dc, down, ArrowDir::Down, SysColor(COLOR_BTNTEXT));
    } else {
      DrawArrow(dc, max, ArrowDir::Up, SysColor(COLOR_BTNTEXT));
    }
    Fill(dc, RECT{max.left - 1, max.top, max.left, max.bottom}, frame);
    // The next box ends where this divider begins; without a maximise box, right is still the
    // bar's end and the minimise box moves there.
    right = max.left - 1;
  }
  if (w.style & WS_MINIMIZEBOX && (w.style & WS_CHILD) == 0) {
    RECT min{right - box, bar.top, right, bar.top + boxHeight};
    DrawRaisedBox(dc, min);
    DrawArrow(dc, min, ArrowDir::Down, SysColor(COLOR_BTNTEXT));
    Fill(dc, RECT{min.left - 1, min.top, min.left, min.bottom}, frame);
    right = min.left - 1;
  }
  title.right = right;
  // Leaves before the font is selected, so there is nothing to restore on this path.
  if (w.title.empty() || title.right <= title.left) return;
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, SysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  // The title is centred and cut to the characters that fit.
  std::string text = w.title;
  // Two pixels stay free on either side. The message box layout counts on this: its SM_CXSIZE + 5
  // is the system box, its divider and these 4 pixels, so a change here must be made there too.
  int available = title.right - title.left - 4;
  DWORD extent = GetTextExtent(dc, text.c_str(), static_cast<int>(text.size()));
  // Drops one char at a time from the end and measures again; the low word of the extent is the
  // width, the high word the height. If nothing fits, the text ends up empty.
  while (!text.empty() && LOWORD(extent) > available) {
    text.pop_back();
    extent = GetTextExtent(dc, text.c_str(), static_cast<int>(text.size()));
  }
  int x = title.left + (title.right - title.left - LOWORD(extent)) / 2;
  int y = title.top + (title.bottom - title.top - HIWORD(extent)) / 2;
  TextOut(dc, x, y, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, oldFont);
}

}  // namespace

// A solid triangle of `size` rows centred in r, pointing up, down, left or right.
void DrawArrow(HDC dc, RECT r, ArrowDir dir, COLORREF color) {
  int cx = (r.left + r.right) / 2;
  int cy = (r.top + r.bottom) / 2;
  // A quarter of the shorter side, but at least 2: a box of 18 by 19 gives 4 rows.
  int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  for (int i = 0; i < size; ++i) {
    switch (dir) {
      case ArrowDir::Up:
        Fill(dc, RECT{cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1}, color);
        break;
      case ArrowDir::Down:
        Fill(dc, RECT{cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1}, color);
        break;
      case ArrowDir::Left:
        Fill(dc, RECT{cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1}, color);
        break;
      case ArrowDir::Right:
        Fill(dc, RECT{cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1}, color);
        break;
    }
  }
}

// A raised box: face colour, white top-left edge, shadow bottom-right, black outline.
void DrawRaisedBox(HDC dc, RECT r) {
  Fill(dc, r, SysColor(COLOR_BTNFACE));
  Frame1(dc, r, SysColor(COLOR_WINDOWFRAME));
  RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  Fill(dc, RECT{in.left, in.top, in.right, in.top + 1}, SysColor(COLOR_BTNHIGHLIGHT));
  Fill(dc, RECT{in.left, in.top, in.left + 1, in.bottom}, SysColor(COLOR_BTNHIGHLIGHT));
  // The shadow follows the highlight and so takes the two corners they share, top right and bottom
  // left.
  Fill(dc, RECT{in.left, in.bottom - 1, in.right, in.bottom}, SysColor(COLOR_BTNSHADOW));
  Fill(dc, RECT{in.right - 1, in.top, in.right, in.bottom}, SysColor(COLOR_BTNSHADOW));
}

void DrawScrollBars(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || (w->style & (WS_HSCROLL | WS_VSCROLL)) == 0) return;
  HDC dc = MakeWindowDC(hwnd);
  if (dc == 0) return;
  if (w->style & WS_VSCROLL) DrawBar(dc, *w, SB_VERT);
  if (w->style & WS_HSCROLL) DrawBar(dc, *w, SB_HORZ);
  // With both bars present, the square where they would meet belongs to neither and has to be
  // filled separately.
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
    RECT c = ClientInWindow(*w);
    Fill(dc,
         RECT{c.right, c.bottom, c.right + GetSystemMetrics(SM_CXVSCROLL),
              c.bottom + GetSystemMetrics(SM_CYHSCROLL)},
         SysColor(COLOR_BTNFACE));
  }
  ReleaseInternalDC(dc);
}

void DrawFrameAndCaption(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->state == ShowState::Minimized) return;
  Frame f = FrameOf(*w);
  int width = w->rect.right - w->rect.left;
  int height = w->rect.bottom - w->rect.top;
  if (f.border > 0 || f.caption > 0) {
    HDC dc = MakeWindowDC(hwnd);
    if (dc == 0) return;
    COLORREF frame = SysColor(COLOR_WINDOWFRAME);
    RECT outer{0, 0, width, height};
    if (f.border > 1) {
      // A sizing or dialog frame: outer line, a band in the border colour, inner line.
      COLORREF band =
          SysColor(GetActiveWindow() == hwnd ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
      // With a border of 4, the outer line is on pixel 0, the band shows on 1 and 2, and the inner
      // line is on 3, the frame's last pixel. The bands go first because they cover the full
      // border, lines included.
      int b = f.border;
      Fill(dc, RECT{0, 0, width, b}, band);
      Fill(dc, RECT{0, height - b, width, height}, band);
      Fill(dc, RECT{0, 0, b, height}, band);
      Fill(dc, RECT{width - b, 0, width, height}, band);
      Frame1(dc, outer, frame);
      Frame1(dc, RECT{b - 1, b - 1, width - b + 1, height - b + 1}, frame);
    } else if (f.border == 1) {
      Frame1(dc, outer, frame);
    }
    if (f.caption > 0) DrawCaption(dc, *w, f, GetActiveWindow() == hwnd);
    ReleaseInternalDC(dc);
  }
}

// Each of the three steps looks the window up again by its handle, and the frame and scroll bar
// steps each take and release a DC of their own.
void DrawNonClient(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->state == ShowState::Minimized) return;
  DrawFrameAndCaption(hwnd);
  DrawMenuBarRow(hwnd);
  DrawScrollBars(hwnd);
}

}  // namespace plat::user

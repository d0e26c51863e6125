// The Plain Text Extension: text drawn in a grid of fixed-size character cells with a font of
// the cell's size, into the window and into the picture.
#include <initializer_list>

#include "gif/gif.h"

namespace {

constexpr int kPlainTextSize = 12;
constexpr std::int32_t kFarRow = 0x40000000;  // text this far down is long out of sight

std::uint16_t Word(const BYTE* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

int DrawPlainText() {
  DisplaySurfacesRecord& ds = DisplaySurfaces;
  if (ReadGifByte() != kPlainTextSize) return 0;
  BYTE f[kPlainTextSize];
  for (BYTE& b : f) {
    DecodeStatus r = ReadGifByte();
    if (r < 0) return 0;
    b = static_cast<BYTE>(r);
  }
  const std::uint16_t gridLeft = Word(f + 0);
  const std::uint16_t gridTop = Word(f + 2);
  const std::uint16_t gridWidth = Word(f + 4);
  const std::uint16_t gridHeight = Word(f + 6);
  const BYTE cellWidth = f[8];
  const BYTE cellHeight = f[9];
  const BYTE foreground = f[10];
  const BYTE background = f[11];
  ds.areaRect = RECT{gridLeft, gridTop, gridLeft + gridWidth, gridTop + gridHeight};
  if (FrameControl.disposal == 3) SaveUnderArea();
  // A cell width of 0 gives the text no cells to stand in: nothing is drawn, the text is
  // consumed, and the frame's wait and disposal still follow.
  if (cellWidth == 0) return SkipSubBlocks();
  // The line holds whole cells only.
  const std::uint32_t lineEnd =
      gridLeft + (static_cast<std::uint32_t>(gridWidth) / cellWidth) * cellWidth;
  HFONT font = CreateFont(cellHeight, cellWidth, 0, 0, 0, 0, 0, 0, OEM_CHARSET, 0, 0, 0,
                          FIXED_PITCH, nullptr);
  HGDIOBJ keptWindowFont = SelectObject(ds.hdcWindow, font);
  HGDIOBJ keptImageFont = SelectObject(ds.hdcImage, font);
  for (HDC dc : {ds.hdcWindow, ds.hdcImage}) {
    SetBkColor(dc, PALETTEINDEX(background));
    SetTextColor(dc, PALETTEINDEX(foreground));
  }
  SetWindowOrg(ds.hdcWindow, GetScrollPos(hwndMain, SB_HORZ), GetScrollPos(hwndMain, SB_VERT));
  // Both contexts draw text in transparent mode, so this fill is the text's only background.
  if (!FrameControl.transparent) {
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(background));
    const RECT& r = ds.areaRect;
    for (HDC dc : {ds.hdcWindow, ds.hdcImage}) {
      HGDIOBJ kept = SelectObject(dc, brush);
      PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
      SelectObject(dc, kept);
    }
    DeleteObject(brush);
  }
  // The text is not clipped to the grid: lines beyond its height go on downwards, and the
  // position carries over from one sub-block to the next.
  std::uint32_t x = gridLeft;
  std::int32_t y = gridTop;
  int ok = 1;
  for (bool more = true; more;) {
    DecodeStatus size = ReadGifByte();
    if (size <= 0) {
      ok = size == 0 ? 1 : 0;
      break;
    }
    for (int i = 0; i < size; ++i) {
      DecodeStatus c = ReadGifByte();
      if (c < 0) {
        ok = 0;
        more = false;
        break;
      }
      char ch = static_cast<char>(c);
      TextOut(ds.hdcWindow, static_cast<int>(x), y, &ch, 1);
      TextOut(ds.hdcImage, static_cast<int>(x), y, &ch, 1);
      x += cellWidth;
      if (x >= lineEnd) {
        x = gridLeft;
        if (y < kFarRow) y += cellHeight;
      }
    }
  }
  SelectObject(ds.hdcWindow, keptWindowFont);
  SelectObject(ds.hdcImage, keptImageFont);
  DeleteObject(font);
  return ok;
}

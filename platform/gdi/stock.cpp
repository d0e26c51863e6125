// Stock objects: brushes, pens, fonts and the default palette that GetStockObject hands
// out, plus the 1 x 1 monochrome bitmap every new memory DC starts with. They are made at
// Initialize, never counted as leaks and never deleted by DeleteObject.
#include <array>

#include "gdi/objects.h"

namespace plat::gdi {

namespace {

constexpr int kStockCount = SYSTEM_FIXED_FONT + 1;
std::array<HGDIOBJ, kStockCount> g_stock{};
HBITMAP g_monoBitmap = 0;

HGDIOBJ Add(Kind kind, std::unique_ptr<Object> obj) {
  obj->stock = true;
  return Handles().Add(kind, std::move(obj));
}

HGDIOBJ Brush(COLORREF color, bool hollow = false) {
  auto brush = std::make_unique<BrushObj>();
  brush->color = color;
  brush->hollow = hollow;
  return Add(Kind::Brush, std::move(brush));
}

HGDIOBJ Pen(int style, COLORREF color) {
  auto pen = std::make_unique<PenObj>();
  pen->style = style;
  pen->color = color;
  return Add(Kind::Pen, std::move(pen));
}

HGDIOBJ Font(int height, int width, int weight, BYTE charSet, BYTE pitch, const char* face) {
  FontRequest request;
  request.height = height;
  request.width = width;
  request.weight = weight;
  request.charSet = charSet;
  request.pitchAndFamily = pitch;
  request.faceName = face;
  return Add(Kind::Font, MakeFont(request));
}

}  // namespace

void DestroyStockObjects() {
  auto remove = [](HGDIOBJ& handle) {
    Kind kind = Handles().KindOf(handle);
    if (kind != Kind::None) {
      if (Object* obj = Handles().Get(handle, kind); obj && obj->stock)
        Handles().Remove(handle, kind);
    }
    handle = 0;
  };
  for (HGDIOBJ& handle : g_stock) remove(handle);
  remove(g_monoBitmap);
}

void CreateStockObjects() {
  DestroyStockObjects();
  g_stock[WHITE_BRUSH] = Brush(RGB(255, 255, 255));
  g_stock[LTGRAY_BRUSH] = Brush(RGB(192, 192, 192));
  g_stock[GRAY_BRUSH] = Brush(RGB(128, 128, 128));
  g_stock[DKGRAY_BRUSH] = Brush(RGB(64, 64, 64));
  g_stock[BLACK_BRUSH] = Brush(RGB(0, 0, 0));
  g_stock[NULL_BRUSH] = Brush(0, true);
  g_stock[WHITE_PEN] = Pen(PS_SOLID, RGB(255, 255, 255));
  g_stock[BLACK_PEN] = Pen(PS_SOLID, RGB(0, 0, 0));
  g_stock[NULL_PEN] = Pen(PS_NULL, 0);
  // The fonts follow the Windows 3.1 VGA set: an 8 x 12 terminal cell for the fixed fonts,
  // the 8-point sans serif for ANSI_VAR_FONT and the bold 16-pixel system font.
  g_stock[OEM_FIXED_FONT] = Font(12, 8, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "");
  g_stock[ANSI_FIXED_FONT] = Font(12, 8, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "");
  g_stock[ANSI_VAR_FONT] = Font(-11, 0, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "Helv");
  g_stock[SYSTEM_FONT] = Font(16, 0, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
  g_stock[DEVICE_DEFAULT_FONT] =
      Font(16, 0, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
  g_stock[SYSTEM_FIXED_FONT] = Font(15, 8, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "");
  PALETTEENTRY statics[20];
  for (unsigned i = 0; i < 20; ++i) {
    COLORREF c = SystemColor(i < 10 ? i : 236 + i);
    statics[i] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0};
  }
  g_stock[DEFAULT_PALETTE] = Add(Kind::Palette, NewPalette(statics, 20));
  g_monoBitmap = CreateStockBitmap();
}

HBITMAP StockMonoBitmap() {
  return g_monoBitmap;
}
HFONT StockSystemFont() {
  return g_stock[SYSTEM_FONT];
}
HPALETTE StockDefaultPalette() {
  return g_stock[DEFAULT_PALETTE];
}

}  // namespace plat::gdi

HGDIOBJ GetStockObject(int which) {
  if (which < 0 || which >= plat::gdi::kStockCount) return 0;
  return plat::gdi::g_stock[std::size_t(which)];
}

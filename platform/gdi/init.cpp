// Start and end of GDI: the display depth, the system palette, fonts and stock objects.
#include "gdi/objects.h"

namespace plat::gdi {

void Initialize(int depth, bool keepFonts) {
  SetDisplayDepth(depth);
  ResetPalettes(DisplayDepth());
  if (!keepFonts) ResetFonts();
  CreateStockObjects();
}

void Shutdown(bool keepFonts) {
  DestroyStockObjects();
  SetPaletteChangedHook(nullptr);
  if (!keepFonts) ResetFonts();
}

}  // namespace plat::gdi

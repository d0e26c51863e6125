// Start and end of GDI: the display depth, the system palette, fonts and stock objects.
#include "gdi/objects.h"

namespace plat::gdi {

void Initialize(int depth) {
  SetDisplayDepth(depth);
  ResetPalettes(DisplayDepth());
  ResetFonts();
  CreateStockObjects();
}

void Shutdown() {
  DestroyStockObjects();
  SetPaletteChangedHook(nullptr);
  ResetFonts();
}

}  // namespace plat::gdi

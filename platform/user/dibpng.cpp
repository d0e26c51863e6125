// A packed DIB written out as a PNG file: the application saves the picture of its clipboard
// block through the platform's one PNG encoder (backend/png.h), which the screenshots and the
// desktop clipboard's image/png use too. The encoded file is handed back in a global block,
// so the application writes it as it writes a BMP (its own pieces, its own messages).
#include <cstring>
#include <vector>

#include "backend/png.h"
#include "gdi/surface.h"
#include "win16/kernel.h"
#include "win16/platform.h"

namespace plat {

HGLOBAL PackedDibToPng(HGLOBAL dib, DWORD* size) {
  if (size != nullptr) *size = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(dib));
  if (bytes == nullptr) return 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::vector<std::uint8_t> png;
  // The DIB's pixels as 0x00RRGGBB, which the encoder turns back into palette indices when
  // there are 256 colours or fewer: the PNG shows exactly the colours the BMP would.
  const bool encoded = gdi::PackedDibToRgb(bytes, GlobalSize(dib), width, height, rgb) &&
                       backend::EncodePng(width, height, rgb, png);
  GlobalUnlock(dib);
  std::vector<std::uint32_t>().swap(rgb);  // given back before the PNG's block is taken
  if (!encoded || png.size() > 0xFFFFFFFFu) return 0;
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(png.size()));
  if (block == 0) return 0;
  void* out = GlobalLock(block);
  if (out == nullptr) {
    GlobalFree(block);
    return 0;
  }
  std::memcpy(out, png.data(), png.size());
  GlobalUnlock(block);
  if (size != nullptr) *size = static_cast<DWORD>(png.size());
  return block;
}

}  // namespace plat

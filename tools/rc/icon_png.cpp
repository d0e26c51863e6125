// qw_icon_png: the program's icon as a PNG picture for the desktop's icon theme.
//   qw_icon_png ICON.ico SIZE OUT.png
// SIZE is a multiple of the icon's 32 pixels: each icon pixel becomes a square block, so the
// drawing keeps its hard edges; the icon's mask becomes transparency.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backend/png.h"
#include "rcparse.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qw_icon_png ICON.ico SIZE OUT.png\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < rc::kIconSize || size > 32 * rc::kIconSize || size % rc::kIconSize != 0) {
    std::fprintf(stderr, "qw_icon_png: SIZE must be a multiple of %d up to %d\n", rc::kIconSize,
                 32 * rc::kIconSize);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qw_icon_png: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  rc::Icon icon;
  std::string error;
  if (!rc::DecodeIcon(bytes, icon, error)) {
    std::fprintf(stderr, "qw_icon_png: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const int scale = size / rc::kIconSize;
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::size_t at = static_cast<std::size_t>(y / scale) * rc::kIconSize + x / scale;
      const std::uint32_t alpha = icon.mask[at] ? 0 : 0xFF000000u;
      argb[static_cast<std::size_t>(y) * size + x] = alpha | icon.colors[icon.pixels[at] & 15];
    }
  }
  if (!plat::backend::WritePngWithAlpha(argv[3], size, size, argb)) {
    std::fprintf(stderr, "qw_icon_png: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}

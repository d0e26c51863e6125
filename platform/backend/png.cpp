// Screenshots and the clipboard's image/png, encoded by libpng: 8-bit RGB rows (RGBA for
// the build's icon pictures), written to a file or collected in memory.
#include "backend/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace plat::backend {

namespace {

// libpng's own limit on a side (PNG_USER_WIDTH_MAX / PNG_USER_HEIGHT_MAX by default);
// the RGB row must also fit in memory we can index.
constexpr std::size_t kMaxSide = 1000000;

bool Valid(int width, int height, const std::vector<std::uint32_t>& rgb) {
  return width > 0 && height > 0 && static_cast<std::size_t>(width) <= kMaxSide &&
         static_cast<std::size_t>(height) <= kMaxSide &&
         rgb.size() / static_cast<std::size_t>(width) >= static_cast<std::size_t>(height);
}

// The write struct and its info, released together however the encoding ends.
struct Writer {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Writer() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png) info = png_create_info_struct(png);
  }
  ~Writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
};

void AppendToVector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void FlushNothing(png_structp) {}

// Encodes through a writer whose output the caller has set up. libpng reports an error
// (a failed write, no memory) by a long jump back here; the row buffer is made before it,
// so nothing with a destructor lives between the jump and its target.
// The row buffer holds `channels` bytes a pixel: 3 (RGB), or 4 (RGBA, alpha from the top byte).
bool Encode(Writer& w, int width, int height, const std::vector<std::uint32_t>& pixels,
            std::vector<png_byte>& row) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  const std::size_t w32 = static_cast<std::size_t>(width);
  const std::size_t channels = row.size() / w32;
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Screenshots are taken while the program runs, and scripts and tests wait for them: the
  // fastest compression level and no filter take a fraction of the default work (which tries
  // every filter on every row). Unfiltered rows also came out smaller than with the Sub
  // filter, on a picture's first rows as on the dialogs' flat colours.
  png_set_compression_level(w.png, 1);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(w.png, w.info);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::uint32_t* src = pixels.data() + y * w32;
    png_byte* dst = row.data();
    for (std::size_t x = 0; x < w32; ++x) {
      *dst++ = static_cast<png_byte>(src[x] >> 16);
      *dst++ = static_cast<png_byte>(src[x] >> 8);
      *dst++ = static_cast<png_byte>(src[x]);
      if (channels == 4) *dst++ = static_cast<png_byte>(src[x] >> 24);
    }
    png_write_row(w.png, row.data());
  }
  png_write_end(w.png, nullptr);
  return true;
}

}  // namespace

bool EncodePng(int width, int height, const std::vector<std::uint32_t>& rgb,
               std::vector<std::uint8_t>& out) {
  out.clear();
  if (!Valid(width, height, rgb)) return false;
  Writer w;
  if (!w.info) return false;
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  png_set_write_fn(w.png, &out, AppendToVector, FlushNothing);
  if (Encode(w, width, height, rgb, row)) return true;
  out.clear();
  return false;
}

namespace {

bool WriteFile(const std::string& path, int width, int height,
               const std::vector<std::uint32_t>& pixels, std::size_t channels) {
  if (!Valid(width, height, pixels)) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  Writer w;
  if (!w.info) return false;
  std::vector<png_byte> row(static_cast<std::size_t>(width) * channels);
  png_init_io(w.png, file.get());
  if (!Encode(w, width, height, pixels, row)) return false;
  return std::fflush(file.get()) == 0 && !std::ferror(file.get());
}

}  // namespace

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& rgb) {
  return WriteFile(path, width, height, rgb, 3);
}

bool WritePngWithAlpha(const std::string& path, int width, int height,
                       const std::vector<std::uint32_t>& argb) {
  return WriteFile(path, width, height, argb, 4);
}

}  // namespace plat::backend

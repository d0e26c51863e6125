#include "backend/png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace plat::backend {

namespace {

struct WriteState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteState() { png_destroy_write_struct(&png, &info); }
};

void AppendData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp; the setjmp lives in this one function with nothing
// that needs destroying between it and the calls.
bool Encode(int width, int height, const std::vector<std::uint32_t>& rgb,
            std::vector<std::uint8_t>& out) {
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;
  std::vector<png_byte> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                             3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
       ++i) {
    rows[i * 3] = static_cast<png_byte>(rgb[i] >> 16);
    rows[i * 3 + 1] = static_cast<png_byte>(rgb[i] >> 8);
    rows[i * 3 + 2] = static_cast<png_byte>(rgb[i]);
  }
  std::vector<png_bytep> pointers(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    pointers[static_cast<std::size_t>(y)] =
        rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
  WriteState state;
  state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (state.png == nullptr) return false;
  state.info = png_create_info_struct(state.png);
  if (state.info == nullptr) return false;
  if (setjmp(png_jmpbuf(state.png))) return false;
  png_set_write_fn(state.png, &out, AppendData, NoFlush);
  png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(state.png, state.info);
  png_write_image(state.png, pointers.data());
  png_write_end(state.png, nullptr);
  return true;
}

}  // namespace

bool EncodePng(int width, int height, const std::vector<std::uint32_t>& rgb,
               std::vector<std::uint8_t>& out) {
  out.clear();
  return Encode(width, height, rgb, out);
}

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& rgb) {
  std::vector<std::uint8_t> data;
  if (!EncodePng(width, height, rgb, data)) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  if (std::fwrite(data.data(), 1, data.size(), file.get()) != data.size()) return false;
  return std::fflush(file.get()) == 0;
}

}  // namespace plat::backend

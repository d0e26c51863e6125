// Screenshots and the clipboard's image/png, encoded by libpng: 8-bit RGB rows (RGBA for
// the build's icon pictures), or palette indices for a picture of 256 colours or fewer,
// written to a file or collected in memory. The program and the SDL module both link this
// one file (qw_png in platform/CMakeLists.txt): it uses nothing of the program but
// header-only parts of core/. No exception leaves it: memory the host cannot give fails the
// call, as a failed write does.
#include "backend/png.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include "core/nothrow.h"
#include "core/sizes.h"

namespace plat::backend {

namespace {

// libpng's own limit on a side (PNG_USER_WIDTH_MAX / PNG_USER_HEIGHT_MAX by default);
// the RGB row must also fit in memory we can index.
constexpr std::size_t kMaxSide = 1000000;

bool Valid(int width, int height, const std::vector<std::uint32_t>& rgb) {
  const sizes::Size pixels = sizes::PixelCount(width, height);
  return width > 0 && height > 0 && static_cast<std::size_t>(width) <= kMaxSide &&
         static_cast<std::size_t>(height) <= kMaxSide && pixels && rgb.size() >= *pixels;
}

bool Valid(const PalettePicture& p) {
  if (p.width <= 0 || p.height <= 0 || static_cast<std::size_t>(p.width) > kMaxSide ||
      static_cast<std::size_t>(p.height) > kMaxSide || p.palette.empty() || p.palette.size() > 256)
    return false;
  // The rows: each of `width` indices, the last ending within them.
  const std::size_t width = static_cast<std::size_t>(p.width);
  const std::size_t later = static_cast<std::size_t>(p.height) - 1;
  return p.stride >= width && p.rows.size() >= width &&
         (later == 0 || (p.rows.size() - width) / p.stride >= later);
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

// libpng's write callback for an encoding to memory. An exception must not unwind through
// libpng's C frames: a vector that cannot grow is reported as libpng's own errors are, by
// png_error's long jump, taken once nothing with a destructor is left in this frame.
void AppendToVector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    out->insert(out->end(), data, data + size);
  } catch (const std::exception&) {
    grown = false;
  }
  if (!grown) png_error(png, "no memory for the encoded picture");
}

void FlushNothing(png_structp) {}

// The picture as indices into a table of its colours, when it has no more than 256 (as
// every picture of a palette display has): a third of the bytes of RGB rows for zlib to
// compress, which is most of the work of writing a screenshot. False, with nothing kept,
// for a picture of more colours.
bool ToPalette(const std::vector<std::uint32_t>& pixels, std::size_t count,
               std::vector<png_color>& palette, std::vector<png_byte>& indices) {
  // Open addressing over 1024 slots, at most a quarter full; a key is the colour with a
  // bit above its 24 set, so that 0 marks a free slot.
  constexpr std::uint32_t kUsed = 1u << 24;
  constexpr std::size_t kSlots = 1024;
  std::array<std::uint32_t, kSlots> keys{};
  std::array<png_byte, kSlots> values{};
  palette.clear();
  indices.resize(count);
  std::uint32_t lastKey = 0;
  png_byte lastIndex = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t key = (pixels[i] & 0xFFFFFFu) | kUsed;
    if (key != lastKey) {
      std::size_t slot = (key * 2654435761u) >> 22;
      while (keys[slot] != 0 && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
      if (keys[slot] == 0) {
        if (palette.size() == 256) {
          palette.clear();
          indices.clear();
          return false;
        }
        keys[slot] = key;
        values[slot] = static_cast<png_byte>(palette.size());
        palette.push_back(png_color{static_cast<png_byte>(key >> 16),
                                    static_cast<png_byte>(key >> 8), static_cast<png_byte>(key)});
      }
      lastKey = key;
      lastIndex = values[slot];
    }
    indices[i] = lastIndex;
  }
  return true;
}

// Encodes through a writer whose output the caller has set up: rows of the given colour type
// (palette indices with `palette`), row y at rowAt(y). libpng reports an error (a failed
// write, no memory) by a long jump back here; whatever the rows are made in is made before
// it, so nothing with a destructor lives between the jump and its target.
template <typename RowAt>
bool Encode(Writer& w, int width, int height, int colorType, std::span<const png_color> palette,
            RowAt rowAt) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(w.png, w.info, palette.data(), static_cast<int>(palette.size()));
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
    // Every index we write is below the palette's size by construction: libpng's check of
    // each one would be a pass over the picture that finds nothing.
    png_set_check_for_invalid_index(w.png, 0);
#endif
  }
  // Screenshots are taken while the program runs, and scripts and tests wait for them: the
  // fastest compression level and no filter take a fraction of the default work (which tries
  // every filter on every row). Unfiltered rows also came out smaller than with the Sub
  // filter, on a picture's first rows as on the dialogs' flat colours.
  png_set_compression_level(w.png, 1);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // Each 32 KB of input slides zlib's window and its hash table; at this level the table's
  // default 32768 heads find no better matches than 16384 do, and cost a third of the slide.
  png_set_compression_mem_level(w.png, 7);
  png_write_info(w.png, w.info);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
    // libpng takes the row as non-const but only reads it.
    png_write_row(w.png, const_cast<png_byte*>(rowAt(y)));
  png_write_end(w.png, nullptr);
  return true;
}

// Encodes 0x00RRGGBB pixels (0xAARRGGBB with `channels` 4): as palette indices when
// ToPalette finds no more than 256 colours, else as `channels` bytes a pixel.
bool EncodePixels(Writer& w, int width, int height, const std::vector<std::uint32_t>& pixels,
                  std::size_t channels) {
  const std::size_t w32 = static_cast<std::size_t>(width);
  std::vector<png_color> palette;
  std::vector<png_byte> indices;
  if (channels == 3 &&
      ToPalette(pixels, w32 * static_cast<std::size_t>(height), palette, indices)) {
    return Encode(w, width, height, PNG_COLOR_TYPE_PALETTE, palette,
                  [&](std::size_t y) { return indices.data() + y * w32; });
  }
  // Counted as every size is, though Valid has bounded the width.
  const sizes::Size rowBytes = sizes::Multiply(w32, channels);
  if (!rowBytes) return false;
  std::vector<png_byte> row(*rowBytes);
  return Encode(w, width, height, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, {},
                [&](std::size_t y) {
                  const std::uint32_t* src = pixels.data() + y * w32;
                  png_byte* dst = row.data();
                  for (std::size_t x = 0; x < w32; ++x) {
                    *dst++ = static_cast<png_byte>(src[x] >> 16);
                    *dst++ = static_cast<png_byte>(src[x] >> 8);
                    *dst++ = static_cast<png_byte>(src[x]);
                    if (channels == 4) *dst++ = static_cast<png_byte>(src[x] >> 24);
                  }
                  return row.data();
                });
}

// An open file for a PNG, closed however the writing ends.
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File OpenForWriting(const std::string& path) {
  return File(std::fopen(path.c_str(), "wb"), std::fclose);
}

bool Finished(std::FILE* file) {
  return std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace

bool EncodePng(int width, int height, const std::vector<std::uint32_t>& rgb,
               std::vector<std::uint8_t>& out) {
  out.clear();
  if (!Valid(width, height, rgb)) return false;
  // The clipboard encodes from the desktop's event loop: a host without the memory for the
  // indices or the encoded bytes gets no PNG, and the program goes on.
  const bool ok = Guarded(false, [&] {
    Writer w;
    if (!w.info) return false;
    png_set_write_fn(w.png, &out, AppendToVector, FlushNothing);
    return EncodePixels(w, width, height, rgb, 3);
  });
  if (!ok) {
    out.clear();
    out.shrink_to_fit();
  }
  return ok;
}

namespace {

bool WriteFile(const std::string& path, int width, int height,
               const std::vector<std::uint32_t>& pixels, std::size_t channels) {
  if (!Valid(width, height, pixels)) return false;
  return Guarded(false, [&] {
    File file = OpenForWriting(path);
    if (!file) return false;
    Writer w;
    if (!w.info) return false;
    png_init_io(w.png, file.get());
    return EncodePixels(w, width, height, pixels, channels) && Finished(file.get());
  });
}

}  // namespace

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& rgb) {
  return WriteFile(path, width, height, rgb, 3);
}

bool WritePng(const std::string& path, const PalettePicture& picture) {
  if (!Valid(picture)) return false;
  std::array<png_color, 256> palette;
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    const std::uint32_t c = picture.palette[i];
    palette[i] = png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                           static_cast<png_byte>(c)};
  }
  File file = OpenForWriting(path);
  if (!file) return false;
  Writer w;
  if (!w.info) return false;
  png_init_io(w.png, file.get());
  const std::uint8_t* rows = picture.rows.data();
  return Encode(w, picture.width, picture.height, PNG_COLOR_TYPE_PALETTE,
                std::span<const png_color>(palette.data(), picture.palette.size()),
                [&](std::size_t y) { return rows + y * picture.stride; }) &&
         Finished(file.get());
}

bool WritePngWithAlpha(const std::string& path, int width, int height,
                       const std::vector<std::uint32_t>& argb) {
  return WriteFile(path, width, height, argb, 4);
}

}  // namespace plat::backend

/*
 * Turns GIF and BMP files into plain pixel arrays that tests can compare. Two walkers step through
 * a GIF record by record with giflib: one paints the frames onto a screen-sized picture, the other
 * keeps each image's descriptor and raw colour indices. Both drain extensions through the same
 * helper and, when giflib fails, return what they have so far with the error text. The BMP reader
 * checks the headers against the file's length before it touches the pixel rows, and the
 * comparison puts the first mismatch into words.
 */
#include "support/reference.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>

#include "support/gifwriter.h"

namespace qwtest {

namespace {

// Closes the giflib handle on every return path. A close error is dropped, since a deleter has no
// way to report it.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

std::string GiflibError(GifFileType* gif, const char* what) {
  const char* text = GifErrorString(gif->Error);
  return std::string(what) + ": " + (text ? text : "unknown giflib error");
}

// A missing table gives an empty vector, which ComposeWithGiflib takes to mean that there is no
// table.
std::vector<uint32_t> Colours(const ColorMapObject* map) {
  std::vector<uint32_t> out;
  if (!map) return out;
  for (int i = 0; i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    out.push_back((uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue);
  }
  return out;
}

// Rows of an image in the order the stream sends them.
std::vector<int> StreamRowOrder(int height, bool interlace) {
  // Entry k of the result is the picture row that the k-th decoded line belongs to.
  if (interlace) return InterlaceRowOrder(height);
  std::vector<int> rows(static_cast<std::size_t>(height));
  std::iota(rows.begin(), rows.end(), 0);
  return rows;
}

// Reads one extension's sub-blocks; the first block is returned (for the GCE and the plain
// text header), the rest are skipped. Returns false on a read error.
bool ReadExtension(GifFileType* gif, int* label, std::vector<uint8_t>* first) {
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, label, &block) == GIF_ERROR) return false;
  // A giflib sub-block starts with its length byte, so block[0] data bytes follow from block + 1.
  // An extension without sub-blocks gives a null block and leaves `first` as it came in.
  if (block) first->assign(block + 1, block + 1 + block[0]);
  // giflib reads sequentially: the remaining sub-blocks must be consumed before the next record
  // type can be read.
  while (block) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Low byte first: 0x34, 0x12 reads as 0x1234. There is no bounds check, so the caller must know
// that at + 1 lies inside the vector.
uint16_t Le16(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Each byte is widened before its shift; as an int, a top byte of 0x80 or more would be shifted
// into the sign bit.
uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
         (uint32_t{b[at + 3]} << 24);
}

}  // namespace

// Each pass of the loop handles one record: a graphic control extension only fills `gcb`, the next
// image or plain text uses it, and frameEnd applies its disposal and clears it. The last frame is
// disposed of too, so the result is the screen after that step.
Composite ComposeWithGiflib(const std::string& path) {
  Composite out;
  int openError = 0;
  GifPtr gif(DGifOpenFileName(path.c_str(), &openError));
  if (!gif) {
    const char* text = GifErrorString(openError);
    out.error = std::string("open: ") + (text ? text : "?");
    out.comparable = false;
    return out;
  }
  const int sw = gif->SWidth;
  const int sh = gif->SHeight;
  Picture& pic = out.picture;
  pic.width = sw;
  pic.height = sh;
  const std::vector<uint32_t> global = Colours(gif->SColorMap);
  // The global background colour: the screen's fill and the colour of disposal 2.
  const bool haveGlobal = !global.empty();
  // An index past the end of the table falls back to black.
  const uint32_t background =
      haveGlobal && gif->SBackGroundColor < static_cast<int>(global.size())
          ? global[static_cast<std::size_t>(gif->SBackGroundColor)]
          : 0;
  pic.pixels.assign(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh), background);

  // The first reason wins; later calls leave it in place.
  auto notComparable = [&](const std::string& why) {
    if (out.comparable) out.whyNotComparable = why;
    out.comparable = false;
  };
  auto fill = [&](const Rect& r, uint32_t rgb) {
    // Frames may reach past the screen: on one 100 pixels wide, an area from 90 to 120 is filled
    // for x 90 to 99.
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, sh); ++y)
      for (int x = std::max(r.left, 0); x < std::min(r.right, sw); ++x) pic.Set(x, y, rgb);
  };

  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  auto resetControl = [&] { gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR}; };
  // The palette in use: the image's own, else the global one, else the one the previous
  // image left selected (none at all before the first table).
  std::vector<uint32_t> current = global;
  Picture saved;

  // The end of a frame (an image or a plain text) over `area`.
  auto frameEnd = [&](const Rect& area) {
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      if (!haveGlobal) notComparable("disposal 2 without a global colour table");
      fill(area, background);
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      // The caller took `saved` under this same disposal test before drawing, so it has the full
      // screen's size here.
      for (int y = std::max(area.top, 0); y < std::min(area.bottom, sh); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, sw); ++x)
          pic.Set(x, y, saved.At(x, y));
    }
    // Control data covers one image or plain text; without the reset it would leak into the next
    // one.
    resetControl();
  };

  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
      out.error = GiflibError(gif.get(), "record");
      return out;
    }
    if (record == TERMINATE_RECORD_TYPE) {
      out.reachedTrailer = true;
      return out;
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int label = 0;
      std::vector<uint8_t> first;
      if (!ReadExtension(gif.get(), &label, &first)) {
        out.error = GiflibError(gif.get(), "extension");
        return out;
      }
      if (label == GRAPHICS_EXT_FUNC_CODE) {
        if (first.size() != 4) {
          out.error = "graphic control extension of the wrong size";
          return out;
        }
        DGifExtensionToGCB(first.size(), first.data(), &gcb);
      } else if (label == PLAINTEXT_EXT_FUNC_CODE) {
        if (first.size() != 12) {
          out.error = "plain text extension of the wrong size";
          return out;
        }
        // Left, top, width and height are 16-bit values; left 10 and width 80 give an exclusive
        // right edge of 90.
        const Rect grid{Le16(first, 0), Le16(first, 2), Le16(first, 0) + Le16(first, 4),
                        Le16(first, 2) + Le16(first, 6)};
        out.textGrids.push_back(grid);
        notComparable("plain text");
        // Nothing is drawn for a text, so restoring this copy changes no pixel, but frameEnd reads
        // `saved` and needs it filled.
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = pic;
        frameEnd(grid);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;  // giflib reports no other kind

    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
      out.error = GiflibError(gif.get(), "image descriptor");
      return out;
    }
    const GifImageDesc& desc = gif->Image;
    const int left = desc.Left, top = desc.Top, w = desc.Width, h = desc.Height;
    // With neither a local nor a global table, `current` keeps the colours of the previous image
    // that had one.
    if (desc.ColorMap) {
      current = Colours(desc.ColorMap);
    } else if (haveGlobal) {
      current = global;
    }
    const Rect area{left, top, left + w, top + h};
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = pic;
    const int transparent = gcb.TransparentColor;
    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(w, 1)));
    for (int row : StreamRowOrder(h, desc.Interlace)) {
      if (DGifGetLine(gif.get(), line.data(), w) == GIF_ERROR) {
        out.error = GiflibError(gif.get(), "image data");
        return out;
      }
      const int y = top + row;
      // The line is read before this test because the decoder must pass every line to reach the
      // next record. It is `continue`, not `break`, since interlaced rows do not arrive from top
      // to bottom.
      if (y >= sh) continue;
      for (int i = 0; i < w; ++i) {
        const int x = left + i;
        if (x >= sw) break;
        const int index = line[static_cast<std::size_t>(i)];
        // NO_TRANSPARENT_COLOR is negative, so without transparency this matches no index.
        if (index == transparent) continue;
        if (current.empty()) {
          notComparable("colours from no colour table");
          continue;
        }
        // An index beyond a short palette is drawn black: with four colours, index 5 gives 0.
        pic.Set(x, y, index < static_cast<int>(current.size())
                          ? current[static_cast<std::size_t>(index)]
                          : 0);
      }
    }
    frameEnd(area);
  }
}

// Walks the records as ComposeWithGiflib does but applies no clipping, palette or disposal, so the
// indices come out exactly as decoded.
DecodedFile DecodeWithGiflib(const std::string& path) {
  DecodedFile out;
  int openError = 0;
  GifPtr gif(DGifOpenFileName(path.c_str(), &openError));
  if (!gif) {
    const char* text = GifErrorString(openError);
    out.error = std::string("open: ") + (text ? text : "?");
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  out.globalColours = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
  out.backgroundIndex = gif->SBackGroundColor;
  out.colorResolution = gif->SColorResolution;
  out.sortFlag = gif->SColorMap && gif->SColorMap->SortFlag;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
      out.error = GiflibError(gif.get(), "record");
      return out;
    }
    if (record == TERMINATE_RECORD_TYPE) return out;
    if (record == EXTENSION_RECORD_TYPE) {
      int label = 0;
      std::vector<uint8_t> first;
      // The extension's content is not kept; reading it moves giflib on to the next record.
      if (!ReadExtension(gif.get(), &label, &first)) {
        out.error = GiflibError(gif.get(), "extension");
        return out;
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
      out.error = GiflibError(gif.get(), "image descriptor");
      return out;
    }
    DecodedImage image;
    const GifImageDesc& desc = gif->Image;
    image.left = desc.Left;
    image.top = desc.Top;
    image.width = desc.Width;
    image.height = desc.Height;
    image.interlace = desc.Interlace;
    image.localColours = desc.ColorMap ? desc.ColorMap->ColorCount : 0;
    // Zero-filled first, so rows never reached after a read error hold index 0.
    image.indices.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    for (int row : StreamRowOrder(image.height, image.interlace)) {
      // Each line goes straight to its picture row: with width 10, row 8 starts at index 80.
      if (DGifGetLine(gif.get(), image.indices.data() + static_cast<std::size_t>(row) * image.width,
                      image.width) == GIF_ERROR) {
        out.error = GiflibError(gif.get(), "image data");
        // The partly decoded image is kept, so after an error the last entry may be incomplete.
        out.images.push_back(std::move(image));
        return out;
      }
    }
    out.images.push_back(std::move(image));
  }
}

std::optional<BmpFile> ReadBmp(const std::string& path, std::string* why) {
  auto fail = [&](const std::string& text) -> std::optional<BmpFile> {
    if (why) *why = text;
    return std::nullopt;
  };
  const std::vector<uint8_t> b = ReadBytes(path);
  // The 14-byte file header and the 40-byte info header make 54 bytes, so the fixed offsets read
  // below are in range once this passes.
  if (b.size() < 54) return fail("file of " + std::to_string(b.size()) + " bytes: no BMP headers");
  if (b[0] != 'B' || b[1] != 'M') return fail("bfType is not BM");
  BmpFile bmp;
  bmp.fileLength = b.size();
  bmp.fileSize = Le32(b, 2);
  bmp.offBits = Le32(b, 10);
  bmp.headerSize = Le32(b, 14);
  if (bmp.fileSize != b.size())
    return fail("bfSize " + std::to_string(bmp.fileSize) + " but the file has " +
                std::to_string(b.size()) + " bytes");
  // Read as signed: a negative height marks a top-down bitmap, which the size check below turns
  // away.
  const int32_t width = static_cast<int32_t>(Le32(b, 18));
  const int32_t height = static_cast<int32_t>(Le32(b, 22));
  bmp.bitCount = Le16(b, 28);
  bmp.compression = Le32(b, 30);
  const uint32_t used = Le32(b, 46);
  if (bmp.headerSize != 40) return fail("biSize " + std::to_string(bmp.headerSize));
  if (bmp.bitCount != 24 && bmp.bitCount != 8)
    return fail("biBitCount " + std::to_string(bmp.bitCount));
  if (bmp.compression != 0) return fail("biCompression " + std::to_string(bmp.compression));
  if (width <= 0 || height <= 0) return fail("not a bottom-up bitmap of positive size");
  const std::size_t bytes = static_cast<std::size_t>(bmp.bitCount / 8);
  // For 8-bit files a colour count of zero means the full 256 entries; for 24-bit files the field
  // is ignored.
  const std::size_t colors = bmp.bitCount == 8 ? (used != 0 ? used : 256) : 0;
  // Rows are padded to a multiple of four bytes: 5 pixels of 3 bytes are 15, and (15 + 3) & ~3
  // gives 16.
  const std::size_t stride = (static_cast<std::size_t>(width) * bytes + 3) & ~std::size_t{3};
  // The table starts at 54 with four bytes a colour, so 256 colours need bfOffBits of at least 54
  // + 1024 = 1078. Testing this before the resize keeps a header with absurd dimensions from
  // causing a huge allocation.
  if (colors > 256 || 54 + colors * 4 > bmp.offBits ||
      bmp.offBits + stride * static_cast<std::size_t>(height) > b.size())
    return fail("bfOffBits " + std::to_string(bmp.offBits) + " leaves no room for the rows");
  bmp.picture.width = width;
  bmp.picture.height = height;
  bmp.picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Pixels and table entries are both stored blue, green, red; a table entry's fourth byte is
  // ignored.
  auto rgbAt = [&](std::size_t at) {
    return (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 1]} << 8) | b[at];
  };
  for (int y = 0; y < height; ++y) {
    // The bottom row is stored first: with height 10, the top row y = 0 is read from stored row 9.
    const std::size_t row = bmp.offBits + stride * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x) * bytes;
      if (bytes == 3) {
        bmp.picture.Set(x, y, rgbAt(at));
      } else if (b[at] < colors) {
        bmp.picture.Set(x, y, rgbAt(54 + std::size_t{b[at]} * 4));
      } else {
        return fail("index " + std::to_string(b[at]) + " beyond the colour table");
      }
    }
  }
  return bmp;
}

std::optional<BmpFile> ReadBmp24(const std::string& path, std::string* why) {
  std::optional<BmpFile> bmp = ReadBmp(path, why);
  // ReadBmp has already set `why` if it failed; only a valid 8-bit file needs a message here.
  if (bmp && bmp->bitCount != 24) {
    if (why) *why = "biBitCount " + std::to_string(bmp->bitCount);
    return std::nullopt;
  }
  return bmp;
}

std::string DescribeDifference(const Picture& expected, const Picture& actual) {
  // Sizes go first, because the loops below index both pictures with the expected one's bounds.
  if (expected.width != actual.width || expected.height != actual.height) {
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
           ", expected " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
  }
  int count = 0;
  std::string first;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (expected.At(x, y) == actual.At(x, y)) continue;
      // Only the first mismatch, going row by row from the top, is formatted; the rest are just
      // counted.
      if (count++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d,%d) is %06X, expected %06X", x, y,
                      actual.At(x, y), expected.At(x, y));
        first = text;
      }
    }
  }
  if (count == 0) return {};
  return first + " (" + std::to_string(count) + " pixels differ)";
}

}  // namespace qwtest

/* Makes a large benchmark picture from a smaller one: reads the first image of IN.gif with
 * giflib and writes OUT.gif, one non-interlaced image of WIDTH x HEIGHT pixels in IN's global
 * colour table, whose pixel (x, y) is IN's pixel (x mod w, y mod h). ImageMagick cannot make
 * it: its resource policy refuses a picture of this size, and quantising a picture that has
 * its 256 colours already would only cost time.
 *
 *   tile_gif OUT.gif IN.gif WIDTH HEIGHT
 *
 * Exits 0 when OUT.gif is written, 1 when IN cannot be read or OUT written, 2 on bad
 * arguments. */
#include <gif_lib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The largest side a GIF can state. */
enum { kMaxSide = 65535 };

static int fail(const char* what, const char* path, int error) {
  fprintf(stderr, "tile_gif: %s %s: %s\n", what, path, GifErrorString(error));
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: tile_gif OUT.gif IN.gif WIDTH HEIGHT\n");
    return 2;
  }
  const long width = strtol(argv[3], NULL, 10), height = strtol(argv[4], NULL, 10);
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
    fprintf(stderr, "tile_gif: WIDTH and HEIGHT are 1 to %d\n", kMaxSide);
    return 2;
  }

  int error = 0;
  GifFileType* in = DGifOpenFileName(argv[2], &error);
  if (in == NULL) return fail("cannot open", argv[2], error);
  if (DGifSlurp(in) != GIF_OK) return fail("cannot read", argv[2], in->Error);
  if (in->ImageCount < 1 || in->SColorMap == NULL) {
    fprintf(stderr, "tile_gif: %s has no image or no global colour table\n", argv[2]);
    return 1;
  }
  const SavedImage* tile = &in->SavedImages[0];
  const int tw = tile->ImageDesc.Width, th = tile->ImageDesc.Height;
  if (tile->ImageDesc.Interlace || tile->ImageDesc.ColorMap != NULL || tw < 1 || th < 1) {
    fprintf(stderr, "tile_gif: %s: the first image must be plain, in the global table\n", argv[2]);
    return 1;
  }

  GifPixelType* line = (GifPixelType*)malloc((size_t)width);
  if (line == NULL) {
    fprintf(stderr, "tile_gif: no memory\n");
    return 1;
  }
  GifFileType* out = EGifOpenFileName(argv[1], false, &error);
  if (out == NULL) return fail("cannot create", argv[1], error);
  if (EGifPutScreenDesc(out, (int)width, (int)height, in->SColorMap->BitsPerPixel, 0,
                        in->SColorMap) != GIF_OK ||
      EGifPutImageDesc(out, 0, 0, (int)width, (int)height, false, NULL) != GIF_OK)
    return fail("cannot write", argv[1], out->Error);
  for (long y = 0; y < height; ++y) {
    const GifByteType* row = tile->RasterBits + (size_t)(y % th) * (size_t)tw;
    for (long x = 0; x < width; x += tw) {
      const long n = width - x < tw ? width - x : tw;
      memcpy(line + x, row, (size_t)n);
    }
    if (EGifPutLine(out, line, (int)width) != GIF_OK)
      return fail("cannot write", argv[1], out->Error);
  }
  if (EGifCloseFile(out, &error) != GIF_OK) return fail("cannot close", argv[1], error);
  free(line);
  DGifCloseFile(in, &error);
  return 0;
}

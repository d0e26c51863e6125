/* Peer decoder for the benchmark: reads a GIF with giflib's DGifSlurp, composes its images
 * onto the logical screen the way the viewer does, and writes the result as a 24-bit BMP.
 *
 *   peer_giflib OUT.bmp IN.gif
 *
 * The screen starts as the background colour of the global map (black without one). Images
 * are drawn in order, clipped to the screen, through the image's local map, else the global
 * one, else the map the previous image used; the transparent index is skipped and an index
 * past the map's end is black. After each image its disposal is applied: 2 fills the image's
 * area with the background colour, 3 restores the area as it was before the image. */
#include <gif_lib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bmp_out.h"

typedef struct Screen {
  BmpOut bmp;
  unsigned char background[3]; /* blue, green, red */
  const ColorMapObject* map;   /* the map in use */
  unsigned char* saved;        /* an area's rows before an image with disposal 3 */
  size_t saved_size;           /* allocated on the first such image, so others pay nothing */
} Screen;

/* Copies the area's rows out of the screen (save) or back into it (restore). Returns 0 when
 * there is no memory to save them. */
static int copy_area(Screen* s, int x0, int y0, int x1, int y1, int restore) {
  size_t row = (size_t)(x1 - x0) * 3u;
  unsigned char* saved;
  int y;
  if (!restore && row * (size_t)(y1 - y0) > s->saved_size) {
    free(s->saved);
    s->saved_size = row * (size_t)(y1 - y0);
    if (!(s->saved = (unsigned char*)malloc(s->saved_size))) return 0;
  }
  saved = s->saved;
  for (y = y0; y < y1; ++y, saved += row) {
    unsigned char* line = bmp_row(&s->bmp, (uint32_t)y) + (size_t)x0 * 3u;
    if (restore) {
      memcpy(line, saved, row);
    } else {
      memcpy(saved, line, row);
    }
  }
  return 1;
}

static void fill_area(Screen* s, int x0, int y0, int x1, int y1) {
  int y, x;
  for (y = y0; y < y1; ++y) {
    unsigned char* dst = bmp_row(&s->bmp, (uint32_t)y) + (size_t)x0 * 3u;
    for (x = x0; x < x1; ++x, dst += 3) memcpy(dst, s->background, 3);
  }
}

/* Returns 0 when there is no memory for the image's disposal. */
static int paint_image(GifFileType* gif, int index, Screen* s) {
  const SavedImage* image = &gif->SavedImages[index];
  const GifImageDesc* d = &image->ImageDesc;
  GraphicsControlBlock gcb;
  int transparent = NO_TRANSPARENT_COLOR, disposal = DISPOSAL_UNSPECIFIED;
  int x0 = d->Left, y0 = d->Top, w = d->Width;
  int x1 = x0 + w < (int)s->bmp.width ? x0 + w : (int)s->bmp.width;
  int y1 = y0 + d->Height < (int)s->bmp.height ? y0 + d->Height : (int)s->bmp.height;
  int x, y;
  if (d->ColorMap) {
    s->map = d->ColorMap;
  } else if (gif->SColorMap) {
    s->map = gif->SColorMap;
  }
  if (DGifSavedExtensionToGCB(gif, index, &gcb) == GIF_OK) {
    transparent = gcb.TransparentColor;
    disposal = gcb.DisposalMode;
  }
  if (x0 >= x1 || y0 >= y1) return 1;
  if (disposal == DISPOSE_PREVIOUS && !copy_area(s, x0, y0, x1, y1, 0)) return 0;
  if (s->map && image->RasterBits) {
    for (y = y0; y < y1; ++y) {
      const GifByteType* src = image->RasterBits + (size_t)(y - y0) * (size_t)w;
      unsigned char* dst = bmp_row(&s->bmp, (uint32_t)y) + (size_t)x0 * 3u;
      for (x = x0; x < x1; ++x, ++src, dst += 3) {
        const GifColorType* c;
        if (*src == transparent) continue;
        if (*src >= s->map->ColorCount) {
          dst[0] = dst[1] = dst[2] = 0;
          continue;
        }
        c = &s->map->Colors[*src];
        dst[0] = c->Blue;
        dst[1] = c->Green;
        dst[2] = c->Red;
      }
    }
  }
  if (disposal == DISPOSE_BACKGROUND) fill_area(s, x0, y0, x1, y1);
  if (disposal == DISPOSE_PREVIOUS) copy_area(s, x0, y0, x1, y1, 1);
  return 1;
}

int main(int argc, char** argv) {
  GifFileType* gif;
  Screen s;
  int error = 0, i, status = 0;
  if (argc != 3) {
    fprintf(stderr, "usage: %s OUT.bmp IN.gif\n", argv[0]);
    return 2;
  }
  gif = DGifOpenFileName(argv[2], &error);
  if (!gif) {
    fprintf(stderr, "peer_giflib: %s: %s\n", argv[2], GifErrorString(error));
    return 1;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    /* Keep what was read: a damaged file still gives its complete images. */
    fprintf(stderr, "peer_giflib: %s: %s\n", argv[2], GifErrorString(gif->Error));
    status = 1;
  }
  memset(&s, 0, sizeof s);
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || !bmp_alloc(&s.bmp, gif->SWidth, gif->SHeight)) {
    fprintf(stderr, "peer_giflib: %s: no picture\n", argv[2]);
    DGifCloseFile(gif, &error);
    return 1;
  }
  if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType* c = &gif->SColorMap->Colors[gif->SBackGroundColor];
    s.background[0] = c->Blue;
    s.background[1] = c->Green;
    s.background[2] = c->Red;
  }
  s.map = gif->SColorMap;
  fill_area(&s, 0, 0, (int)s.bmp.width, (int)s.bmp.height);
  for (i = 0; i < gif->ImageCount; ++i) {
    if (!paint_image(gif, i, &s)) {
      fprintf(stderr, "peer_giflib: out of memory\n");
      status = 1;
      break;
    }
  }
  DGifCloseFile(gif, &error);
  free(s.saved);
  if (!bmp_write(&s.bmp, argv[1])) {
    perror(argv[1]);
    status = 1;
  }
  free(s.bmp.bits);
  return status;
}

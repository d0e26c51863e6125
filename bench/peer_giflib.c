/* Peer decoder for the benchmark: reads a GIF with giflib's DGifSlurp, paints its images onto
 * the logical screen through each image's local or the global colour map, and writes the
 * result as a 24-bit BMP.
 *
 *   peer_giflib OUT.bmp IN.gif
 *
 * The screen starts as the background colour of the global map (black without one). Images
 * are drawn in order, clipped to the screen, skipping their transparent index; disposal is
 * not applied, which is exact for the single-image files the benchmark uses. */
#include <gif_lib.h>
#include <stdio.h>
#include <stdlib.h>

#include "bmp_out.h"

static void paint_image(const GifFileType* gif, int index, BmpOut* bmp) {
  const SavedImage* image = &gif->SavedImages[index];
  const GifImageDesc* d = &image->ImageDesc;
  const ColorMapObject* map = d->ColorMap ? d->ColorMap : gif->SColorMap;
  GraphicsControlBlock gcb;
  int transparent = NO_TRANSPARENT_COLOR;
  int x0 = d->Left, y0 = d->Top, w = d->Width, h = d->Height;
  int x1 = x0 + w < (int)bmp->width ? x0 + w : (int)bmp->width;
  int y1 = y0 + h < (int)bmp->height ? y0 + h : (int)bmp->height;
  int x, y;
  if (!map || !image->RasterBits) return;
  if (DGifSavedExtensionToGCB((GifFileType*)gif, index, &gcb) == GIF_OK)
    transparent = gcb.TransparentColor;
  for (y = y0; y < y1; ++y) {
    const GifByteType* src = image->RasterBits + (size_t)(y - y0) * (size_t)w;
    unsigned char* dst = bmp_row(bmp, (uint32_t)y) + (size_t)x0 * 3u;
    for (x = x0; x < x1; ++x, ++src, dst += 3) {
      const GifColorType* c;
      if (*src == transparent || *src >= map->ColorCount) continue;
      c = &map->Colors[*src];
      dst[0] = c->Blue;
      dst[1] = c->Green;
      dst[2] = c->Red;
    }
  }
}

int main(int argc, char** argv) {
  GifFileType* gif;
  BmpOut bmp;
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
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || !bmp_alloc(&bmp, gif->SWidth, gif->SHeight)) {
    fprintf(stderr, "peer_giflib: %s: no picture\n", argv[2]);
    DGifCloseFile(gif, &error);
    return 1;
  }
  if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType* c = &gif->SColorMap->Colors[gif->SBackGroundColor];
    uint32_t y, x;
    for (y = 0; y < bmp.height; ++y) {
      unsigned char* dst = bmp_row(&bmp, y);
      for (x = 0; x < bmp.width; ++x, dst += 3) {
        dst[0] = c->Blue;
        dst[1] = c->Green;
        dst[2] = c->Red;
      }
    }
  }
  for (i = 0; i < gif->ImageCount; ++i) paint_image(gif, i, &bmp);
  DGifCloseFile(gif, &error);
  if (!bmp_write(&bmp, argv[1])) {
    perror(argv[1]);
    status = 1;
  }
  free(bmp.bits);
  return status;
}

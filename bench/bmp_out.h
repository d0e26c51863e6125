/* The 24-bit BMP that both peer decoders write: a 14-byte file header, a 40-byte info
 * header, then bottom-up rows of blue-green-red triples, each row padded to 4 bytes. The
 * viewer's batch conversion writes the same layout, so the driver can compare the files. */
#ifndef QW_BENCH_BMP_OUT_H
#define QW_BENCH_BMP_OUT_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BMP_HEADER_SIZE 54u

typedef struct BmpOut {
  uint32_t width, height;
  size_t stride;       /* bytes per row, a multiple of 4 */
  unsigned char* bits; /* height * stride bytes, the bottom row first */
} BmpOut;

/* Allocates the pixel array, zeroed so the row padding is defined. Returns 0 on failure. */
static int bmp_alloc(BmpOut* bmp, uint32_t width, uint32_t height) {
  bmp->width = width;
  bmp->height = height;
  bmp->stride = ((size_t)width * 3u + 3u) & ~(size_t)3u;
  size_t size = bmp->stride * height;
  bmp->bits = (unsigned char*)calloc(size > 0 ? size : 1, 1);
  return bmp->bits != NULL;
}

/* The start of image row y (0 is the top row). */
static unsigned char* bmp_row(const BmpOut* bmp, uint32_t y) {
  return bmp->bits + (size_t)(bmp->height - 1u - y) * bmp->stride;
}

static void put_le16(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}

static void put_le32(unsigned char* p, uint32_t v) {
  put_le16(p, v & 0xFFFFu);
  put_le16(p + 2, v >> 16);
}

/* Writes the headers and the pixel array. Returns 0 on failure. */
static int bmp_write(const BmpOut* bmp, const char* path) {
  unsigned char h[BMP_HEADER_SIZE];
  size_t image_size = bmp->stride * bmp->height;
  FILE* f;
  int ok;
  memset(h, 0, sizeof h);
  h[0] = 'B';
  h[1] = 'M';
  put_le32(h + 2, (uint32_t)(BMP_HEADER_SIZE + image_size));
  put_le32(h + 10, BMP_HEADER_SIZE); /* offset of the pixels */
  put_le32(h + 14, 40);              /* info header size */
  put_le32(h + 18, bmp->width);
  put_le32(h + 22, bmp->height);     /* positive: bottom-up */
  put_le16(h + 26, 1);               /* planes */
  put_le16(h + 28, 24);              /* bits per pixel */
  put_le32(h + 34, (uint32_t)image_size);
  f = fopen(path, "wb");
  if (!f) return 0;
  ok = fwrite(h, 1, sizeof h, f) == sizeof h &&
       fwrite(bmp->bits, 1, image_size, f) == image_size;
  return fclose(f) == 0 && ok;
}

#endif

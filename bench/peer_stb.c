/* Peer decoder for the benchmark: reads a GIF with stb_image's stbi_load (its first image,
 * composed onto the logical screen, as RGB) and writes it as a 24-bit BMP.
 *
 *   peer_stb OUT.bmp IN.gif */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#include <stb_image.h>
#include <stdio.h>

#include "bmp_out.h"

int main(int argc, char** argv) {
  int w = 0, h = 0, channels = 0, status = 0, y, x;
  unsigned char* rgb;
  BmpOut bmp;
  if (argc != 3) {
    fprintf(stderr, "usage: %s OUT.bmp IN.gif\n", argv[0]);
    return 2;
  }
  rgb = stbi_load(argv[2], &w, &h, &channels, 3);
  if (!rgb) {
    fprintf(stderr, "peer_stb: %s: %s\n", argv[2], stbi_failure_reason());
    return 1;
  }
  if (!bmp_alloc(&bmp, (uint32_t)w, (uint32_t)h)) {
    stbi_image_free(rgb);
    fprintf(stderr, "peer_stb: out of memory\n");
    return 1;
  }
  for (y = 0; y < h; ++y) {
    const unsigned char* src = rgb + (size_t)y * (size_t)w * 3u;
    unsigned char* dst = bmp_row(&bmp, (uint32_t)y);
    for (x = 0; x < w; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  stbi_image_free(rgb);
  if (!bmp_write(&bmp, argv[1])) {
    perror(argv[1]);
    status = 1;
  }
  free(bmp.bits);
  return status;
}

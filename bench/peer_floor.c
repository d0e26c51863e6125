/* The floor of the benchmark: what every converter does whatever its decoder, without
 * decoding. It reads the whole GIF file, takes the logical screen's size from its header,
 * and writes a 24-bit BMP of that size (every pixel black) the way the peers do.
 *
 *   peer_floor OUT.bmp IN.gif */
#include <stdio.h>
#include <stdlib.h>

#include "bmp_out.h"

int main(int argc, char** argv) {
  FILE* f;
  unsigned char* data;
  long size;
  BmpOut bmp;
  int status = 0;
  if (argc != 3) {
    fprintf(stderr, "usage: %s OUT.bmp IN.gif\n", argv[0]);
    return 2;
  }
  f = fopen(argv[2], "rb");
  if (!f || fseek(f, 0, SEEK_END) != 0 || (size = ftell(f)) < 10 || fseek(f, 0, SEEK_SET) != 0) {
    fprintf(stderr, "peer_floor: %s: cannot read\n", argv[2]);
    if (f) fclose(f);
    return 1;
  }
  data = (unsigned char*)malloc((size_t)size);
  if (!data || fread(data, 1, (size_t)size, f) != (size_t)size) {
    fprintf(stderr, "peer_floor: %s: cannot read\n", argv[2]);
    fclose(f);
    free(data);
    return 1;
  }
  fclose(f);
  if (!bmp_alloc(&bmp, (uint32_t)(data[6] | data[7] << 8), (uint32_t)(data[8] | data[9] << 8))) {
    fprintf(stderr, "peer_floor: out of memory\n");
    free(data);
    return 1;
  }
  free(data);
  bmp_row(&bmp, 0)[0] = 0; /* the pixels stay as calloc left them: black */
  if (!bmp_write(&bmp, argv[1])) {
    perror(argv[1]);
    status = 1;
  }
  free(bmp.bits);
  return status;
}

/* Peer decoder for the benchmark: decodes a GIF frame by frame with stb_image's GIF decoder,
 * composes every frame onto the logical screen the way the viewer does, and writes the
 * result as a 24-bit BMP.
 *
 *   peer_stb OUT.bmp IN.gif
 *
 * stb_image composes frames under a model of its own (its screen starts transparent and
 * disposal 2 restores what was there before the frame), so the peer keeps its own screen:
 * it starts as the background colour of the global table (black without one); each frame's
 * opaque pixels are copied onto it; then disposal 2 fills the frame's area with the
 * background colour and disposal 3 restores the area as it was before the frame. stb_image's
 * own disposal is switched off, and the alpha byte of its buffer, cleared over each frame's
 * area after the frame, tells which pixels the next frame drew opaque. The frame loop uses
 * the decoder's internal per-frame routine, since the public calls give either the first
 * frame or every frame's composition at once. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#include <stb_image.h>
#include <stdio.h>

#include "bmp_out.h"

typedef struct Area {
  int x, y, w, h; /* pixels, within the screen */
} Area;

static void fill_area(BmpOut* bmp, Area a, const unsigned char bgr[3]) {
  int y, x;
  for (y = a.y; y < a.y + a.h; ++y) {
    unsigned char* dst = bmp_row(bmp, (uint32_t)y) + (size_t)a.x * 3u;
    for (x = 0; x < a.w; ++x, dst += 3) memcpy(dst, bgr, 3);
  }
}

/* Copies the area's rows out of the screen (save) or back into it (restore). */
static void copy_area(BmpOut* bmp, Area a, unsigned char* saved, int restore) {
  int y;
  size_t row = (size_t)a.w * 3u;
  for (y = a.y; y < a.y + a.h; ++y, saved += row) {
    unsigned char* line = bmp_row(bmp, (uint32_t)y) + (size_t)a.x * 3u;
    if (restore) {
      memcpy(line, saved, row);
    } else {
      memcpy(saved, line, row);
    }
  }
}

/* Draws the pixels stb_image drew opaque in this frame (its history marks the frame's
 * pixels, its alpha byte the opaque ones) and clears their alpha for the next frame. */
static void draw_frame(BmpOut* bmp, stbi__gif* g, Area a) {
  int y, x;
  for (y = a.y; y < a.y + a.h; ++y) {
    size_t at = (size_t)y * (size_t)g->w + (size_t)a.x;
    unsigned char* src = g->out + at * 4u;
    const unsigned char* drawn = g->history + at;
    unsigned char* dst = bmp_row(bmp, (uint32_t)y) + (size_t)a.x * 3u;
    for (x = 0; x < a.w; ++x, src += 4, dst += 3) {
      if (drawn[x] && src[3] == 255) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
      src[3] = 0;
    }
  }
}

int main(int argc, char** argv) {
  stbi__context s;
  stbi__gif g;
  BmpOut bmp;
  FILE* f;
  int comp = 0, status = 0, frames = 0;
  unsigned char background[3] = {0, 0, 0};
  unsigned char* saved = NULL;
  if (argc != 3) {
    fprintf(stderr, "usage: %s OUT.bmp IN.gif\n", argv[0]);
    return 2;
  }
  f = fopen(argv[2], "rb");
  if (!f) {
    perror(argv[2]);
    return 1;
  }
  stbi__start_file(&s, f);
  memset(&g, 0, sizeof g);
  bmp.bits = NULL;
  for (;;) {
    Area a;
    int dispose;
    stbi_uc* frame = stbi__gif_load_next(&s, &g, &comp, 4, NULL);
    if (frame == (stbi_uc*)&s) break; /* the trailer */
    if (!frame) {
      fprintf(stderr, "peer_stb: %s: %s\n", argv[2], stbi_failure_reason());
      status = 1;
      break;
    }
    if (frames++ == 0) {
      size_t i, n = (size_t)g.w * (size_t)g.h;
      if (!bmp_alloc(&bmp, (uint32_t)g.w, (uint32_t)g.h)) {
        fprintf(stderr, "peer_stb: out of memory\n");
        status = 1;
        break;
      }
      if ((g.flags & 0x80) && g.bgindex >= 0) {
        background[0] = g.pal[g.bgindex][0]; /* stb keeps its tables blue first */
        background[1] = g.pal[g.bgindex][1];
        background[2] = g.pal[g.bgindex][2];
      }
      fill_area(&bmp, (Area){0, 0, g.w, g.h}, background);
      /* The first frame fills what it does not draw with the background, opaque. */
      for (i = 0; i < n; ++i)
        if (!g.history[i]) g.out[i * 4u + 3u] = 0;
    }
    a.x = g.start_x / 4;
    a.y = g.start_y / g.line_size;
    a.w = (g.max_x - g.start_x) / 4;
    a.h = (g.max_y - g.start_y) / g.line_size;
    dispose = (g.eflags & 0x1C) >> 2;
    if (dispose == 3 && !saved) {
      /* Allocated on the first such frame, so files without disposal 3 pay nothing. */
      if (!(saved = (unsigned char*)malloc((size_t)g.w * (size_t)g.h * 3u))) {
        fprintf(stderr, "peer_stb: out of memory\n");
        status = 1;
        break;
      }
    }
    if (dispose == 3) copy_area(&bmp, a, saved, 0);
    draw_frame(&bmp, &g, a);
    if (dispose == 2) fill_area(&bmp, a, background);
    if (dispose == 3) copy_area(&bmp, a, saved, 1);
    g.eflags &= ~0x1C; /* the peer disposes; stb_image leaves its buffer as it is */
  }
  fclose(f);
  STBI_FREE(g.out);
  STBI_FREE(g.history);
  STBI_FREE(g.background);
  free(saved);
  if (frames == 0 || !bmp.bits) {
    if (!status) fprintf(stderr, "peer_stb: %s: no picture\n", argv[2]);
    free(bmp.bits);
    return 1;
  }
  if (!bmp_write(&bmp, argv[1])) {
    perror(argv[1]);
    status = 1;
  }
  free(bmp.bits);
  return status;
}

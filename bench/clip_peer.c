/* A requestor of the CLIPBOARD selection for bench/clipboard_cost.sh; prints seconds.
 *   clip_peer paste TARGET FILE   asks for TARGET (following INCR) into FILE
 *   clip_peer targets             one TARGETS request
 *   clip_peer multiple N          one MULTIPLE of N pairs: image/bmp, then TIMESTAMP
 *                                 repeated; then a TARGETS request
 *   clip_peer incr N              N image/bmp requests into N properties answered in INCR
 *                                 steps, then one step of each taken; then a TARGETS request
 *   clip_peer key KEY             presses KEY (xdotool key KEY) and prints the seconds until
 *                                 the middle of the screen changes, and those xdotool took
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static Display* dpy;
static Window win;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The next event of `type` (and, for PropertyNotify, NewValue); gives up after 60 s. */
static int Next(int type, XEvent* e) {
  double deadline = Now() + 60;
  for (;;) {
    while (XPending(dpy) > 0) {
      XNextEvent(dpy, e);
      if (e->type == type &&
          (type != PropertyNotify || e->xproperty.state == PropertyNewValue))
        return 1;
    }
    if (Now() > deadline) return 0;
    struct pollfd fd = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&fd, 1, 1000);
  }
}

static Atom A(const char* name) { return XInternAtom(dpy, name, False); }

static double Targets(void) {
  double t0 = Now();
  XEvent e;
  XConvertSelection(dpy, A("CLIPBOARD"), A("TARGETS"), A("BENCH_T"), win, CurrentTime);
  XFlush(dpy);
  if (!Next(SelectionNotify, &e)) return -1;
  return Now() - t0;
}

static unsigned char* Take(Atom property, unsigned long* n, Atom* type) {
  int format;
  unsigned long after;
  unsigned char* data = NULL;
  XGetWindowProperty(dpy, win, property, 0, LONG_MAX / 4, True, AnyPropertyType, type, &format, n,
                     &after, &data);
  return data;
}

/* A 200x200 square in the middle of the screen, as the server shows it now. */
static XImage* Middle(void) {
  Screen* s = DefaultScreenOfDisplay(dpy);
  int w = WidthOfScreen(s) < 200 ? WidthOfScreen(s) : 200;
  int h = HeightOfScreen(s) < 200 ? HeightOfScreen(s) : 200;
  return XGetImage(dpy, DefaultRootWindow(dpy), (WidthOfScreen(s) - w) / 2,
                   (HeightOfScreen(s) - h) / 2, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
}

static int Same(const XImage* a, const XImage* b) {
  return a->height == b->height && a->bytes_per_line == b->bytes_per_line &&
         memcmp(a->data, b->data, (size_t)a->bytes_per_line * (size_t)a->height) == 0;
}

/* From the moment xdotool is started until the screen's middle differs from before; the
 * screen is read back about every millisecond. -1 when nothing changed within 10 s. */
static int KeyLag(const char* key) {
  XImage* before = Middle();
  if (before == NULL) return 1;
  double t0 = Now(), sent = -1, shown = -1;
  pid_t child = fork();
  if (child == 0) {
    execlp("xdotool", "xdotool", "key", key, (char*)NULL);
    _exit(127);
  }
  if (child < 0) return 1;
  while (Now() - t0 < 10 && (shown < 0 || sent < 0)) {
    int status;
    if (sent < 0 && waitpid(child, &status, WNOHANG) == child) sent = Now() - t0;
    if (shown < 0) {
      XImage* now = Middle();
      if (now != NULL && !Same(before, now)) shown = Now() - t0;
      if (now != NULL) XDestroyImage(now);
    }
    usleep(1000);
  }
  if (sent < 0) waitpid(child, NULL, 0);
  XDestroyImage(before);
  printf("%.3f %.3f\n", shown, sent);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2 || (dpy = XOpenDisplay(NULL)) == NULL) return 2;
  win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(dpy, win, PropertyChangeMask);
  XEvent e;
  if (strcmp(argv[1], "targets") == 0) {
    printf("%.3f\n", Targets());
  } else if (strcmp(argv[1], "paste") == 0 && argc == 4) {
    Atom property = A("BENCH_P"), type;
    unsigned long n;
    double t0 = Now();
    XConvertSelection(dpy, A("CLIPBOARD"), A(argv[2]), property, win, CurrentTime);
    XFlush(dpy);
    if (!Next(SelectionNotify, &e) || e.xselection.property == None) return 1;
    FILE* out = fopen(argv[3], "wb");
    unsigned char* data = Take(property, &n, &type);
    XFlush(dpy);
    if (type == A("INCR")) {
      XFree(data);
      for (;;) {
        if (!Next(PropertyNotify, &e)) return 1;
        if (e.xproperty.atom != property) continue;
        data = Take(property, &n, &type);
        XFlush(dpy);
        if (n == 0) break;
        fwrite(data, 1, n, out);
        XFree(data);
      }
    } else {
      fwrite(data, 1, n, out);
    }
    XFree(data);
    fclose(out);
    printf("%.3f\n", Now() - t0);
  } else if (strcmp(argv[1], "multiple") == 0 && argc == 3) {
    long pairs = atol(argv[2]);
    Atom* list = malloc(sizeof(Atom) * 2 * (size_t)pairs);
    Atom property = A("BENCH_PAIR");
    for (long i = 0; i < pairs; ++i) {
      list[2 * i] = i == 0 ? A("image/bmp") : A("TIMESTAMP");
      list[2 * i + 1] = property;
    }
    XChangeProperty(dpy, win, A("BENCH_M"), A("ATOM_PAIR"), 32, PropModeReplace,
                    (unsigned char*)list, (int)(2 * pairs));
    double t0 = Now();
    XConvertSelection(dpy, A("CLIPBOARD"), A("MULTIPLE"), A("BENCH_M"), win, CurrentTime);
    XFlush(dpy);
    if (!Next(SelectionNotify, &e)) return 1;
    printf("%.3f %.3f\n", Now() - t0, Targets());
  } else if (strcmp(argv[1], "incr") == 0 && argc == 3) {
    long n = atol(argv[2]);
    double t0 = Now();
    char name[32];
    for (long i = 0; i < n; ++i) {
      snprintf(name, sizeof name, "BENCH_%ld", i);
      XConvertSelection(dpy, A("CLIPBOARD"), A("image/bmp"), A(name), win, CurrentTime);
    }
    XFlush(dpy);
    for (long i = 0; i < n; ++i)
      if (!Next(SelectionNotify, &e)) return 1;
    double opened = Now() - t0;
    /* Deleting each INCR header asks for the first step of each transfer. */
    t0 = Now();
    for (long i = 0; i < n; ++i) {
      snprintf(name, sizeof name, "BENCH_%ld", i);
      XDeleteProperty(dpy, win, A(name));
    }
    XFlush(dpy);
    for (long i = 0; i < n; ++i)
      if (!Next(PropertyNotify, &e)) return 1;
    printf("%.3f %.3f %.3f\n", opened, Now() - t0, Targets());
  } else if (strcmp(argv[1], "key") == 0 && argc == 3) {
    if (KeyLag(argv[2]) != 0) return 1;
  } else {
    return 2;
  }
  XCloseDisplay(dpy);
  return 0;
}

/*
 * Exchanges window properties and requests with the X server and its window manager through Xlib:
 * whether a manager runs, how thick its frame is, which decorations a window asks for, where it
 * lies, and the desktop's font density. The manager check and the frame query both read their
 * answers through ReadLongs, which accepts a property only in the expected type and size. No state
 * is kept here between calls; what is written lives on the server as properties of the window.
 */
#include "backend/sdl/sdl_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace plat::backend::sdl {

namespace {

// The answer to a frame request comes within a round trip or two of the manager; one that
// has not answered in this long is taken to have no frame to tell of.
constexpr auto kFrameAnswerWait = std::chrono::milliseconds(300);

// The 32-bit values of a CARDINAL or WINDOW property (as longs, Xlib's format 32), or none.
bool ReadLongs(Display* display, ::Window window, Atom property, Atom type, long* out,
               unsigned long count) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, static_cast<long>(count), False, type,
                         &actualType, &format, &items, &after, &data) != Success)
    return false;
  // A missing property still counts as Success, with type None and no items, so the reply itself
  // has to be checked.
  bool ok = data != nullptr && actualType == type && format == 32 && items == count;
  if (ok)
    for (unsigned long i = 0; i < count; ++i) out[i] = reinterpret_cast<long*>(data)[i];
  // Xlib can allocate a buffer even for an empty or mismatched reply, so it is freed whether or
  // not the values were used.
  if (data != nullptr) XFree(data);
  return ok;
}

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr long kHintsFunctions = 1L << 0;
constexpr long kHintsDecorations = 1L << 1;
// Bit 0 of either mask means "all" and turns the other bits into exclusions, so it must stay clear
// here.
constexpr long kFuncResize = 1L << 1, kFuncMove = 1L << 2, kFuncMinimize = 1L << 3,
               kFuncMaximize = 1L << 4, kFuncClose = 1L << 5;
constexpr long kDecorBorder = 1L << 1, kDecorResizeH = 1L << 2, kDecorTitle = 1L << 3,
               kDecorMenu = 1L << 4, kDecorMinimize = 1L << 5, kDecorMaximize = 1L << 6;

}  // namespace

bool WindowManagerRuns(_XDisplay* display) {
  if (display == nullptr) return false;
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  long child = 0;
  if (!ReadLongs(display, DefaultRootWindow(display), check, XA_WINDOW, &child, 1) || child == 0)
    return false;
  // The manager's own window names itself too; a stale property of a manager that is gone
  // does not.
  long again = 0;
  return ReadLongs(display, static_cast<::Window>(child), check, XA_WINDOW, &again, 1) &&
         again == child;
}

std::optional<FrameExtents> RequestFrameExtents(_XDisplay* display, unsigned long window) {
  if (display == nullptr || window == 0) return std::nullopt;
  Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  // The manager selects these masks on the root window, so the request goes there, while the event
  // names the window it concerns.
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  auto until = std::chrono::steady_clock::now() + kFrameAnswerWait;
  for (;;) {
    long values[4] = {0, 0, 0, 0};
    // The property is ordered left, right, top, bottom and the result takes left, top, right,
    // bottom: 1, 2, 30, 4 becomes {1, 30, 2, 4}. A property already present returns on the first
    // pass.
    if (ReadLongs(display, window, extents, XA_CARDINAL, values, 4))
      return FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[2]),
                          static_cast<int>(values[1]), static_cast<int>(values[3])};
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return std::nullopt;
    // A short nap between readings: the property appears once the manager has read the
    // request.
    poll(nullptr, 0, 5);
  }
}

void SetWindowDecor(_XDisplay* display, unsigned long window, const WindowDecor& decor) {
  if (display == nullptr || window == 0) return;
  if (decor.dialog) {
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialog), 1);
  }
  // Moving, border and title are granted to every window. With a system menu and minimize box
  // added, functions become 4+32+8 = 44 and decorations 2+8+16+32 = 58.
  long functions = kFuncMove;
  long decorations = kDecorBorder | kDecorTitle;
  if (decor.systemMenu) {
    functions |= kFuncClose;
    decorations |= kDecorMenu;
  }
  if (decor.minimizeBox) {
    functions |= kFuncMinimize;
    decorations |= kDecorMinimize;
  }
  if (decor.maximizeBox) {
    functions |= kFuncMaximize;
    decorations |= kDecorMaximize;
  }
  if (decor.sizable) {
    functions |= kFuncResize;
    decorations |= kDecorResizeH;
  }
  // Format 32 data is passed as longs, even where a long has 64 bits. The last two fields stay
  // zero because the flags do not announce them.
  long hints[5] = {kHintsFunctions | kHintsDecorations, functions, decorations, 0, 0};
  Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(display);
}

void CoverArea(_XDisplay* display, unsigned long window, int x, int y, int width, int height) {
  // X rejects a zero size, and a negative one would turn huge as unsigned, so both become 1.
  XMoveResizeWindow(display, window, x, y, static_cast<unsigned>(std::max(width, 1)),
                    static_cast<unsigned>(std::max(height, 1)));
  XRaiseWindow(display, window);
  XFlush(display);
}

std::optional<double> XftDpi(_XDisplay* display) {
  // The string belongs to Xlib and must not be freed.
  const char* text = XGetDefault(display, "Xft", "dpi");
  if (text == nullptr) return std::nullopt;
  char* end = nullptr;
  double dpi = std::strtod(text, &end);
  // Text without a leading number is refused, and the negated test also catches NaN.
  if (end == text || !(dpi > 0)) return std::nullopt;
  return dpi;
}

}  // namespace plat::backend::sdl

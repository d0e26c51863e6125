// The SDL backend: every shown top-level window is a host window that shows the part of the
// window's surface inside its frame and below its caption (the host draws its own title bar
// and frame), presented at most about 60 times a second; host input arrives through
// sdl_input; the clock is the monotonic clock. It is built as a module of its own
// (sdl_module.h) and calls nothing of the platform: what it needs of a window comes with the
// window it presents, and the pixel conversion and the drawing count with its options.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backend/backend.h"
#include "backend/sdl/sdl_module.h"
#include "backend/sdl/sdl_x11.h"

namespace plat::backend {

// Opens the display; nullptr with `error` set when SDL cannot.
std::unique_ptr<Backend> MakeSdlBackend(const SdlOptions& options, std::string* error);

namespace sdl {

// How long a request for input may rest waiting for host input: only once a polling loop
// has asked kQuietPolls times in a row, finding nothing and with nothing drawn in between,
// and then longer the longer the loop stays quiet, up to kLongestRest milliseconds (a pause
// or a frame delay polls the clock between its requests, so it ends at most that late). A
// single empty request never rests (the byte source drains the queue after every refill),
// nor one while USER still holds messages. Host input ends a rest at once.
class IdleRest {
 public:
  static constexpr int kQuietPolls = 8;
  static constexpr int kLongestRest = 8;
  // One request for input: `emptyPolls` requests in a row before it found nothing, and
  // `drawCount` is GDI's count of drawing calls so far. Returns the rest in milliseconds,
  // 0 for none.
  int Step(bool queueBusy, int emptyPolls, std::uint64_t drawCount);

 private:
  int quiet_ = 0;
  std::uint64_t lastDraw_ = 0;
};

// How the host shows a top-level window.
struct HostView {
  RECT area{0, 0, 0, 0};   // the part of the window's surface the host window shows
  bool decorated = false;  // the host draws a title bar and frame around it
  bool fullScreen = false;
};

// `outer` is the window's outer rectangle and `client` its client area, both in screen
// coordinates; `menuHeight` the height of its menu bar (0 without one). A window with a
// caption is shown from below the caption and inside the frame, in a decorated host window;
// one without a caption is shown whole, undecorated. A window whose client area covers the
// screen is shown full screen: the part of it on the screen.
HostView ComputeHostView(const RECT& outer, const RECT& client, int menuHeight, bool caption,
                         SIZE screen);

// How the desktop frames host windows: whether a window manager runs, and the frame it puts
// around a decorated window (its title bar in the top side).
struct DesktopFrame {
  bool managed = false;
  FrameExtents extents;
};

// The program's screen: the host's usable area, less whatever the manager's frame around a
// sizable window with a caption takes beyond the platform's own frame and caption
// (`sizingFrame` on each side, `captionHeight` above), so that a window the program fits to
// its screen fits on the desktop with the manager's frame around it.
SIZE ProgramScreen(SIZE usable, const DesktopFrame& frame, int sizingFrame, int captionHeight);

// Where the host window's client area goes for a platform window whose outer rectangle is
// `outer` (program coordinates; the program's screen starts at `origin` of the desktop).
// Decorated under a manager, the manager's frame takes the place of the platform's own:
// its outer corner lies where the platform window's does. Otherwise the host window shows
// the view's part where the platform drew it.
// At `scale`, every platform pixel is a scale x scale block on the desktop: the platform's
// coordinates are multiplied by it, the manager's frame is the desktop's own size.
POINT HostClientPos(const HostView& view, const RECT& outer, POINT origin,
                    const DesktopFrame& frame, int scale = 1);

// The most a window is scaled by.
constexpr int kMaxScale = 8;

// The scale windows are shown at: `asked` (--scale) when it is not 0; else GDK_SCALE's value
// `gdkScale` when that is a whole number from 1 on; else the X resource Xft.dpi divided by
// 96, rounded, when it is set; else 1. Never below 1 nor above kMaxScale.
int ChooseScale(int asked, const char* gdkScale, std::optional<double> xftDpi);

}  // namespace sdl
}  // namespace plat::backend

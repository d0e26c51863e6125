// What the SDL backend asks of X11 directly, where SDL 2.26 has no call for it: whether a
// window manager runs, the frame it will put around a window (before the window is shown),
// and a window's kind and the buttons of its title bar as the manager shows them.
#pragma once

#include <optional>

struct _XDisplay;

namespace plat::backend::sdl {

// The thickness of a manager's frame on each side of a window's client area (the top side
// holds its title bar).
struct FrameExtents {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// A window manager that follows the desktop conventions (_NET_SUPPORTING_WM_CHECK) runs.
bool WindowManagerRuns(_XDisplay* display);

// Asks the manager for the frame it would give the unmapped window `window`
// (_NET_REQUEST_FRAME_EXTENTS) and waits a moment for its answer in _NET_FRAME_EXTENTS.
std::optional<FrameExtents> RequestFrameExtents(_XDisplay* display, unsigned long window);

// How the manager is to treat a top-level window: its kind (a dialog is transient for its
// owner and of the dialog type, _NET_WM_WINDOW_TYPE_DIALOG) and the title bar's buttons and
// the frame's functions its styles give (_MOTIF_WM_HINTS). Set before the window is shown.
struct WindowDecor {
  bool dialog = false;
  bool systemMenu = false;
  bool minimizeBox = false;
  bool maximizeBox = false;
  bool sizable = false;
};
void SetWindowDecor(_XDisplay* display, unsigned long window, const WindowDecor& decor);

// Moves and sizes `window` to the area given and raises it (full screen where no manager
// runs to do it).
void CoverArea(_XDisplay* display, unsigned long window, int x, int y, int width, int height);

// The desktop's font resolution, the X resource Xft.dpi (as the server's resource database
// held it when the display was opened); nothing when it is not set or not a number.
std::optional<double> XftDpi(_XDisplay* display);

}  // namespace plat::backend::sdl

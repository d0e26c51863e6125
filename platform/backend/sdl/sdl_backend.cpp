#include "backend/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "backend/sdl/sdl_input.h"
#include "backend/sdl/x11_clipboard.h"
#include "core/rect.h"
#include "gdi/surface.h"
#include "win16/user.h"

// The module's entry point (sdl_module.h).
extern "C" __attribute__((visibility("default"))) plat::backend::Backend* qw_sdl_backend_open(
    const plat::backend::SdlOptions& options, std::string* error) {
  return plat::backend::MakeSdlBackend(options, error).release();
}

namespace plat::backend {

namespace sdl {

int IdleRest::Step(bool queueBusy, int emptyPolls, std::uint64_t drawCount) {
  bool drew = drawCount != lastDraw_;
  lastDraw_ = drawCount;
  if (queueBusy || emptyPolls == 0 || drew) {
    quiet_ = 0;
    return 0;
  }
  // The rest doubles for every kQuietPolls quiet requests: 1, 2, 4... milliseconds.
  constexpr int kLongestRun = kQuietPolls * 8;
  if (quiet_ < kLongestRun) ++quiet_;
  if (quiet_ < kQuietPolls) return 0;
  int rest = 1 << std::min(quiet_ / kQuietPolls - 1, 6);
  return std::min(rest, kLongestRest);
}

HostView ComputeHostView(const RECT& outer, const RECT& client, int menuHeight, bool caption,
                         SIZE screen) {
  HostView view;
  int width = std::max(0, static_cast<int>(outer.right - outer.left));
  int height = std::max(0, static_cast<int>(outer.bottom - outer.top));
  bool clientShown = client.right > client.left && client.bottom > client.top;
  if (clientShown && client.left <= 0 && client.top <= 0 && client.right >= screen.cx &&
      client.bottom >= screen.cy) {
    view.fullScreen = true;
    view.area = RECT{-outer.left, -outer.top, screen.cx - outer.left, screen.cy - outer.top};
  } else if (caption) {
    view.decorated = true;
    int border = client.left - outer.left;
    int top = client.top - outer.top - menuHeight;
    view.area = RECT{border, top, width - border, height - border};
  } else {
    view.area = RECT{0, 0, width, height};
  }
  // Within the surface, and never empty: a host window has at least one pixel.
  view.area.left = std::clamp(static_cast<int>(view.area.left), 0, std::max(width - 1, 0));
  view.area.top = std::clamp(static_cast<int>(view.area.top), 0, std::max(height - 1, 0));
  view.area.right =
      std::clamp(static_cast<int>(view.area.right), static_cast<int>(view.area.left) + 1,
                 std::max(width, static_cast<int>(view.area.left) + 1));
  view.area.bottom =
      std::clamp(static_cast<int>(view.area.bottom), static_cast<int>(view.area.top) + 1,
                 std::max(height, static_cast<int>(view.area.top) + 1));
  return view;
}

SIZE ProgramScreen(SIZE usable, const DesktopFrame& frame, int sizingFrame, int captionHeight) {
  if (!frame.managed) return usable;
  const FrameExtents& e = frame.extents;
  int extraX = std::max(0, e.left + e.right - 2 * sizingFrame);
  int extraY = std::max(0, e.top + e.bottom - captionHeight - 2 * sizingFrame);
  return SIZE{std::max(1, static_cast<int>(usable.cx) - extraX),
              std::max(1, static_cast<int>(usable.cy) - extraY)};
}

POINT HostClientPos(const HostView& view, const RECT& outer, POINT origin,
                    const DesktopFrame& frame, int scale) {
  if (view.decorated && frame.managed)
    return POINT{origin.x + outer.left * scale + frame.extents.left,
                 origin.y + outer.top * scale + frame.extents.top};
  return POINT{origin.x + (outer.left + view.area.left) * scale,
               origin.y + (outer.top + view.area.top) * scale};
}

int ChooseScale(int asked, const char* gdkScale, std::optional<double> xftDpi) {
  if (asked > 0) return std::min(asked, kMaxScale);
  if (gdkScale != nullptr && *gdkScale != '\0') {
    char* end = nullptr;
    long value = std::strtol(gdkScale, &end, 10);
    // A value that is no whole number from 1 on is passed over, as GTK does.
    if (*end == '\0' && value >= 1) return static_cast<int>(std::min<long>(value, kMaxScale));
  }
  if (xftDpi && *xftDpi > 0) {
    // Rounded to the nearest: 144 dpi (1.5) is 2, 120 dpi (1.25) stays 1.
    double n = std::floor(*xftDpi / 96.0 + 0.5);
    return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxScale)));
  }
  return 1;
}

}  // namespace sdl

namespace {

using sdl::HostView;

// At most about 60 presentations a second.
constexpr DWORD kFrameInterval = 16;
// How long the end of the program waits for a clipboard manager to take the picture.
constexpr std::chrono::milliseconds kClipboardHandOver{2000};

struct HostWindow {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  bool shown = false;
  bool fullScreen = false;
  bool wasIconic = false;  // the platform window was minimised at the last presentation
  bool hostMinimized = false;
  bool hostMaximized = false;
  // The host window's place and size as last set or reported (screen coordinates).
  POINT hostPos{0, 0};
  SIZE hostSize{0, 0};
  // The host geometry the platform was last asked to follow (a Place event).
  bool placed = false;
  POINT placedPos{0, 0};
  SIZE placedSize{0, 0};
  bool placePending = false;
  // The platform window at its last presentation.
  bool presented = false;
  PresentedWindow state;
  bool popup = false;  // a host popup: never decorated, never focused by the manager
  std::string title;   // the host title as last set
  RECT rect{0, 0, 0, 0};
  HostView view;
  // What was last shown, so an unchanged window is not shown again.
  bool dirty = true;
  std::uint64_t drawnAt = 0;  // GDI's drawing count when the surface was last compared
  gdi::PixelBytes bits;
  std::vector<std::uint32_t> colors;   // an indexed surface's table: its pixels' values
  std::vector<std::uint32_t> palette;  // 8 bits: the system palette's colours
};

class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(const SdlOptions& options)
      : options_(options), start_(std::chrono::steady_clock::now()) {}

  ~SdlBackend() override {
    desktopClipboard_.HandOver(kClipboardHandOver);
    for (auto& [hwnd, host] : windows_)
      if (host.window != nullptr) SDL_DestroyWindow(host.window);
    windows_.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  bool Open(std::string* error) {
    // The program ends on SIGINT as any other; the desktop's compositor stays on.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Window surfaces go to the screen directly (shared memory on X11), not through a GL
    // renderer: the pixels are shown one to one, and no GL driver is loaded for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // On X alone (DISPLAY named, no WAYLAND_DISPLAY) only the X11 driver is tried: when the
    // X server cannot be reached, SDL would probe Wayland next, and the Wayland library
    // writes its own complaint about XDG_RUNTIME_DIR to standard error before the program
    // can say what went wrong. SDL_VIDEODRIVER, when set, still chooses.
    auto named = [](const char* variable) {
      const char* value = std::getenv(variable);
      return value != nullptr && *value != '\0';
    };
    bool xOnly = !named("SDL_VIDEODRIVER") && named("DISPLAY") && !named("WAYLAND_DISPLAY");
    if (xOnly) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      if (error != nullptr)
        *error = xOnly ? std::string("no display: the X display ") + std::getenv("DISPLAY") +
                             " cannot be opened"
                       : std::string("no display: ") + SDL_GetError();
      return false;
    }
    // Without a reachable display SDL falls back to drivers that show nothing (offscreen,
    // dummy): a viewer nobody can see would wait for input for ever. Those are taken only
    // when asked for by name in SDL_VIDEODRIVER.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    std::string name = driver != nullptr ? driver : "";
    if ((name == "offscreen" || name == "dummy" || name == "evdev") &&
        (asked == nullptr || name != asked)) {
      SDL_Quit();
      if (error != nullptr) *error = "no display: no X11 or Wayland display could be opened";
      return false;
    }
    // The program's screen is the desktop's usable area (less the panels, _NET_WORKAREA),
    // made smaller by what a manager's frame takes beyond the platform's own.
    SIZE usable = screen_;
    SDL_Rect bounds;
    SDL_DisplayMode mode;
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
      origin_ = POINT{bounds.x, bounds.y};
      usable = SIZE{bounds.w, bounds.h};
    } else if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      usable = SIZE{mode.w, mode.h};
    }
    LearnDesktopFrame();
    scale_ = sdl::ChooseScale(options_.scale, std::getenv("GDK_SCALE"),
                              x11Display_ != nullptr ? sdl::XftDpi(x11Display_) : std::nullopt);
    // At scale N the program's screen is the usable area divided by N: its frame and caption
    // take N times their size on the desktop, the manager's frame its own.
    SIZE host = sdl::ProgramScreen(usable, desktop_, options_.sizingFrame * scale_,
                                   options_.captionHeight * scale_);
    screen_ = SIZE{std::max(1, static_cast<int>(host.cx) / scale_),
                   std::max(1, static_cast<int>(host.cy) / scale_)};
    // The desktop clipboard and the bell need an X display; without one (Wayland alone)
    // the clipboard stays the program's own and the beep is silent.
    x11_ = desktopClipboard_.Open();
    return true;
  }

  // Whether a manager runs and the frame it gives a sizable window, asked of the manager
  // for a window that is never shown (no window flashes on the desktop).
  void LearnDesktopFrame() {
    SDL_Window* probe =
        SDL_CreateWindow("", 0, 0, 100, 100, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (probe == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(probe, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
      x11Display_ = info.info.x11.display;
      desktop_.managed = sdl::WindowManagerRuns(x11Display_);
      if (desktop_.managed) {
        auto extents = sdl::RequestFrameExtents(x11Display_, info.info.x11.window);
        if (extents) desktop_.extents = *extents;
      }
    }
    SDL_DestroyWindow(probe);
  }

  DWORD Ticks() override {
    auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }

  void Poll(bool queueBusy, int emptyPolls, std::vector<Event>& out) override {
    // A rest that ends with nothing from the host has just read the host's queue: it is
    // not read a second time (each reading costs the X connection a few system calls).
    bool rested = false;
    if (int rest = idle_.Step(queueBusy, emptyPolls, options_.drawCount()); rest > 0)
      rested = Rest(rest);
    if (!rested) SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      if (event.type == SDL_WINDOWEVENT) HostWindowEvent(event.window);
      std::size_t before = out.size();
      input_.Translate(
          event, [this](Uint32 id) { return InfoOf(id); }, static_cast<Uint16>(SDL_GetModState()),
          out);
      // The dropped file's name is the reader's to free; so is the text of a dropped text.
      if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        // The press's age on SDL's clock moved to ours; an age past a minute is taken as a
        // clock that went wrong, and the press as new.
        Uint32 age = SDL_GetTicks() - event.button.timestamp;
        if (age > 60000) age = 0;
        for (std::size_t i = before; i < out.size(); ++i) out[i].time = Ticks() - age;
      }
    }
    input_.Flush(out);
    for (auto& [hwnd, host] : windows_) MaybePlace(hwnd, host, out);
    // Nor is the clipboard's connection, which the rest watched as well.
    if (!rested) desktopClipboard_.Pump();
  }

  // Waits up to `ms` milliseconds (-1: for ever) until the host sends something; true when
  // nothing came. On X11 the wait is one poll of the display connections, SDL's and the
  // desktop clipboard's (another program asking for the clipboard wakes the program too):
  // a short rest of a polling loop costs one system call, where SDL's own wait reads the
  // connection many times over. Events already read and queued count as something.
  bool Rest(int ms) {
    if (x11Display_ == nullptr) return SDL_WaitEventTimeout(nullptr, ms) == 0;
    if (QLength(x11Display_) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
        desktopClipboard_.HasQueued())
      return false;
    // The clipboard's PNG worker saying it is done wakes it too (a descriptor of -1 is
    // left out of the poll).
    pollfd fds[3] = {{ConnectionNumber(x11Display_), POLLIN, 0},
                     {desktopClipboard_.ConnectionFd(), POLLIN, 0},
                     {desktopClipboard_.ReadyFd(), POLLIN, 0}};
    return poll(fds, 3, ms) == 0;
  }

  // Blocks in the host's event wait until input comes, with no periodic wake-up. Only the
  // caller's limit (the script's next command) and a drawing the frame rate has not let
  // through yet set a time to wake.
  void WaitForInput(DWORD limit) override {
    constexpr int kForever = -1;
    if (limit == 0) return;
    int wait = limit == kNoLimit ? kForever : static_cast<int>(std::min<DWORD>(limit, 0x7FFFFFFF));
    if (presentOwed_) {
      DWORD since = Ticks() - lastPresent_;
      if (since >= kFrameInterval) return;
      int untilPresent = static_cast<int>(kFrameInterval - since);
      wait = wait == kForever ? untilPresent : std::min(wait, untilPresent);
    }
    // SDL's queue is read first: what arrived since the last reading is not waited for.
    SDL_PumpEvents();
    Rest(wait);
  }

  bool WantsPresent() override {
    DWORD now = Ticks();
    if (presentedOnce_ && now - lastPresent_ < kFrameInterval) {
      presentOwed_ = true;  // WaitForInput wakes to present once the interval is over
      return false;
    }
    presentedOnce_ = true;
    presentOwed_ = false;
    lastPresent_ = now;
    return true;
  }

  void Present(const PresentedWindow& window, const gdi::Surface& surface) override {
    HWND hwnd = window.hwnd;
    const RECT& rect = window.rect;
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) it->second.state = window;
    if (!window.visible) {
      if (it != windows_.end()) Conceal(it->second);
      return;
    }
    HostView view = ViewOf(window);
    if (it == windows_.end()) {
      HostWindow created;
      created.state = window;
      if (!Create(hwnd, view, rect, created)) return;
      it = windows_.emplace(hwnd, std::move(created)).first;
    }
    HostWindow& host = it->second;
    if (host.title != window.title && titles_.find(hwnd) == titles_.end()) {
      host.title = window.title;
      SDL_SetWindowTitle(host.window, Windows1252Title(host.title).c_str());
    }
    bool firstShown = !host.shown;
    Reveal(host);
    // Without a manager SDL hands every window it shows the host focus; a popup must not
    // keep it: it goes back to the active window.
    if (firstShown && host.popup && !desktop_.managed) focusOwed_ = true;
    Arrange(host, view, rect);
    Draw(host, surface);
    if (focusOwed_ && window.active && !host.popup) {
      focusOwed_ = false;
      SDL_SetWindowInputFocus(host.window);
    }
  }

  void SetTitle(HWND hwnd, const std::string& text) override {
    titles_[hwnd] = text;
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) {
      it->second.title = text;
      SDL_SetWindowTitle(it->second.window, Windows1252Title(text).c_str());
    }
  }

  // A window that held the host focus is gone: the focus goes to the window the platform
  // activates, once that is presented (with or without a manager; without one, X would
  // leave the focus nowhere).
  void WindowDestroyed(HWND hwnd) override {
    titles_.erase(hwnd);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    if (SDL_GetKeyboardFocus() == it->second.window || it->second.popup) focusOwed_ = true;
    SDL_DestroyWindow(it->second.window);
    windows_.erase(it);
  }

  // The X bell: SDL has none, and an audio device is not opened for a beep.
  void Beep() override { desktopClipboard_.Bell(); }

  bool OffersClipboard() override { return x11_; }
  void SetClipboard(ClipboardImage&& image) override { desktopClipboard_.Offer(std::move(image)); }

  SIZE ScreenSize() override { return screen_; }

 private:
  static std::string Windows1252Title(const std::string& text) {
    return sdl::Windows1252ToUtf8(text);
  }

  HostView ViewOf(const PresentedWindow& window) const {
    bool caption = (window.style & WS_CAPTION) == WS_CAPTION;
    return sdl::ComputeHostView(window.rect, window.client, window.menuHeight, caption, screen_);
  }

  POINT HostPosOf(const HostWindow& host, const HostView& view, const RECT& rect) const {
    POINT pos = sdl::HostClientPos(view, rect, origin_, desktop_, scale_);
    POINT shift = OwnerShift(host);
    return POINT{pos.x + shift.x, pos.y + shift.y};
  }
  // Around a decorated window a manager's frame takes the place of the platform's frame and
  // caption, so the window's menu bar and client area lie elsewhere on the desktop than the
  // platform's screen has them (at scale N, N times the platform's part less the manager's).
  // A popup (a menu, a drop-down list) moves as much as its nearest decorated owner does,
  // so that it is where the platform put it beside that window.
  POINT OwnerShift(const HostWindow& host) const {
    if (!host.popup || !desktop_.managed) return POINT{0, 0};
    HWND owner = host.state.owner;
    for (std::size_t hops = 0; owner != 0 && hops < windows_.size(); ++hops) {
      auto it = windows_.find(owner);
      if (it == windows_.end()) break;
      const HostWindow& o = it->second;
      if (o.view.decorated)
        return POINT{desktop_.extents.left - static_cast<int>(o.view.area.left) * scale_,
                     desktop_.extents.top - static_cast<int>(o.view.area.top) * scale_};
      owner = o.state.owner;
    }
    return POINT{0, 0};
  }
  SIZE HostSizeOf(const HostView& view) const {
    return SIZE{Width(view.area) * scale_, Height(view.area) * scale_};
  }

  // A top-level window with an owner and no caption (a menu popup, a drop-down list) is a
  // host popup that the manager never decorates nor focuses; one with an owner and a
  // caption (a dialog, a message box) is a dialog transient for its owner's host window;
  // the rest are ordinary windows. The title bar shows the buttons the styles give.
  bool Create(HWND hwnd, const HostView& view, const RECT& rect, HostWindow& host) {
    const DWORD style = host.state.style;
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    host.popup = host.state.owner != 0 && !caption;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (!view.decorated) flags |= SDL_WINDOW_BORDERLESS;
    if (host.popup) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    POINT pos = HostPosOf(host, view, rect);
    SIZE size = HostSizeOf(view);
    auto title = titles_.find(hwnd);
    host.title = title != titles_.end() ? title->second : host.state.title;
    // A manager places a new window's frame, not its client area, at the position asked
    // for (SDL learns the frame only once the window is shown, and moves the client area
    // from then on).
    POINT at = pos;
    if (view.decorated && desktop_.managed)
      at = POINT{pos.x - desktop_.extents.left, pos.y - desktop_.extents.top};
    host.window =
        SDL_CreateWindow(Windows1252Title(host.title).c_str(), at.x, at.y, size.cx, size.cy, flags);
    if (host.window == nullptr) return false;
    host.id = SDL_GetWindowID(host.window);
    host.hostPos = pos;
    host.hostSize = size;
    host.rect = rect;
    host.view = view;
    if (!host.popup && view.decorated) {
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (SDL_GetWindowWMInfo(host.window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        sdl::WindowDecor decor;
        decor.dialog = host.state.owner != 0;
        decor.systemMenu = (style & WS_SYSMENU) != 0;
        decor.minimizeBox = (style & WS_MINIMIZEBOX) != 0;
        decor.maximizeBox = (style & WS_MAXIMIZEBOX) != 0;
        decor.sizable = (style & WS_THICKFRAME) != 0;
        sdl::SetWindowDecor(info.info.x11.display, info.info.x11.window, decor);
      }
    }
    // A dialog or message box stays above its owner on the desktop (WM_TRANSIENT_FOR).
    if (HWND owner = host.state.owner; owner != 0 && !host.popup) {
      auto o = windows_.find(owner);
      if (o != windows_.end()) SDL_SetWindowModalFor(host.window, o->second.window);
    }
    return true;
  }

  // The platform window is hidden or minimised.
  void Conceal(HostWindow& host) {
    if (host.state.iconic) {
      host.wasIconic = true;
      if (!host.hostMinimized) {
        host.hostMinimized = true;
        SDL_MinimizeWindow(host.window);
      }
    } else if (host.shown) {
      if (SDL_GetKeyboardFocus() == host.window || host.popup) focusOwed_ = true;
      SDL_HideWindow(host.window);
      host.shown = false;
    }
  }

  void Reveal(HostWindow& host) {
    if (!host.shown) {
      SDL_ShowWindow(host.window);
      host.shown = true;
      host.dirty = true;
    }
    // The platform restored a window it had minimised. (A host window the user has just
    // minimised stays so until the platform window has followed.)
    if (host.wasIconic) {
      host.wasIconic = false;
      if (host.hostMinimized) {
        host.hostMinimized = false;
        SDL_RestoreWindow(host.window);
      }
    }
  }

  // The host window follows the platform window's place, size and full-screen state.
  void Arrange(HostWindow& host, const HostView& view, const RECT& rect) {
    bool changed = !host.presented || !SameRect(host.rect, rect) ||
                   !SameRect(host.view.area, view.area) || host.view.fullScreen != view.fullScreen;
    host.presented = true;
    host.rect = rect;
    host.view = view;
    if (changed) host.dirty = true;
    if (view.fullScreen != host.fullScreen) {
      host.fullScreen = view.fullScreen;
      SDL_SetWindowFullscreen(host.window, view.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      // Without a manager nobody acts on SDL's request for full screen (_NET_WM_STATE): the
      // X window covers the display itself, and returns to its place when it ends (below,
      // as the platform window's place differs from the display's).
      SDL_Rect bounds;
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (view.fullScreen && !desktop_.managed && SDL_GetDisplayBounds(0, &bounds) == 0 &&
          SDL_GetWindowWMInfo(host.window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        sdl::CoverArea(info.info.x11.display, info.info.x11.window, bounds.x, bounds.y, bounds.w,
                       bounds.h);
        host.hostPos = POINT{bounds.x, bounds.y};
        host.hostSize = SIZE{bounds.w, bounds.h};
      }
      host.dirty = true;
    }
    if (host.fullScreen) return;
    POINT pos = HostPosOf(host, view, rect);
    SIZE size = HostSizeOf(view);
    if (host.hostMaximized) {
      // The desktop decides the size of a maximised window; the platform window, once it
      // is maximised too, is asked once to take that size.
      // (The host's new size may have reached the platform before its maximise did, which
      // then took the platform's own maximised size: it is asked again.)
      if (host.state.zoomed && (size.cx != host.hostSize.cx || size.cy != host.hostSize.cy)) {
        host.placePending = true;
        host.placed = false;
      }
      return;
    }
    if (size.cx != host.hostSize.cx || size.cy != host.hostSize.cy) {
      SDL_SetWindowSize(host.window, size.cx, size.cy);
      host.hostSize = size;
    }
    if (pos.x != host.hostPos.x || pos.y != host.hostPos.y) {
      SDL_SetWindowPosition(host.window, pos.x, pos.y);
      host.hostPos = pos;
    }
  }

  // Shows the surface's part in the host window when anything changed since last time.
  void Draw(HostWindow& host, const gdi::Surface& surface) {
    std::vector<std::uint32_t> palette;
    if (surface.bitsPerPixel == 8) PaletteProbe(palette);
    // Nothing was drawn anywhere since this window was last shown: no pixel can differ,
    // and a quiet loop's presentations cost no comparison of the whole surface.
    std::uint64_t drawCount = options_.drawCount();
    if (!host.dirty && host.drawnAt == drawCount && host.palette == palette) return;
    host.drawnAt = drawCount;
    // An indexed surface shows what its indices and its table say together: a drawing may
    // change either alone (a fill of the whole surface changes only the table).
    if (!host.dirty && host.bits == surface.bits && host.colors == surface.colors &&
        host.palette == palette)
      return;
    SDL_Surface* target = SDL_GetWindowSurface(host.window);
    if (target == nullptr) return;
    options_.surfaceToRgb(surface, rgb_);
    if (rgb_.size() <
        static_cast<std::size_t>(surface.width) * static_cast<std::size_t>(surface.height))
      return;
    host.bits = surface.bits;
    host.colors = surface.colors;
    host.palette = std::move(palette);
    host.dirty = false;
    const RECT& a = host.view.area;
    const int n = scale_;
    int width = std::min({Width(a), target->w / n, surface.width - static_cast<int>(a.left)});
    int height = std::min({Height(a), target->h / n, surface.height - static_cast<int>(a.top)});
    // A host window larger than the platform's (the desktop sized it) is black beyond it.
    if (width * n < target->w || height * n < target->h) SDL_FillRect(target, nullptr, 0);
    if (width <= 0 || height <= 0) {
      SDL_UpdateWindowSurface(host.window);
      return;
    }
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* src =
          rgb_.data() +
          static_cast<std::size_t>(a.top + y) * static_cast<std::size_t>(surface.width) +
          static_cast<std::size_t>(a.left);
      auto* dst = static_cast<std::uint8_t*>(target->pixels) +
                  static_cast<std::ptrdiff_t>(y) * n * target->pitch;
      if (n == 1) {
        SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB888, src, width * 4, target->format->format,
                          dst, target->pitch);
        continue;
      }
      ScaleLine(src, width, n, *target, dst);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    SDL_UpdateWindowSurface(host.window);
  }

  // One line of `width` platform pixels as `n` lines of n x n blocks (nearest neighbour) at
  // `dst`, in the target's format; the caller keeps width * n and the n lines within it.
  void ScaleLine(const std::uint32_t* src, int width, int n, const SDL_Surface& target,
                 std::uint8_t* dst) {
    const std::size_t bytes = target.format->BytesPerPixel;
    line_.resize(static_cast<std::size_t>(width) * bytes);
    SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB888, src, width * 4, target.format->format,
                      line_.data(), static_cast<int>(line_.size()));
    std::uint8_t* out = dst;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* pixel = line_.data() + static_cast<std::size_t>(x) * bytes;
      for (int k = 0; k < n; ++k, out += bytes) std::memcpy(out, pixel, bytes);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * n * bytes;
    for (int k = 1; k < n; ++k)
      std::memcpy(dst + static_cast<std::ptrdiff_t>(k) * target.pitch, dst, rowBytes);
  }

  // The colours of the 256 system palette entries, to notice a realisation that changed
  // how an 8-bit surface looks without changing its pixels.
  void PaletteProbe(std::vector<std::uint32_t>& out) const {
    gdi::Surface probe;
    probe.width = 256;
    probe.height = 1;
    probe.bitsPerPixel = 8;
    probe.stride = 256;
    probe.bits.resize(256);  // no table: direct system palette indices
    for (int i = 0; i < 256; ++i)
      probe.bits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    options_.surfaceToRgb(probe, out);
  }

  HWND HwndOf(Uint32 id) const {
    for (const auto& [hwnd, host] : windows_)
      if (host.id == id) return hwnd;
    return 0;
  }

  std::optional<sdl::HostWindowInfo> InfoOf(Uint32 id) {
    // The window's state as USER last presented it (a destroyed window has no host window).
    HWND hwnd = HwndOf(id);
    if (hwnd == 0) return std::nullopt;
    const HostWindow& host = windows_.at(hwnd);
    sdl::HostWindowInfo info;
    info.hwnd = hwnd;
    info.offset = POINT{host.view.area.left, host.view.area.top};
    info.scale = scale_;
    info.iconic = host.state.iconic;
    info.zoomed = host.state.zoomed;
    info.enabled = host.state.enabled;
    info.fullScreen = host.fullScreen;
    return info;
  }

  // What the host reports of its windows' state and geometry.
  void HostWindowEvent(const SDL_WindowEvent& we) {
    HWND hwnd = HwndOf(we.windowID);
    if (hwnd == 0) return;
    HostWindow& host = windows_.at(hwnd);
    switch (we.event) {
      case SDL_WINDOWEVENT_EXPOSED: host.dirty = true; break;
      case SDL_WINDOWEVENT_MINIMIZED: host.hostMinimized = true; break;
      case SDL_WINDOWEVENT_MAXIMIZED: host.hostMaximized = true; break;
      case SDL_WINDOWEVENT_RESTORED:
        host.hostMinimized = false;
        host.hostMaximized = false;
        host.dirty = true;
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        host.dirty = true;
        if (host.fullScreen) break;
        if (we.data1 != host.hostSize.cx || we.data2 != host.hostSize.cy) {
          host.hostSize = SIZE{we.data1, we.data2};
          host.placePending = true;
        }
        break;
      case SDL_WINDOWEVENT_MOVED:
        if (host.fullScreen) break;
        if (we.data1 != host.hostPos.x || we.data2 != host.hostPos.y) {
          host.hostPos = POINT{we.data1, we.data2};
          host.placePending = true;
        }
        break;
      default: break;
    }
  }

  // The user moved or resized a host window: the platform window follows, once for each
  // geometry the host reports (a window that keeps to a size of its own is not asked again).
  void MaybePlace(HWND hwnd, HostWindow& host, std::vector<Event>& out) {
    if (!host.placePending) return;
    host.placePending = false;
    if (!host.presented || host.fullScreen || host.hostMinimized) return;
    if (host.placed && host.placedPos.x == host.hostPos.x && host.placedPos.y == host.hostPos.y &&
        host.placedSize.cx == host.hostSize.cx && host.placedSize.cy == host.hostSize.cy)
      return;
    POINT pos = HostPosOf(host, host.view, host.rect);
    SIZE size = HostSizeOf(host.view);
    if (pos.x == host.hostPos.x && pos.y == host.hostPos.y && size.cx == host.hostSize.cx &&
        size.cy == host.hostSize.cy)
      return;
    host.placed = true;
    host.placedPos = host.hostPos;
    host.placedSize = host.hostSize;
    Event e;
    e.kind = EventKind::Place;
    e.target = TargetKind::Window;
    e.window = hwnd;
    // The inverse of HostPosOf: the platform window's outer corner for the host's place.
    // (At a scale above 1, a host change of less than a platform pixel moves nothing.)
    e.x = host.rect.left + (host.hostPos.x - pos.x) / scale_;
    e.y = host.rect.top + (host.hostPos.y - pos.y) / scale_;
    e.width = Width(host.rect) + (host.hostSize.cx - size.cx) / scale_;
    e.height = Height(host.rect) + (host.hostSize.cy - size.cy) / scale_;
    out.push_back(e);
  }

  SdlOptions options_;
  std::chrono::steady_clock::time_point start_;
  SIZE screen_{640, 480};
  std::map<HWND, HostWindow> windows_;
  std::map<HWND, std::string> titles_;
  sdl::InputTranslator input_;
  sdl::X11Clipboard desktopClipboard_;
  bool x11_ = false;
  sdl::IdleRest idle_;
  std::vector<std::uint32_t> rgb_;
  Display* x11Display_ = nullptr;   // the X connection under SDL
  POINT origin_{0, 0};              // the program's screen's corner on the desktop
  int scale_ = 1;                   // desktop pixels for one platform pixel, each way
  std::vector<std::uint8_t> line_;  // one scaled line in the host window's pixel format
  sdl::DesktopFrame desktop_;
  bool focusOwed_ = false;  // the host focus goes to the active window at its presentation
  bool presentedOnce_ = false;
  bool presentOwed_ = false;  // a presentation was held back by the frame rate
  DWORD lastPresent_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(const SdlOptions& options, std::string* error) {
  if (options.version != kSdlModuleVersion || options.surfaceToRgb == nullptr ||
      options.drawCount == nullptr) {
    if (error != nullptr)
      *error = "the SDL backend module is of version " + std::to_string(kSdlModuleVersion) +
               ", the program wants version " + std::to_string(options.version);
    return nullptr;
  }
  auto backend = std::make_unique<SdlBackend>(options);
  if (!backend->Open(error)) return nullptr;
  return backend;
}

}  // namespace plat::backend

// The backend under USER: the clock, host input, presentation of top-level windows, the beep
// and the screen size. Two implementations: headless (virtual clock, input from a script) and
// SDL (real windows). USER asks for input at every PeekMessage and GetMessage; the backend
// hands back events, which USER turns into messages or carries out (script actions).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win16/platform.h"
#include "win16/types.h"
#include "win16/user.h"

namespace plat::gdi {
struct Surface;
}

namespace plat::backend {

enum class EventKind : std::uint8_t {
  KeyDown,     // vk, modifiers
  KeyUp,       // vk, modifiers
  Char,        // ch
  MouseDown,   // button, x, y, modifiers (USER decides which presses make double clicks)
  MouseUp,     // button, x, y, modifiers
  MouseMove,   // x, y, modifiers
  SysCommand,  // sysCommand (SC_CLOSE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE)
  Command,     // script: WM_COMMAND id to the main window
  Menu,        // script: choose menu item id as a user would
  Snap,        // script: write the target window (or its client area) to path as PNG
  Clipboard,   // script: write the clipboard's CF_DIB to path as BMP
  Place,       // host: the user moved or resized `window`; x, y, width, height of its new
               // outer rectangle in screen coordinates
  Wheel,       // notches of the mouse wheel at x, y (as a mouse event), modifiers
  FocusLost,   // host: the keyboard focus went to another program
  DropFiles,   // files dropped on the target at x, y (client coordinates): host `paths`
};

// Modifier bits of input events.
constexpr std::uint8_t kShift = 0x01;
constexpr std::uint8_t kCtrl = 0x02;
constexpr std::uint8_t kAlt = 0x04;

enum class MouseButton : std::uint8_t { Left, Right };

// Which window an event is for.
enum class TargetKind : std::uint8_t {
  Focus,    // keyboard input: the focus window (else the active window, else the main one)
  Main,     // the main window (the first top-level window created)
  Active,   // the active top-level window
  Control,  // control `controlId` of the active window (a dialog)
  Window,   // a host window: `window`, coordinates relative to its outer rectangle
  Screen,   // the whole screen (the script's `snap screen`)
};

struct Event {
  EventKind kind = EventKind::KeyDown;
  TargetKind target = TargetKind::Focus;
  HWND window = 0;
  int controlId = 0;
  int vk = 0;
  std::uint8_t modifiers = 0;
  char ch = 0;
  // Mouse position: client coordinates of the target for Main/Active/Control; outer
  // rectangle coordinates of `window` for Window.
  int x = 0;
  int y = 0;
  MouseButton button = MouseButton::Left;
  // MouseDown: when the host saw the press, on the backend's clock (Ticks), so that presses
  // read late in one batch keep their time apart; none: the time it is handled.
  std::optional<DWORD> time;
  WPARAM sysCommand = 0;
  int id = 0;               // Command, Menu
  std::string path;         // Snap, Clipboard
  std::vector<std::string> paths;  // DropFiles: absolute host paths, in the drop's order
  bool clientOnly = false;  // Snap: the client area only
  int width = 0;            // Place
  int height = 0;
  // Wheel: notches rolled toward the user (down, or right with Shift or a sideways wheel)
  // when positive, away from the user when negative.
  int notches = 0;
  bool sideways = false;  // Wheel: a sideways wheel (or tilt), not the common one
  // KeyUp of Alt or F10: the key's press came to the program with no other key, click or
  // loss of focus since. A release whose press went elsewhere (the desktop kept Alt+Tab)
  // is not alone and does not enter the menu.
  bool alone = true;
};

// What a backend needs of a top-level window it presents, handed over with its pixels, so
// the backend never asks USER about its windows.
struct PresentedWindow {
  HWND hwnd = 0;
  HWND owner = 0;           // a dialog's or message box's owner, else 0
  RECT rect{0, 0, 0, 0};    // the outer rectangle, screen coordinates
  RECT client{0, 0, 0, 0};  // the client area, screen coordinates
  int menuHeight = 0;       // the menu bar's height, 0 without one
  DWORD style = 0;          // the window's WS_ styles
  bool visible = false;     // shown and not minimised
  bool iconic = false;
  bool zoomed = false;
  bool enabled = true;
  bool active = false;  // the active window: the host focus belongs here
  std::string title;    // the caption, Windows-1252
};

// The picture the clipboard holds, as the host desktop is offered it: the CF_DIB as a BMP
// file (file header and the DIB) and its pixels. Empty: the clipboard holds no CF_DIB.
struct ClipboardImage {
  std::vector<std::uint8_t> bmp;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB, top row first
};

// No limit on a wait for input.
constexpr DWORD kNoLimit = 0xFFFFFFFFu;

class Backend {
 public:
  virtual ~Backend() = default;

  // Milliseconds since start, 32-bit.
  virtual DWORD Ticks() = 0;
  // One request for input (every PeekMessage and GetMessage). Appends the events to deliver
  // now and never waits for them. `queueBusy`: USER still holds messages for the program;
  // `emptyPolls`: how many requests in a row found nothing, so a real backend may rest a
  // little once a polling loop has gone idle (a single empty request must never wait).
  virtual void Poll(bool queueBusy, int emptyPolls, std::vector<Event>& out) = 0;
  // GetMessage found nothing to return: let time pass until input may arrive, at most
  // `limit` milliseconds of a real clock.
  virtual void WaitForInput(DWORD limit) = 0;
  // Whether Present is wanted now (a real backend limits the frame rate).
  virtual bool WantsPresent() { return false; }
  // Shows a top-level window's pixels (or hides the window when it is not visible).
  virtual void Present(const PresentedWindow& /*window*/, const gdi::Surface& /*surface*/) {}
  virtual void SetTitle(HWND /*window*/, const std::string& /*text*/) {}
  virtual void WindowDestroyed(HWND /*window*/) {}
  virtual void Beep() {}
  // Whether the host desktop is offered the clipboard's picture (SetClipboard is called).
  virtual bool OffersClipboard() { return false; }
  // The clipboard changed (at CloseClipboard): the picture it now holds, or none. The
  // backend may take the image's buffers: a big picture's bytes are not copied again.
  virtual void SetClipboard(ClipboardImage&& /*image*/) {}
  virtual SIZE ScreenSize() = 0;
};

// The backend in use. Before Initialize this is a headless backend with default settings,
// so a lone unit test can call into USER straight away.
Backend& Current();
// Builds the backend that `config` asks for (reading its script); false with a message on
// standard error when the script cannot be read.
bool Initialize(const Config& config);
void Shutdown();

// How the backend ends the program when a script has run out and the program keeps running
// (status 3). Tests replace it; the default writes the trace's exit event and exits.
void SetExitHandler(std::function<void(int status)> handler);
void RequestExit(int status);

// The character a virtual key gives on the US layout (with Shift and Ctrl), as
// TranslateMessage makes it, or 0. A host backend uses it to tell which of its own text
// events TranslateMessage will already produce.
inline int CharOfKey(int vk, bool shift, bool ctrl) {
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return vk - 'A' + 1;
    return shift ? vk : vk + 32;
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') {
    constexpr char kShifted[] = ")!@#$%^&*(";
    return shift ? kShifted[vk - '0'] : vk;
  }
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_TAB: return '\t';
    case VK_BACK: return 0x08;
    default: return 0;
  }
}

}  // namespace plat::backend

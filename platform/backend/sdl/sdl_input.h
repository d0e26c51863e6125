// Host input of the SDL backend: SDL events become the backend's events, keys as Windows
// virtual keys, text as Windows-1252 characters, mouse positions in the platform window's
// outer rectangle, and the host's close, minimise, maximise and restore as system commands.
// Kept apart from presentation, and free of SDL calls, so it can be tested without a display.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"

namespace plat::backend::sdl {

// The Windows virtual key of an SDL key, or 0 for a key the platform does not use.
int VirtualKey(SDL_Keycode key, SDL_Scancode scancode);
// The backend's modifier bits of an SDL modifier state.
std::uint8_t Modifiers(Uint16 mod);
// The character the platform's TranslateMessage makes of a key (US layout), or 0.
int TranslatedChar(int vk, bool shift, bool ctrl);

// UTF-8 to Windows-1252 bytes: characters 1252 cannot carry (and control characters) are
// dropped.
std::string Utf8ToWindows1252(std::string_view utf8);
// Windows-1252 bytes to UTF-8 (host window titles).
std::string Windows1252ToUtf8(std::string_view text);

// What input translation needs to know of the platform window behind a host window.
struct HostWindowInfo {
  HWND hwnd = 0;
  POINT offset{0, 0};  // where the host window's pixel (0,0) lies in the outer rectangle
  bool iconic = false;
  bool zoomed = false;
  bool enabled = true;
  bool fullScreen = false;  // shown full screen by the host
  int scale = 1;            // host pixels for one platform pixel, each way
};

class InputTranslator {
 public:
  using Lookup = std::function<std::optional<HostWindowInfo>(Uint32 windowId)>;

  // Appends the events that one SDL event gives. `mod` is the keyboard's modifier state
  // at the time (mouse events carry none of their own). Window geometry and exposure are
  // the presentation's business and give nothing here.
  void Translate(const SDL_Event& event, const Lookup& lookup, Uint16 mod, std::vector<Event>& out);
  // The end of one reading of the host's queue: gives what Translate held back.
  void Flush(std::vector<Event>& out);

 private:
  void TranslateKey(const SDL_KeyboardEvent& key, std::vector<Event>& out);

  // A bare Alt (or F10): the menu key went down and nothing else came since. Its release
  // is held until the end of the reading it came in, since the host reports the loss of
  // focus that ended it (Alt+Tab) only after the release it makes up for the keys held.
  int armedKey_ = 0;
  bool holding_ = false;
  Event held_;

  // The key pressed last, so the text it produces is not given twice: the platform's
  // TranslateMessage already makes the US-layout characters of virtual keys.
  int lastVk_ = 0;
  // The pointer's last position over a host window (outer rectangle coordinates): the
  // host's drop events say where nothing was dropped, so a drop is placed there.
  HWND pointerWindow_ = 0;
  POINT pointer_{0, 0};
  // The files of a drop between its begin and its end, and the window it is for.
  std::vector<std::string> dropped_;
  HWND dropWindow_ = 0;
  bool lastShift_ = false;
  bool lastCtrl_ = false;
};

}  // namespace plat::backend::sdl

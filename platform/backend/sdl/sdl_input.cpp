#include "backend/sdl/sdl_input.h"

#include <array>

#include "win16/user.h"

namespace plat::backend::sdl {

namespace {

// Code page 1252, bytes 0x80..0x9F; 0 marks the five unassigned bytes. The rest of the code
// page is ISO 8859-1, which maps to the same code points.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The 1252 byte of a code point, or 0 when there is none.
unsigned char ByteOfCodePoint(std::uint32_t cp) {
  if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF))
    return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < kCp1252High.size(); ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return 0;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Virtual keys of the punctuation keys (US layout), as Windows numbers them.
int PunctuationKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
  }
}

// A host position in platform pixels (rounded down: a position left of or above the host
// window, while a button is held, stays outside the platform window too).
int Unscaled(int host, int scale) {
  if (scale <= 1) return host;
  return host >= 0 ? host / scale : -((-host + scale - 1) / scale);
}

Event SysCommand(HWND hwnd, WPARAM command) {
  Event e;
  e.kind = EventKind::SysCommand;
  e.target = TargetKind::Window;
  e.window = hwnd;
  e.sysCommand = command;
  return e;
}

void TranslateWindowEvent(const SDL_WindowEvent& we, const HostWindowInfo& info,
                          std::vector<Event>& out) {
  switch (we.event) {
    case SDL_WINDOWEVENT_CLOSE:
      // A window that a modal box has disabled cannot be closed, as on Windows.
      if (info.enabled) out.push_back(SysCommand(info.hwnd, SC_CLOSE));
      break;
    // The host reports its state changes, including those the platform asked for; only a
    // change the platform window has not made yet becomes a system command. The host's
    // own state changes while it shows a window full screen are not the user's.
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!info.iconic) out.push_back(SysCommand(info.hwnd, SC_MINIMIZE));
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      if (!info.zoomed && !info.fullScreen) out.push_back(SysCommand(info.hwnd, SC_MAXIMIZE));
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (info.iconic || (info.zoomed && !info.fullScreen))
        out.push_back(SysCommand(info.hwnd, SC_RESTORE));
      break;
    default: break;
  }
}

}  // namespace

int VirtualKey(SDL_Keycode key, SDL_Scancode scancode) {
  // Letters follow the layout (their key codes are the letters the layout prints); the
  // digit row is taken by position, as Windows numbers it '0'..'9' on every layout.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + (key - SDLK_KP_1);  // VK_NUMPAD1..
  switch (key) {
    case SDLK_KP_0: return 0x60;         // VK_NUMPAD0
    case SDLK_KP_MULTIPLY: return 0x6A;  // VK_MULTIPLY
    case SDLK_KP_PLUS: return 0x6B;      // VK_ADD
    case SDLK_KP_MINUS: return 0x6D;     // VK_SUBTRACT
    case SDLK_KP_PERIOD: return 0x6E;    // VK_DECIMAL
    case SDLK_KP_DIVIDE: return 0x6F;    // VK_DIVIDE
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: return VK_MENU;
    // The right Alt key is AltGr on most layouts: it chooses characters, so it is neither
    // a key of its own nor an Alt modifier here.
    default: return PunctuationKey(key);
  }
}

std::uint8_t Modifiers(Uint16 mod) {
  std::uint8_t out = 0;
  if (mod & KMOD_SHIFT) out |= kShift;
  if (mod & KMOD_CTRL) out |= kCtrl;
  if (mod & KMOD_LALT) out |= kAlt;
  return out;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) {
      ++i;  // a stray or cut-off byte
      continue;
    }
    std::uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    i += valid ? static_cast<std::size_t>(length) : 1;
    if (!valid) continue;
    if (unsigned char b = ByteOfCodePoint(cp); b != 0) out += static_cast<char>(b);
  }
  return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    std::uint32_t cp = b;
    if (b >= 0x80 && b < 0xA0) cp = kCp1252High[b - 0x80] != 0 ? kCp1252High[b - 0x80] : 0xFFFD;
    AppendUtf8(out, cp);
  }
  return out;
}

void InputTranslator::TranslateKey(const SDL_KeyboardEvent& key, std::vector<Event>& out) {
  int vk = VirtualKey(key.keysym.sym, key.keysym.scancode);
  if (vk == 0) return;
  Event e;
  e.kind = key.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
  e.target = TargetKind::Focus;
  e.vk = vk;
  e.modifiers = Modifiers(key.keysym.mod);
  bool menuKey = vk == VK_MENU || vk == VK_F10;
  if (e.kind == EventKind::KeyDown) {
    lastVk_ = vk;
    lastShift_ = (e.modifiers & kShift) != 0;
    lastCtrl_ = (e.modifiers & kCtrl) != 0;
    if (!menuKey)
      armedKey_ = 0;
    else if (key.repeat == 0)
      armedKey_ = vk;
    out.push_back(e);
    return;
  }
  if (!menuKey) {
    out.push_back(e);
    return;
  }
  e.alone = armedKey_ == vk;
  armedKey_ = 0;
  if (e.alone) {
    held_ = e;
    holding_ = true;
    return;
  }
  out.push_back(e);
}

void InputTranslator::Flush(std::vector<Event>& out) {
  if (!holding_) return;
  holding_ = false;
  out.push_back(held_);
}

void InputTranslator::Translate(const SDL_Event& event, const Lookup& lookup, Uint16 mod,
                                std::vector<Event>& out) {
  // The loss of focus right after a held menu key's release shows the release was the
  // host's doing: not alone.
  bool focusLost =
      event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
  if (holding_ && focusLost) held_.alone = false;
  Flush(out);
  // A click, the wheel, or a change of the window's state or focus between the menu key's
  // press and its release makes the key not alone; the pointer's motion and the host's
  // redrawing do not (keys count in TranslateKey).
  bool interrupts = false;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: interrupts = true; break;
    case SDL_WINDOWEVENT:
      interrupts = event.window.event != SDL_WINDOWEVENT_EXPOSED &&
                   event.window.event != SDL_WINDOWEVENT_MOVED &&
                   event.window.event != SDL_WINDOWEVENT_ENTER &&
                   event.window.event != SDL_WINDOWEVENT_LEAVE;
      break;
    default: break;
  }
  if (interrupts) armedKey_ = 0;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(event.key, out); return;
    case SDL_TEXTINPUT: {
      int expected = CharOfKey(lastVk_, lastShift_, lastCtrl_);
      lastVk_ = 0;
      std::string text = Utf8ToWindows1252(event.text.text);
      for (std::size_t i = 0; i < text.size(); ++i) {
        auto ch = static_cast<unsigned char>(text[i]);
        if (i == 0 && expected != 0 && ch == expected) continue;  // TranslateMessage makes it
        Event e;
        e.kind = EventKind::Char;
        e.target = TargetKind::Focus;
        e.ch = static_cast<char>(ch);
        e.modifiers = Modifiers(mod);
        out.push_back(e);
      }
      return;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool motion = event.type == SDL_MOUSEMOTION;
      Uint32 windowId = motion ? event.motion.windowID : event.button.windowID;
      std::optional<HostWindowInfo> info = lookup(windowId);
      if (!info) return;
      Event e;
      e.target = TargetKind::Window;
      e.window = info->hwnd;
      e.modifiers = Modifiers(mod);
      if (motion) {
        e.kind = EventKind::MouseMove;
        e.x = Unscaled(event.motion.x, info->scale) + info->offset.x;
        e.y = Unscaled(event.motion.y, info->scale) + info->offset.y;
        pointerWindow_ = info->hwnd;
        pointer_ = POINT{e.x, e.y};
      } else {
        if (event.button.button == SDL_BUTTON_LEFT)
          e.button = MouseButton::Left;
        else if (event.button.button == SDL_BUTTON_RIGHT)
          e.button = MouseButton::Right;
        else
          return;  // the platform knows two buttons
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        e.kind = down ? EventKind::MouseDown : EventKind::MouseUp;
        // SDL's click count is left aside: its double-click radius is far wider than
        // Windows' rectangle, and USER decides double clicks from the presses.
        e.x = Unscaled(event.button.x, info->scale) + info->offset.x;
        e.y = Unscaled(event.button.y, info->scale) + info->offset.y;
      }
      out.push_back(e);
      return;
    }
    case SDL_MOUSEWHEEL: {
      std::optional<HostWindowInfo> info = lookup(event.wheel.windowID);
      if (!info) return;
      // SDL counts notches away from the user (and to the right) as positive; a flipped
      // (natural) direction is turned back, so a notch means what the user's finger did.
      int sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      Event e;
      e.kind = EventKind::Wheel;
      e.target = TargetKind::Window;
      e.window = info->hwnd;
      e.x = Unscaled(event.wheel.mouseX, info->scale) + info->offset.x;
      e.y = Unscaled(event.wheel.mouseY, info->scale) + info->offset.y;
      e.modifiers = Modifiers(mod);
      if (event.wheel.y != 0) {
        e.notches = -sign * event.wheel.y;
        out.push_back(e);
      }
      if (event.wheel.x != 0) {
        e.notches = sign * event.wheel.x;
        e.sideways = true;
        out.push_back(e);
      }
      return;
    }
    case SDL_DROPBEGIN:
      dropped_.clear();
      dropWindow_ = 0;
      if (auto info = lookup(event.drop.windowID)) dropWindow_ = info->hwnd;
      return;
    case SDL_DROPFILE:
      // A file without a begin (an older host) is a drop of its own.
      if (event.drop.file != nullptr) dropped_.emplace_back(event.drop.file);
      if (dropWindow_ == 0)
        if (auto info = lookup(event.drop.windowID)) dropWindow_ = info->hwnd;
      return;
    case SDL_DROPCOMPLETE: {
      if (dropWindow_ == 0)
        if (auto info = lookup(event.drop.windowID)) dropWindow_ = info->hwnd;
      if (dropWindow_ != 0 && !dropped_.empty()) {
        Event e;
        e.kind = EventKind::DropFiles;
        e.target = TargetKind::Window;
        e.window = dropWindow_;
        if (pointerWindow_ == dropWindow_) {
          e.x = pointer_.x;
          e.y = pointer_.y;
        }
        e.paths = std::move(dropped_);
        out.push_back(std::move(e));
      }
      dropped_.clear();
      dropWindow_ = 0;
      return;
    }
    case SDL_WINDOWEVENT: {
      if (focusLost) {
        Event e;
        e.kind = EventKind::FocusLost;
        out.push_back(e);
      }
      std::optional<HostWindowInfo> info = lookup(event.window.windowID);
      if (info) TranslateWindowEvent(event.window, *info, out);
      return;
    }
    default: return;
  }
}

}  // namespace plat::backend::sdl

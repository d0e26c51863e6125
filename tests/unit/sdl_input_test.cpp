// The SDL backend's decisions that need no display: SDL keys as virtual keys, host text as
// Windows-1252 characters given once, mouse positions and host window commands, when an idle
// polling loop may rest, which part of a window the host shows and where on the desktop; and
// that the module refuses a program of another interface version.

#include "backend/sdl/sdl_input.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/sdl_module.h"
#include "win16/windows.h"

namespace {

using plat::backend::Event;
using plat::backend::EventKind;
using plat::backend::TargetKind;
namespace sdl = plat::backend::sdl;

TEST(SdlKeys, SdlKeysMapToTheirVirtualKeys) {
  struct Case {
    SDL_Keycode key;
    SDL_Scancode scancode;
    int vk;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 'A'},
      {SDLK_z, SDL_SCANCODE_Z, 'Z'},
      // A letter follows the layout: the key where a US keyboard has Q prints A on AZERTY.
      {SDLK_a, SDL_SCANCODE_Q, 'A'},
      {SDLK_0, SDL_SCANCODE_0, '0'},
      {SDLK_9, SDL_SCANCODE_9, '9'},
      // The digit row goes by position, whatever the layout prints on it.
      {SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},
      {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
      {SDLK_F10, SDL_SCANCODE_F10, VK_F10},
      {SDLK_F12, SDL_SCANCODE_F12, VK_F12},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
      {SDLK_UP, SDL_SCANCODE_UP, VK_UP},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT},
      {SDLK_HOME, SDL_SCANCODE_HOME, VK_HOME},
      {SDLK_END, SDL_SCANCODE_END, VK_END},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, VK_INSERT},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
      {SDLK_TAB, SDL_SCANCODE_TAB, VK_TAB},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
      {SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0x6B},
      {SDLK_MINUS, SDL_SCANCODE_MINUS, 0xBD},
      // AltGr chooses characters; a key the platform has no use for gives nothing.
      {SDLK_RALT, SDL_SCANCODE_RALT, 0},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sdl::VirtualKey(c.key, c.scancode), c.vk) << SDL_GetKeyName(c.key);
}

TEST(SdlKeys, ModifiersAreShiftControlAndTheLeftAlt) {
  EXPECT_EQ(sdl::Modifiers(KMOD_NONE), 0);
  EXPECT_EQ(sdl::Modifiers(KMOD_LSHIFT | KMOD_RCTRL), plat::backend::kShift | plat::backend::kCtrl);
  EXPECT_EQ(sdl::Modifiers(KMOD_RSHIFT | KMOD_LALT), plat::backend::kShift | plat::backend::kAlt);
  EXPECT_EQ(sdl::Modifiers(KMOD_RALT | KMOD_NUM | KMOD_CAPS), 0);
}

TEST(SdlText, Windows1252CarriesLatin1AndItsOwnSigns) {
  EXPECT_EQ(sdl::Utf8ToWindows1252("Az 9~"), "Az 9~");
  EXPECT_EQ(sdl::Utf8ToWindows1252("\xC3\xA9\xC3\xBF"), "\xE9\xFF");          // é ÿ
  EXPECT_EQ(sdl::Utf8ToWindows1252("\xE2\x82\xAC\xE2\x80\x94"), "\x80\x97");  // € —
  // What 1252 cannot carry, control characters and broken sequences are dropped.
  EXPECT_EQ(sdl::Utf8ToWindows1252("a\xE6\x97\xA5"
                                   "b\xF0\x9F\x98\x80"
                                   "c"),
            "abc");
  EXPECT_EQ(sdl::Utf8ToWindows1252("a\x80\x7F\tb\xC3"), "ab");
  EXPECT_EQ(sdl::Utf8ToWindows1252("\xC3(x"), "(x");
  EXPECT_EQ(sdl::Windows1252ToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(sdl::Windows1252ToUtf8("\x81"), "\xEF\xBF\xBD");  // unassigned
}

SDL_Event Key(Uint32 type, SDL_Keycode key, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

class Translation : public ::testing::Test {
 protected:
  std::vector<Event> Run(const SDL_Event& e, Uint16 mod = KMOD_NONE) {
    std::vector<Event> out;
    translator.Translate(
        e,
        [this](Uint32 id) -> std::optional<sdl::HostWindowInfo> {
          if (id != kWindowId) return std::nullopt;
          return info;
        },
        mod, out);
    return out;
  }
  std::vector<char> Chars(const std::vector<Event>& events) {
    std::vector<char> chars;
    for (const Event& e : events)
      if (e.kind == EventKind::Char) chars.push_back(e.ch);
    return chars;
  }
  static constexpr Uint32 kWindowId = 7;
  static constexpr HWND kHwnd = 0x1234;
  sdl::InputTranslator translator;
  sdl::HostWindowInfo info{kHwnd, POINT{4, 40}, false, false, true, false};
};

TEST_F(Translation, KeysGoToTheFocusWithTheirModifiers) {
  auto down = Run(Key(SDL_KEYDOWN, SDLK_o, SDL_SCANCODE_O, KMOD_LCTRL));
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].kind, EventKind::KeyDown);
  EXPECT_EQ(down[0].target, TargetKind::Focus);
  EXPECT_EQ(down[0].vk, 'O');
  EXPECT_EQ(down[0].modifiers, plat::backend::kCtrl);
  auto up = Run(Key(SDL_KEYUP, SDLK_o, SDL_SCANCODE_O));
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].kind, EventKind::KeyUp);
  EXPECT_TRUE(Run(Key(SDL_KEYDOWN, SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK)).empty());
}

// TranslateMessage makes the characters of letters, digits and the like from their keys, so
// the host's text for those keys must not be given a second time; every other character is.
TEST_F(Translation, HostTextGivesOnlyTheCharactersTranslateMessageCannotMake) {
  Run(Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
  EXPECT_TRUE(Chars(Run(Text("a"))).empty());
  Run(Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT));
  EXPECT_TRUE(Chars(Run(Text("A"))).empty());
  Run(Key(SDL_KEYDOWN, SDLK_1, SDL_SCANCODE_1, KMOD_RSHIFT));
  EXPECT_TRUE(Chars(Run(Text("!"))).empty());
  Run(Key(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE));
  EXPECT_TRUE(Chars(Run(Text(" "))).empty());

  Run(Key(SDL_KEYDOWN, SDLK_PERIOD, SDL_SCANCODE_PERIOD));
  EXPECT_EQ(Chars(Run(Text("."))), std::vector<char>{'.'});
  Run(Key(SDL_KEYDOWN, SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH));
  EXPECT_EQ(Chars(Run(Text("\\"))), std::vector<char>{'\\'});
  // A character composed from several keys, or typed with AltGr, has no key of its own.
  EXPECT_EQ(Chars(Run(Text("\xC3\xA9"))), std::vector<char>{'\xE9'});
  // The key's character is skipped once; text after it (an input method's) is given.
  Run(Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
  EXPECT_EQ(Chars(Run(Text("ab"))), std::vector<char>{'b'});
  // Text with no key before it is given whole, even letters.
  EXPECT_EQ(Chars(Run(Text("a"))), std::vector<char>{'a'});
  EXPECT_TRUE(Chars(Run(Text("\xE6\x97\xA5"))).empty());
}

TEST_F(Translation, MouseInputIsInTheWindowsOuterRectangle) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = kWindowId;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 2;
  e.button.x = 10;
  e.button.y = 20;
  auto out = Run(e, KMOD_LSHIFT);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, EventKind::MouseDown);
  EXPECT_EQ(out[0].target, TargetKind::Window);
  EXPECT_EQ(out[0].window, kHwnd);
  EXPECT_EQ(out[0].x, 14);
  EXPECT_EQ(out[0].y, 60);
  EXPECT_EQ(out[0].modifiers, plat::backend::kShift);

  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_RIGHT;
  out = Run(e);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, EventKind::MouseUp);
  EXPECT_EQ(out[0].button, plat::backend::MouseButton::Right);

  e.button.button = SDL_BUTTON_MIDDLE;
  EXPECT_TRUE(Run(e).empty());
  e.button.button = SDL_BUTTON_LEFT;
  e.button.windowID = kWindowId + 1;  // not a window of the platform
  EXPECT_TRUE(Run(e).empty());

  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.windowID = kWindowId;
  m.motion.x = 0;
  m.motion.y = 0;
  out = Run(m);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, EventKind::MouseMove);
  EXPECT_EQ(out[0].x, 4);
  EXPECT_EQ(out[0].y, 40);
}

// At scale 3 every platform pixel is a 3x3 block of the host window: a host position is the
// platform pixel it lies in, for the buttons, the pointer and the wheel; one left of or above
// the host window (while a button is held) stays outside the platform window.
TEST_F(Translation, MousePositionsAreDividedByTheScale) {
  info.scale = 3;
  struct Case {
    Uint32 type;
    int hostX, hostY;
    int x, y;
  } cases[] = {
      {SDL_MOUSEBUTTONDOWN, 0, 0, 4, 40}, {SDL_MOUSEBUTTONDOWN, 2, 5, 4, 41},
      {SDL_MOUSEBUTTONUP, 3, 6, 5, 42},   {SDL_MOUSEMOTION, 299, 152, 103, 90},
      {SDL_MOUSEMOTION, -1, -3, 3, 39},   {SDL_MOUSEMOTION, -4, -7, 2, 37},
      {SDL_MOUSEWHEEL, 31, 62, 14, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hostX) + "," + std::to_string(c.hostY));
    SDL_Event e{};
    e.type = c.type;
    if (c.type == SDL_MOUSEMOTION) {
      e.motion.windowID = kWindowId;
      e.motion.x = c.hostX;
      e.motion.y = c.hostY;
    } else if (c.type == SDL_MOUSEWHEEL) {
      e.wheel.windowID = kWindowId;
      e.wheel.y = 1;
      e.wheel.mouseX = c.hostX;
      e.wheel.mouseY = c.hostY;
    } else {
      e.button.windowID = kWindowId;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = c.hostX;
      e.button.y = c.hostY;
    }
    auto out = Run(e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x, c.x);
    EXPECT_EQ(out[0].y, c.y);
  }
}

// The host's begin, files and end of a drop become one drop at the pointer's last position
// over the window; a drop for no window of the platform gives nothing.
TEST_F(Translation, ADropIsOneEventWithItsFilesAtTheLastPointerPosition) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.windowID = kWindowId;
  m.motion.x = 30;
  m.motion.y = 5;
  Run(m);
  auto drop = [this](Uint32 window, std::vector<char*> files) {
    std::vector<Event> out;
    SDL_Event e{};
    e.drop.windowID = window;
    e.type = SDL_DROPBEGIN;
    auto part = Run(e);
    out.insert(out.end(), part.begin(), part.end());
    for (char* f : files) {
      e.type = SDL_DROPFILE;
      e.drop.file = f;
      part = Run(e);
      out.insert(out.end(), part.begin(), part.end());
    }
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    part = Run(e);
    out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  char a[] = "/home/u/a b.gif";
  char b[] = "/home/u/c.gif";
  auto out = drop(kWindowId, {a, b});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, EventKind::DropFiles);
  EXPECT_EQ(out[0].target, TargetKind::Window);
  EXPECT_EQ(out[0].window, kHwnd);
  EXPECT_EQ(out[0].paths, (std::vector<std::string>{"/home/u/a b.gif", "/home/u/c.gif"}));
  EXPECT_EQ(out[0].x, 34);
  EXPECT_EQ(out[0].y, 45);
  // Each drop has only its own files; one with none, or for another window, gives nothing.
  out = drop(kWindowId, {b});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].paths, std::vector<std::string>{"/home/u/c.gif"});
  EXPECT_TRUE(drop(kWindowId, {}).empty());
  EXPECT_TRUE(drop(kWindowId + 1, {a}).empty());
}

TEST_F(Translation, HostWindowCommandsBecomeSystemCommandsOnce) {
  auto command = [&](Uint8 windowEvent) -> WPARAM {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = kWindowId;
    e.window.event = windowEvent;
    auto out = Run(e);
    if (out.empty()) return 0;
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, EventKind::SysCommand);
    EXPECT_EQ(out[0].window, kHwnd);
    return out[0].sysCommand;
  };
  EXPECT_EQ(command(SDL_WINDOWEVENT_CLOSE), SC_CLOSE);
  EXPECT_EQ(command(SDL_WINDOWEVENT_MINIMIZED), SC_MINIMIZE);
  EXPECT_EQ(command(SDL_WINDOWEVENT_MAXIMIZED), SC_MAXIMIZE);
  EXPECT_EQ(command(SDL_WINDOWEVENT_RESTORED), 0u);  // already restored
  EXPECT_EQ(command(SDL_WINDOWEVENT_EXPOSED), 0u);

  info.iconic = true;  // the platform window has followed the host's minimise already
  EXPECT_EQ(command(SDL_WINDOWEVENT_MINIMIZED), 0u);
  EXPECT_EQ(command(SDL_WINDOWEVENT_RESTORED), SC_RESTORE);
  info.iconic = false;
  info.zoomed = true;
  EXPECT_EQ(command(SDL_WINDOWEVENT_MAXIMIZED), 0u);
  EXPECT_EQ(command(SDL_WINDOWEVENT_RESTORED), SC_RESTORE);
  // The host's own state changes around showing a window full screen are not the user's.
  info.fullScreen = true;
  EXPECT_EQ(command(SDL_WINDOWEVENT_RESTORED), 0u);
  info.zoomed = false;
  EXPECT_EQ(command(SDL_WINDOWEVENT_MAXIMIZED), 0u);
  info.fullScreen = false;
  // A window disabled by a modal box cannot be closed from the host.
  info.enabled = false;
  EXPECT_EQ(command(SDL_WINDOWEVENT_CLOSE), 0u);
}

TEST_F(Translation, WheelNotchesArriveAtThePointerCountedTowardTheUser) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = kWindowId;
  e.wheel.mouseX = 10;
  e.wheel.mouseY = 20;
  struct Case {
    int x, y;
    Uint32 direction;
    int notches;
    bool sideways;
  } cases[] = {
      {0, 1, SDL_MOUSEWHEEL_NORMAL, -1, false},  // away from the user: up
      {0, -2, SDL_MOUSEWHEEL_NORMAL, 2, false},  // toward the user: down
      {0, 1, SDL_MOUSEWHEEL_FLIPPED, 1, false},  // a natural-scrolling device
      {1, 0, SDL_MOUSEWHEEL_NORMAL, 1, true},    // tilted right
  };
  for (const Case& c : cases) {
    e.wheel.x = c.x;
    e.wheel.y = c.y;
    e.wheel.direction = c.direction;
    auto out = Run(e, KMOD_LSHIFT);
    ASSERT_EQ(out.size(), 1u) << c.y;
    EXPECT_EQ(out[0].kind, EventKind::Wheel);
    EXPECT_EQ(out[0].window, kHwnd);
    EXPECT_EQ(out[0].x, 14);
    EXPECT_EQ(out[0].y, 60);
    EXPECT_EQ(out[0].notches, c.notches) << c.x << "," << c.y;
    EXPECT_EQ(out[0].sideways, c.sideways);
    EXPECT_EQ(out[0].modifiers, plat::backend::kShift);
  }
}

// Readings of the host's queue, each a list of SDL events, and what the release of Alt at the
// end says: alone only when its press came and nothing but motion followed.
TEST_F(Translation, AnAltReleaseIsAloneOnlyWhenItsPressCameAndNothingInterrupted) {
  const SDL_Event altDown = Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
  const SDL_Event altUp = Key(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.windowID = kWindowId;
  click.button.button = SDL_BUTTON_LEFT;
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = kWindowId;
  SDL_Event focusLost{};
  focusLost.type = SDL_WINDOWEVENT;
  focusLost.window.windowID = kWindowId;
  focusLost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  const SDL_Event tab = Key(SDL_KEYDOWN, SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LALT);
  struct Case {
    const char* name;
    std::vector<std::vector<SDL_Event>> readings;
    bool alone;
  } cases[] = {
      {"press, release", {{altDown}, {altUp}}, true},
      {"with motion between", {{altDown}, {motion}, {altUp}}, true},
      {"released as the focus went (Alt+Tab)", {{altDown}, {altUp, focusLost}}, false},
      {"a click between", {{altDown}, {click}, {altUp}}, false},
      {"another key between", {{altDown}, {tab}, {altUp}}, false},
      {"the press went elsewhere", {{altUp}}, false},
  };
  for (const Case& c : cases) {
    translator = sdl::InputTranslator{};
    std::vector<Event> all;
    for (const auto& reading : c.readings) {
      for (const SDL_Event& e : reading) {
        auto out = Run(e);
        all.insert(all.end(), out.begin(), out.end());
      }
      translator.Flush(all);
    }
    auto release = std::find_if(all.rbegin(), all.rend(), [](const Event& e) {
      return e.kind == EventKind::KeyUp && e.vk == VK_MENU;
    });
    ASSERT_NE(release, all.rend()) << c.name;
    EXPECT_EQ(release->alone, c.alone) << c.name;
  }
}

TEST(SdlIdle, APollingLoopRestsOnlyAfterSeveralQuietEmptyPollsAndLongerTheLongerItIsQuiet) {
  sdl::IdleRest idle;
  constexpr int n = sdl::IdleRest::kQuietPolls;
  // A message was just taken: this request is the first of a run and never rests.
  EXPECT_EQ(idle.Step(false, 0, 0), 0);
  for (int i = 1; i < n; ++i) EXPECT_EQ(idle.Step(false, i, 0), 0) << i;
  EXPECT_EQ(idle.Step(false, n, 0), 1);
  // The rest grows with the run, never past the longest.
  int last = 1;
  for (int i = n + 1; i < 20 * n; ++i) {
    int rest = idle.Step(false, i, 0);
    EXPECT_GE(rest, last) << i;
    EXPECT_LE(rest, sdl::IdleRest::kLongestRest) << i;
    last = rest;
  }
  EXPECT_EQ(last, sdl::IdleRest::kLongestRest);
  // Something was drawn since the last request: the loop is working, not waiting, and the
  // run starts again from the shortest rest.
  EXPECT_EQ(idle.Step(false, 20 * n, 1), 0);
  for (int i = 1; i < n; ++i) EXPECT_EQ(idle.Step(false, 20 * n + i, 1), 0) << i;
  EXPECT_EQ(idle.Step(false, 21 * n, 1), 1);
  // USER still holds messages, or one was taken: no rest, and the run starts again.
  EXPECT_EQ(idle.Step(true, 21 * n + 1, 1), 0);
  EXPECT_EQ(idle.Step(false, 21 * n + 2, 1), 0);
  EXPECT_EQ(idle.Step(false, 0, 1), 0);
}

TEST(SdlIdle, ALoopThatDrawsBetweenItsPollsNeverRests) {
  sdl::IdleRest idle;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(idle.Step(false, i, static_cast<std::uint64_t>(i)), 0);
}

TEST(SdlView, ACaptionedWindowShowsWhatLiesBelowItsCaptionAndInsideItsFrame) {
  // Frame 4, caption 18, menu bar 18: the client area starts 40 pixels below the top.
  RECT outer{100, 50, 400, 300};
  RECT client{104, 90, 396, 296};
  sdl::HostView v = sdl::ComputeHostView(outer, client, 18, true, SIZE{800, 600});
  EXPECT_TRUE(v.decorated);
  EXPECT_FALSE(v.fullScreen);
  EXPECT_EQ(v.area.left, 4);
  EXPECT_EQ(v.area.top, 22);  // the menu bar is the platform's to draw
  EXPECT_EQ(v.area.right, 296);
  EXPECT_EQ(v.area.bottom, 246);
  // Without a menu the host shows the client area and whatever lies beside it in the frame.
  v = sdl::ComputeHostView(outer, RECT{104, 72, 380, 296}, 0, true, SIZE{800, 600});
  EXPECT_EQ(v.area.top, 22);
  EXPECT_EQ(v.area.right, 296);
}

TEST(SdlView, AWindowWithoutCaptionIsShownWholeAndOneCoveringTheScreenFullScreen) {
  sdl::HostView v =
      sdl::ComputeHostView(RECT{10, 10, 110, 60}, RECT{11, 11, 109, 59}, 0, false, SIZE{800, 600});
  EXPECT_FALSE(v.decorated);
  EXPECT_FALSE(v.fullScreen);
  EXPECT_EQ(v.area.left, 0);
  EXPECT_EQ(v.area.top, 0);
  EXPECT_EQ(v.area.right, 100);
  EXPECT_EQ(v.area.bottom, 50);
  // A window whose frame lies off the screen so that its client area covers all of it:
  // the host shows the part of the window on the screen.
  v = sdl::ComputeHostView(RECT{-4, -4, 804, 604}, RECT{0, 0, 800, 600}, 0, false, SIZE{800, 600});
  EXPECT_TRUE(v.fullScreen);
  EXPECT_EQ(v.area.left, 4);
  EXPECT_EQ(v.area.top, 4);
  EXPECT_EQ(v.area.right, 804);
  EXPECT_EQ(v.area.bottom, 604);
  // One pixel short of the screen is not full screen.
  v = sdl::ComputeHostView(RECT{0, 0, 799, 600}, RECT{0, 0, 799, 600}, 0, false, SIZE{800, 600});
  EXPECT_FALSE(v.fullScreen);
}

// The program's screen and the place of a host window under a manager whose frame is
// larger or smaller than the platform's own (4 on each side, a caption of 20): a window
// fitted to the program's screen fits on the desktop with the manager's frame.
TEST(SdlView, AWindowFittedToTheProgramsScreenFitsWithTheManagersFrame) {
  const SIZE usable{1280, 1000};  // the desktop less a panel of 24 at the top
  const POINT origin{0, 24};
  struct Case {
    const char* name;
    sdl::DesktopFrame frame;
    SIZE screen;
  } cases[] = {
      {"no manager", {false, {}}, {1280, 1000}},
      {"a thin frame", {true, {1, 20, 1, 5}}, {1280, 1000}},
      {"a thick frame", {true, {6, 30, 6, 10}}, {1276, 988}},
  };
  for (const Case& c : cases) {
    SIZE screen = sdl::ProgramScreen(usable, c.frame, 4, 20);
    EXPECT_EQ(screen.cx, c.screen.cx) << c.name;
    EXPECT_EQ(screen.cy, c.screen.cy) << c.name;
    // A window filling the program's screen, as the viewer fits a large picture.
    RECT outer{0, 0, screen.cx, screen.cy};
    RECT client{4, 42, screen.cx - 4, screen.cy - 4};
    sdl::HostView view = sdl::ComputeHostView(outer, client, 18, true, SIZE{10000, 10000});
    POINT at = sdl::HostClientPos(view, outer, origin, c.frame);
    int left = c.frame.managed ? c.frame.extents.left : 4;
    int top = c.frame.managed ? c.frame.extents.top : 24;
    int right = c.frame.managed ? c.frame.extents.right : 0;
    int bottom = c.frame.managed ? c.frame.extents.bottom : 0;
    EXPECT_GE(at.x - left, origin.x) << c.name;
    EXPECT_GE(at.y - top, origin.y) << c.name;
    EXPECT_LE(at.x + (view.area.right - view.area.left) + right, origin.x + usable.cx) << c.name;
    EXPECT_LE(at.y + (view.area.bottom - view.area.top) + bottom, origin.y + usable.cy) << c.name;
  }
}

// At scale 2 a window filling the program's screen (the usable area less the frame's extra,
// halved) fills the desktop's usable area with the manager's frame around it.
TEST(SdlView, AScaledWindowFittedToTheProgramsScreenFitsOnTheDesktop) {
  const SIZE usable{2560, 2000};
  const POINT origin{0, 48};
  const int n = 2;
  for (const sdl::DesktopFrame& frame :
       {sdl::DesktopFrame{false, {}}, sdl::DesktopFrame{true, {12, 60, 12, 20}}}) {
    SCOPED_TRACE(frame.managed ? "managed" : "no manager");
    SIZE host = sdl::ProgramScreen(usable, frame, 4 * n, 20 * n);
    SIZE screen{host.cx / n, host.cy / n};
    RECT outer{0, 0, screen.cx, screen.cy};
    RECT client{4, 42, screen.cx - 4, screen.cy - 4};
    sdl::HostView view = sdl::ComputeHostView(outer, client, 18, true, SIZE{10000, 10000});
    POINT at = sdl::HostClientPos(view, outer, origin, frame, n);
    int left = frame.managed ? frame.extents.left : 4 * n;
    int top = frame.managed ? frame.extents.top : 24 * n;
    int right = frame.managed ? frame.extents.right : 4 * n;
    int bottom = frame.managed ? frame.extents.bottom : 4 * n;
    EXPECT_EQ(at.x - left, origin.x);
    EXPECT_EQ(at.y - top, origin.y);
    EXPECT_LE(at.x + (view.area.right - view.area.left) * n + right, origin.x + usable.cx);
    EXPECT_LE(at.y + (view.area.bottom - view.area.top) * n + bottom, origin.y + usable.cy);
    // Not much smaller either: the program's screen is the desktop's, halved.
    EXPECT_GT(at.x + (view.area.right - view.area.left) * n + right, origin.x + usable.cx - 2 * n);
  }
  // A window of the program at (100, 50) is at twice that on the desktop, past the panel.
  sdl::HostView plain = sdl::ComputeHostView(RECT{100, 50, 200, 90}, RECT{100, 50, 200, 90}, 0,
                                             false, SIZE{1280, 976});
  POINT at = sdl::HostClientPos(plain, RECT{100, 50, 200, 90}, origin, {}, n);
  EXPECT_EQ(at.x, 200);
  EXPECT_EQ(at.y, 148);
}

// The scale from --scale, else GDK_SCALE, else Xft.dpi / 96 rounded, else 1.
TEST(SdlView, TheScaleComesFromTheOptionThenGdkScaleThenXftDpi) {
  struct Case {
    int asked;
    const char* gdk;
    std::optional<double> dpi;
    int scale;
  } cases[] = {
      {3, "2", 192.0, 3},         {8, nullptr, std::nullopt, 8},
      {0, "2", 288.0, 2},         {0, "3", std::nullopt, 3},
      {0, "", 192.0, 2},          {0, "0", 192.0, 2},
      {0, "two", 288.0, 3},       {0, "2x", std::nullopt, 1},
      {0, "40", std::nullopt, 8}, {0, nullptr, 96.0, 1},
      {0, nullptr, 120.0, 1},     {0, nullptr, 144.0, 2},
      {0, nullptr, 192.0, 2},     {0, nullptr, 72.0, 1},
      {0, nullptr, 3000.0, 8},    {0, nullptr, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked) + " " + (c.gdk ? c.gdk : "unset") + " " +
                 (c.dpi ? std::to_string(*c.dpi) : "unset"));
    EXPECT_EQ(sdl::ChooseScale(c.asked, c.gdk, c.dpi), c.scale);
  }
}

TEST(SdlView, TheShownPartStaysInsideTheSurfaceAndIsNeverEmpty) {
  sdl::HostView v =
      sdl::ComputeHostView(RECT{5, 5, 5, 5}, RECT{5, 5, 5, 5}, 0, true, SIZE{800, 600});
  EXPECT_EQ(v.area.left, 0);
  EXPECT_EQ(v.area.top, 0);
  EXPECT_EQ(v.area.right, 1);
  EXPECT_EQ(v.area.bottom, 1);
  // A captioned window too small for its own frame and caption.
  v = sdl::ComputeHostView(RECT{0, 0, 6, 10}, RECT{4, 40, 4, 40}, 18, true, SIZE{800, 600});
  EXPECT_GE(v.area.left, 0);
  EXPECT_LT(v.area.left, v.area.right);
  EXPECT_LE(v.area.right, 6);
  EXPECT_LT(v.area.top, v.area.bottom);
  EXPECT_LE(v.area.bottom, 10);
}

TEST(SdlModuleEntry, AProgramOfAnotherInterfaceVersionIsRefusedWithItsReason) {
  const std::string file = std::string(QW_MODULE_DIR) + "/" + plat::backend::kSdlModuleFile;
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto entry = reinterpret_cast<plat::backend::SdlModuleEntry>(
      dlsym(module, plat::backend::kSdlModuleEntry));
  ASSERT_NE(entry, nullptr);
  plat::backend::SdlOptions options;
  options.version = plat::backend::kSdlModuleVersion + 1;
  options.surfaceToRgb = [](const plat::gdi::Surface&, std::vector<std::uint32_t>&) {};
  options.drawCount = [] { return std::uint64_t{0}; };
  std::string error;
  EXPECT_EQ(entry(options, &error), nullptr);
  EXPECT_NE(error.find("version " + std::to_string(plat::backend::kSdlModuleVersion + 1)),
            std::string::npos)
      << error;
}

}  // namespace

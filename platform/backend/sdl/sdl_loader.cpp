// SDL2 loaded when the SDL backend first calls it, not when the program starts. Linked in,
// the library and the forty-odd desktop and sound libraries under it are mapped and
// relocated by every start, a headless batch conversion too, which then costs about nine
// milliseconds and five megabytes more. The program links to the functions below instead;
// each one looks up its SDL function on first use and calls it. The declarations come from
// SDL's own header, so a definition here that does not match SDL's fails to compile; a new
// SDL call in the backend needs its line here, or the program does not link.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace {

constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

void* Library() {
  static void* const handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The library's function of that name, or null when the library or the name is missing.
template <typename Function>
Function Resolve(Function, const char* name) {
  void* library = Library();
  return library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

}  // namespace

// Calls SDL's function of the same name; `otherwise` is what the call gives without the
// library (SDL_Init then fails, so the backend is not used and nothing else is called).
#define QW_SDL_FORWARD(name, otherwise, ...)            \
  static const auto function = Resolve(&::name, #name); \
  if (function == nullptr) return otherwise;            \
  return function(__VA_ARGS__)

extern "C" {

int SDL_Init(Uint32 flags) {
  QW_SDL_FORWARD(SDL_Init, -1, flags);
}
void SDL_Quit(void) {
  QW_SDL_FORWARD(SDL_Quit, void());
}
void SDL_QuitSubSystem(Uint32 flags) {
  QW_SDL_FORWARD(SDL_QuitSubSystem, void(), flags);
}
const char* SDL_GetError(void) {
  QW_SDL_FORWARD(SDL_GetError, "the SDL2 library (libSDL2-2.0.so.0) could not be loaded");
}
SDL_bool SDL_SetHint(const char* name, const char* value) {
  QW_SDL_FORWARD(SDL_SetHint, SDL_FALSE, name, value);
}
const char* SDL_GetCurrentVideoDriver(void) {
  QW_SDL_FORWARD(SDL_GetCurrentVideoDriver, nullptr);
}
int SDL_GetDesktopDisplayMode(int displayIndex, SDL_DisplayMode* mode) {
  QW_SDL_FORWARD(SDL_GetDesktopDisplayMode, -1, displayIndex, mode);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  QW_SDL_FORWARD(SDL_CreateWindow, nullptr, title, x, y, w, h, flags);
}
void SDL_DestroyWindow(SDL_Window* window) {
  QW_SDL_FORWARD(SDL_DestroyWindow, void(), window);
}
Uint32 SDL_GetWindowID(SDL_Window* window) {
  QW_SDL_FORWARD(SDL_GetWindowID, 0, window);
}
void SDL_ShowWindow(SDL_Window* window) {
  QW_SDL_FORWARD(SDL_ShowWindow, void(), window);
}
void SDL_HideWindow(SDL_Window* window) {
  QW_SDL_FORWARD(SDL_HideWindow, void(), window);
}
void SDL_MinimizeWindow(SDL_Window* window) {
  QW_SDL_FORWARD(SDL_MinimizeWindow, void(), window);
}
void SDL_RestoreWindow(SDL_Window* window) {
  QW_SDL_FORWARD(SDL_RestoreWindow, void(), window);
}
void SDL_SetWindowTitle(SDL_Window* window, const char* title) {
  QW_SDL_FORWARD(SDL_SetWindowTitle, void(), window, title);
}
void SDL_SetWindowSize(SDL_Window* window, int w, int h) {
  QW_SDL_FORWARD(SDL_SetWindowSize, void(), window, w, h);
}
void SDL_SetWindowPosition(SDL_Window* window, int x, int y) {
  QW_SDL_FORWARD(SDL_SetWindowPosition, void(), window, x, y);
}
int SDL_SetWindowModalFor(SDL_Window* modal, SDL_Window* parent) {
  QW_SDL_FORWARD(SDL_SetWindowModalFor, -1, modal, parent);
}
int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
  QW_SDL_FORWARD(SDL_SetWindowFullscreen, -1, window, flags);
}
SDL_Surface* SDL_GetWindowSurface(SDL_Window* window) {
  QW_SDL_FORWARD(SDL_GetWindowSurface, nullptr, window);
}
int SDL_UpdateWindowSurface(SDL_Window* window) {
  QW_SDL_FORWARD(SDL_UpdateWindowSurface, -1, window);
}

int SDL_LockSurface(SDL_Surface* surface) {
  QW_SDL_FORWARD(SDL_LockSurface, -1, surface);
}
void SDL_UnlockSurface(SDL_Surface* surface) {
  QW_SDL_FORWARD(SDL_UnlockSurface, void(), surface);
}
int SDL_FillRect(SDL_Surface* dst, const SDL_Rect* rect, Uint32 color) {
  QW_SDL_FORWARD(SDL_FillRect, -1, dst, rect, color);
}
int SDL_ConvertPixels(int width, int height, Uint32 srcFormat, const void* src, int srcPitch,
                      Uint32 dstFormat, void* dst, int dstPitch) {
  QW_SDL_FORWARD(SDL_ConvertPixels, -1, width, height, srcFormat, src, srcPitch, dstFormat, dst,
                 dstPitch);
}

void SDL_PumpEvents(void) {
  QW_SDL_FORWARD(SDL_PumpEvents, void());
}
int SDL_PeepEvents(SDL_Event* events, int count, SDL_eventaction action, Uint32 minType,
                   Uint32 maxType) {
  QW_SDL_FORWARD(SDL_PeepEvents, -1, events, count, action, minType, maxType);
}
int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  QW_SDL_FORWARD(SDL_WaitEventTimeout, 0, event, timeout);
}
SDL_bool SDL_HasEvents(Uint32 minType, Uint32 maxType) {
  QW_SDL_FORWARD(SDL_HasEvents, SDL_FALSE, minType, maxType);
}
SDL_bool SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info) {
  QW_SDL_FORWARD(SDL_GetWindowWMInfo, SDL_FALSE, window, info);
}
SDL_Keymod SDL_GetModState(void) {
  QW_SDL_FORWARD(SDL_GetModState, KMOD_NONE);
}

}  // extern "C"

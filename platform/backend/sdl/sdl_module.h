// The one interface between the program and the SDL backend module (a shared object beside
// the program, opened with dlopen when a window is needed, so batch and headless runs never
// map SDL or the desktop libraries under it). The module exports one entry point of this
// type under kSdlModuleEntry; the program passes kSdlModuleVersion and the module refuses
// any other, so a module left over from another build is reported, never used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::gdi {
struct Surface;
}

namespace plat::backend {

class Backend;

// Raised whenever this header, backend.h's Backend or Event, or gdi::Surface change shape.
constexpr int kSdlModuleVersion = 3;
constexpr char kSdlModuleEntry[] = "qw_sdl_backend_open";
constexpr char kSdlModuleFile[] = "backend-sdl.so";

// What the module gets from the platform, which owns it: the conversion of a window's
// surface to 0x00RRGGBB pixels (through the system palette at 8 bits), and GDI's count of
// drawing calls so far (a polling loop rests only while nothing is drawn).
struct SdlOptions {
  int version = kSdlModuleVersion;
  void (*surfaceToRgb)(const gdi::Surface& surface, std::vector<std::uint32_t>& out) = nullptr;
  std::uint64_t (*drawCount)() = nullptr;
  // The platform's own frame around a sizable window with a caption (SM_CXFRAME and
  // SM_CYCAPTION), which a manager's frame takes the place of on the desktop.
  int sizingFrame = 4;
  int captionHeight = 20;
  // Every platform pixel is shown as a scale x scale block (1 to 8); 0: the desktop's
  // density chooses (GDK_SCALE, else the X resource Xft.dpi).
  int scale = 0;
};

// Opens the display and returns the backend (the caller owns it), or nullptr with `error`
// set.
using SdlModuleEntry = Backend* (*)(const SdlOptions& options, std::string* error);

}  // namespace plat::backend

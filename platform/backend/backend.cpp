/*
 * Holds the process's one backend and the exit handler in function-local statics. Initialize
 * installs the configured backend and gives its screen size to GDI; Shutdown drops it, and a later
 * Current builds a default headless one.
 */
#include "backend/backend.h"

#include <cstdio>
#include <cstdlib>

#include "backend/headless/headless.h"
#include "backend/module.h"
#include "core/identity.h"
#include "core/trace.h"
#include "gdi/surface.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace plat::backend {

namespace {

std::unique_ptr<Backend>& Instance() {
  static std::unique_ptr<Backend> backend;
  return backend;
}

std::function<void(int)>& ExitHandler() {
  static std::function<void(int)> handler;
  return handler;
}

}  // namespace

Backend& Current() {
  auto& backend = Instance();
  // The reference returned here dangles once Initialize or Shutdown replaces the backend.
  if (!backend) backend = MakeHeadlessBackend(HeadlessOptions{});
  return *backend;
}

bool Initialize(const Config& config) {
  HeadlessOptions options;
  options.screenWidth = config.screenWidth;
  options.screenHeight = config.screenHeight;
  options.batch = !config.batchOutput.empty();
  if (!config.scriptPath.empty()) {
    std::string error;
    options.script = Script::Load(config.scriptPath, &error);
    // Returning here leaves the previous backend installed; a failed SDL open below leaves none.
    if (!options.script) {
      ReportError(error);
      return false;
    }
  }
  if (config.backend == BackendKind::Sdl) {
    std::string error;
    Instance().reset();  // one SDL session at a time
    auto sdl = OpenSdlModule(config.moduleDir, config.scale, std::move(options.script), &error);
    if (!sdl) {
      ReportError(error);
      return false;
    }
    Instance() = std::move(sdl);
  } else {
    Instance() = MakeHeadlessBackend(std::move(options));
  }
  // Asked of the backend because the SDL one is never passed the configured size.
  SIZE screen = Instance()->ScreenSize();
  gdi::SetScreenSize(screen.cx, screen.cy);
  return true;
}

void Shutdown() {
  Instance().reset();
}

void SetExitHandler(std::function<void(int)> handler) {
  ExitHandler() = std::move(handler);
}

void RequestExit(int status) {
  if (ExitHandler()) {
    // A handler may return, so callers must stop by themselves after RequestExit.
    ExitHandler()(status);
    return;
  }
  trace::Event("exit").Int("code", status);
  trace::Close();
  std::exit(status);
}

}  // namespace plat::backend

// Under the headless backend, reading this does not advance time; only input requests do.
DWORD GetTickCount() {
  return plat::backend::Current().Ticks();
}

// The composition root of the platform: starts its layers in their order for a run, stops
// them in the reverse order, and at exit reports to the trace what is still alive. It sits
// above every layer it starts, so that the lowest one (core) includes none of them.
#include <string>

#include "backend/backend.h"
#include "core/budget.h"
#include "core/handles.h"
#include "core/run.h"
#include "core/trace.h"
#include "gdi/surface.h"
#include "kernel/dosfs.h"
#include "kernel/kernel.h"
#include "user/user.h"
#include "win16/platform.h"

namespace plat {

namespace {

struct LayerState {
  bool initialized = false;  // the layers are started
  bool finished = false;     // Finish has run for this run
};

LayerState& State() {
  static LayerState state;
  return state;
}

}  // namespace

bool Initialize(const Config& config) {
  LayerState& state = State();
  if (state.initialized) Shutdown();
  run::Begin(config);
  state.finished = false;
  Handles().Clear();
  // KERNEL first: it restores the default drives and forgets the Windows directory, which
  // the configuration then replaces.
  kernel::Initialize();
  dosfs::SetDrives(config.drives);
  if (!config.batchOutputHost.empty()) dosfs::KeepHostName(config.batchOutputHost);
  for (const std::string& path : config.keptHostPaths) dosfs::KeepHostName(path);
  kernel::SetWindowsDir(config.windowsDir);
  budget::SetLimit(config.memoryBudget);
  // The backend before GDI and USER: it knows the screen and the clock they use.
  bool started = backend::Initialize(config);
  gdi::Initialize(config.depth, config.manyRuns);
  user::Initialize(config);
  trace::Open(config.tracePath, config.appendTrace);
  if (config.failWritesFrom > 0) FailFrom(Fault::LWrite, config.failWritesFrom);
  state.initialized = true;
  return started;
}

void Shutdown() {
  LayerState& state = State();
  if (!state.initialized) return;
  user::Shutdown();
  gdi::Shutdown(CurrentConfig().manyRuns);
  backend::Shutdown();
  kernel::Shutdown();
  trace::Close();
  Handles().Clear();
  state.initialized = false;
}

int Finish(int exitCode) {
  LayerState& state = State();
  if (state.finished) return exitCode;
  state.finished = true;
  if (trace::Enabled()) {
    std::string kept = "{";
    for (const auto& [name, count] : KeptObjectCounts()) {
      if (kept.size() > 1) kept += ",";
      kept += "\"" + name + "\":" + std::to_string(count);  // kind names are plain words
    }
    kept += "}";
    {
      trace::Event leaks("leaks");
      for (const auto& [name, count] : LiveObjectCounts()) leaks.Int(name, count);
      leaks.Json("kept", kept);
    }
    trace::Event("exit").Int("code", exitCode);
  }
  Shutdown();
  return exitCode;
}

}  // namespace plat

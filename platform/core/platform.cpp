// Start-up and tear-down of the whole platform, the configuration of the run, and the leak
// accounting that the trace reports at exit.
#include "win16/platform.h"

#include <optional>
#include <string>

#include "backend/backend.h"
#include "core/budget.h"
#include "core/handles.h"
#include "core/trace.h"
#include "core/zeroed.h"
#include "gdi/surface.h"
#include "kernel/dosfs.h"
#include "kernel/kernel.h"
#include "user/user.h"

namespace plat {

namespace {

struct RunState {
  Config config;
  bool initialized = false;
  bool finished = false;
};

RunState& State() {
  static RunState state;
  return state;
}

constexpr Kind kFirstKind = Kind::Window;

template <typename Pick>
std::map<std::string, int> CountKinds(Pick pick) {
  std::map<std::string, int> counts;
  for (auto k = static_cast<int>(kFirstKind); k < static_cast<int>(Kind::Count); ++k) {
    auto kind = static_cast<Kind>(k);
    if (pick(kind)) counts[KindName(kind)] = Handles().LiveCount(kind);
  }
  return counts;
}

}  // namespace

void EnableSparseStores(std::size_t threshold, std::size_t cap) {
  SetSparseStores(threshold, cap);
}

bool Initialize(const Config& config) {
  RunState& state = State();
  if (state.initialized) Shutdown();
  state.config = config;
  state.finished = false;
  Handles().Clear();
  // KERNEL first: it restores the default drives and forgets the Windows directory, which
  // the configuration then replaces.
  kernel::Initialize();
  dosfs::SetDrives(config.drives);
  if (!config.batchOutputHost.empty()) dosfs::KeepHostName(config.batchOutputHost);
  kernel::SetWindowsDir(config.windowsDir);
  budget::SetLimit(config.memoryBudget);
  // The backend before GDI and USER: it knows the screen and the clock they use.
  bool started = backend::Initialize(config);
  gdi::Initialize(config.depth);
  user::Initialize(config);
  trace::Open(config.tracePath);
  if (config.failWritesFrom > 0) FailFrom(Fault::LWrite, config.failWritesFrom);
  state.initialized = true;
  return started;
}

void Shutdown() {
  RunState& state = State();
  if (!state.initialized) return;
  user::Shutdown();
  gdi::Shutdown();
  backend::Shutdown();
  kernel::Shutdown();
  trace::Close();
  Handles().Clear();
  state.initialized = false;
}

const Config& CurrentConfig() {
  return State().config;
}

LPCSTR BatchOutputPath() {
  const std::string& out = State().config.batchOutput;
  return out.empty() ? nullptr : out.c_str();
}

bool InBatchMode() {
  return !State().config.batchOutput.empty();
}

std::map<std::string, int> LiveObjectCounts() {
  return CountKinds(KindIsCounted);
}

std::map<std::string, int> KeptObjectCounts() {
  return CountKinds([](Kind kind) { return !KindIsCounted(kind); });
}

int TotalLeaks() {
  int total = 0;
  for (const auto& [name, count] : LiveObjectCounts()) total += count;
  return total;
}

int Finish(int exitCode) {
  RunState& state = State();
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

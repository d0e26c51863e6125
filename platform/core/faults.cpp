// Fault injection: each operation that can be made to fail keeps a call counter. A fault
// armed with FailNth fires once, on the call whose number it names; one armed with FailFrom
// fires on that call and every later one until ClearFaults.
#include <array>
#include <cstddef>

#include "core/faults_internal.h"
#include "win16/platform.h"

namespace plat {

namespace {

struct FaultState {
  int calls = 0;     // calls made since the last reset
  int failOnce = 0;  // call number that fails once, 0 for none
  int failFrom = 0;  // first call number of a run of failures, 0 for none
};

std::array<FaultState, static_cast<std::size_t>(Fault::Count)> g_faults{};

FaultState* StateOf(Fault fault) {
  auto index = static_cast<std::size_t>(fault);
  if (index >= g_faults.size()) return nullptr;
  return &g_faults[index];
}

}  // namespace

void FailNth(Fault fault, int n) {
  FaultState* state = StateOf(fault);
  if (state == nullptr || n < 1) return;
  state->failOnce = state->calls + n;
}

void FailFrom(Fault fault, int n) {
  FaultState* state = StateOf(fault);
  if (state == nullptr || n < 1) return;
  state->failFrom = state->calls + n;
}

void ClearFaults() {
  for (FaultState& state : g_faults) {
    state.failOnce = 0;
    state.failFrom = 0;
  }
}

bool ShouldFail(Fault fault) {
  FaultState* state = StateOf(fault);
  if (state == nullptr) return false;
  int call = ++state->calls;
  if (state->failOnce != 0 && call == state->failOnce) {
    state->failOnce = 0;
    return true;
  }
  return state->failFrom != 0 && call >= state->failFrom;
}

int CallCount(Fault fault) {
  FaultState* state = StateOf(fault);
  return state == nullptr ? 0 : state->calls;
}

void ResetFaults() {
  g_faults.fill(FaultState{});
}

}  // namespace plat

// The configuration of the run, the outcome a batch conversion reports, and the leak
// accounting that the trace reports at exit. Starting and stopping the layers is the
// composition root's, above them (host/layers.cpp).
#include "win16/platform.h"

#include <string>

#include "core/handles.h"
#include "core/run.h"
#include "core/zeroed.h"

namespace plat {

namespace {

struct RunState {
  Config config;
  BatchOutcome batchOutcome = BatchOutcome::NotReported;
  BatchPicture batchPicture;
};

RunState& State() {
  static RunState state;
  return state;
}

// CountKinds walks the numeric values from here up to, but not including, Kind::Count, so a kind
// numbered below this one is never counted.
constexpr Kind kFirstKind = Kind::Window;

template <typename Pick>
std::map<std::string, int> CountKinds(Pick pick) {
  std::map<std::string, int> counts;
  for (auto k = static_cast<int>(kFirstKind); k < static_cast<int>(Kind::Count); ++k) {
    auto kind = static_cast<Kind>(k);
    // A picked kind with no live objects still gets an entry, with the count 0.
    if (pick(kind)) counts[KindName(kind)] = Handles().LiveCount(kind);
  }
  return counts;
}

}  // namespace

void EnableSparseStores(std::size_t threshold, std::size_t cap) {
  SetSparseStores(threshold, cap);
}

// The configuration is copied, so the caller's object may go away. A reference from CurrentConfig
// stays bound to the same stored object and shows the new run's values.
void run::Begin(const Config& config) {
  RunState& state = State();
  state.config = config;
  state.batchOutcome = BatchOutcome::NotReported;
  state.batchPicture = BatchPicture{};
}

const Config& CurrentConfig() {
  return State().config;
}

// The pointer leads into the stored configuration, so it must not be kept across the next
// run::Begin, which assigns that string anew.
LPCSTR BatchOutputPath() {
  const std::string& out = State().config.batchOutput;
  return out.empty() ? nullptr : out.c_str();
}

bool InBatchMode() {
  return !State().config.batchOutput.empty();
}

// A later report replaces an earlier one; without one the outcome stays NotReported.
void ReportBatchOutcome(BatchOutcome outcome) {
  State().batchOutcome = outcome;
}

BatchOutcome ReportedBatchOutcome() {
  return State().batchOutcome;
}

BatchFormat BatchOutputFormat() {
  return InBatchMode() ? State().config.batchFormat : BatchFormat::Bmp;
}

void ReportBatchPicture(const BatchPicture& picture) {
  State().batchPicture = picture;
}

BatchPicture ReportedBatchPicture() {
  return State().batchPicture;
}

std::map<std::string, int> LiveObjectCounts() {
  return CountKinds(KindIsCounted);
}

// The complement of LiveObjectCounts: each kind walked is picked by KindIsCounted for one map or
// the other, so none is in both.
std::map<std::string, int> KeptObjectCounts() {
  return CountKinds([](Kind kind) { return !KindIsCounted(kind); });
}

// Kept objects are left out of the sum, so they do not count as leaks.
int TotalLeaks() {
  int total = 0;
  for (const auto& [name, count] : LiveObjectCounts()) total += count;
  return total;
}

}  // namespace plat

#include "backend/headless/headless.h"

#include "win16/user.h"

namespace plat::backend {

namespace {

// Rules of the virtual clock:
// - it starts at 0 and every request for input advances it by one millisecond;
// - GetMessage with nothing to do jumps it to the time of the next thing that will happen
//   (the next script command, the next end-of-script close, the next batch Enter);
// - once the script is used up, the script's end closes the program (Script::Poll).
// - in batch conversion a streak of requests that get nothing jumps it to the next Enter.
constexpr DWORD kBatchIdle = 1000;
// Batch conversion has no script, so the overrun rule cannot apply; a program that blocks
// in GetMessage through this many Enter presses is waiting for something that never comes.
constexpr int kBatchBlockedLimit = 60;
// In batch conversion nothing but the idle Enter can arrive, so once the program has asked
// for input this many times in a row without getting anything, the clock jumps to the time
// of the next Enter. Frame delays and user-input waits then cost a dozen requests per virtual
// second instead of a thousand; the Enter still comes after one idle virtual second.
constexpr int kBatchIdleStreak = 8;

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options) : options_(std::move(options)) {
    if (!options_.batch && !options_.script) options_.script = Script();
  }

  DWORD Ticks() override { return clock_; }

  void Poll(bool queueBusy, int emptyPolls, std::vector<Event>& out) override {
    ++clock_;
    if (options_.batch) {
      if (!queueBusy && emptyPolls >= kBatchIdleStreak && clock_ - idleSince_ < kBatchIdle)
        clock_ = idleSince_ + kBatchIdle;
      PollBatch(queueBusy, out);
      return;
    }
    options_.script->Poll(clock_, out);
  }

  // The virtual clock jumps; the limit is of a real clock and does not apply.
  void WaitForInput(DWORD /*limit*/) override {
    DWORD next = clock_;
    if (options_.batch) {
      if (++blockedEnters_ >= kBatchBlockedLimit) {
        RequestExit(3);
        return;
      }
      next = idleSince_ + kBatchIdle;
    } else {
      next = options_.script->WakeTime(clock_);
    }
    // The next request adds its own millisecond.
    if (next > clock_ + 1) clock_ = next - 1;
  }

  SIZE ScreenSize() override { return SIZE{options_.screenWidth, options_.screenHeight}; }

 private:
  void PollBatch(bool queueBusy, std::vector<Event>& out) {
    if (queueBusy) {
      idleSince_ = clock_;
      return;
    }
    if (clock_ - idleSince_ < kBatchIdle) return;
    idleSince_ = clock_;
    for (EventKind kind : {EventKind::KeyDown, EventKind::KeyUp}) {
      Event e;
      e.kind = kind;
      e.target = TargetKind::Focus;
      e.vk = VK_RETURN;
      out.push_back(e);
    }
  }

  HeadlessOptions options_;
  DWORD clock_ = 0;
  DWORD idleSince_ = 0;
  int blockedEnters_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(HeadlessOptions options) {
  return std::make_unique<HeadlessBackend>(std::move(options));
}

}  // namespace plat::backend

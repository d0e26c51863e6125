#include "backend/headless/headless.h"

#include "gdi/surface.h"

#include "win16/user.h"

namespace plat::backend {

namespace {

// Rules of the virtual clock:
// - it starts at 0 and every request for input advances it by one millisecond;
// - GetMessage with nothing to do jumps it to the time of the next thing that will happen
//   (the next script command, the next end-of-script close, the next batch Enter);
// - once the script is used up, every request sends SC_CLOSE to the active window, at most
//   once every 100 ms, and 60 s after the script's end the program is ended with status 3.
// - in batch conversion a streak of requests that get nothing jumps it past any frame's wait,
//   and the Enter follows.
constexpr DWORD kCloseInterval = 100;
constexpr DWORD kOverrunLimit = 60000;
constexpr DWORD kBatchIdle = 1000;
// Batch conversion has no script, so the overrun rule cannot apply; a program that blocks
// in GetMessage through this many Enter presses is waiting for something that never comes.
constexpr int kBatchBlockedLimit = 60;
// In batch conversion nothing but the idle Enter can arrive, so once the program has asked
// for input this many times in a row without getting anything, the clock jumps to the time
// of the next Enter, one idle virtual second on: that ends a user-input wait. A program still
// idle after that Enter, with nothing drawn since, is waiting for time (a frame's delay), and
// its next streak jumps the clock past the longest delay a frame can ask for (65535
// hundredths of a second). Every frame delay and user-input wait thus ends within a few dozen
// requests whatever its length. Only batch runs do this; scripted runs keep the clock of the
// rules above.
constexpr int kBatchIdleStreak = 8;
constexpr DWORD kBatchWaitJump = 655360;

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options) : options_(std::move(options)) {
    if (!options_.batch && !options_.script) options_.script = Script();
  }

  DWORD Ticks() override { return clock_; }

  void Poll(bool queueBusy, int emptyPolls, std::vector<Event>& out) override {
    ++clock_;
    if (options_.batch) {
      if (gdi::DrawCount() != drawsAtEnter_) enterIgnored_ = false;
      if (!queueBusy && emptyPolls >= kBatchIdleStreak && clock_ - idleSince_ < kBatchIdle)
        clock_ = enterIgnored_ ? clock_ + kBatchWaitJump : idleSince_ + kBatchIdle;
      PollBatch(queueBusy, out);
      return;
    }
    Script& script = *options_.script;
    if (script.Due(clock_)) {
      script.Deliver(out);
      return;
    }
    if (!script.UsedUp() || clock_ < script.EndTime()) return;
    if (clock_ - script.EndTime() >= kOverrunLimit) {
      RequestExit(3);
      return;
    }
    if (!closeSent_ || clock_ - lastClose_ >= kCloseInterval) {
      closeSent_ = true;
      lastClose_ = clock_;
      Event e;
      e.kind = EventKind::SysCommand;
      e.target = TargetKind::Active;
      e.sysCommand = SC_CLOSE;
      out.push_back(e);
    }
  }

  void WaitForInput() override {
    DWORD next = clock_;
    if (options_.batch) {
      if (++blockedEnters_ >= kBatchBlockedLimit) {
        RequestExit(3);
        return;
      }
      next = idleSince_ + kBatchIdle;
    } else {
      const Script& script = *options_.script;
      if (!script.UsedUp() || clock_ < script.EndTime())
        next = script.NextTime();
      else if (closeSent_)
        next = lastClose_ + kCloseInterval;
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
    enterIgnored_ = true;  // until the program draws something
    drawsAtEnter_ = gdi::DrawCount();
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
  DWORD lastClose_ = 0;
  bool closeSent_ = false;
  int blockedEnters_ = 0;
  bool enterIgnored_ = false;       // batch: an Enter came and nothing has been drawn since
  std::uint64_t drawsAtEnter_ = 0;  // GDI's drawing count when it came
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(HeadlessOptions options) {
  return std::make_unique<HeadlessBackend>(std::move(options));
}

}  // namespace plat::backend

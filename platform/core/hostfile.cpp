#include "core/hostfile.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "win16/platform.h"

namespace plat {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, so a failing close (a full disk on some file systems) is seen.
  bool Close() {
    // Cleared before the call, so the destructor cannot close the same number again, even when
    // close fails.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

ReadResult ReadHostFile(const std::string& path, std::string& out, std::size_t limit,
                        bool* truncated) {
  out.clear();
  if (truncated) *truncated = false;
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused
  // with everything else that is not a regular file.
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return ReadResult::Unreadable;
  const int status = ::fcntl(file.get(), F_GETFL);
  if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
    return ReadResult::Unreadable;
  char chunk[16384];
  for (;;) {
    // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
    std::size_t want = std::min(sizeof chunk, limit + 1 - out.size());
    ssize_t got = ::read(file.get(), chunk, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ReadResult::Unreadable;
    if (got == 0) break;
    out.append(chunk, static_cast<std::size_t>(got));
    if (out.size() > limit) {
      out.resize(limit);
      if (truncated) *truncated = true;
      break;
    }
  }
  return ReadResult::Ok;
}

namespace {

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t put = ::write(fd, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

namespace {

// ---- Temporary files removed on a signal -------------------------------------------------
//
// Each temporary file under way has a slot holding its path; the signal handler reads the
// slots with nothing but unlink, so it is safe whatever the program was doing. Slots change
// only with the three signals blocked, and a file is in its slot from the moment it exists
// until it has its final name or is gone: a signal lands before it is made (nothing to
// remove), while it is known (removed), or after (nothing left). The program's saves run on
// its one thread, so blocking them there is enough.

constexpr int kTemporarySlots = 8;  // saves under way at once: one BMP and one profile at most
constexpr int kCleanedSignals[] = {SIGHUP, SIGINT, SIGTERM};
constexpr int kSignalCount = sizeof kCleanedSignals / sizeof kCleanedSignals[0];

struct TemporarySlot {
  std::atomic<bool> live{false};
  // A file made with O_TMPFILE has no name in its folder until it is moved to its final one:
  // `held` keeps it open (the caller closes its own descriptor before the move), and a signal
  // has nothing to remove for it, as the kernel frees it with the last descriptor.
  std::atomic<bool> named{true};
  int held = -1;
  char path[PATH_MAX] = {};
};

TemporarySlot g_temporaries[kTemporarySlots];
int g_liveTemporaries = 0;
bool g_handlerInstalled[kSignalCount] = {};

static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the slots' flags");

extern "C" void RemoveTemporariesAndEnd(int signal) {
  for (TemporarySlot& slot : g_temporaries)
    if (slot.live.load(std::memory_order_acquire) && slot.named.load(std::memory_order_relaxed))
      ::unlink(slot.path);
  // The default action again, for the signal raised once this handler returns (it is blocked
  // until then): the program ends by the signal it was sent, as it would have without us.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ::sigaction(signal, &defaults, nullptr);
  ::raise(signal);
}

sigset_t CleanedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kCleanedSignals) sigaddset(&set, signal);
  return set;
}

// Blocks the three signals for its lifetime; one that arrives meanwhile is delivered after.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = CleanedSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Installs the handler for each signal whose action is the default one; an ignored signal
// (nohup) or one the program handles itself is left as it is.
void InstallHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    if (::sigaction(kCleanedSignals[i], nullptr, &current) != 0 ||
        (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
      continue;
    struct sigaction ours {};
    ours.sa_handler = RemoveTemporariesAndEnd;
    ours.sa_mask = CleanedSignals();  // one removal at a time
    g_handlerInstalled[i] = ::sigaction(kCleanedSignals[i], &ours, nullptr) == 0;
  }
}

void RestoreHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (!g_handlerInstalled[i]) continue;
    g_handlerInstalled[i] = false;
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(kCleanedSignals[i], &defaults, nullptr);
  }
}

// A free slot holding `path` (not live yet), or null when none is free or the path does not
// fit (errno set). Called with the signals held.
TemporarySlot* ReserveSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  for (TemporarySlot& slot : g_temporaries) {
    if (slot.live.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    return &slot;
  }
  errno = ENOSPC;
  return nullptr;
}

// Marks the slot's file as existing. Called with the signals held.
void Publish(TemporarySlot& slot) {
  if (g_liveTemporaries++ == 0) InstallHandlers();
  slot.live.store(true, std::memory_order_release);
}

// The live temporary file of that name, or null.
TemporarySlot* FindLive(const std::string& path) {
  for (TemporarySlot& slot : g_temporaries)
    if (slot.live.load(std::memory_order_relaxed) && path == slot.path) return &slot;
  return nullptr;
}

// The live temporary file of that name when it has no name in its folder yet, or null.
TemporarySlot* FindUnnamed(const std::string& path) {
  TemporarySlot* slot = FindLive(path);
  return slot != nullptr && !slot->named.load(std::memory_order_relaxed) ? slot : nullptr;
}

// Forgets `path` when it is a live temporary file. Called with the signals held.
void Forget(const std::string& path) {
  for (TemporarySlot& slot : g_temporaries) {
    if (!slot.live.load(std::memory_order_relaxed) || path != slot.path) continue;
    slot.live.store(false, std::memory_order_release);
    if (slot.held >= 0) ::close(slot.held);
    slot.held = -1;
    slot.named.store(true, std::memory_order_relaxed);
    if (--g_liveTemporaries == 0) RestoreHandlers();
    return;
  }
}

// Makes a temporary file from a mkstemp template (its X's replaced by the name made).
int CreateTemporaryFromTemplate(std::string& name) {
  SignalsHeld held;
  TemporarySlot* slot = ReserveSlot(name);
  if (slot == nullptr) return -1;
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  std::memcpy(slot->path, name.c_str(), name.size() + 1);
  Publish(*slot);
  return fd;
}

constexpr int kMaxLinkHops = 40;  // the kernel's own limit for one path's links

// An unnamed file is given a name through its descriptor's entry in /proc (linkat with
// AT_EMPTY_PATH needs a privilege an ordinary user lacks); without /proc, files are named
// from the start.
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

std::string ProcPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// Makes the file of a save as O_TMPFILE in the folder of `path`, so that a new file gets its
// name in one step at the end (linkat) instead of two (a create and a rename): each takes the
// folder's lock, which the workers of a batch writing into one folder would otherwise queue
// for. Refused with EEXIST when `path` exists, as O_EXCL would; -1 with another errno when
// the folder's file system has no such files, and the caller makes a named one.
int CreateUnnamed(const std::string& path, int flags, mode_t mode, int& held) {
  struct stat info {};
  if ((flags & O_ACCMODE) == O_RDONLY || !CanNameUnnamedFiles()) return errno = ENOTSUP, -1;
  if (::lstat(path.c_str(), &info) == 0) return errno = EEXIST, -1;
  if (errno != ENOENT) return -1;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const int fd =
      ::open(dir.c_str(), (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_TMPFILE | O_CLOEXEC, mode);
  if (fd < 0) return errno == EEXIST ? (errno = ENOTSUP, -1) : -1;
  held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) {
    ::close(fd);
    return errno = ENOTSUP, -1;
  }
  return fd;
}

// Gives the unnamed file of `slot` the name `target`: linked there when the name is free,
// else linked under a fresh name beside it and renamed over it. Called with the signals held,
// so no name made here is left behind.
bool NameUnnamed(TemporarySlot& slot, const std::string& target) {
  const std::string proc = ProcPath(slot.held);
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno != EEXIST) return false;
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // Left to us: a name from the process id and a counter, tried until one is free.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp =
        dir + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(++counter);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::rename(temp.c_str(), target.c_str()) == 0) return true;
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return false;
  }
  return false;
}

}  // namespace

int CreateTemporaryHostFile(const std::string& path, int flags, mode_t mode) {
  SignalsHeld held;
  TemporarySlot* slot = ReserveSlot(path);
  if (slot == nullptr) return -1;
  if (FindLive(path) != nullptr) {
    errno = EEXIST;
    return -1;
  }
  const int unnamed = CreateUnnamed(path, flags, mode, slot->held);
  if (unnamed >= 0 || errno == EEXIST) {
    if (unnamed >= 0) {
      slot->named.store(false, std::memory_order_relaxed);
      Publish(*slot);
    }
    return unnamed;
  }
  const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd >= 0) Publish(*slot);
  return fd;
}

bool RemoveHostFile(const std::string& path) {
  SignalsHeld held;
  if (FindUnnamed(path) != nullptr) {
    Forget(path);  // nothing in the folder: the file goes with its descriptor
    return true;
  }
  const bool removed = ::unlink(path.c_str()) == 0;
  if (removed) Forget(path);
  return removed;
}

bool IsTemporaryHostFile(const std::string& path) {
  return FindLive(path) != nullptr;
}

int StatHostFile(const std::string& path, struct stat& info) {
  if (const TemporarySlot* slot = FindUnnamed(path)) return ::fstat(slot->held, &info);
  return ::stat(path.c_str(), &info);
}

std::optional<std::string> FinalLinkTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat info {};
    // A name that does not exist (or cannot be looked at) is where the chain ends: the save
    // creates it, or fails there with the host's own reason.
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (hop == kMaxLinkHops) break;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return std::nullopt;
    std::string next(target, static_cast<std::size_t>(n));
    if (next.front() != '/') {
      const std::size_t slash = current.rfind('/');
      if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
    }
    current = std::move(next);
  }
  return std::nullopt;
}

bool MoveHostFileOver(const std::string& from, const std::string& to, Durability durability) {
  const auto target = FinalLinkTarget(to);
  if (!target) return false;
  TemporarySlot* unnamed = FindUnnamed(from);
  if (unnamed != nullptr) {
    struct stat info {};
    if (::fstat(unnamed->held, &info) != 0 || !S_ISREG(info.st_mode) ||
        (durability == Durability::Flushed && ::fsync(unnamed->held) != 0))
      return false;
  } else {
    Fd file(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (durability == Durability::Flushed && ::fsync(file.get()) != 0) || !file.Close())
      return false;
  }
  struct stat old {};
  if (::lstat(target->c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return false;
    // The kernel's own answer to whether this user may write the file (its mode, ACLs, a
    // read-only mount, root's rights), not a guess from the mode bits; O_NONBLOCK so that
    // nothing can wait here, no O_TRUNC so that the file stays as it is.
    Fd writable(::open(target->c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (writable.get() < 0 || !writable.Close()) return false;
    if ((unnamed != nullptr ? ::fchmod(unnamed->held, old.st_mode & 07777)
                            : ::chmod(from.c_str(), old.st_mode & 07777)) != 0)
      return false;
  } else if (errno != ENOENT) {
    return false;
  }
  SignalsHeld held;
  if (unnamed != nullptr ? !NameUnnamed(*unnamed, *target)
                         : ::rename(from.c_str(), target->c_str()) != 0)
    return false;
  Forget(from);
  return true;
}

bool ReplaceHostFile(const std::string& path, const std::string& data, Durability durability) {
  // The temporary file lies beside the file the link names, so the rename stays on its disk.
  const auto target = FinalLinkTarget(path);
  if (!target) return false;
  const std::size_t slash = target->rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target->substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? *target : target->substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  Fd file(CreateTemporaryFromTemplate(temp));
  if (file.get() < 0) return false;
  if (ShouldFail(Fault::SignalInSave)) ::raise(SIGTERM);
  bool ok = ::fchmod(file.get(), 0644) == 0 && WriteAll(file.get(), data);
  ok = file.Close() && ok;
  ok = ok && MoveHostFileOver(temp, *target, durability);
  if (!ok) RemoveHostFile(temp);
  return ok;
}

bool HostFileReadable(const std::string& path) {
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  return file.get() >= 0;
}

}  // namespace plat

// Runs a piece of a test in a child process: to drop to an ordinary user (the tests run as
// root, who may write every file), or to let it end by a signal without ending the test.
#pragma once

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace qwtest {

constexpr unsigned kNobody = 65534;  // the unprivileged user and group "nobody"

// Only root can become nobody or give a file to another user. A test of what another user may
// do needs that, and skips itself when the suite runs as an ordinary user (as a package build
// by one does): `if (!qwtest::CanActAsAnotherUser()) GTEST_SKIP() << kNeedsRoot;`.
inline bool CanActAsAnotherUser() {
  return ::geteuid() == 0;
}
inline constexpr char kNeedsRoot[] = "only root can act as another user";

// Runs `body` in a forked child, as nobody when asked, and returns the child's wait status:
// its exit status is what `body` returns (125 when it could not become nobody). A child that
// has not ended after `seconds` is ended by SIGALRM, so a hang fails the test instead of
// stopping it. The child ends with _exit: nothing of the parent's is flushed or torn down.
inline int RunInChild(const std::function<int()>& body, bool asNobody = false,
                      unsigned seconds = 30) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    if (asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(125);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// Runs `body` in a forked child whose files may not grow past `limit` bytes, with SIGXFSZ
// ignored, so that a write past it fails (EFBIG) as one on a full disk does: what `body`
// returns, or -1 when the child did not end by itself (124: the limit could not be set).
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  const int status = RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit bound {};
    if (::getrlimit(RLIMIT_FSIZE, &bound) != 0) return 124;
    bound.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) return 124;
    return body();
  });
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends the test process by SIGALRM when it is still inside the guarded block after `seconds`:
// an open that should return at once and waits instead fails the test.
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds = 20) { ::alarm(seconds); }
  ~HangGuard() { ::alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

}  // namespace qwtest

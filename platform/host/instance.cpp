// The instance lock: a file in the Windows directory that every running instance holds with
// a shared flock for its life. A starting instance asks, under a short exclusive lock on a
// second file, whether it can take the first one exclusively: if it can, no other instance
// runs. The start-up lock makes the test and the switch to a shared lock one step, so two
// instances starting at the same moment still see each other. The kernel drops the locks of
// an instance that dies, so a crash never leaves a stale "previous instance".
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/identity.h"
#include "host/host.h"

namespace plat::host {

namespace {

int OpenLockFile(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

int Flock(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

InstanceLock::~InstanceLock() {
  Release();
}

bool InstanceLock::Acquire(const std::string& windowsDir) {
  Release();
  const std::string base = windowsDir + "/" + Identity().name;
  int startup = OpenLockFile(base + ".startup.lock");
  if (startup < 0) return false;
  int fd = OpenLockFile(base + ".lock");
  if (fd < 0 || Flock(startup, LOCK_EX) != 0) {
    if (fd >= 0) ::close(fd);
    ::close(startup);
    return false;
  }
  bool alone = Flock(fd, LOCK_EX | LOCK_NB) == 0;
  bool ok = Flock(fd, LOCK_SH) == 0;  // from exclusive to shared, or shared beside others
  ::close(startup);                   // releases the start-up lock
  if (!ok) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  previous_ = !alone;
  return true;
}

void InstanceLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  previous_ = false;
}

}  // namespace plat::host

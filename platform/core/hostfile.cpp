/*
 * Loads a file in bounded chunks, and replaces one by writing a temporary beside it and renaming
 * that into place. ReplaceHostFile fills and closes the temporary, then hands it to
 * MoveHostFileOver, which reopens it to flush it, carries over the old permissions and renames.
 * The flush has to come before the rename, or a crash could leave the final name on data that
 * never reached the disk.
 */
#include "core/hostfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
  struct stat info {};
  // Opening a directory read-only succeeds, so it has to be caught here.
  if (::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) return ReadResult::Unreadable;
  char chunk[16384];
  for (;;) {
    // One byte past the limit tells a file of exactly `limit` bytes from a longer one.
    std::size_t want = std::min(sizeof chunk, limit + 1 - out.size());
    // With a limit of 20000 the first request is 16384 bytes; if that is filled, the next is 3617.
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

bool MoveHostFileOver(const std::string& from, const std::string& to, Durability durability) {
  {
    Fd file(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (durability == Durability::Flushed && ::fsync(file.get()) != 0) || !file.Close())
      return false;
  }
  struct stat old {};
  if (::stat(to.c_str(), &old) == 0) {
    // The mask drops the file-type bits: 0100640 becomes 0640.
    if (S_ISDIR(old.st_mode) || ::chmod(from.c_str(), old.st_mode & 07777) != 0) return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool ReplaceHostFile(const std::string& path, const std::string& data, Durability durability) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // For "a/b.ini" this is "a/.b.ini.XXXXXX"; rename cannot cross file systems, hence the same
  // directory.
  std::string temp = dir + "." + base + ".XXXXXX";
  Fd file(::mkstemp(temp.data()));
  if (file.get() < 0) return false;
  // mkstemp creates the file with 0600; 0644 stands unless the move finds an old file.
  bool ok = ::fchmod(file.get(), 0644) == 0 && WriteAll(file.get(), data);
  // Close comes first in the expression so that it runs after a failed write too.
  ok = file.Close() && ok;
  ok = ok && MoveHostFileOver(temp, path, durability);
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool HostFileReadable(const std::string& path) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return file.get() >= 0;
}

}  // namespace plat

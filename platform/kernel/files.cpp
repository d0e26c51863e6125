// Files named by DOS paths, opened on the host through the drive mapping. Each open file is
// a Kind::File object owning its host descriptor, and its handle is the HFILE.
//
// Choices made here:
// - OF_CREATE creates or truncates and opens for reading and writing; a name created on the
//   host is the DOS name in lower case.
// - OF_EXIST opens and closes the file and returns the handle it had while open (like
//   Windows, a number that no longer names an open file); OF_DELETE returns 1.
// - szPathName receives the full DOS path in upper case, cut to fit its 128 bytes.
// - Nothing is opened in a way that can wait: a FIFO opens at once (O_NONBLOCK) and then, like
//   everything that is not a regular file, is refused as access denied, with one exception:
//   a write-only open (OF_WRITE, _lopen) of a character device, or of a FIFO that has a
//   reader, gives a stream, as DOS opens a device name (NUL, CON). A FIFO without a reader is
//   refused then too (ENXIO). Block devices and sockets are never opened. DosGetDeviceInfo
//   tells a stream from a file.
// - On a stream, writes go out in the order given (no alignment to kWriteBehind and no
//   writeback hint, which need a position), a write of 0 bytes truncates nothing, and a
//   reader that goes away fails the write (EPIPE) instead of ending the program by SIGPIPE.
// - _lwrite of 0 bytes sets the file's length to the current position, as on DOS.
// - DosFileLength refuses a file of 2 GiB or more (-1): its length does not fit a LONG.
// - Small reads are served from a read-ahead of kReadAhead bytes, so a reader that takes a
//   file a kilobyte at a time costs one host read per 16 KB (the batch conversion of a large
//   picture or a long animation is 7 to 11 % faster for it). What was read ahead and not
//   handed out is given back (the host position moved back) before a write or a seek.
// - Writes are gathered in a write-behind of kWriteBehind bytes, handed to the host when it
//   fills up to a multiple of kWriteBehind in the file and before anything else is done with
//   the file (a read, a seek, its length, a truncating write, closing it). A BMP written in
//   32 KB pieces after its 14-byte header then reaches the host in aligned 64 KB pieces, which
//   makes the conversion of a large picture about a fifth faster than the same writes
//   handed over as they come, or in 64 KB pieces that are not aligned. A write of 16 KB or
//   more is handed over at once up to the last 4 KB boundary it reaches, with the bytes held
//   before it, so that it is not copied. Which calls then
//   report a failed host write, win16/kernel.h says; once one has failed, the file takes no
//   more bytes, so none is written after a gap.
// - Every megabyte written in whole pieces, the host is asked to start writing the file's
//   dirty pages to disk (sync_file_range, without waiting): a large picture saved goes to
//   disk while the rest of it is written, rather than all in the flush the host does when
//   it is renamed over another file, which saves some 7 % of its conversion.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/bounded.h"
#include "core/handles.h"
#include "core/hostfile.h"
#include "core/trace.h"
#include "kernel/dosfs.h"
#include "kernel/kernel_internal.h"
#include "win16/kernel.h"
#include "win16/platform.h"

namespace {

constexpr WORD kErrorFileNotFound = 2;
constexpr WORD kErrorPathNotFound = 3;
constexpr WORD kErrorAccessDenied = 5;
constexpr UINT kAccessMask = 0x0003;
constexpr UINT kReadError = 0xFFFF;
// IOCTL 4400h's bit for a device; a disk file's word is 0 here (its drive bits are not kept).
constexpr int kDeviceInfoIsDevice = 0x0080;

constexpr UINT kReadAhead = 16384;
constexpr std::size_t kWriteBehind = 65536;
constexpr int kPiecesPerWriteback = 16;
// A write of at least kStraightThrough bytes that completes no piece is handed to the host
// at once, up to a multiple of kHostPage in the file: the BMP's 32 KB pieces, every other of
// which was copied into the write-behind, then reach the host uncopied in page-aligned
// writes. (16 KB: large enough that the host write costs less than the copy it saves.)
constexpr std::size_t kStraightThrough = 16384;
constexpr std::size_t kHostPage = 4096;

constexpr char kUniquePrefix[] = "~qw";  // ~qwXXXXX.tmp: a plain 8.3 name, shown as itself
constexpr char kUniqueSuffix[] = ".tmp";
constexpr int kUniqueAttempts = 64;

struct File : plat::Object {
  int fd = -1;
  bool writable = false;          // opened for writing: a write to any other file fails at once
  bool stream = false;            // a character device or a FIFO, written in order, no seeking
  bool failed = false;            // a write fell short: the file takes no more, _lclose fails
  std::unique_ptr<char[]> ahead;  // read from the host, not yet handed out from aheadPos on
  UINT aheadPos = 0;
  UINT aheadLen = 0;
  std::unique_ptr<char[]> behind;  // given to _lwrite, not yet written at the host position
  std::size_t behindLen = 0;
  // What fits before the next multiple of kWriteBehind in the file; 0 while that is not
  // known (the host position has to be asked).
  std::size_t behindRoom = 0;
  int piecesDirty = 0;  // whole pieces written since the host's writeback was last started
  ~File() override;
};

// One gathered write to a stream, with SIGPIPE held back: a reader that has gone away fails
// the write with EPIPE, and the SIGPIPE it raised is taken off again unless one was already
// waiting.
ssize_t WriteStream(int fd, const iovec* parts, int n) {
  sigset_t pipe, saved, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe, &saved);
  sigemptyset(&pending);
  ::sigpending(&pending);
  const bool waiting = sigismember(&pending, SIGPIPE) == 1;
  ssize_t put = ::writev(fd, parts, n);
  const int error = errno;
  if (put < 0 && error == EPIPE && !waiting) {
    const timespec now = {0, 0};
    static_cast<void>(::sigtimedwait(&pipe, nullptr, &now));
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  errno = error;
  return put;
}

// Hands the write-behind and then `count` more bytes of the caller's (none, when it is only
// flushed) to the host at its place in the file, in one gathered write, so that the bytes
// which complete a piece are not copied first: how many of them all the host took (all of
// them, unless it failed, which marks the file failed; what it took stays written). The
// write-behind is empty after, and whatever is done with the file next may move its
// position, so the room is worked out again.
std::size_t WriteGathered(File& file, const char* bytes, std::size_t count) {
  const std::size_t held = file.behindLen;
  const std::size_t total = held + count;
  std::size_t done = 0;
  while (done < total) {
    iovec parts[2];
    int n = 0;
    if (done < held) parts[n++] = {file.behind.get() + done, held - done};
    const std::size_t from = done < held ? 0 : done - held;
    if (from < count) parts[n++] = {const_cast<char*>(bytes) + from, count - from};
    ssize_t put = file.stream ? WriteStream(file.fd, parts, n) : ::writev(file.fd, parts, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  file.behindLen = 0;
  file.behindRoom = 0;
  if (done < total) file.failed = true;
  return done;
}

// The write-behind handed to the host; false when the host took less than all of it.
bool FlushedWriteBehind(File& file) {
  const std::size_t pending = file.behindLen;
  return WriteGathered(file, nullptr, 0) == pending;
}

// Destroying the object closes the host file: pending bytes are written first, and a
// failure here has nobody to tell (the program is closing its files at exit).
File::~File() {
  if (fd < 0) return;
  static_cast<void>(WriteGathered(*this, nullptr, 0));
  ::close(fd);
}

// After every kPiecesPerWriteback whole pieces (a megabyte), the host is asked to start
// writing the file's dirty pages to disk, without waiting for it: a large file then goes to
// disk while the rest of it is written, and the flush the host does when the file is
// closed or renamed over another has little left to do. (A hint: its failure changes
// nothing, and write errors are still those of the writes.)
void StartWritebackEvery(File& file) {
  if (file.stream || ++file.piecesDirty < kPiecesPerWriteback) return;
  file.piecesDirty = 0;
  static_cast<void>(::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE));
}

// Takes count bytes into the write-behind, handing it to the host each time it fills up to
// the next multiple of kWriteBehind in the file, together with the caller's bytes that fill
// it (not copied first): how many of them are written or held, which is fewer than count
// only when the host failed.
UINT WriteBehind(File& file, const char* bytes, UINT count) {
  // Not cleared: only the behindLen bytes written into it are ever read back.
  if (!file.behind) file.behind = std::make_unique_for_overwrite<char[]>(kWriteBehind);
  UINT taken = 0;
  while (taken < count) {
    if (file.behindRoom == 0 && file.stream) file.behindRoom = kWriteBehind;
    if (file.behindRoom == 0) {
      const off_t at = ::lseek(file.fd, 0, SEEK_CUR);
      if (at < 0) break;
      file.behindRoom = kWriteBehind - static_cast<std::size_t>(at) % kWriteBehind;
    }
    const std::size_t n = std::min<std::size_t>(count - taken, file.behindRoom - file.behindLen);
    const std::size_t held = file.behindLen;
    if (held + n < file.behindRoom && n >= kStraightThrough) {
      // A large write that completes no piece goes to the host with the bytes held, up to the
      // last page boundary it reaches, without being copied; the few bytes after that
      // boundary are held. (On a stream the boundaries are only counted from where it began.)
      const std::size_t base = kWriteBehind - file.behindRoom;  // the host position in its piece
      const std::size_t end = (base + held + n) / kHostPage * kHostPage;
      const std::size_t straight = end - base - held;
      const std::size_t done = WriteGathered(file, bytes + taken, straight);
      if (done < held + straight)
        return static_cast<UINT>(taken + (done > held ? done - held : 0));
      taken = static_cast<UINT>(taken + straight);
      file.behindRoom = kWriteBehind - end;  // end lies inside the piece: the room is known
      continue;
    }
    if (held + n < file.behindRoom) {
      std::memcpy(file.behind.get() + file.behindLen, bytes + taken, n);
      file.behindLen += n;
      taken = static_cast<UINT>(taken + n);
      continue;
    }
    const std::size_t done = WriteGathered(file, bytes + taken, n);
    if (done < held + n) return static_cast<UINT>(taken + (done > held ? done - held : 0));
    taken = static_cast<UINT>(taken + n);
    file.behindRoom = kWriteBehind;  // the host position is now a multiple of it
    StartWritebackEvery(file);
  }
  return taken;
}

// Moves the host position back over read-ahead bytes not handed out; false when it cannot.
bool GiveBackReadAhead(File& file) {
  UINT unread = file.aheadLen - file.aheadPos;
  file.aheadPos = file.aheadLen = 0;
  return unread == 0 || ::lseek(file.fd, -static_cast<off_t>(unread), SEEK_CUR) >= 0;
}

// Brings the host file up to date before anything but a write: the write-behind written,
// the read-ahead given back. False when either fails.
bool SettleFile(File& file) {
  const bool written = FlushedWriteBehind(file);
  return GiveBackReadAhead(file) && written;
}

// One host read of up to count bytes (retried when interrupted): the count, 0 at the end,
// -1 on error.
ssize_t HostRead(int fd, char* into, UINT count) {
  for (;;) {
    ssize_t got = ::read(fd, into, count);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

File* FileOf(HFILE file) {
  if (file <= 0 || file > 0xFFFF) return nullptr;
  return plat::Handles().As<File>(static_cast<HANDLE>(file), plat::Kind::File);
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

struct OpenResult {
  HFILE file = -1;
  WORD error = 0;
  int hostError = 0;  // errno of a failed host open
};

// Whether an open file of this type and access may be used: a regular file always, a
// character device or a FIFO only as a stream written to.
bool MayOpen(mode_t type, int hostFlags) {
  if (S_ISREG(type)) return true;
  const bool writeOnly = (hostFlags & (O_ACCMODE | O_CREAT)) == O_WRONLY;
  return writeOnly && (S_ISCHR(type) || S_ISFIFO(type));
}

// Opens the host file behind a DOS path with the given host flags; adds it to the table. A
// temporary file is made through the host's list of them, which removes it on a signal.
OpenResult OpenHost(std::string_view dosPath, int hostFlags, mode_t mode, bool temporary = false) {
  OpenResult result;
  auto host = plat::dosfs::HostPathFromDos(dosPath);
  if (!host) {
    result.error = kErrorPathNotFound;
    return result;
  }
  // What is there already and may not be opened is refused without opening it: opening a
  // device can do something of itself (a terminal, a tape).
  struct stat before {};
  if (!temporary && ::stat(host->c_str(), &before) == 0 && !MayOpen(before.st_mode, hostFlags)) {
    result.error = kErrorAccessDenied;
    return result;
  }
  int fd = temporary ? plat::CreateTemporaryHostFile(*host, hostFlags & ~(O_CREAT | O_EXCL), mode)
                     : ::open(host->c_str(), hostFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    result.hostError = errno;
    result.error = errno == ENOENT ? kErrorFileNotFound : kErrorAccessDenied;
    return result;
  }
  struct stat info {};
  const int status = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !MayOpen(info.st_mode, hostFlags) || status < 0 ||
      ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    result.error = kErrorAccessDenied;
    return result;
  }
  auto object = std::make_unique<File>();
  object->fd = fd;
  object->writable = (hostFlags & O_ACCMODE) != O_RDONLY;
  object->stream = !S_ISREG(info.st_mode);
  HANDLE handle = plat::Handles().Add(plat::Kind::File, std::move(object));
  if (handle == 0) {
    result.error = kErrorAccessDenied;  // the table is full (the object closed the file)
    return result;
  }
  result.file = handle;
  return result;
}

int HostAccess(UINT style) {
  switch (style & kAccessMask) {
    case OF_WRITE: return O_WRONLY;
    case OF_READWRITE: return O_RDWR;
    default: return O_RDONLY;
  }
}

const char* ModeName(UINT style) {
  if (style & OF_PARSE) return "parse";
  if (style & OF_DELETE) return "delete";
  if (style & OF_EXIST) return "exist";
  if (style & OF_CREATE) return "create";
  return (style & kAccessMask) == OF_READ ? "read" : "write";
}

HFILE OpenFileUntraced(std::string_view path, OFSTRUCT* info, UINT style) {
  OFSTRUCT ignored{};
  if (info == nullptr) info = &ignored;
  *info = OFSTRUCT{};
  info->cBytes = static_cast<BYTE>(sizeof(OFSTRUCT));
  info->fFixedDisk = 1;
  auto full = plat::dosfs::FullDosPath(path);
  if (!full) {
    info->nErrCode = kErrorPathNotFound;
    return -1;
  }
  plat::CopyBounded(info->szPathName, sizeof info->szPathName, UpperAscii(*full));
  if (style & OF_PARSE) return 0;
  if (plat::ShouldFail(plat::Fault::OpenFile)) {
    info->nErrCode = kErrorAccessDenied;
    return -1;
  }
  if (style & OF_DELETE) {
    auto host = plat::dosfs::HostPathFromDos(path);
    struct stat status {};
    if (!host || plat::StatHostFile(*host, status) != 0) {
      info->nErrCode = host ? kErrorFileNotFound : kErrorPathNotFound;
      return -1;
    }
    if (!S_ISREG(status.st_mode) || !plat::RemoveHostFile(*host)) {
      info->nErrCode = kErrorAccessDenied;
      return -1;
    }
    return 1;
  }
  int flags = (style & OF_CREATE) ? (O_RDWR | O_CREAT | O_TRUNC) : HostAccess(style);
  OpenResult opened = OpenHost(path, flags, 0666);
  if (opened.file == -1) {
    info->nErrCode = opened.error;
    return -1;
  }
  if (style & OF_EXIST) plat::Handles().Remove(static_cast<HANDLE>(opened.file), plat::Kind::File);
  return opened.file;
}

}  // namespace

namespace plat::kernel {

void CloseAllFiles() {
  for (HANDLE handle : Handles().Handles(Kind::File)) Handles().Remove(handle, Kind::File);
}

}  // namespace plat::kernel

HFILE OpenFile(LPCSTR dosPath, OFSTRUCT* info, UINT style) {
  std::string_view path = dosPath == nullptr ? std::string_view{} : std::string_view{dosPath};
  HFILE result = OpenFileUntraced(path, info, style);
  plat::trace::Event("file")
      .Str("path", path)
      .Str("mode", ModeName(style))
      .Bool("ok", result != -1);
  return result;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
  if (plat::ShouldFail(plat::Fault::LRead)) return kReadError;
  File* object = FileOf(file);
  if (object == nullptr || (buffer == nullptr && count > 0)) return kReadError;
  if (!FlushedWriteBehind(*object)) return kReadError;
  auto* bytes = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (object->aheadPos < object->aheadLen) {
      UINT n = std::min(count - done, object->aheadLen - object->aheadPos);
      std::memcpy(bytes + done, object->ahead.get() + object->aheadPos, n);
      object->aheadPos += n;
      done += n;
      continue;
    }
    UINT want = count - done;
    if (want >= kReadAhead) {
      ssize_t got = HostRead(object->fd, bytes + done, want);
      if (got < 0) return kReadError;
      if (got == 0) break;
      done = static_cast<UINT>(done + got);
      continue;
    }
    // Not cleared: only the aheadLen bytes the host read into it are ever taken out.
    if (!object->ahead) object->ahead = std::make_unique_for_overwrite<char[]>(kReadAhead);
    ssize_t got = HostRead(object->fd, object->ahead.get(), kReadAhead);
    if (got < 0) return kReadError;
    if (got == 0) break;
    object->aheadPos = 0;
    object->aheadLen = static_cast<UINT>(got);
  }
  return done;
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
  bool writeNothing = plat::ShouldFail(plat::Fault::LWrite);
  bool writeHalf = plat::ShouldFail(plat::Fault::ShortWrite);
  if (plat::ShouldFail(plat::Fault::SignalInSave)) ::raise(SIGTERM);
  File* object = FileOf(file);
  if (object == nullptr) return kReadError;
  if (!GiveBackReadAhead(*object)) return kReadError;
  if (object->failed) return count == 0 ? kReadError : 0;
  if (writeNothing) {
    object->failed = count > 0;  // as a host that took none of them
    return 0;
  }
  if (count == 0) {
    if (!FlushedWriteBehind(*object)) return kReadError;
    if (object->stream) return 0;  // a stream has no length to set
    off_t position = ::lseek(object->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->fd, position) != 0) return kReadError;
    return 0;
  }
  if (buffer == nullptr || !object->writable) return kReadError;
  // The host takes half of them, and the file is failed as after any short write.
  const UINT taken = writeHalf ? static_cast<UINT>(count / 2) : count;
  const UINT done = WriteBehind(*object, static_cast<const char*>(buffer), taken);
  if (done < count) object->failed = true;
  return done;
}

// The host's close can report a failed write of its own (a network file system): it counts
// as much as one of ours.
HFILE _lclose(HFILE file) {
  File* object = FileOf(file);
  if (object == nullptr) return -1;
  const bool written = FlushedWriteBehind(*object) && !object->failed;
  const bool closed = ::close(object->fd) == 0;
  object->fd = -1;
  plat::Handles().Remove(static_cast<HANDLE>(file), plat::Kind::File);
  return written && closed ? 0 : -1;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  File* object = FileOf(file);
  if (object == nullptr) return -1;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return -1;
  if (!SettleFile(*object)) return -1;
  off_t position = ::lseek(object->fd, offset, whence);
  if (position < 0 || position > LONG_MAX) return -1;
  return static_cast<LONG>(position);
}

HFILE _lcreat(LPCSTR dosPath, int attribute) {
  if (dosPath == nullptr) return -1;
  mode_t mode = (attribute & 1) ? 0444 : 0666;  // bit 0: read-only
  return OpenHost(dosPath, O_RDWR | O_CREAT | O_TRUNC, mode).file;
}

HFILE _lopen(LPCSTR dosPath, int mode) {
  if (dosPath == nullptr) return -1;
  return OpenHost(dosPath, HostAccess(static_cast<UINT>(mode)), 0).file;
}

LONG DosFileLength(HFILE file) {
  File* object = FileOf(file);
  if (object == nullptr || !FlushedWriteBehind(*object)) return -1;
  off_t current = ::lseek(object->fd, 0, SEEK_CUR);
  off_t end = ::lseek(object->fd, 0, SEEK_END);
  if (current < 0 || end < 0 || ::lseek(object->fd, current, SEEK_SET) < 0) return -1;
  if (end > LONG_MAX) return -1;
  return static_cast<LONG>(end);
}

// The name's five hex digits come from the process id and a count of the names tried, so
// conversions running at once in one directory start from different names; O_EXCL settles
// any collision, and a name taken moves on to the next count.
HFILE DosCreateUniqueFile(LPCSTR dosDir, LPSTR path, int capacity) {
  static std::uint32_t counter = static_cast<std::uint32_t>(::getpid()) << 8;
  std::string dir = dosDir == nullptr ? "" : dosDir;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
  HFILE result = -1;
  std::string name;
  // The folder's host path, so that each name tried is kept (dosfs::KeepHostName) and looked
  // up without listing the folder: a name made here never exists yet, and a batch of many
  // files makes one in a folder the other workers are writing into. A name that some other
  // host file shows in another case is still refused by O_EXCL on the name itself.
  std::string hostDir;
  if (dir.size() > 3 && dir.back() == '\\') {
    if (auto host = plat::dosfs::HostPathFromDos(std::string_view(dir).substr(0, dir.size() - 1)))
      hostDir = *host;
  }
  if (!plat::ShouldFail(plat::Fault::OpenFile)) {
    for (int attempt = 0; attempt < kUniqueAttempts && result == -1; ++attempt) {
      char digits[8];
      // Consecutive counts scatter over the 20 bits (a multiplicative hash).
      const std::uint32_t spread = (counter++ * 2654435761u) >> 12;
      std::snprintf(digits, sizeof digits, "%05x", static_cast<unsigned>(spread & 0xFFFFF));
      name = dir + kUniquePrefix + digits + kUniqueSuffix;
      if (!hostDir.empty())
        plat::dosfs::KeepHostName(hostDir + "/" + kUniquePrefix + digits + kUniqueSuffix);
      OpenResult opened = OpenHost(name, O_RDWR | O_CREAT | O_EXCL, 0666, true);
      result = opened.file;
      if (result == -1 && opened.hostError != EEXIST) break;
    }
  }
  auto full = plat::dosfs::FullDosPath(name);
  if (result != -1 && path != nullptr) plat::CopyBounded(path, capacity, full ? *full : name);
  plat::trace::Event("file")
      .Str("path", full ? *full : name)
      .Str("mode", "unique")
      .Bool("ok", result != -1);
  return result;
}

int DosRenameFile(LPCSTR from, LPCSTR to) {
  if (from == nullptr || to == nullptr) return kErrorFileNotFound;
  auto source = plat::dosfs::HostPathFromDos(from);
  auto target = plat::dosfs::HostPathFromDos(to);
  struct stat info {};
  int error = 0;
  if (!source || !target) {
    error = kErrorPathNotFound;
  } else if (plat::StatHostFile(*source, info) != 0) {
    error = kErrorFileNotFound;
  } else if (!S_ISREG(info.st_mode) ||
             // DOS's rename moves a name and forces nothing to disk, and neither does this
             // one. The safe save renames a BMP only once it is wholly written, which is what
             // keeps the old file on every failure the program sees; a forced flush of a large
             // picture would cost over a third of its conversion, and ext4 and btrfs write the
             // data of a file renamed over another before the rename itself.
             // A link is written through, and only a regular file this user may write is
             // replaced (MoveHostFileOver).
             !plat::MoveHostFileOver(*source, *target, plat::Durability::AsWritten)) {
    error = kErrorAccessDenied;
  }
  plat::trace::Event("file").Str("path", to).Str("mode", "rename").Bool("ok", error == 0);
  return error;
}

int DosGetDeviceInfo(HFILE file) {
  File* object = FileOf(file);
  if (object == nullptr) return -1;
  return object->stream ? kDeviceInfoIsDevice : 0;
}

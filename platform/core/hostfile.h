// Whole host files read and written with plain system calls. The platform keeps no C++
// streams: they would bring the whole locale machinery into every run.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace plat {

enum class ReadResult { Ok, Missing, Unreadable };

// Reads at most `limit` bytes of the file into `out` (replacing it); `truncated` tells
// whether the file holds more. Anything but a regular file (a directory, a FIFO, a device, a
// socket) is unreadable, and nothing is opened in a way that could wait for a writer.
ReadResult ReadHostFile(const std::string& path, std::string& out, std::size_t limit,
                        bool* truncated = nullptr);
// Whether a replaced file is forced to disk before it takes the old one's place. The user's
// settings are. A cache that is rebuilt when it is lost need not wait for the disk, nor does
// a file that DOS's rename puts over another (DOS forces nothing to disk either): the safe
// save renames a BMP only once it is wholly written.
enum class Durability { Flushed, AsWritten };

// Replaces the file's content with `data` as one step: written to a new temporary file beside
// it (keeping the old file's permissions), flushed to disk when asked, and renamed
// over it, so a reader sees the old content or the new, never part of either. A symbolic link
// is written through (FinalLinkTarget). False, with the old file as it was, on any failure,
// also when the file exists and is not a regular file this process may write.
bool ReplaceHostFile(const std::string& path, const std::string& data,
                     Durability durability = Durability::Flushed);
// Renames the regular file `from` over `to`, after flushing it to disk when asked. A `to` that
// is a symbolic link is written through: the file at FinalLinkTarget(to) is replaced, the
// link kept. An existing file there is replaced in one step, its permissions carried over,
// only when it is a regular file that this process could open for writing (what creating it
// with truncation would need): anything else (a directory, a device, a FIFO, a socket, a file
// without write permission for this user) is refused. False, with both files as they were, on
// any failure. A `from` made by CreateTemporaryHostFile is forgotten once it has its new name.
bool MoveHostFileOver(const std::string& from, const std::string& to, Durability durability);
// The name a save to `path` writes: a symbolic link, or a chain of them, followed to the name
// the last one points at, which need not exist (a dangling link gets its target created, as
// opening it with O_CREAT would). `path` itself when it is not a link; nullopt for a chain
// longer than the kernel follows (a loop). Links among the directories are left to the kernel.
std::optional<std::string> FinalLinkTarget(const std::string& path);

// Temporary files of a save under way. SIGINT, SIGTERM or SIGHUP arriving while one exists
// removes it before the signal ends the program (for each of them whose action is the default
// one when the file is made: one ignored, or handled by someone else, is left so). The file
// is made as open(path, flags | O_CREAT | O_EXCL | O_CLOEXEC, mode) would make it and known
// from the moment it exists: the descriptor, or -1 with errno set (ENOSPC when too many are
// under way). Where the file system allows, a writable one has no name in the folder until
// MoveHostFileOver gives it its final one (RemoveHostFile, StatHostFile and
// IsTemporaryHostFile know it by `path` meanwhile), so a signal or a crash leaves nothing.
int CreateTemporaryHostFile(const std::string& path, int flags, mode_t mode);
// Removes a file (unlink), forgetting it when it is a temporary one; false when the unlink
// failed.
bool RemoveHostFile(const std::string& path);
// Whether `path` is a temporary file made by CreateTemporaryHostFile and not yet given its
// name or removed.
bool IsTemporaryHostFile(const std::string& path);
// stat(2) of `path`, which also knows a temporary file that has no name in its folder yet.
int StatHostFile(const std::string& path, struct stat& info);
// Whether the file can be opened for reading.
bool HostFileReadable(const std::string& path);

}  // namespace plat

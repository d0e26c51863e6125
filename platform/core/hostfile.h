// Whole host files read and written with plain system calls. The platform keeps no C++
// streams: they would bring the whole locale machinery into every run.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

enum class ReadResult { Ok, Missing, Unreadable };

// Reads at most `limit` bytes of the file into `out` (replacing it); `truncated` tells
// whether the file holds more. A directory is unreadable.
ReadResult ReadHostFile(const std::string& path, std::string& out, std::size_t limit,
                        bool* truncated = nullptr);
// Whether a replaced file is flushed to disk before it takes the old one's place. A file
// that must survive a crash (the user's settings and pictures) is; a cache that is rebuilt
// when it is lost need not wait for the disk.
enum class Durability { Flushed, CacheOnly };

// Replaces the file's content with `data` as one step: written to a new temporary file beside
// it (keeping the old file's permissions), flushed to disk unless it is a cache, and renamed
// over it, so a reader sees the old content or the new, never part of either. False, with the
// old file as it was, on any failure.
bool ReplaceHostFile(const std::string& path, const std::string& data,
                     Durability durability = Durability::Flushed);
// Renames the regular file `from` over `to` after flushing it to disk; an existing `to` (a
// regular file, or a directory, which is refused) is replaced in one step and its permissions
// carried over. False, with both files as they were, on any failure.
bool MoveHostFileOver(const std::string& from, const std::string& to);
// Whether the file can be opened for reading.
bool HostFileReadable(const std::string& path);

}  // namespace plat

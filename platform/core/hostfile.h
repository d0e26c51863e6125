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
// Whether a replaced file is forced to disk before it takes the old one's place. The user's
// settings are. A cache that is rebuilt when it is lost need not wait for the disk, nor does
// a file that DOS's rename puts over another (DOS forces nothing to disk either): the safe
// save renames a BMP only once it is wholly written.
enum class Durability { Flushed, AsWritten };

// Replaces the file's content with `data` as one step: written to a new temporary file beside
// it (keeping the old file's permissions), flushed to disk when asked, and renamed
// over it, so a reader sees the old content or the new, never part of either. False, with the
// old file as it was, on any failure.
bool ReplaceHostFile(const std::string& path, const std::string& data,
                     Durability durability = Durability::Flushed);
// Renames the regular file `from` over `to`, after flushing it to disk when asked; an existing
// `to` (a regular file, or a directory, which is refused) is replaced in one step and its
// permissions carried over. False, with both files as they were, on any failure.
bool MoveHostFileOver(const std::string& from, const std::string& to, Durability durability);
// Whether the file can be opened for reading.
bool HostFileReadable(const std::string& path);

}  // namespace plat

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
// Replaces the file's content with `data` as one step: written to a new temporary file beside
// it (keeping the old file's permissions), flushed to disk and renamed over it, so a reader
// sees the old content or the new, never part of either. False, with the old file as it was,
// on any failure.
bool ReplaceHostFile(const std::string& path, const std::string& data);
// Whether a file is forced to disk before it is renamed over another.
enum class FlushFirst { Yes, No };
// Renames the regular file `from` over `to`, after forcing it to disk when asked; an existing
// `to` (a regular file, or a directory, which is refused) is replaced in one step and its
// permissions carried over. False, with both files as they were, on any failure.
bool MoveHostFileOver(const std::string& from, const std::string& to, FlushFirst flush);
// Whether the file can be opened for reading.
bool HostFileReadable(const std::string& path);

}  // namespace plat

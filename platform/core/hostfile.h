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
// Creates or empties the file and writes `data` whole; false on any failure (the file may
// then be left incomplete: callers write to a temporary name and rename).
bool WriteHostFile(const std::string& path, const std::string& data);
// Whether the file can be opened for reading.
bool HostFileReadable(const std::string& path);

}  // namespace plat

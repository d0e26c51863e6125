// Host path text: the lexical normal form and the parent of a POSIX path, and the few
// directory queries start-up needs, without the C++ file-system library (which brings the
// streams and the locale machinery into every run).
#pragma once

#include <string>

namespace plat {

// The lexical normal form, as std::filesystem defines it for POSIX paths: one '/' between
// names, no "." names, "name/.." pairs removed, no ".." right after the root, no '/' after
// a final "..", and "." for a path that ends up empty. "" stays "".
std::string NormalPath(const std::string& path);
// The path made absolute against `cwd` (when relative), in normal form; "" stays "".
std::string AbsolutePath(const std::string& path, const std::string& cwd);
// The path without its last name ("/a/b" -> "/a", "/a" -> "/", "a" -> "", "a/" -> "a").
std::string ParentPath(const std::string& path);
// The working directory; "" when it cannot be read.
std::string CurrentDirectory();
bool IsDirectory(const std::string& path);
// Creates the directory and its missing parents; true when it exists as a directory after.
bool MakeDirectories(const std::string& path);
// Why the host cannot name this path: a name in it longer than NAME_MAX bytes, the whole
// longer than PATH_MAX - 1 bytes, or the file system's own refusal (ENAMETOOLONG) for a
// shorter one. "" when the host can name it. The text completes "the path ...".
std::string HostPathTooLong(const std::string& path);

}  // namespace plat

/*
 * Handles POSIX paths as text and asks the kernel only for the working directory, for what exists
 * and for length limits. NormalPath is the base: AbsolutePath joins a relative path to the given
 * directory and normalizes the result, and MakeDirectories normalizes before ParentPath cuts off a
 * level. No state is kept between calls.
 */
#include "core/hostpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace plat {

// Works as a stack of names: a name is pushed, a ".." pops one. The disk is not consulted, so
// "link/.." goes away even where link is a symbolic link to another place.
std::string NormalPath(const std::string& path) {
  if (path.empty()) return path;
  const bool rooted = path[0] == '/';
  std::vector<std::string> names;
  bool trailing = false;  // the normal form ends in '/' (its last name is empty)
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    if (name == ".") {
      trailing = true;  // "a/." is "a/"
    } else if (name == "..") {
      // A relative path may climb above its start, so a ".." with nothing left to pop is kept:
      // "a/../../b" gives "../b".
      if (!names.empty() && names.back() != "..") {
        names.pop_back();
        trailing = true;  // "a/b/.." is "a/"
      } else if (!rooted) {
        names.push_back(name);
        trailing = false;
      }
      // A ".." right after the root is dropped.
    } else {
      names.push_back(name);
      trailing = false;
    }
  }
  if (path.back() == '/') trailing = true;
  if (names.empty()) return rooted ? "/" : ".";
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '/';
    out += names[i];
  }
  // A final ".." keeps no separator after it.
  if (trailing && names.back() != "..") out += '/';
  return out;
}

std::string AbsolutePath(const std::string& path, const std::string& cwd) {
  if (path.empty()) return path;
  return NormalPath(path[0] == '/' ? path : cwd + "/" + path);
}

std::string ParentPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash + 1 == path.size()) return path.substr(0, slash == 0 ? 1 : slash);  // "a/" -> "a"
  // Separators before the last name go with it ("/a//b" -> "/a"), except the root's.
  std::size_t end = slash;
  while (end > 0 && path[end - 1] == '/') --end;
  return end == 0 ? "/" : path.substr(0, end);
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    // ERANGE alone means the buffer was too small; it doubles from 4096 bytes up to 1 MiB before
    // giving up.
    if (errno != ERANGE || buffer.size() >= (std::size_t{1} << 20)) return "";
    buffer.resize(buffer.size() * 2);
  }
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  // The recursion ends at an existing directory or at a single relative name, whose parent is
  // empty. For "a/b/" the parent is "a/b", so the inner call makes the directory and the mkdir
  // below meets EEXIST.
  const std::string parent = ParentPath(NormalPath(path));
  if (!parent.empty() && parent != path && !IsDirectory(parent) && !MakeDirectories(parent))
    return false;
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
  // EEXIST may also come from a plain file of that name, so the type decides.
  return IsDirectory(path);
}

std::string HostPathTooLong(const std::string& path) {
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > NAME_MAX)
      return "has a name of " + std::to_string(end - start) + " bytes, longer than the " +
             std::to_string(NAME_MAX) + " a name may have";
    start = end + 1;
  }
  // PATH_MAX counts the terminating null, so 4095 bytes pass where it is 4096.
  if (path.size() >= PATH_MAX)
    return "is " + std::to_string(path.size()) + " bytes long, longer than the " +
           std::to_string(PATH_MAX - 1) + " a path may have";
  // A file system may allow shorter names than NAME_MAX.
  struct stat info {};
  // Other errors, such as a missing file, say nothing about length and are ignored.
  if (!path.empty() && ::lstat(path.c_str(), &info) != 0 && errno == ENAMETOOLONG)
    return "is longer than its file system allows";
  return "";
}

}  // namespace plat

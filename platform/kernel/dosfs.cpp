// The DOS view of the host file system.
//
// Drives map letters to host directories; each drive keeps its current directory as a list
// of DOS names. A DOS path is resolved one component at a time against the host entries of
// the directory reached so far, without regard to case.
//
// Names: a host name made only of the characters DOS names allow (letters, digits,
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ and dots, not beginning with a dot) is shown lower-cased,
// even when longer than 8.3. Any other name (a blank, a byte of 0x80 or above, another
// character DOS does not allow, a leading dot) is shown under a short alias: up to six
// characters of the name, "~N" and up to three characters of its extension
// (mypict~1.gif). When several host names lower-case to the same DOS name (a.gif and
// A.GIF), the one already in lower case keeps it, or else the first in byte order, and the
// others get aliases, so that every DOS name of a directory stands for exactly one host
// entry. Aliases are numbered over the directory's host names sorted by byte value, so the
// same directory always yields the same aliases, and an alias never takes a name that a
// host entry shows as itself.
#include "kernel/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/diagnostics.h"

namespace plat::dosfs {

namespace {

constexpr std::size_t kMaxDosPath = 255;  // longer paths are refused
constexpr int kDefaultDrive = 2;          // C:

struct Drive {
  std::string hostRoot;          // absolute, normalised, no trailing slash but for "/"
  std::vector<std::string> cwd;  // DOS names of the current directory, lower case
};

std::map<int, Drive> g_drives = {{kDefaultDrive, Drive{"/", {}}}};
// Host files named as if they existed (KeepHostName): directory -> names.
std::map<std::string, std::set<std::string>> g_kept;
int g_currentDrive = kDefaultDrive;

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerAscii(c);
  return result;
}

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperAscii(c);
  return result;
}

bool IsDosNameChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// A name that a DOS list can show as it is (after lower-casing).
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c == '.' || IsDosNameChar(static_cast<unsigned char>(c));
  });
}

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string result = dir;
  if (result.empty() || result.back() != '/') result += '/';
  result += name;
  return result;
}

bool HostStat(const std::string& path, struct stat* info) {
  return ::stat(path.c_str(), info) == 0;
}

bool HostIsDirectory(const std::string& path) {
  struct stat info {};
  return HostStat(path, &info) && S_ISDIR(info.st_mode);
}

// The names in a host directory except . and .., with the kept names of the directory,
// sorted by byte value.
std::optional<std::vector<std::string>> HostNames(const std::string& dir) {
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(handle)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(handle);
  if (auto kept = g_kept.find(dir); kept != g_kept.end())
    names.insert(names.end(), kept->second.begin(), kept->second.end());
  // One sort of a vector: a directory of many thousand names is listed at every lookup of a
  // name it does not hold, and a set of strings cost a node per name.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Keeps the characters an alias may hold: DOS characters in lower case, others as '_',
// blanks and dots dropped.
std::string AliasPart(std::string_view text, std::size_t limit) {
  std::string result;
  for (char c : text) {
    if (result.size() >= limit) break;
    auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.') continue;
    result += IsDosNameChar(byte) ? LowerAscii(c) : '_';
  }
  return result;
}

// The DOS names of a directory's host names (same order as the sorted input).
std::vector<std::string> DosNames(const std::vector<std::string>& hostNames) {
  std::vector<std::string> dos(hostNames.size());
  std::set<std::string> taken;
  std::map<std::string, std::size_t> owner;  // lower-cased plain name -> index keeping it
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!IsPlainName(hostNames[i])) continue;
    std::string lowered = Lower(hostNames[i]);
    auto it = owner.find(lowered);
    if (it == owner.end()) {
      owner.emplace(lowered, i);
    } else if (hostNames[i] == lowered) {
      it->second = i;  // the name already in lower case keeps its own form
    }
  }
  for (const auto& [lowered, index] : owner) {
    dos[index] = lowered;
    taken.insert(lowered);
  }
  // The number each alias stem and extension tries next. Every smaller number's candidate
  // was taken when it was tried, and `taken` only grows, so starting here gives the same
  // alias as counting from 1 does, without a pass over all earlier ones: a directory of
  // thousands of long names with a common beginning stays one sort's worth of work.
  std::map<std::string, int> nextNumber;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!dos[i].empty()) continue;
    std::string_view name = hostNames[i];
    while (!name.empty() && name.front() == '.') name.remove_prefix(1);
    std::size_t dot = name.rfind('.');
    std::string base = AliasPart(name.substr(0, dot), 6);
    std::string ext = dot == std::string_view::npos ? "" : AliasPart(name.substr(dot + 1), 3);
    // GCC 12 false positive: -Wrestrict on a short string's assignment (core/diagnostics.h)
    QW_GCC_WARNING_OFF("-Wrestrict")
    if (base.empty()) base = "_";
    QW_GCC_WARNING_ON
    int& next = nextNumber[base + '.' + ext];
    for (int n = std::max(next, 1);; ++n) {
      // GCC 12 false positive: -Wrestrict on "text" + string (core/diagnostics.h)
      QW_GCC_WARNING_OFF("-Wrestrict")
      std::string tilde = "~" + std::to_string(n);
      QW_GCC_WARNING_ON
      std::string candidate = base.substr(0, 8 - std::min<std::size_t>(tilde.size(), 7)) + tilde;
      if (!ext.empty()) candidate += "." + ext;
      if (taken.insert(candidate).second) {
        dos[i] = candidate;
        next = n + 1;
        break;
      }
    }
  }
  return dos;
}

struct Entry {
  std::string hostName;
  std::string dosName;
};

// Whether a lower-cased DOS name has the form DosNames gives an alias: a stem that has a
// "~" after its first character followed only by digits, and at most one extension.
bool HasAliasForm(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot != std::string_view::npos && name.find('.', dot + 1) != std::string_view::npos)
    return false;
  const std::string_view stem = name.substr(0, dot);
  const std::size_t tilde = stem.rfind('~');
  if (tilde == std::string_view::npos || tilde == 0 || tilde + 1 == stem.size()) return false;
  return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(tilde) + 1, stem.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The host entry of a directory that a DOS name (any case) names: first by the DOS names
// the directory shows, then by the host names themselves, so a long name typed in full
// works too.
std::optional<Entry> FindEntry(const std::string& hostDir, std::string_view dosName) {
  std::string lowered = Lower(dosName);
  struct stat info {};
  // A lower-case plain name kept for a file that may not be made yet (a conversion's output)
  // is that file: it is written at exactly the name given, and a batch of many files looks
  // it up without listing its folder, or even looking into it, while the other workers
  // write there.
  if (IsPlainName(lowered)) {
    if (auto kept = g_kept.find(hostDir); kept != g_kept.end() && kept->second.count(lowered) != 0)
      return Entry{lowered, lowered};
  }
  if (IsPlainName(lowered) && HostStat(JoinHost(hostDir, lowered), &info)) {
    return Entry{lowered, lowered};  // a lower-case plain host name is always shown as itself
  }
  auto names = HostNames(hostDir);
  if (!names) return std::nullopt;
  if (!HasAliasForm(lowered)) {
    // No alias looks like this name, so only a plain host name that lower-cases to it can
    // show it (the first in byte order, the lower-case one having been looked for above), or
    // it is another host name typed in full. Only that last case needs the directory's
    // aliases: a lookup of a missing name in a large directory stays one listing.
    bool typedInFull = false;
    for (const std::string& host : *names) {
      if (Lower(host) != lowered) continue;
      if (IsPlainName(host)) return Entry{host, lowered};
      typedInFull = true;
    }
    if (!typedInFull) return std::nullopt;
  }
  std::vector<std::string> dos = DosNames(*names);
  for (std::size_t i = 0; i < names->size(); ++i)
    if (dos[i] == lowered) return Entry{(*names)[i], dos[i]};
  for (std::size_t i = 0; i < names->size(); ++i)
    if (Lower((*names)[i]) == lowered) return Entry{(*names)[i], dos[i]};
  return std::nullopt;
}

// The DOS name under which a host entry of hostDir is shown; nullopt when a name that DOS
// cannot carry is not in the directory.
std::optional<std::string> DosNameOf(const std::string& hostDir, const std::string& hostName) {
  if (IsPlainName(hostName) && Lower(hostName) == hostName) return hostName;
  auto names = HostNames(hostDir);
  if (names) {
    auto it = std::lower_bound(names->begin(), names->end(), hostName);
    if (it != names->end() && *it == hostName) {
      return DosNames(*names)[static_cast<std::size_t>(it - names->begin())];
    }
  }
  if (IsPlainName(hostName)) return Lower(hostName);
  return std::nullopt;
}

// An absolute host path with ".", ".." and repeated slashes taken out, lexically.
std::string NormaliseHost(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string_view::npos) next = path.size();
    std::string_view part = path.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string result;
  for (std::string_view part : parts) {
    result += '/';
    result += part;
  }
  return result.empty() ? "/" : result;
}

std::string AbsoluteHost(std::string_view path) {
  if (!path.empty() && path.front() == '/') return NormaliseHost(path);
  std::string base = "/";
  if (char* cwd = ::getcwd(nullptr, 0)) {
    base = cwd;
    std::free(cwd);
  }
  return NormaliseHost(JoinHost(base, path));
}

// A DOS path taken apart: its drive and its components with "." and ".." applied against
// the drive's current directory. Components taken from the current directory are DOS names
// already; the others are as given.
struct DosParts {
  int drive = kDefaultDrive;
  std::vector<std::string> components;
};

std::optional<DosParts> SplitDosPath(std::string_view path) {
  if (path.size() > kMaxDosPath) return std::nullopt;
  DosParts parts;
  parts.drive = g_currentDrive;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = UpperAscii(path[0]);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    parts.drive = letter - 'A';
    path.remove_prefix(2);
  }
  auto drive = g_drives.find(parts.drive);
  if (drive == g_drives.end()) return std::nullopt;
  bool rooted = !path.empty() && (path.front() == '\\' || path.front() == '/');
  if (!rooted) parts.components = drive->second.cwd;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = path.find_first_of("\\/", pos);
    if (next == std::string_view::npos) next = path.size();
    std::string_view part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // DOS refuses ".." at the root; here it stays at the root.
      if (!parts.components.empty()) parts.components.pop_back();
      continue;
    }
    // "pic." is the name pic with an empty extension.
    while (part.size() > 1 && part.back() == '.') part.remove_suffix(1);
    parts.components.emplace_back(part);
  }
  return parts;
}

struct Resolved {
  int drive = kDefaultDrive;
  std::vector<std::string> dos;  // canonical DOS names, lower case
  std::string host;
  bool exists = false;
};

std::size_t DosLength(const std::vector<std::string>& components) {
  std::size_t length = 3;  // "C:\"
  for (const auto& name : components) length += name.size() + 1;
  return components.empty() ? length : length - 1;  // no backslash after the last name
}

// Resolves a DOS path to its host path. With allowMissing the last component may be
// absent, provided it is a name DOS could create (no wildcard, blank or other character
// DOS names do not allow); it is then taken in lower case.
std::optional<Resolved> Resolve(std::string_view dosPath, bool allowMissing) {
  auto parts = SplitDosPath(dosPath);
  if (!parts) return std::nullopt;
  Resolved result;
  result.drive = parts->drive;
  result.host = g_drives[parts->drive].hostRoot;
  result.exists = true;
  for (std::size_t i = 0; i < parts->components.size(); ++i) {
    const std::string& name = parts->components[i];
    bool last = i + 1 == parts->components.size();
    if (!HostIsDirectory(result.host)) return std::nullopt;
    auto entry = FindEntry(result.host, name);
    if (!entry) {
      if (!last || !allowMissing || !IsPlainName(name)) return std::nullopt;
      entry = Entry{Lower(name), Lower(name)};
      result.exists = false;
    }
    result.host = JoinHost(result.host, entry->hostName);
    result.dos.push_back(entry->dosName);
  }
  if (DosLength(result.dos) > kMaxDosPath) return std::nullopt;
  return result;
}

std::string JoinDos(int drive, const std::vector<std::string>& components) {
  std::string result;
  result += static_cast<char>('A' + drive);
  result += ":\\";
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) result += '\\';
    result += components[i];
  }
  return result;
}

// The drive whose root holds an absolute, normalised host path (the longest root wins,
// then the lowest letter), with the rest of the path after that root.
std::optional<std::pair<int, std::string_view>> DriveOfHost(std::string_view path) {
  std::optional<std::pair<int, std::string_view>> best;
  std::size_t bestLength = 0;
  for (const auto& [number, drive] : g_drives) {
    const std::string& root = drive.hostRoot;
    std::string_view rest;
    if (root == "/") {
      rest = path.substr(1);
    } else if (path.substr(0, root.size()) == root &&
               (path.size() == root.size() || path[root.size()] == '/')) {
      rest = path.substr(std::min(path.size(), root.size() + 1));
    } else {
      continue;
    }
    if (!best || root.size() > bestLength) {
      best = std::make_pair(number, rest);
      bestLength = root.size();
    }
  }
  return best;
}

}  // namespace

void KeepHostName(const std::string& hostPath) {
  std::string path = NormaliseHost(hostPath);
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return;
  g_kept[slash == 0 ? "/" : path.substr(0, slash)].insert(path.substr(slash + 1));
}

void SetDrives(const std::map<char, std::string>& drives) {
  g_drives.clear();
  g_kept.clear();
  for (const auto& [letter, dir] : drives) {
    char upper = UpperAscii(letter);
    if (upper < 'A' || upper > 'Z') continue;
    g_drives[upper - 'A'] = Drive{AbsoluteHost(dir), {}};
  }
  if (g_drives.find(kDefaultDrive) == g_drives.end()) g_drives[kDefaultDrive] = Drive{"/", {}};
  g_currentDrive = kDefaultDrive;
}

bool SetCurrentFromHost(const std::string& hostDir) {
  std::string path = AbsoluteHost(hostDir);
  if (!HostIsDirectory(path)) return false;
  auto dos = DosPathFromHost(path);
  if (!dos) return false;
  if (!ChangeDirectory(*dos)) return false;
  g_currentDrive = UpperAscii((*dos)[0]) - 'A';
  return true;
}

std::optional<std::string> DosPathFromHost(std::string_view hostPath) {
  if (hostPath.empty() || hostPath.front() != '/') return std::nullopt;
  std::string path = NormaliseHost(hostPath);
  auto drive = DriveOfHost(path);
  if (!drive) return std::nullopt;
  std::string dir = g_drives[drive->first].hostRoot;
  std::vector<std::string> components;
  std::string_view rest = drive->second;
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t next = rest.find('/', pos);
    if (next == std::string_view::npos) next = rest.size();
    std::string name(rest.substr(pos, next - pos));
    pos = next + 1;
    auto dosName = DosNameOf(dir, name);
    if (!dosName) return std::nullopt;
    components.push_back(*dosName);
    dir = JoinHost(dir, name);
  }
  // Longer than a DOS path may be: given all the same, for the caller to refuse as too long
  // rather than as a path no drive maps.
  return JoinDos(drive->first, components);
}

std::optional<std::string> HostPathFromDos(std::string_view dosPath) {
  auto resolved = Resolve(dosPath, true);
  if (!resolved) return std::nullopt;
  return resolved->host;
}

std::optional<std::string> FullDosPath(std::string_view dosPath) {
  auto parts = SplitDosPath(dosPath);
  if (!parts || DosLength(parts->components) > kMaxDosPath) return std::nullopt;
  return JoinDos(parts->drive, parts->components);
}

std::optional<std::vector<DirEntry>> ListDirectory(std::string_view dosDir) {
  auto resolved = Resolve(dosDir, false);
  if (!resolved || !HostIsDirectory(resolved->host)) return std::nullopt;
  // A directory that can be entered but not read lists nothing, as a disk that cannot be
  // read would; the caller carries on with it.
  auto names = HostNames(resolved->host);
  if (!names) return std::vector<DirEntry>{};
  std::vector<std::string> dos = DosNames(*names);
  std::vector<DirEntry> entries;
  for (std::size_t i = 0; i < names->size(); ++i) {
    std::string path = JoinHost(resolved->host, (*names)[i]);
    struct stat info {};
    if (!HostStat(path, &info)) continue;  // a dangling link
    bool directory = S_ISDIR(info.st_mode);
    if (!directory && !S_ISREG(info.st_mode)) continue;  // devices, sockets, pipes
    // Read-only: no write permission bit set for anyone (which even the superuser sees), or
    // a file this user may not write.
    bool readOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                    ::access(path.c_str(), W_OK) != 0;
    entries.push_back(DirEntry{dos[i], directory, readOnly, (*names)[i].front() == '.'});
  }
  return entries;
}

int CurrentDrive() {
  return g_currentDrive;
}

bool DriveExists(int drive) {
  return g_drives.find(drive) != g_drives.end();
}

bool SelectDrive(int drive) {
  if (!DriveExists(drive)) return false;
  g_currentDrive = drive;
  return true;
}

std::vector<int> Drives() {
  std::vector<int> result;
  for (const auto& entry : g_drives) result.push_back(entry.first);
  return result;
}

bool ChangeDirectory(std::string_view dosPath) {
  if (dosPath.empty()) return false;
  auto resolved = Resolve(dosPath, false);
  if (!resolved || !HostIsDirectory(resolved->host)) return false;
  // A directory this user may not search cannot be entered, as chdir(2) refuses it: nothing
  // in it could be opened or created, and a save aimed there must fail, not go elsewhere.
  if (::faccessat(AT_FDCWD, resolved->host.c_str(), X_OK, AT_EACCESS) != 0) return false;
  g_drives[resolved->drive].cwd = resolved->dos;
  return true;
}

std::optional<std::string> CurrentDirectory(int drive) {
  auto it = g_drives.find(drive);
  if (it == g_drives.end()) return std::nullopt;
  std::string result;
  for (const auto& name : it->second.cwd) {
    if (!result.empty()) result += '\\';
    result += Upper(name);
  }
  return result;
}

}  // namespace plat::dosfs

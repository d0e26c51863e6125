// The memory budget shared by global and local blocks and by bitmaps.
#include "core/budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/hostfile.h"

namespace plat::budget {

namespace {
std::size_t g_limit = std::size_t{512} << 20;
std::size_t g_inUse = 0;
int g_refusals = 0;
int g_hostRefusals = 0;
std::size_t g_largestHostRefusal = 0;
constexpr std::size_t kMinimumDefault = std::size_t{512} << 20;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// mountinfo writes a blank, a tab, a newline and a backslash in a path as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    field.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// A limit file's value: a decimal count of bytes; "max" (or anything else) is no limit.
std::optional<std::size_t> ParseLimit(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
  if (begin == end || end - begin > 20) return std::nullopt;
  unsigned long long value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned long long next = value * 10 + static_cast<unsigned long long>(c - '0');
    if (next / 10 != value) return std::nullopt;  // past 64 bits: no limit worth the name
    value = next;
  }
  // cgroup v1 writes "no limit" as the largest page count it can hold, just under 2^63.
  if (value >= (1ull << 62)) return std::nullopt;
  return static_cast<std::size_t>(value);
}

struct Mount {
  std::string root;   // the directory of the hierarchy mounted
  std::string point;  // where it is mounted
};

// The mount of the cgroup v2 hierarchy (memoryController false) or of the v1 hierarchy that
// holds the memory controller.
std::optional<Mount> FindCgroupMount(const std::string& mountInfo, bool memoryController) {
  // Most mounts are of other file systems: their lines are passed over unsplit. (A path in
  // a line writes a blank as \040, so " - " is only ever the separator before the type.)
  // The table is walked in place: a copy of every line would cost more than all the rest.
  const std::string_view wanted = memoryController ? " - cgroup " : " - cgroup2 ";
  for (std::string_view rest = mountInfo; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view view = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (view.find(wanted) == std::string_view::npos) continue;
    const std::string line(view);
    const std::vector<std::string> fields = Split(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 2) continue;
    const std::string& type = *(dash + 1);
    if (!memoryController && type != "cgroup2") continue;
    if (memoryController) {
      if (type != "cgroup" || fields.end() - dash < 4) continue;
      const std::vector<std::string> options = Split(*(dash + 3), ',');
      if (std::find(options.begin(), options.end(), "memory") == options.end()) continue;
    }
    return Mount{Unescape(fields[3]), Unescape(fields[4])};
  }
  return std::nullopt;
}

// The smallest limit of limitFile from the cgroup directory up to the hierarchy's mount.
std::optional<std::size_t> SmallestOnTheWayUp(const Mount& mount, std::string cgroupPath,
                                              const std::string& limitFile,
                                              const FileReader& read) {
  // The path is relative to the hierarchy's root; a mount of a part of the hierarchy (a
  // container's own cgroup) shows it without that part.
  if (mount.root != "/" && cgroupPath.compare(0, mount.root.size(), mount.root) == 0 &&
      (cgroupPath.size() == mount.root.size() || cgroupPath[mount.root.size()] == '/')) {
    cgroupPath = cgroupPath.substr(mount.root.size());
  }
  std::optional<std::size_t> smallest;
  for (;;) {
    while (!cgroupPath.empty() && cgroupPath.back() == '/') cgroupPath.pop_back();
    if (auto text = read(mount.point + cgroupPath + "/" + limitFile)) {
      if (auto limit = ParseLimit(*text); limit && (!smallest || *limit < *smallest))
        smallest = limit;
    }
    if (cgroupPath.empty()) return smallest;
    cgroupPath.erase(cgroupPath.rfind('/'));
  }
}

// The kernel's texts are small, but a container's mount table can run to many lines.
constexpr std::size_t kMaxProcText = std::size_t{1} << 20;

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::string text;
  if (ReadHostFile(path, text, kMaxProcText) != ReadResult::Ok) return std::nullopt;
  return text;
}

std::optional<std::size_t> ResourceLimit(int resource) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace

void SetLimit(std::size_t bytes) {
  g_limit = bytes;
  g_refusals = 0;
  g_hostRefusals = 0;
  g_largestHostRefusal = 0;
}

int Refusals() {
  return g_refusals;
}

void NoteHostRefusal(std::size_t bytes) {
  ++g_hostRefusals;
  g_largestHostRefusal = std::max(g_largestHostRefusal, bytes);
}

int HostRefusals() {
  return g_hostRefusals;
}

std::size_t LargestHostRefusal() {
  return g_largestHostRefusal;
}

std::size_t DefaultLimitFor(const MemoryReadings& readings) {
  std::size_t limit = std::max(readings.physical / 4, kMinimumDefault);
  for (const std::optional<std::size_t>& cap :
       {readings.addressSpace, readings.data, readings.cgroup}) {
    if (cap) limit = std::min(limit, *cap / 4);
  }
  return limit;
}

std::optional<std::size_t> CgroupMemoryLimit(const std::string& procCgroup,
                                             const std::string& mountInfo, const FileReader& read) {
  std::optional<std::size_t> smallest;
  auto take = [&smallest](std::optional<std::size_t> limit) {
    if (limit && (!smallest || *limit < *smallest)) smallest = limit;
  };
  for (const std::string& line : Lines(procCgroup)) {
    // hierarchy-ID:controller-list:cgroup-path, the path itself may hold colons
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      if (auto mount = FindCgroupMount(mountInfo, false))
        take(SmallestOnTheWayUp(*mount, path, "memory.max", read));
    } else {
      const std::vector<std::string> names = Split(controllers, ',');
      if (std::find(names.begin(), names.end(), "memory") == names.end()) continue;
      if (auto mount = FindCgroupMount(mountInfo, true))
        take(SmallestOnTheWayUp(*mount, path, "memory.limit_in_bytes", read));
    }
  }
  return smallest;
}

MemoryReadings ReadMemoryReadings() {
  MemoryReadings readings;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    readings.physical = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
  readings.addressSpace = ResourceLimit(RLIMIT_AS);
  readings.data = ResourceLimit(RLIMIT_DATA);
  const auto procCgroup = ReadWholeFile("/proc/self/cgroup");
  const auto mountInfo = ReadWholeFile("/proc/self/mountinfo");
  if (procCgroup && mountInfo)
    readings.cgroup = CgroupMemoryLimit(*procCgroup, *mountInfo, ReadWholeFile);
  return readings;
}

std::size_t DefaultLimit() {
  return DefaultLimitFor(ReadMemoryReadings());
}

std::size_t Limit() {
  return g_limit;
}

bool Reserve(std::size_t bytes) {
  // Compared as "what is left" so that a huge request cannot wrap the sum around.
  if (g_inUse > g_limit || bytes > g_limit - g_inUse) {
    ++g_refusals;
    return false;
  }
  g_inUse += bytes;
  return true;
}

void Charge(std::size_t bytes) {
  g_inUse += bytes;
}

void Release(std::size_t bytes) {
  g_inUse = bytes > g_inUse ? 0 : g_inUse - bytes;
}

std::size_t InUse() {
  return g_inUse;
}

}  // namespace plat::budget

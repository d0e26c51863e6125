// The default memory budget: a quarter of the machine's memory with a floor of 512 MiB, held
// under a quarter of the process's address-space, data and cgroup limits; and the cgroup
// limit found from the texts the kernel gives for the process.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/budget.h"

namespace {

using plat::budget::CgroupMemoryLimit;
using plat::budget::DefaultLimitFor;
using plat::budget::MemoryReadings;

// The one is a std::size_t so that shifts and products are done at that width: 64 * kGiB is 2^36,
// which would overflow a 32-bit int.
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kGiB = std::size_t{1} << 30;

// The readings of a machine with that much memory and those limits (none when absent).
MemoryReadings Machine(std::size_t physical, std::optional<std::size_t> addressSpace = {},
                       std::optional<std::size_t> data = {},
                       std::optional<std::size_t> cgroup = {}) {
  // The limits stay optional all the way through: an empty one means that no such limit applies,
  // which is not the same as a limit of zero bytes.
  MemoryReadings readings;
  readings.physical = physical;
  readings.addressSpace = addressSpace;
  readings.data = data;
  readings.cgroup = cgroup;
  return readings;
}

// The order of the two rules shows in the numbers. 1 GiB of memory gives 256 MiB, which the floor
// lifts to 512 MiB; but a data limit of 1 GiB on a 16 GiB machine gives 256 MiB, because limits
// are applied after the floor and may go below it. With several limits the smallest decides: 12, 4
// and 8 GiB give 4 / 4 = 1 GiB, under the 16 GiB that 64 GiB of memory would allow.
TEST(DefaultBudget, AQuarterOfMemoryAtLeast512MiBAndAQuarterOfTheSmallestLimitAtMost) {
  struct Case {
    const char* what;
    MemoryReadings readings;
    std::size_t expected;
  };
  // Arguments are positional, so a case that sets only a later limit has to fill the earlier
  // places with this.
  constexpr std::nullopt_t none = std::nullopt;
  const Case cases[] = {
      {"no limits", Machine(16 * kGiB), 4 * kGiB},
      {"small machine: the floor", Machine(1 * kGiB), 512 * kMiB},
      {"memory unknown: the floor", Machine(0), 512 * kMiB},
      // ulimit -v 300000: 300000 KiB / 4, below the floor as well
      {"address space", Machine(16 * kGiB, 300000 * std::size_t{1024}), 75000 * std::size_t{1024}},
      {"data", Machine(16 * kGiB, none, 1 * kGiB), 256 * kMiB},
      {"cgroup", Machine(16 * kGiB, none, none, 8 * kGiB), 2 * kGiB},
      {"the smallest of three", Machine(64 * kGiB, 12 * kGiB, 4 * kGiB, 8 * kGiB), 1 * kGiB},
      {"limits above four times the default change nothing",
       Machine(8 * kGiB, 64 * kGiB, none, 32 * kGiB), 2 * kGiB},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultLimitFor(c.readings), c.expected) << c.what;
}

// A file system of a few files for the cgroup reader.
plat::budget::FileReader Files(std::map<std::string, std::string> files) {
  // The closure owns the map, so the reader stays usable after this function has returned.
  return [files = std::move(files)](const std::string& path) -> std::optional<std::string> {
    auto it = files.find(path);
    // A path that is not listed reads as a missing file, so a case needs to list only the files
    // that matter to it.
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
}

// In a mountinfo line the fourth field is the directory of the file system that is mounted, the
// fifth is the mount point, and the file system type follows the lone dash.
constexpr char kUnifiedMount[] =
    "24 30 0:22 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 "
    "rw,nsdelegate\n";
// Both cgroup versions are mounted here, and each v1 controller has its own mount. Only the
// options at the end of a line tell the memory hierarchy from the cpu one.
constexpr char kHybridMounts[] =
    "25 20 0:21 / /proc rw - proc proc rw\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime shared:5 - cgroup cgroup rw,memory\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

// Each case joins the process's cgroup path to a mount point and looks for limits from there
// upwards. For /box/job under the v1 memory mount, job gives 314572800 bytes (300 MiB), while box
// and the root give 9223372036854771712, which is 2^63 - 4096 and stands for no limit. When the
// mount shows only /machine/ct1, that prefix is dropped from the process path, so the limit is
// read at the mount point itself.
TEST(CgroupLimit, TheSmallestLimitFromTheProcessCgroupUpToTheRoot) {
  struct Case {
    const char* what;
    std::string procCgroup;
    std::string mountInfo;
    std::map<std::string, std::string> files;
    // Empty when no limit is found, which is also the result expected for text that cannot be read
    // as a number or does not fit.
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"v2, own limit",
       "0::/user.slice/app.scope\n",
       kUnifiedMount,
       {{"/sys/fs/cgroup/user.slice/app.scope/memory.max", "1073741824\n"},
        {"/sys/fs/cgroup/user.slice/memory.max", "max\n"}},
       1 * kGiB},
      {"v2, the parent's limit is smaller",
       "0::/user.slice/app.scope\n",
       kUnifiedMount,
       {{"/sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
        {"/sys/fs/cgroup/user.slice/memory.max", "536870912\n"}},
       512 * kMiB},
      {"v2, max everywhere",
       "0::/a\n",
       kUnifiedMount,
       {{"/sys/fs/cgroup/a/memory.max", "max\n"}},
       std::nullopt},
      {"v2, the root cgroup has no file", "0::/\n", kUnifiedMount, {}, std::nullopt},
      {"v1 memory controller beside others",
       "9:name=systemd:/\n5:devices:/\n4:memory:/box/job\n0::/\n",
       kHybridMounts,
       {{"/sys/fs/cgroup/memory/box/job/memory.limit_in_bytes", "314572800\n"},
        {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
       300 * kMiB},
      {"v1 without a limit",
       "4:memory:/box\n",
       kHybridMounts,
       {{"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "9223372036854771712\n"}},
       std::nullopt},
      {"v1 in a list of controllers",
       "4:cpu,memory:/job\n",
       "40 36 0:36 / /cg rw - cgroup cgroup rw,cpu,memory\n",
       {{"/cg/job/memory.limit_in_bytes", "2147483648"}},
       2 * kGiB},
      {"a container's own cgroup mounted as the hierarchy's root",
       "0::/machine/ct1\n",
       "24 30 0:22 /machine/ct1 /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"/sys/fs/cgroup/memory.max", "268435456\n"}},
       256 * kMiB},
      {"a mount point with a blank",
       "0::/a\n",
       "24 30 0:22 / /cg\\040x rw - cgroup2 cgroup2 rw\n",
       {{"/cg x/a/memory.max", "104857600\n"}},
       100 * kMiB},
      {"no cgroup file system mounted",
       "0::/a\n",
       "25 20 0:21 / /proc rw - proc proc rw\n",
       {{"/sys/fs/cgroup/a/memory.max", "1"}},
       std::nullopt},
      {"text that is no number",
       "0::/a\n",
       kUnifiedMount,
       {{"/sys/fs/cgroup/a/memory.max", "lots\n"}},
       std::nullopt},
      {"a number past 64 bits",
       "0::/a\n",
       kUnifiedMount,
       {{"/sys/fs/cgroup/a/memory.max", "99999999999999999999\n"}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Files takes its map by value, so each case reads from a copy and sees none of another case's
    // files.
    EXPECT_EQ(CgroupMemoryLimit(c.procCgroup, c.mountInfo, Files(c.files)), c.expected) << c.what;
  }
}

}  // namespace

// The memory budget for all live bitmaps and memory blocks (by default a quarter of the
// machine's memory, at least 512 MiB, but never more than a quarter of the process's
// address-space, data or cgroup memory limit; --memory-budget). A creation that would pass it
// fails as Windows fails when memory runs out, so a huge logical screen ends in a clean
// "no memory" path instead of a swap storm or an allocation the host refuses.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace plat::budget {

void SetLimit(std::size_t bytes);
std::size_t Limit();
// Reserves bytes for a new object; false (and nothing reserved) when it would pass the limit.
bool Reserve(std::size_t bytes);
void Release(std::size_t bytes);
// Takes bytes whatever the limit, for storage that has already grown and cannot be refused
// (a bitmap's pixels converted by a drawing); the next Reserve sees the limit passed.
void Charge(std::size_t bytes);
std::size_t InUse();
// Requests refused since the limit was last set, so a run that failed can say why.
int Refusals();
// Requests for which the host had no memory although the budget allowed them (an address
// space or cgroup limit reached first), and the largest of them in bytes.
void NoteHostRefusal(std::size_t bytes);
int HostRefusals();
std::size_t LargestHostRefusal();

// What the default budget is computed from. A limit that is absent (unlimited) is nullopt.
struct MemoryReadings {
  std::size_t physical = 0;                 // bytes of physical memory; 0 when unknown
  std::optional<std::size_t> addressSpace;  // RLIMIT_AS
  std::optional<std::size_t> data;          // RLIMIT_DATA
  std::optional<std::size_t> cgroup;        // the memory limit of the process's cgroup
};
// A quarter of the physical memory, at least 512 MiB, and never more than a quarter of the
// smallest limit (the 512 MiB floor included).
std::size_t DefaultLimitFor(const MemoryReadings& readings);
// Reads a file's whole text; nullopt when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;
// The smallest memory limit on the way from the process's cgroup up to the root of its
// hierarchy: cgroup v2's memory.max ("max" is none) and v1's memory.limit_in_bytes, found
// through the texts of /proc/self/cgroup and /proc/self/mountinfo. nullopt when none applies.
std::optional<std::size_t> CgroupMemoryLimit(const std::string& procCgroup,
                                             const std::string& mountInfo, const FileReader& read);
// The readings of this process and machine.
MemoryReadings ReadMemoryReadings();
// DefaultLimitFor(ReadMemoryReadings()).
std::size_t DefaultLimit();

}  // namespace plat::budget

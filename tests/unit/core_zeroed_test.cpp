// Which zero-filled blocks ask the kernel for huge pages: the blocks between two huge pages
// and the mapped-store size do, the mapped stores do not (their fault times swing from run
// to run with them). Read back from the kernel's own account of the mappings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/zeroed.h"

namespace {

// The VmFlags line of the mapping that holds `address`, from /proc/self/smaps; empty when
// no mapping holds it.
std::string VmFlagsAt(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long long from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' &&
        line.find(' ') != std::string::npos && line.find(':') > line.find(' ')) {
      inside = at >= from && at < to;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return {};
}

bool AdvisedHuge(const std::string& flags) {
  return flags.find(" hg") != std::string::npos;
}

bool HostHasHugePages() {
  return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
}

TEST(ZeroedBlocks, OnlyBlocksBelowTheMappedStoreSizeAskForHugePages) {
  constexpr std::size_t kMib = std::size_t{1} << 20;
  struct Case {
    std::size_t size;
    bool huge;  // asks for huge pages (on a host that has them)
  } const cases[] = {
      {plat::kMappedStore, false},  // a picture's DIB, mapped on its own
      {plat::kMappedStore + 5 * kMib, false},
      {plat::kMappedStore - 1, true},  // the largest block from the heap
      {8 * kMib, true},
  };
  for (const Case& c : cases) {
    auto* p = static_cast<std::uint8_t*>(plat::AllocateZeroed(c.size));
    ASSERT_NE(p, nullptr) << c.size;
    // The middle of the block lies in its aligned interior, where any advice is given.
    const std::string flags = VmFlagsAt(p + c.size / 2);
    EXPECT_FALSE(flags.empty()) << c.size;
    if (c.huge) {
      if (HostHasHugePages()) {
        EXPECT_TRUE(AdvisedHuge(flags)) << c.size << ": " << flags;
      }
    } else {
      EXPECT_FALSE(AdvisedHuge(flags)) << c.size << ": " << flags;
    }
    plat::FreeZeroed(p);
  }
}

}  // namespace

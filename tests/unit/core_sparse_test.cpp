// Sparse stores, the fuzz target's mode: a large store is made without memory behind it, yet a
// write past its declared size traps. The mode is switched on only inside the death tests'
// child processes, so every other test runs with it off.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/zeroed.h"

namespace {

constexpr std::size_t kThreshold = std::size_t{1} << 20;
constexpr std::size_t kCap = std::size_t{64} << 20;

// A store of size bytes in sparse mode, written at offset `at`; exits 0 when the write
// returned and the store was given back.
void WriteSparseAt(std::size_t size, std::size_t at) {
  plat::SetSparseStores(kThreshold, kCap);
  auto* p = static_cast<volatile std::uint8_t*>(plat::AllocateZeroed(size));
  if (p == nullptr || !plat::IsSparseSize(size)) std::exit(2);
  if (p[size - 1] != 0) std::exit(3);  // zero-filled, as every store is
  p[at] = 1;
  plat::FreeZeroed(const_cast<std::uint8_t*>(p));
  std::exit(plat::Mapped().sparse == 0 ? 0 : 4);
}

TEST(SparseStoresDeathTest, AWritePastTheDeclaredSizeTraps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::size_t size = 5 * kThreshold + 16;  // ends on the 16-byte unit before the guard
  EXPECT_EXIT(WriteSparseAt(size, size - 1), testing::ExitedWithCode(0), "");
  EXPECT_DEATH(WriteSparseAt(size, size), "");
  EXPECT_DEATH(WriteSparseAt(size, size + 4095), "");  // the guard page's last byte
}

// Declared sizes together stay within the cap; a store past it is refused like memory the
// host does not have, and stores at or below the threshold are ordinary ones.
void FillTheCap() {
  plat::SetSparseStores(kThreshold, kCap);
  void* first = plat::AllocateZeroed(kCap / 2);
  void* second = plat::AllocateZeroed(kCap / 2);
  void* third = plat::AllocateZeroed(kThreshold + 1);
  void* small = plat::AllocateZeroed(kThreshold);
  const bool ok = first != nullptr && second != nullptr && third == nullptr && small != nullptr &&
                  !plat::IsSparseSize(kThreshold) && plat::Mapped().sparse == kCap;
  plat::FreeZeroed(first);
  plat::FreeZeroed(second);
  plat::FreeZeroed(small);
  std::exit(ok && plat::Mapped().sparse == 0 ? 0 : 1);
}

TEST(SparseStoresDeathTest, StoresTogetherStayWithinTheCap) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FillTheCap(), testing::ExitedWithCode(0), "");
  EXPECT_FALSE(plat::IsSparseSize(std::size_t{1} << 40));  // off here, in the test process
}

// Outside sparse mode, a store of kMappedStore bytes or more gets its own guard page too:
// the fuzz mode's check holds for large stores in every build.
void WriteMappedAt(std::size_t at) {
  constexpr std::size_t size = plat::kMappedStore + 48;
  auto* p = static_cast<volatile std::uint8_t*>(plat::AllocateZeroed(size));
  if (p == nullptr || plat::IsSparseSize(size)) std::exit(2);
  p[at] = 1;
  plat::FreeZeroed(const_cast<std::uint8_t*>(p));
  std::exit(plat::Mapped().live == 0 ? 0 : 4);
}

TEST(SparseStoresDeathTest, ALargeStoreTrapsPastItsEndWithSparseStoresOff) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WriteMappedAt(plat::kMappedStore + 47), testing::ExitedWithCode(0), "");
  EXPECT_DEATH(WriteMappedAt(plat::kMappedStore + 48), "");
}

}  // namespace

// Global and local memory, procedure instances, the budget and fault injection.
#include <cstring>
#include <vector>

#include "kernel/memory_internal.h"
#include "kernel_fixture.h"
#include "win16/kernel.h"

namespace {

using kerneltest::KernelTest;
using plat::Fault;
using plat::Kind;

using MemoryTest = KernelTest;

bool AllZero(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TEST_F(MemoryTest, SizeRoundsUpTo32BytesAndEveryByteStartsZero) {
  struct Case {
    DWORD asked;
    DWORD size;
    UINT flags;
  };
  const Case cases[] = {{1, 32, GMEM_MOVEABLE},
                        {32, 32, GMEM_FIXED},
                        {33, 64, GMEM_MOVEABLE},
                        {100, 128, GMEM_MOVEABLE | GMEM_DISCARDABLE},
                        {16384, 16384, GHND | GMEM_DISCARDABLE},
                        {70000, 70016, GMEM_MOVEABLE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    HGLOBAL mem = GlobalAlloc(c.flags, c.asked);
    ASSERT_NE(mem, 0);
    EXPECT_EQ(GlobalSize(mem), c.size);
    auto* data = static_cast<unsigned char*>(GlobalLock(mem));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(AllZero(data, c.size));  // without GMEM_ZEROINIT too
    std::memset(data, 0xAB, c.size);     // the whole rounded size is the caller's
    GlobalUnlock(mem);
    EXPECT_EQ(GlobalFree(mem), 0);
  }
  EXPECT_EQ(Live(Kind::Global), 0);
  EXPECT_EQ(plat::budget::InUse(), 0u);
}

TEST_F(MemoryTest, LockCountsBalanceAndShowInFlags) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 64);
  void* first = GlobalLock(mem);
  void* second = GlobalLock(mem);
  EXPECT_EQ(first, second);  // a locked block does not move
  EXPECT_EQ(plat::kernel::LockCount(mem), 2);
  EXPECT_EQ(GlobalFlags(mem), GMEM_DISCARDABLE | 2);
  EXPECT_EQ(GlobalUnlock(mem), TRUE);   // still locked once
  EXPECT_EQ(GlobalUnlock(mem), FALSE);  // now unlocked
  EXPECT_EQ(GlobalUnlock(mem), FALSE);  // an extra unlock does not go below zero
  EXPECT_EQ(plat::kernel::LockCount(mem), 0);

  // GMEM_MODIFY changes the attribute only.
  EXPECT_EQ(GlobalReAlloc(mem, 0, GMEM_MODIFY), mem);
  EXPECT_EQ(GlobalFlags(mem), 0);
  EXPECT_EQ(GlobalSize(mem), 64u);
  GlobalFree(mem);
}

TEST_F(MemoryTest, FreedAndWrongHandlesAreRefused) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 10);
  ASSERT_NE(GlobalLock(mem), nullptr);
  EXPECT_EQ(GlobalFree(mem), 0);  // a locked block is freed all the same
  EXPECT_EQ(Live(Kind::Global), 0);
  EXPECT_EQ(GlobalLock(mem), nullptr);
  EXPECT_EQ(GlobalFree(mem), mem);  // failure returns the handle
  EXPECT_EQ(GlobalSize(mem), 0u);
  EXPECT_EQ(GlobalFlags(mem) & 0x8000, 0x8000);
  EXPECT_EQ(plat::kernel::LockCount(mem), -1);

  HLOCAL local = LocalAlloc(LPTR, 10);
  EXPECT_EQ(GlobalLock(local), nullptr);  // a local handle is not a global one
  EXPECT_EQ(GlobalFree(local), local);
  EXPECT_EQ(LocalFree(local), 0);
}

TEST_F(MemoryTest, ReAllocKeepsContentsAndZeroFillsTheRest) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 40);
  auto* data = static_cast<unsigned char*>(GlobalLock(mem));
  std::memset(data, 0x5A, 64);
  GlobalUnlock(mem);

  ASSERT_EQ(GlobalReAlloc(mem, 1000, 0), mem);  // grows while unlocked
  EXPECT_EQ(GlobalSize(mem), 1024u);
  data = static_cast<unsigned char*>(GlobalLock(mem));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(data[i], 0x5A) << i;
  EXPECT_TRUE(AllZero(data + 64, 1024 - 64));

  // Locked: shrinking works in place and zeroes what is dropped, growing is refused.
  ASSERT_EQ(GlobalReAlloc(mem, 20, 0), mem);
  EXPECT_EQ(GlobalSize(mem), 32u);
  EXPECT_EQ(GlobalLock(mem), data);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(data[i], 0x5A) << i;
  EXPECT_TRUE(AllZero(data + 20, 12));
  EXPECT_EQ(GlobalReAlloc(mem, 4096, 0), 0);
  EXPECT_EQ(GlobalSize(mem), 32u);
  EXPECT_EQ(data[0], 0x5A);
  GlobalUnlock(mem);
  GlobalUnlock(mem);
  EXPECT_EQ(plat::budget::InUse(), 32u);
  GlobalFree(mem);
  EXPECT_EQ(plat::budget::InUse(), 0u);
}

TEST_F(MemoryTest, ZeroSizeGivesADiscardedBlock) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(mem, 0);
  EXPECT_EQ(GlobalSize(mem), 0u);
  EXPECT_EQ(GlobalLock(mem), nullptr);
  EXPECT_EQ(GlobalFlags(mem) & 0x4000, 0x4000);
  // A discarded block comes back with GlobalReAlloc.
  ASSERT_EQ(GlobalReAlloc(mem, 10, GMEM_MOVEABLE), mem);
  ASSERT_NE(GlobalLock(mem), nullptr);
  EXPECT_EQ(GlobalFlags(mem) & 0x4000, 0);
  GlobalUnlock(mem);
  GlobalFree(mem);
}

TEST_F(MemoryTest, BudgetRefusesWhatWouldPassItAndKeepsTheBlock) {
  plat::budget::SetLimit(1024);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 2000), 0);
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 900);  // 928 with rounding
  ASSERT_NE(a, 0);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 100), 0);  // 928 + 128 > 1024
  EXPECT_EQ(LocalAlloc(LPTR, 100), 0);
  HLOCAL b = LocalAlloc(LPTR, 96);
  EXPECT_NE(b, 0);
  EXPECT_EQ(GlobalReAlloc(a, 1000, 0), 0);  // growth also counts
  EXPECT_EQ(GlobalSize(a), 928u);
  LocalFree(b);
  GlobalFree(a);
  EXPECT_EQ(plat::budget::InUse(), 0u);
  EXPECT_NE(a = GlobalAlloc(GMEM_MOVEABLE, 1000), 0);
  GlobalFree(a);

  // A size near 4 GiB neither wraps the rounding nor the budget sum.
  plat::budget::SetLimit(std::size_t{512} << 20);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0xFFFFFFFFu), 0);
  EXPECT_EQ(Live(Kind::Global), 0);
}

TEST_F(MemoryTest, FaultsFailTheNthCallOnceOrEveryCallFromTheNth) {
  plat::FailNth(Fault::GlobalAlloc, 2);
  std::vector<HGLOBAL> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(GlobalAlloc(GMEM_MOVEABLE, 16));
  EXPECT_NE(blocks[0], 0);
  EXPECT_EQ(blocks[1], 0);
  EXPECT_NE(blocks[2], 0);
  EXPECT_NE(blocks[3], 0);

  plat::FailFrom(Fault::GlobalAlloc, 2);  // counted from now: calls 6, 7, ... fail
  HGLOBAL fifth = GlobalAlloc(GMEM_MOVEABLE, 16);
  EXPECT_NE(fifth, 0);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), 0);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), 0);
  // GlobalReAlloc growing a block counts as an allocation; shrinking does not.
  EXPECT_EQ(GlobalReAlloc(fifth, 4096, 0), 0);
  EXPECT_EQ(GlobalReAlloc(fifth, 8, 0), fifth);
  EXPECT_EQ(plat::CallCount(Fault::GlobalAlloc), 8);
  EXPECT_EQ(plat::CallCount(Fault::GlobalReAlloc), 2);
  plat::ClearFaults();
  EXPECT_EQ(GlobalReAlloc(fifth, 4096, 0), fifth);

  plat::FailNth(Fault::GlobalReAlloc, 1);
  EXPECT_EQ(GlobalReAlloc(fifth, 8, 0), 0);
  EXPECT_EQ(GlobalSize(fifth), 4096u);

  plat::FailNth(Fault::LocalAlloc, 1);
  EXPECT_EQ(LocalAlloc(LPTR, 4), 0);
  HLOCAL local = LocalAlloc(LPTR, 4);
  EXPECT_NE(local, 0);
  EXPECT_EQ(plat::CallCount(Fault::LocalAlloc), 2);

  // A new run starts its counters from zero.
  plat::kernel::Initialize();
  EXPECT_EQ(plat::CallCount(Fault::GlobalAlloc), 0);
  EXPECT_EQ(Live(Kind::Global), 0);
}

TEST_F(MemoryTest, LocalBlocksKeepTheirSizeAndLockCount) {
  HLOCAL mem = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 10);
  ASSERT_NE(mem, 0);
  EXPECT_EQ(LocalSize(mem), 10u);
  auto* data = static_cast<unsigned char*>(LocalLock(mem));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(AllZero(data, 10));
  EXPECT_EQ(plat::kernel::LocalLockCount(mem), 1);
  EXPECT_EQ(LocalUnlock(mem), FALSE);
  EXPECT_EQ(Live(Kind::Local), 1);
  EXPECT_EQ(LocalFree(mem), 0);
  EXPECT_EQ(LocalFree(mem), mem);
  EXPECT_EQ(Live(Kind::Local), 0);
}

LRESULT SomeProc(HWND, UINT, WPARAM, LPARAM) {
  return 0;
}
LRESULT OtherProc(HWND, UINT, WPARAM, LPARAM) {
  return 1;
}

TEST_F(MemoryTest, ProcInstancesAreKeptUntilFreed) {
  FARPROC some = MakeProcInstance(&SomeProc, 1);
  FARPROC again = MakeProcInstance(&SomeProc, 1);
  FARPROC other = MakeProcInstance(&OtherProc, 1);
  EXPECT_EQ(some, reinterpret_cast<FARPROC>(&SomeProc));
  EXPECT_EQ(again, some);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(other)(0, 0, 0, 0), 1);  // callable as the procedure
  EXPECT_EQ(Live(Kind::ProcInstance), 3);
  FreeProcInstance(some);
  EXPECT_EQ(Live(Kind::ProcInstance), 2);  // one record per MakeProcInstance
  FreeProcInstance(some);
  FreeProcInstance(some);  // nothing left to free: no effect
  EXPECT_EQ(Live(Kind::ProcInstance), 1);
  EXPECT_EQ(MakeProcInstance(FARPROC{0}, 1), 0);
}

TEST_F(MemoryTest, ShutdownReleasesWhateverIsStillLive) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 100);
  GlobalLock(mem);
  LocalAlloc(LPTR, 50);
  MakeProcInstance(&SomeProc, 1);
  plat::kernel::Shutdown();
  EXPECT_EQ(Live(Kind::Global), 0);
  EXPECT_EQ(Live(Kind::Local), 0);
  EXPECT_EQ(Live(Kind::ProcInstance), 0);
  EXPECT_EQ(plat::budget::InUse(), 0u);
  EXPECT_EQ(GlobalLock(mem), nullptr);
  plat::kernel::Shutdown();  // twice is harmless
}

}  // namespace

// The host running out of memory behind a block: every call returns its failure value,
// nothing stays reserved in the budget, and a block being grown keeps its bytes and size.
TEST_F(MemoryTest, HostOutOfMemoryFailsTheCallAndReservesNothing) {
  const std::size_t before = plat::budget::InUse();
  plat::FailNth(Fault::HostMemory, 1);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 100), 0);
  plat::FailNth(Fault::HostMemory, 1);
  EXPECT_EQ(LocalAlloc(LPTR, 100), 0);
  EXPECT_EQ(plat::budget::InUse(), before);
  EXPECT_EQ(Live(Kind::Global), 0);
  EXPECT_EQ(Live(Kind::Local), 0);

  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 64);
  ASSERT_NE(mem, 0);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(mem));
  ASSERT_NE(bytes, nullptr);
  bytes[0] = 0x5A;
  GlobalUnlock(mem);
  const std::size_t held = plat::budget::InUse();
  plat::FailNth(Fault::HostMemory, 1);
  EXPECT_EQ(GlobalReAlloc(mem, 1 << 20, 0), 0);
  EXPECT_EQ(plat::budget::InUse(), held);
  EXPECT_EQ(GlobalSize(mem), 64u);
  bytes = static_cast<unsigned char*>(GlobalLock(mem));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[0], 0x5A);
  GlobalUnlock(mem);
  // The next growth, with memory again, succeeds.
  EXPECT_EQ(GlobalReAlloc(mem, 1 << 20, 0), mem);
  EXPECT_EQ(GlobalFree(mem), 0);
  EXPECT_EQ(plat::budget::InUse(), before);
}

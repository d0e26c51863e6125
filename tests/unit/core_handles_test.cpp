// The handle table's reuse of freed slots: oldest freed first, across every slot of the
// table and round its free list more than once, with each reuse a new generation, so that
// the handle of the object that held the slot before is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/handles.h"

namespace {

using plat::HandleTable;
using plat::Kind;

constexpr unsigned kUsable = HandleTable::kMaxSlots - 1;  // slot 0 is never used

std::uint16_t AddOne(HandleTable& table) {
  return table.Add(Kind::Bitmap, std::make_unique<plat::Object>());
}

unsigned SlotOf(std::uint16_t handle) {
  return handle & HandleTable::kIndexMask;
}

TEST(HandleTable, FreedSlotsComeBackOldestFirstWithANewGeneration) {
  auto table = std::make_unique<HandleTable>();
  std::vector<std::uint16_t> handles;
  for (unsigned i = 0; i < kUsable; ++i) {
    const std::uint16_t h = AddOne(*table);
    ASSERT_NE(h, 0) << i;
    handles.push_back(h);
  }
  EXPECT_EQ(AddOne(*table), 0) << "every slot is taken";
  EXPECT_EQ(table->LiveCount(Kind::Bitmap), int(kUsable));

  // Freed from the last slot down, then three rounds in which the oldest freed slot is
  // taken again and given back: the order of the free list goes round the whole table.
  std::vector<unsigned> freedOrder;
  for (unsigned i = kUsable; i-- > 0;) {
    ASSERT_TRUE(table->Remove(handles[i], Kind::Bitmap));
    freedOrder.push_back(SlotOf(handles[i]));
  }
  EXPECT_EQ(table->LiveCount(Kind::Bitmap), 0);
  for (int round = 0; round < 3; ++round) {
    for (unsigned i = 0; i < kUsable; ++i) {
      const std::uint16_t old = handles[kUsable - 1 - i];
      const std::uint16_t h = AddOne(*table);
      ASSERT_EQ(SlotOf(h), freedOrder[i]) << "round " << round << ", reuse " << i;
      EXPECT_NE(h, old) << "a reused slot has a new generation";
      EXPECT_EQ(table->Get(old, Kind::Bitmap), nullptr);
      EXPECT_NE(table->Get(h, Kind::Bitmap), nullptr);
      handles[kUsable - 1 - i] = h;
    }
    EXPECT_EQ(AddOne(*table), 0);
    for (unsigned i = 0; i < kUsable; ++i)
      ASSERT_TRUE(table->Remove(handles[kUsable - 1 - i], Kind::Bitmap));
  }

  // After a clear the table starts again from its first slot, with nothing free.
  table->Clear();
  EXPECT_EQ(SlotOf(AddOne(*table)), 1u);
  EXPECT_EQ(SlotOf(AddOne(*table)), 2u);
}

// Freed while others stay: the ring is taken from part way, and stays in order.
TEST(HandleTable, InterleavedFreesAreReusedInTheOrderFreed) {
  auto table = std::make_unique<HandleTable>();
  std::vector<std::uint16_t> handles;
  for (int i = 0; i < 10; ++i) handles.push_back(AddOne(*table));
  const int freed[] = {7, 2, 9, 0};
  for (int i : freed) ASSERT_TRUE(table->Remove(handles[std::size_t(i)], Kind::Bitmap));
  EXPECT_EQ(SlotOf(AddOne(*table)), SlotOf(handles[7]));
  ASSERT_TRUE(table->Remove(handles[4], Kind::Bitmap));
  EXPECT_EQ(SlotOf(AddOne(*table)), SlotOf(handles[2]));
  EXPECT_EQ(SlotOf(AddOne(*table)), SlotOf(handles[9]));
  EXPECT_EQ(SlotOf(AddOne(*table)), SlotOf(handles[0]));
  EXPECT_EQ(SlotOf(AddOne(*table)), SlotOf(handles[4]));
  EXPECT_EQ(SlotOf(AddOne(*table)), 11u) << "nothing freed is left: a new slot";
}

}  // namespace

// Checked byte counts at the edges that matter: DIB images around 2^31 and 2^32 bytes at 8 and
// 24 bits, pixel stores at the display depths, and the 32-bit fields a count must fit. Each
// row is checked against 128-bit arithmetic, the answer with no overflow at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/budget.h"
#include "core/handles.h"
#include "core/sizes.h"
#include "win16/windows.h"

namespace {

using plat::sizes::Size;
using u128 = unsigned __int128;

constexpr u128 kDword = 0xFFFFFFFFu;

// The exact count of a DIB's rows, as a wider type gives it.
u128 ExactDibBytes(u128 width, u128 height, u128 bits) {
  return (width * bits + 31) / 32 * 4 * height;
}

TEST(CoreSizes, DibImagesAroundTwoToTheThirtyOneAndThirtyTwo) {
  struct Case {
    long long width;
    long long height;
    int bits;
    bool fitsDword;
  };
  const Case cases[] = {
      // 8 bits: rows of 65536 bytes; 32768 of them are 2^31, 65536 are 2^32.
      {65536, 32768, 8, true},
      {65536, 32767, 8, true},
      {65536, 65535, 8, true},   // 2^32 - 2^16
      {65536, 65536, 8, false},  // exactly 2^32: one more than a DWORD holds
      {65535, 65535, 8, true},   // rows padded to 65536
      {65535, 65536, 8, false},
      // 24 bits: 65535 pixels pad to 196608 bytes; 21845 rows fit, 21846 wrap to 128 KiB.
      {65535, 21845, 24, true},
      {65535, 21846, 24, false},
      {65000, 33000, 24, false},  // 195000 bytes a row, 6.4 GB
      {65000, 22025, 24, true},
      {65000, 22026, 24, false},
      // A count that passes 2^31 but not 2^32 is a DWORD's (biSizeImage is unsigned).
      {32768, 21846, 24, true},
      {1, 1, 1, true},
      {0, 5, 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    const u128 exact = ExactDibBytes(c.width, c.height, c.bits);
    const Size bytes = plat::sizes::DibImageBytes(c.width, c.height, c.bits);
    ASSERT_TRUE(bytes.has_value());  // 64 bits hold every one of these
    EXPECT_EQ(u128{*bytes}, exact);
    EXPECT_EQ(exact <= kDword, c.fitsDword);
    EXPECT_EQ(plat::sizes::FitDword(bytes).has_value(), c.fitsDword);
    // The platform's extension gives the application the same answer, 0 for no count.
    const DWORD dword = DibBitsSize(static_cast<UINT>(c.bits), static_cast<LONG>(c.width),
                                    static_cast<LONG>(c.height));
    EXPECT_EQ(dword, c.fitsDword ? static_cast<DWORD>(exact) : 0u);
  }
}

// Stores at the display depths: a byte a pixel at 8 bits, two at 16, a 32-bit word at 24.
// A row of direct pixels must fit a signed 32-bit stride.
TEST(CoreSizes, PixelStoresAtTheDisplayDepths) {
  struct Case {
    long long width;
    long long height;
    std::size_t bytesPerPixel;
  };
  const long long kMaxInt = std::numeric_limits<std::int32_t>::max();
  const Case cases[] = {
      {65535, 21846, 1},   {65535, 21846, 2},       {65535, 21846, 4},       {kMaxInt, kMaxInt, 4},
      {kMaxInt / 4, 1, 4}, {kMaxInt / 4 + 1, 1, 4}, {kMaxInt / 2 + 1, 1, 2}, {kMaxInt, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bytesPerPixel);
    const u128 exact = u128(c.width) * u128(c.height) * c.bytesPerPixel;
    const Size bytes = plat::sizes::PixelStoreBytes(c.width, c.height, c.bytesPerPixel);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(u128{*bytes}, exact);
    const Size row = plat::sizes::PixelStoreBytes(c.width, 1, c.bytesPerPixel);
    EXPECT_EQ(plat::sizes::FitLong(row).has_value(), u128{*row} <= u128(kMaxInt));
  }
}

TEST(CoreSizes, CountsThatNoTypeHoldsAreNone) {
  const std::size_t kMax = std::numeric_limits<std::size_t>::max();
  EXPECT_FALSE(plat::sizes::Multiply(kMax / 2 + 1, 2));
  EXPECT_EQ(plat::sizes::Multiply(kMax / 2, 2), kMax - 1);
  EXPECT_FALSE(plat::sizes::Add(kMax, 1));
  EXPECT_FALSE(plat::sizes::RoundUp(kMax - 30, 32));
  EXPECT_EQ(plat::sizes::RoundUp(kMax - 31, 32), kMax - 31);
  // A global block's size rounded to its granule must still be a DWORD.
  EXPECT_EQ(plat::sizes::FitDword(plat::sizes::RoundUp(0xFFFFFFE0u, 32)), 0xFFFFFFE0u);
  EXPECT_FALSE(plat::sizes::FitDword(plat::sizes::RoundUp(0xFFFFFFE1u, 32)));
  // Negative sides and depths have no size; nothing propagates through a missing count.
  EXPECT_FALSE(plat::sizes::DibImageBytes(-1, 5, 8));
  EXPECT_FALSE(plat::sizes::DibImageBytes(5, -1, 8));
  EXPECT_FALSE(plat::sizes::DibRowBytes(5, -8));
  EXPECT_FALSE(plat::sizes::Add(std::nullopt, 1));
  EXPECT_FALSE(plat::sizes::PixelCount(std::numeric_limits<long long>::max(), 3));
  EXPECT_EQ(DibBitsSize(24, -1, 5), 0u);
  EXPECT_EQ(DibBitsSize(8, 5, -5), 0u);
  // Sums of 32-bit counts for a block or a file.
  EXPECT_EQ(AddByteCounts(0xFFFFFFF0u, 15), 0xFFFFFFFFu);
  EXPECT_EQ(AddByteCounts(0xFFFFFFF0u, 16), 0u);
  EXPECT_EQ(AddByteCounts(14, 40), 54u);
}

// A block is handed out in 32-byte units and GlobalSize reports them as a DWORD: a request
// that rounds past 2^32 - 1 is refused (it would report a size of 0 and be written as one),
// and a block that cannot grow to such a size stays as it was.
TEST(CoreSizes, GlobalBlocksWhoseRoundedSizeADwordCannotReportAreRefused) {
  plat::Handles().Clear();
  const std::size_t savedLimit = plat::budget::Limit();
  plat::budget::SetLimit(std::size_t{8} << 30);  // the budget is not what refuses
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0xFFFFFFF0u), 0);
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 100);
  ASSERT_NE(block, 0);
  EXPECT_EQ(GlobalReAlloc(block, 0xFFFFFFFFu, 0), 0);
  EXPECT_EQ(GlobalSize(block), 128u);
  GlobalFree(block);
  plat::budget::SetLimit(savedLimit);
  plat::Handles().Clear();
}

}  // namespace

// A batch of many files converts them one after another in one process: after the first few
// files (which open the fonts and warm the allocator) the host's heap in use stays where it
// is, however many files follow, and each file still converts.
#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>

#include "host/batch.h"
#include "support/gifwriter.h"
#include "support/sanitized.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

std::size_t HeapInUse() {
  return mallinfo2().uordblks;
}

TEST(HostBatchMemory, TheHeapInUseStaysFlatOverManyFiles) {
  // The sanitizers' allocator keeps freed memory in quarantine and reports no arena figures.
  if (qwtest::kSanitized) GTEST_SKIP() << "no heap figures under the sanitizers";
  qwtest::TempDir tmp;
  qwtest::GifWriter gif;
  gif.Screen({.width = 160, .height = 120, .globalTable = qwtest::TestPalette(64, 3)});
  qwtest::ImageDesc image;
  image.width = 160;
  image.height = 120;
  image.pixels = qwtest::Noise(160 * 120, 64, 4);
  ASSERT_TRUE(gif.Image(image).Trailer().WriteFile(tmp.File("in.gif")));
  fs::create_directories(tmp.File("win"));
  fs::create_directories(tmp.File("out"));

  auto parsed = plat::host::ParseOptions({"--drive=C=" + tmp.path(), "--to-png=out/", "in.gif"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  parsed.options.config.windowsDir = tmp.File("win");
  plat::host::BatchContext context{parsed.options, tmp.path(), WinMain, true, true};
  const plat::host::BatchJob job{"in.gif", "out/in.png", "", false};
  auto convert = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const plat::host::BatchResult r = plat::host::ConvertOne(context, job);
      ASSERT_EQ(r.status, 0) << (r.lines.empty() ? "" : r.lines.front());
    }
  };
  convert(5);
  const std::size_t before = HeapInUse();
  convert(60);
  const std::size_t after = HeapInUse();
  // A file keeps some 200 KiB of pictures and blocks while it converts: a fraction of one
  // file's worth after sixty more means nothing of them is kept.
  EXPECT_LT(after, before + 32 * 1024) << "heap in use grew from " << before << " to " << after;
}

}  // namespace

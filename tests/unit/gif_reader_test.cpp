// The byte source: refills of 1024 bytes, the end of the file, read errors, the abort and
// Next as the reader sees them, and the sub-block skipper.
#include <functional>

#include "core/diagnostics.h"
#include "gif_fixture.h"

namespace giftest {
namespace {

using ReaderTest = GifFixture;

std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return v;
}

TEST_F(ReaderTest, EmptyFileEndsAtOnceAndStaysEnded) {
  OpenBytes({});
  EXPECT_EQ(ReadGifByte(), StatusEndOfFile);
  EXPECT_EQ(ReadGifByte(), StatusEndOfFile);
}

TEST_F(ReaderTest, FileOfTwoBuffersIsReadInTwoRefillsThenEnds) {
  const auto bytes = Counting(2048);
  OpenBytes(bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(ReadGifByte(), bytes[i]) << "byte " << i;
    // Each refill takes a whole buffer: 1023 are left after the first byte of each.
    if (i == 0 || i == 1024) {
      EXPECT_EQ(GifReader.bytesInBuffer, 1023);
      EXPECT_EQ(GifReader.bytesLeftInFile, i == 0 ? 1024u : 0u);
    }
  }
  EXPECT_EQ(ReadGifByte(), StatusEndOfFile);
}

TEST_F(ReaderTest, AbortIsSeenAtOnceAndLeavesTheBufferAlone) {
  const auto bytes = Counting(100);
  OpenBytes(bytes);
  ASSERT_EQ(ReadGifByte(), bytes[0]);
  ViewerFlags.decoding = 0;
  EXPECT_EQ(ReadGifByte(), StatusAborted);
  EXPECT_EQ(GifReader.bytesInBuffer, 99);
  EXPECT_EQ(GifReader.bufferPos, 1);
  ViewerFlags.decoding = 1;
  EXPECT_EQ(ReadGifByte(), bytes[1]);
}

TEST_F(ReaderTest, NextIsSeenOnlyAtTheNextRefillAndTheBytesStay) {
  const auto bytes = Counting(1500);
  OpenBytes(bytes);
  ASSERT_EQ(ReadGifByte(), bytes[0]);
  ViewerFlags.nextRequested = 1;
  for (std::size_t i = 1; i < 1024; ++i) ASSERT_EQ(ReadGifByte(), bytes[i]);
  EXPECT_EQ(ReadGifByte(), StatusNext);
  ViewerFlags.nextRequested = 0;
  EXPECT_EQ(ReadGifByte(), bytes[1024]);
}

TEST_F(ReaderTest, RefillLetsTheWindowProcedureRun) {
  // The Next command waits in the queue; the refill's drain dispatches it.
  OpenBytes(Counting(10));
  PostMessage(hwndMain, WM_COMMAND, kNextCommand, 0);
  EXPECT_EQ(ReadGifByte(), StatusNext);
  EXPECT_EQ(ViewerFlags.nextRequested, 1);
}

// A quit that a pump inside a decode finds (the window was destroyed under the run) ends the
// decode as a close does and stays in the queue for the main loop.
TEST_F(ReaderTest, EveryDecodePumpLeavesAQuitForTheMainLoop) {
  const struct {
    const char* pump;
    std::function<DecodeStatus()> run;
  } pumps[] = {
      {"refill", [] { return ReadGifByte(); }},
      {"frame delay", [] {
         FrameControl.delay = 500;
         return WaitAfterFrame();
       }},
      {"user-input wait", [] {
         FrameControl.userInput = 2;
         return WaitAfterFrame();
       }},
  };
  for (const auto& p : pumps) {
    Restart();
    OpenBytes(Counting(10));
    PostQuitMessage(7);
    EXPECT_EQ(p.run(), StatusAborted) << p.pump;
    EXPECT_EQ(ViewerFlags.quitRequested, 1) << p.pump;
    EXPECT_EQ(ViewerFlags.decoding, 0) << p.pump;
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << p.pump;
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << p.pump;
    EXPECT_EQ(msg.wParam, 7u) << p.pump;
  }
}

TEST_F(ReaderTest, ReadErrorLeavesTheBufferEmpty) {
  OpenBytes(Counting(2000));
  plat::FailNth(plat::Fault::LRead, 1);
  EXPECT_EQ(ReadGifByte(), StatusReadError);
  EXPECT_EQ(GifReader.bytesInBuffer, 0);
}

TEST_F(ReaderTest, SkipSubBlocksConsumesUpToItsTerminator) {
  std::vector<std::uint8_t> chain{3, 1, 2, 3, 255};
  // GCC 12 false positive: -Warray-bounds on a vector insert at the end (core/diagnostics.h)
  QW_GCC_WARNING_OFF("-Warray-bounds")
  chain.insert(chain.end(), 255, 9);
  QW_GCC_WARNING_ON
  chain.push_back(0);
  chain.push_back(0x3B);  // the next block
  OpenBytes(chain);
  EXPECT_EQ(SkipSubBlocks(), 1);
  EXPECT_EQ(Consumed(), 1u + 3 + 1 + 255 + 1);
  EXPECT_EQ(ReadGifByte(), 0x3B);

  chain.resize(100);  // the file ends inside the 255-byte block
  OpenBytes(chain);
  EXPECT_EQ(SkipSubBlocks(), 0);
}

}  // namespace
}  // namespace giftest

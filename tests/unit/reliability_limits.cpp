// Limits that keep a hostile file's cost bounded: frame waits in batch conversion pass on the
// virtual clock in a bounded number of requests for input whatever their length, and fonts of many sizes do
// not pile up in the font cache.
#include <string>

#include "app/globals.h"
#include "app_fixture.h"
#include "gdi/objects.h"
#include "win16/platform.h"

namespace {

using apptest::AppTest;
using apptest::BootOptions;

class BatchLimitTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    BootOptions options;
    options.batchOutput = "C:\\out.bmp";
    Boot(options);
  }
};

// A frame's delay is a polling loop; in batch conversion a wait of any length, up to the
// longest a frame can ask for, costs a bounded number of requests for input. Each wait is
// followed by a drawing, as the next frame of a file would be.
TEST_F(BatchLimitTest, AWaitOfAnyLengthCostsFewRequestsForInput) {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  const HDC dc = GetDC(hwndMain);
  for (DWORD delay : {10u, 1000u, 2500u, 60000u, 655350u}) {
    const DWORD start = GetTickCount();
    int requests = 0;
    while (static_cast<LONG>(GetTickCount() - (start + delay)) < 0) {
      ++requests;
      if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    EXPECT_LT(requests, 40) << "a wait of " << delay << " ms";
    PatBlt(dc, 0, 0, 4, 4, BLACKNESS);
  }
  ReleaseDC(hwndMain, dc);
}

// Every plain-text block names its own cell size. Fonts of a thousand sizes, each drawn and
// deleted, leave only a few unused faces behind; the fonts in use keep theirs.
TEST_F(BatchLimitTest, FontsOfManySizesDoNotPileUpInTheFaceCache) {
  const HDC dc = GetDC(hwndMain);
  const std::size_t before = plat::gdi::CachedFaceCount();
  const HFONT kept =
      CreateFont(40, 20, 0, 0, 0, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH, nullptr);
  const HFONT old = SelectObject(dc, kept);
  TextOut(dc, 0, 0, "kept", 4);
  for (int size = 1; size <= 1000; ++size) {
    const HFONT font = CreateFont(size % 255 + 1, size / 4 + 1, 0, 0, 0, 0, 0, 0, OEM_CHARSET, 0, 0,
                                  0, FIXED_PITCH, nullptr);
    ASSERT_NE(font, 0);
    const HFONT previous = SelectObject(dc, font);
    TextOut(dc, 0, 0, "Ag", 2);
    SelectObject(dc, previous);
    DeleteObject(font);
  }
  EXPECT_LE(plat::gdi::CachedFaceCount(), before + 1 + 8);
  // The font still selected was not dropped: it draws as it did.
  DWORD extent = GetTextExtent(dc, "kept", 4);
  EXPECT_EQ(LOWORD(extent), 4 * 20);
  SelectObject(dc, old);
  DeleteObject(kept);
  ReleaseDC(hwndMain, dc);
}

}  // namespace

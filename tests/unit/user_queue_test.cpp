// The message queue: its order, filters, sent messages and keyboard translation.

#include "user_fixture.h"

namespace usertest {
namespace {

class QueueTest : public UserTest {
 protected:
  void Configure(plat::Config& config) override {
    // A script that types one key at once, so input arrives from the backend.
    config.scriptPath = WriteScript("key RETURN\nwait 100000\n");
  }
};

TEST_F(QueueTest, ServesPostedThenInputThenPaintThenQuit) {
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);  // leaves the client invalid: a WM_PAINT is due
  // Quitting is asked for before anything is posted, yet it must come out last: GetMessage returns
  // 0 for it only when posted messages, input and painting have all been served.
  PostQuitMessage(7);
  PostMessage(main, WM_COMMAND, 204, 0);
  PostMessage(main, WM_USER, 1, 2);

  std::vector<UINT> order;
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) {
    order.push_back(m.message);
    // Without this the window would stay invalid, WM_PAINT would be made again on each call and
    // the loop would never reach the quit message.
    if (m.message == WM_PAINT) ValidateRect(main, nullptr);
  }
  // The message that ends the loop carries the exit code given to PostQuitMessage.
  EXPECT_EQ(m.wParam, 7);
  std::vector<UINT> expected = {WM_COMMAND, WM_USER, WM_KEYDOWN, WM_KEYUP, WM_PAINT};
  EXPECT_EQ(order, expected);
}

TEST_F(QueueTest, PeekFiltersByWindowAndRangeAndKeepsWithNoRemove) {
  HWND a = MakeMain();
  HWND b = CreateWindow("testwin", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
  HWND child = CreateWindow("testwin", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, 0, 0, nullptr);
  // The posting order is b, child, a, so each filter below has to pass over messages that stand
  // earlier in the queue.
  PostMessage(b, WM_USER, 1, 0);
  PostMessage(child, WM_USER + 1, 2, 0);
  PostMessage(a, WM_COMMAND, 3, 0);

  MSG m{};
  // Range filter: only the command.
  ASSERT_TRUE(PeekMessage(&m, 0, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 3);
  // Window filter: a's own messages and its child's, in order; NOREMOVE leaves them.
  ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_NOREMOVE));
  // The message for b is older, but b is a separate top-level window and no child of a, so the
  // filter skips it.
  EXPECT_EQ(m.hwnd, child);
  ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, child);
  ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_COMMAND);
  // Both messages under a are taken by now. The WM_USER still queued is in the range but belongs
  // to b.
  EXPECT_FALSE(PeekMessage(&m, a, WM_USER, WM_USER + 5, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&m, 0, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
}

TEST_F(QueueTest, PaintStaysUntilValidated) {
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  Drain();  // the input of the script and the first paint, which DefWindowProc validates
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
  InvalidateRect(main, nullptr, FALSE);
  // PM_REMOVE does not use up a WM_PAINT, since it stands for the window's invalid area and not
  // for a queued entry. Only validating ends it.
  ASSERT_TRUE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE));  // still invalid
  ValidateRect(main, nullptr);
  EXPECT_FALSE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(QueueTest, SendIsADirectCallAndMayReenter) {
  HWND main = MakeMain();
  std::vector<int> depthAtEntry;
  int depth = 0;
  // Each call with wp above 0 sends wp - 1 to the same window and adds 1 to the answer. Sending 3
  // nests down to 0, which gives 100, and the three returns make it 103. The depths on entry are
  // therefore 0, 1, 2, 3.
  CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg != WM_USER) return false;
    depthAtEntry.push_back(depth);
    ++depth;
    // A posted message is not seen inside the handler; a sent one runs at once.
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    if (wp > 0)
      result = SendMessage(hwnd, WM_USER, static_cast<WPARAM>(wp - 1), 0) + 1;
    else
      result = 100;
    --depth;
    return true;
  };
  EXPECT_EQ(SendMessage(main, WM_USER, 3, 0), 103);
  EXPECT_EQ(depthAtEntry, (std::vector<int>{0, 1, 2, 3}));
  int posted = 0;
  MSG m;
  while (PeekMessage(&m, main, WM_USER + 1, WM_USER + 1, PM_REMOVE)) ++posted;
  // One message was posted at each of the four levels, and all of them waited in the queue until
  // the sends had returned.
  EXPECT_EQ(posted, 4);
  EXPECT_EQ(SendMessage(0x0FFF, WM_USER, 0, 0), 0);  // no such window
}

TEST_F(QueueTest, TranslateMessageGivesCharactersForPrintableAndEditingKeys) {
  HWND main = MakeMain();
  struct Case {
    int vk;
    WPARAM ch;  // 0: no character
  } cases[] = {{'A', 'a'},  {'7', '7'},   {VK_SPACE, ' '}, {VK_RETURN, 13}, {VK_ESCAPE, 27},
               {VK_TAB, 9}, {VK_BACK, 8}, {VK_F9, 0},      {VK_LEFT, 0},    {VK_INSERT, 0}};
  for (const Case& c : cases) {
    // The key message is built by hand and never queued, so only the WM_CHAR that TranslateMessage
    // posts can be found below. No Shift is held, which is why 'A' gives 'a'.
    MSG key{main, WM_KEYDOWN, static_cast<WPARAM>(c.vk), 1, 0, {0, 0}};
    EXPECT_EQ(TranslateMessage(&key) != 0, c.ch != 0) << c.vk;
    MSG m;
    // The character is removed, so that it cannot be mistaken for the result of the next key.
    bool got = PeekMessage(&m, main, WM_CHAR, WM_CHAR, PM_REMOVE);
    EXPECT_EQ(got, c.ch != 0) << c.vk;
    if (got) {
      EXPECT_EQ(m.wParam, c.ch) << c.vk;
    }
  }
}

TEST_F(QueueTest, KeyStateFollowsTheModifiersOfTheMessageTaken) {
  // The backend already runs with the fixture's RETURN script, so it is shut down and started
  // again with the script for this test.
  plat::backend::Shutdown();
  plat::Config config;
  config.scriptPath = WriteScript("key shift+a\nkey ctrl+b\nwait 100000\n");
  ASSERT_TRUE(plat::backend::Initialize(config));
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  struct Seen {
    UINT msg;
    WPARAM wp;
    bool shift, ctrl;
  };
  std::vector<Seen> seen;
  MSG m;
  for (int i = 0; i < 10; ++i) {
    // The range from WM_KEYFIRST to WM_KEYLAST includes WM_CHAR, so the characters posted by
    // TranslateMessage in the body come back through this same loop.
    while (PeekMessage(&m, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      // A negative GetKeyState means the key is down. It is read right after the message is taken,
      // because the state belongs to the message taken last.
      seen.push_back({m.message, m.wParam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0});
      TranslateMessage(&m);
    }
  }
  // Each of the two keys gives a key down, a character and a key up, so shift+a fills entries 0 to
  // 2 and ctrl+b entries 3 to 5. The modifiers add no messages of their own.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].msg, WM_KEYDOWN);
  EXPECT_EQ(seen[0].wp, 'A');
  EXPECT_TRUE(seen[0].shift);
  EXPECT_FALSE(seen[0].ctrl);
  EXPECT_EQ(seen[1].msg, WM_CHAR);
  EXPECT_EQ(seen[1].wp, 'A');  // shifted letter
  EXPECT_EQ(seen[3].wp, 'B');
  EXPECT_TRUE(seen[3].ctrl);
  EXPECT_FALSE(seen[3].shift);
  EXPECT_EQ(seen[4].msg, WM_CHAR);
  // Ctrl with a letter gives its place in the alphabet, and B is the second.
  EXPECT_EQ(seen[4].wp, 2);  // Ctrl+B
}

}  // namespace
}  // namespace usertest

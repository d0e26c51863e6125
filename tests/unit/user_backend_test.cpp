// The headless backend and what rides on it: the virtual clock, batch Enter, script timing
// and its end, the script reader, batch message boxes, snapshots and the trace writer.

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "backend/script.h"
#include "gdi/objects.h"
#include "support/gifwriter.h"
#include "support/identity.h"
#include "support/png_reader.h"
#include "user/menu_internal.h"
#include "user/wnd.h"
#include "user_fixture.h"

namespace usertest {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using BackendTest = UserTest;

TEST_F(BackendTest, EveryRequestForInputAdvancesTheClockByOneMillisecond) {
  DWORD start = GetTickCount();
  EXPECT_EQ(GetTickCount(), start);  // reading the clock does not move it
  MSG m;
  for (int i = 0; i < 250; ++i) EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetTickCount() - start, 250u);
}

TEST_F(BackendTest, GetMessageJumpsToTheNextScriptCommand) {
  plat::backend::Shutdown();
  plat::Config config;
  config.scriptPath = WriteScript("wait 5000\ncommand 204\nwait 10\ncommand 205\nwait 100000\n");
  ASSERT_TRUE(plat::backend::Initialize(config));
  HWND main = MakeMain();
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, WM_COMMAND);
  EXPECT_EQ(m.wParam, 204);
  EXPECT_EQ(m.hwnd, main);
  EXPECT_EQ(GetTickCount(), 5000u);
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.wParam, 205);
  EXPECT_EQ(GetTickCount(), 5010u);
}

TEST_F(BackendTest, AScriptCommandLandsInsideAPollingLoop) {
  plat::backend::Shutdown();
  plat::Config config;
  config.scriptPath = WriteScript("wait 20\nkey ESCAPE\nwait 100000\n");
  ASSERT_TRUE(plat::backend::Initialize(config));
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  ValidateRect(main, nullptr);
  MSG m;
  int polls = 0;
  while (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) ++polls;
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(m.wParam, VK_ESCAPE);
  EXPECT_EQ(m.hwnd, main);  // the focus window
  EXPECT_EQ(polls, 19);
  EXPECT_EQ(m.time, 20u);
}

class HeadlessBatchTest : public UserTest {
 protected:
  void Configure(plat::Config& config) override {
    config.batchOutput = "C:\\out.bmp";
    config.batchOutputName = "pics/Out.bmp";
  }
};

// Enter comes after one idle virtual second; a program still idle after an Enter without
// drawing anything is waiting for time, and the clock jumps past the longest frame delay.
TEST_F(HeadlessBatchTest, EnterComesAfterAnIdleSecondAndALongWaitIsJumpedOver) {
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  std::vector<DWORD> enters;
  MSG m;
  while (enters.size() < 3 && GetTickCount() < 2000000) {
    if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) continue;
    if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN) {
      EXPECT_EQ(m.hwnd, main);
      enters.push_back(GetTickCount());
      // The first Enter ends a user-input wait and the next frame is drawn; after the
      // second nothing is drawn.
      if (enters.size() == 1) {
        HDC dc = GetDC(main);
        PatBlt(dc, 0, 0, 2, 2, BLACKNESS);
        ReleaseDC(main, dc);
      }
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  ASSERT_EQ(enters.size(), 3u);
  // The first paint keeps the queue busy for a moment; then one idle second passes.
  EXPECT_GE(enters[0], 1000u);
  EXPECT_LE(enters[0], 1010u);
  // After a drawing, the next Enter follows one idle second after the first one's messages.
  EXPECT_GE(enters[1] - enters[0], 1000u);
  EXPECT_LE(enters[1] - enters[0], 1010u);
  // Without one, the clock has jumped past a delay of 65535 hundredths of a second.
  EXPECT_GT(enters[2] - enters[1], 655350u);
  EXPECT_LT(enters[2] - enters[1], 660000u);
}

TEST_F(HeadlessBatchTest, MessageBoxWritesItsTextToStandardErrorAndAnswersAtOnce) {
  std::string path = testing::TempDir() + "msgbox_trace.jsonl";
  plat::trace::Open(path);
  HWND main = MakeMain();
  qwtest::ScopedIdentity identity({"picshow", "1", ""});
  testing::internal::CaptureStderr();
  EXPECT_EQ(
      MessageBox(main, "Directory does not exist!\nc:\\x", "Viewer", MB_OK | MB_ICONEXCLAMATION),
      IDOK);
  EXPECT_EQ(MessageBox(main, "Replace?", "Viewer", MB_YESNO | MB_ICONQUESTION), IDYES);
  // Every line is prefixed; the output file is named as the user gave it.
  EXPECT_EQ(MessageBox(main, "Not enough disk space to save C:\\out.bmp", "Viewer", MB_OK), IDOK);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "picshow: Directory does not exist!\npicshow: c:\\x\npicshow: Replace?\n"
            "picshow: Not enough disk space to save pics/Out.bmp\n");
  plat::trace::Close();
  std::string trace = ReadFile(path);
  EXPECT_NE(
      trace.find("{\"t\":0,\"ev\":\"msgbox\",\"owner\":\"main\",\"caption\":\"Viewer\","
                 "\"text\":\"Directory does not exist!\\nc:\\\\x\",\"style\":48,\"result\":1}"),
      std::string::npos)
      << trace;
}

TEST_F(BackendTest, MessageBoxOutsideBatchModeWritesNothingToStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(0, "text", "caption", MB_OK), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(BackendTest, AUsedUpScriptClosesTheActiveWindowEvery100MsThenEndsWithStatus3) {
  plat::backend::Shutdown();
  plat::Config config;
  config.scriptPath = WriteScript("wait 50\n");
  ASSERT_TRUE(plat::backend::Initialize(config));
  int status = -1;
  plat::backend::SetExitHandler([&](int s) {
    status = s;
    PostQuitMessage(s);
  });
  HWND main = MakeMain();
  ShowWindow(main, SW_SHOW);
  // The window refuses to close, as a busy program does.
  std::vector<DWORD> closes;
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) {
    if (m.message == WM_SYSCOMMAND && m.wParam == SC_CLOSE) {
      EXPECT_EQ(m.hwnd, main);
      closes.push_back(GetTickCount());
      continue;
    }
    DispatchMessage(&m);
  }
  EXPECT_EQ(status, 3);
  ASSERT_GE(closes.size(), 3u);
  EXPECT_EQ(closes[0], 50u);
  EXPECT_EQ(closes[1], 150u);
  EXPECT_EQ(closes[2], 250u);
  EXPECT_EQ(GetTickCount(), 50u + 60000u);
}

TEST(UserScript, ParsesTimesKeysAndTargets) {
  std::string error;
  auto script = plat::backend::Script::Parse(
      "# comment\n\nwait 100\nkey ctrl+shift+F9\nwait 5\ntype a\\b c\n"
      "click @1152 3 4 right double\ndrag main 1 2 3 4\nmenu 209\nsnapclient active x.png\n"
      "snap screen all.png\nwait 7\ndrop main 5 -6 /a.gif /b\\c.gif\n",
      &error);
  ASSERT_TRUE(script) << error;
  const auto& c = script->Commands();
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].time, 100u);
  EXPECT_EQ(c[0].vk, VK_F9);
  EXPECT_EQ(c[0].modifiers, plat::backend::kCtrl | plat::backend::kShift);
  EXPECT_EQ(c[1].time, 105u);
  EXPECT_EQ(c[1].text, "a\\b c");
  EXPECT_EQ(c[2].target, plat::backend::TargetKind::Control);
  EXPECT_EQ(c[2].controlId, 1152);
  EXPECT_EQ(c[2].button, plat::backend::MouseButton::Right);
  EXPECT_TRUE(c[2].doubleClick);
  EXPECT_EQ(c[3].x2, 3);
  EXPECT_EQ(c[4].id, 209);
  EXPECT_EQ(c[5].op, plat::backend::ScriptOp::SnapClient);
  EXPECT_EQ(c[6].op, plat::backend::ScriptOp::Snap);
  EXPECT_EQ(c[6].target, plat::backend::TargetKind::Screen);
  EXPECT_EQ(c[6].text, "all.png");
  EXPECT_EQ(c[7].op, plat::backend::ScriptOp::Drop);
  EXPECT_EQ(c[7].y1, -6);
  EXPECT_EQ(c[7].paths, (std::vector<std::string>{"/a.gif", "/b\\c.gif"}));
  EXPECT_EQ(script->EndTime(), 112u);
}

TEST(UserScript, RefusesBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"wait x\n", "line 1: wait needs milliseconds"},
      {"wait 1\nkey F13\n", "line 2: unknown key name F13"},
      {"click nowhere 1 2\n", "line 1: click needs TARGET X Y"},
      {"snap main\n", "line 1: snap needs TARGET FILE"},
      {"snap screen\n", "line 1: snap needs TARGET FILE"},
      // The whole screen is a target of `snap` alone.
      {"snapclient screen x.png\n", "line 1: snapclient needs TARGET FILE"},
      {"click screen 1 2\n", "line 1: click needs TARGET X Y"},
      {"fly away\n", "line 1: unknown command fly"},
      {"wheel main 1 2 sideways\n", "line 1: wheel rolls down or up"},
      {"wheel main 1 2 down 0\n", "line 1: wheel takes 1 to 64 notches"},
      {"wheel main 1 2 up 2 shift twice\n", "line 1: unknown wheel option twice"},
      {"drop main 1 2\n", "line 1: drop needs TARGET X Y FILE..."},
      {"drop main 1 /a.gif /b.gif\n", "line 1: drop needs numeric X Y"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(plat::backend::Script::Parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(BackendTest, SnapWritesThePngOfTheWholeWindowOrItsClientArea) {
  plat::backend::Shutdown();
  std::string full = testing::TempDir() + "snap_full.png";
  std::string client = testing::TempDir() + "snap_client.png";
  plat::Config config;
  config.scriptPath =
      WriteScript("snap main " + full + "\nsnapclient main " + client + "\nwait 100000\n");
  ASSERT_TRUE(plat::backend::Initialize(config));
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, 0, 120, 90);
  ShowWindow(main, SW_SHOW);
  Drain();
  Drain();
  for (const auto& [path, w, h] : {std::tuple{full, 120, 90}, std::tuple{client, 112, 62}}) {
    const auto picture = qwtest::ReadPng(path);
    ASSERT_TRUE(picture.has_value()) << path;
    EXPECT_EQ(picture->width, w);
    EXPECT_EQ(picture->height, h);
  }
}

// A snapshot file reads back as the pixels the platform renders for the same window, whatever
// form its surface is in, whatever part of it is taken and with a menu open over it.
enum class Form { OneByte, Direct, SystemIndices };
struct SnapCase {
  const char* name;
  int depth;        // of the display
  int colours;      // distinct colours drawn, a pixel each, into the target's client area
  int kept;         // how many of them are left when the rest are painted over
  bool clientOnly;  // snapclient rather than snap
  bool child;       // the target is a child reaching past the right of the window (clipped)
  bool menuOpen;    // taken while the File menu's popup is open over the window
  Form form;        // of the window's surface when the snapshot is taken
  int colourType;   // in the PNG header: 3 palette indices, 2 RGB
};

class SnapshotTest : public UserTest, public ::testing::WithParamInterface<SnapCase> {};

// Colour i for i below 32768: distinct at 24 bits.
COLORREF Distinct(int i) {
  return RGB(static_cast<BYTE>((i & 31) << 3), static_cast<BYTE>(((i >> 5) & 31) << 3),
             static_cast<BYTE>(0x40 | (i >> 10)));
}

Form FormOf(const plat::gdi::Surface& s) {
  if (s.bitsPerPixel == 8) return Form::SystemIndices;
  return plat::gdi::IsIndexed(s) ? Form::OneByte : Form::Direct;
}

void PressKey(const char* name, std::uint8_t modifiers) {
  for (auto kind : {plat::backend::EventKind::KeyDown, plat::backend::EventKind::KeyUp}) {
    plat::backend::Event e;
    e.kind = kind;
    e.vk = plat::backend::VirtualKeyByName(name);
    e.modifiers = modifiers;
    plat::user::HandleBackendEvent(e);
  }
}

TEST_P(SnapshotTest, ReadsBackAsTheRenderedWindow) {
  const SnapCase& c = GetParam();
  plat::gdi::Initialize(c.depth);
  using plat::user::MenuItemSpec;
  HMENU menu =
      plat::user::BuildMenu({MenuItemSpec{"&File", 0, 0, {MenuItemSpec{"&Open...", 200, 0, {}}}}});
  HWND main = MakeMain(WS_OVERLAPPEDWINDOW, menu, 300, 200);
  ShowWindow(main, SW_SHOW);
  HWND target = main;
  if (c.child) {
    target = CreateWindow("testwin", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 150, 5, 250, 60, main,
                          0, 0, nullptr);
  }
  Drain();
  HDC dc = GetDC(target);
  auto at = [](int i) { return POINT{i % 100, 2 + i / 100}; };
  for (int i = 0; i < c.colours; ++i) SetPixel(dc, at(i).x, at(i).y, Distinct(i));
  for (int i = c.kept; i < c.colours; ++i) SetPixel(dc, at(i).x, at(i).y, RGB(255, 255, 255));
  ReleaseDC(target, dc);

  const std::string path =
      testing::TempDir() + "snapshot_" + c.name + "_" + std::to_string(getpid()) + ".png";
  std::vector<std::uint32_t> rendered, shown;
  int width = 0, height = 0;
  std::optional<Form> form;
  auto take = [&] {
    form = FormOf(*plat::user::Find(main)->surface);
    ASSERT_TRUE(plat::user::SnapWindow(target, c.clientOnly, path));
    ASSERT_TRUE(plat::user::RenderWindow(target, c.clientOnly, width, height, rendered));
  };
  if (c.menuOpen) {
    CurrentHandler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT&) {
      if (msg == WM_INITMENUPOPUP) PostMessage(hwnd, WM_USER, 0, 0);
      if (msg != WM_USER) return false;
      if (plat::user::OpenMenuPopups(main).size() == 1) take();
      return true;
    };
    PressKey("F", plat::backend::kAlt);
    PressKey("ESCAPE", 0);
    PressKey("ESCAPE", 0);
    Drain();
    CurrentHandler() = nullptr;
    // The popup is in the picture: without it the window looks otherwise.
    int w = 0, h = 0;
    ASSERT_TRUE(plat::user::RenderWindow(target, c.clientOnly, w, h, shown));
    EXPECT_NE(shown, rendered);
  } else {
    take();
  }
  ASSERT_TRUE(form.has_value()) << "no snapshot taken";
  EXPECT_EQ(*form, c.form);
  if (c.child) {
    RECT r;
    GetWindowRect(target, &r);
    EXPECT_LT(width, r.right - r.left);  // clipped to the window's surface
  }
  const auto picture = qwtest::ReadPng(path);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, width);
  EXPECT_EQ(picture->height, height);
  EXPECT_EQ(picture->pixels, rendered);
  const std::vector<std::uint8_t> bytes = qwtest::ReadBytes(path);
  ASSERT_GT(bytes.size(), 25u);
  EXPECT_EQ(bytes[25], c.colourType);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, SnapshotTest,
    ::testing::Values(
        SnapCase{"OneByte", 24, 40, 40, false, false, false, Form::OneByte, 3},
        SnapCase{"OneByteClient", 24, 200, 200, true, false, false, Form::OneByte, 3},
        SnapCase{"OneByteClippedChild", 24, 60, 60, false, true, false, Form::OneByte, 3},
        SnapCase{"OneByteMenuOpen", 24, 40, 40, true, false, true, Form::OneByte, 3},
        // Surfaces that took more than 256 colours, whose pictures use 256 or fewer, and more.
        SnapCase{"DirectFewUsed", 24, 300, 150, false, false, false, Form::Direct, 3},
        SnapCase{"DirectFewUsedClippedChild", 24, 300, 120, true, true, false, Form::Direct, 3},
        SnapCase{"DirectFewUsedMenuOpen", 24, 300, 150, false, false, true, Form::Direct, 3},
        SnapCase{"DirectAllUsed", 24, 300, 300, false, false, false, Form::Direct, 2},
        SnapCase{"DirectAllUsedClient", 24, 300, 300, true, false, false, Form::Direct, 2},
        // The popup covers enough of the colours for the rest to fit a palette.
        SnapCase{"DirectAllUsedMenuOpen", 24, 300, 300, false, false, true, Form::Direct, 3},
        // A palette display: system palette indices.
        SnapCase{"SystemIndices", 8, 40, 40, false, false, false, Form::SystemIndices, 3},
        SnapCase{"SystemIndicesClippedChild", 8, 40, 40, true, true, false, Form::SystemIndices,
                 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserTrace, EscapesTextsAsJson) {
  EXPECT_EQ(plat::trace::JsonEscape("a\"b\\c\nd\te\x01"), "a\\\"b\\\\c\\nd\\te\\u0001");
  // ANSI bytes become the UTF-8 characters they stand for.
  EXPECT_EQ(plat::trace::JsonEscape("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
  std::string path = testing::TempDir() + "escape_trace.jsonl";
  plat::trace::Open(path);
  plat::trace::Event("file")
      .Str("path", "C:\\A \"B\"")
      .Bool("ok", false)
      .Int("n", -3)
      .Json("l", "[1]");
  plat::trace::Close();
  EXPECT_EQ(
      ReadFile(path),
      "{\"t\":" + std::to_string(GetTickCount()) +
          ",\"ev\":\"file\",\"path\":\"C:\\\\A \\\"B\\\"\",\"ok\":false,\"n\":-3,\"l\":[1]}\n");
  EXPECT_FALSE(plat::trace::Enabled());
}

}  // namespace
}  // namespace usertest

// Window classes shared between instances: what the first instance registers, a later one
// (another process, simulated here by starting USER again over the same Windows directory)
// finds and binds through its own EXPORTS list.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/identity.h"
#include "user/wnd.h"
#include "user_fixture.h"

namespace usertest {
namespace {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
// The same exported procedure as two processes would have it: at two addresses.
LRESULT FirstCopy(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) Calls().push_back("first");
  return DefWindowProc(hwnd, msg, wp, lp);
}
LRESULT LaterCopy(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CREATE) Calls().push_back("later");
  return DefWindowProc(hwnd, msg, wp, lp);
}

class ClassShareTest : public UserTest {
 public:
  void Configure(plat::Config& config) override {
    UserTest::Configure(config);
    static int count = 0;
    dir_ = testing::TempDir() + "class_share_" + std::to_string(::getpid()) + "_" +
           std::to_string(++count);
    std::filesystem::create_directories(dir_);
    config.windowsDir = dir_;
  }
  void TearDown() override {
    UserTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // USER starts again as the next process would: a later instance while another runs, a
  // first instance of a new session, or a batch conversion (no instance lock).
  enum class As { Later, First, Batch };
  void Become(As as) {
    plat::user::Shutdown();
    plat::Config config;
    config.windowsDir = dir_;
    config.previousInstance = as == As::Later;
    config.takeInstanceLock = as != As::Batch;
    plat::user::Initialize(config);
    Calls().clear();
  }
  static void Exports(WNDPROC proc) {
    const EXPORTENTRY entries[] = {{"VIEWERPROC", reinterpret_cast<FARPROC>(proc)}};
    SetModuleExports(entries, 1);
  }
  static ATOM RegisterViewer() {
    WNDCLASS wc{};
    wc.style = 0x0008;
    wc.lpfnWndProc = FirstCopy;
    wc.hInstance = plat::kModuleInstance;
    wc.hIcon = LoadIcon(plat::kModuleInstance, "VIEWER");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = "VIEWER";
    wc.lpszClassName = "Viewer";
    return RegisterClass(&wc);
  }
  static HWND CreateViewer() {
    return CreateWindow("viewer", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0,
                        plat::kModuleInstance, nullptr);
  }
  // Named after the program the platform runs (the default name in these tests).
  std::string StateFile() const { return dir_ + "/" + plat::Identity().name + ".classes"; }

  std::string dir_;
};

TEST_F(ClassShareTest, ALaterInstanceFindsTheClassAndBindsItsOwnCopyOfTheProcedure) {
  Exports(FirstCopy);
  ASSERT_NE(RegisterViewer(), 0);
  Become(As::Later);
  Exports(LaterCopy);
  WNDCLASS info{};
  ASSERT_TRUE(GetClassInfo(plat::kModuleInstance, "VIEWER", &info));
  EXPECT_EQ(info.lpfnWndProc, LaterCopy);
  EXPECT_EQ(info.style, 0x0008u);
  EXPECT_EQ(info.hIcon, LoadIcon(plat::kModuleInstance, "VIEWER"));
  EXPECT_EQ(info.hCursor, LoadCursor(0, IDC_ARROW));
  EXPECT_EQ(info.hbrBackground, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ASSERT_NE(info.lpszMenuName, nullptr);
  EXPECT_STREQ(info.lpszMenuName, "VIEWER");

  HWND hwnd = CreateViewer();
  ASSERT_NE(hwnd, 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"later"});
  EXPECT_NE(GetMenu(hwnd), 0);  // the class menu, loaded in this instance
  // The class exists for the module: a later instance cannot register it again.
  EXPECT_EQ(RegisterViewer(), 0);
}

TEST_F(ClassShareTest, WhatALaterInstanceFindsDependsOnWhoWroteTheState) {
  struct Case {
    const char* name;
    std::function<void(ClassShareTest&)> before;  // after the first instance registered
    bool found;
  } cases[] = {
      {"the running first instance's class", [](ClassShareTest&) {}, true},
      {"a stale state from an ended session", [](ClassShareTest& t) { t.Become(As::First); },
       false},
      {"lines that are no class are skipped",
       [](ClassShareTest& t) {
         std::ofstream(t.StateFile(), std::ios::app) << "junk\n\t\t\n"
                                                     << std::string(300, 'x') << "\n";
       },
       true},
      {"the class was unregistered", [](ClassShareTest&) { UnregisterClass("Viewer", 0); }, false},
  };
  for (const Case& c : cases) {
    Become(As::First);
    Exports(FirstCopy);
    ASSERT_NE(RegisterViewer(), 0) << c.name;
    c.before(*this);
    Become(As::Later);
    Exports(LaterCopy);
    EXPECT_EQ(CreateViewer() != 0, c.found) << c.name;
  }
}

TEST_F(ClassShareTest, NothingIsSharedThatALaterInstanceCouldNotBind) {
  // A procedure outside the EXPORTS list is not shared; one the later instance does not
  // export cannot be bound; a batch conversion shares nothing at all.
  Become(As::First);
  SetModuleExports(nullptr, 0);
  ASSERT_NE(RegisterViewer(), 0);
  Become(As::Later);
  Exports(LaterCopy);
  EXPECT_EQ(CreateViewer(), 0);

  Become(As::First);
  Exports(FirstCopy);
  ASSERT_NE(RegisterViewer(), 0);
  Become(As::Later);
  SetModuleExports(nullptr, 0);
  EXPECT_EQ(CreateViewer(), 0);

  Become(As::First);
  Become(As::Batch);
  Exports(FirstCopy);
  ASSERT_NE(RegisterViewer(), 0);
  Become(As::Later);
  Exports(LaterCopy);
  EXPECT_EQ(CreateViewer(), 0);
}

}  // namespace
}  // namespace usertest

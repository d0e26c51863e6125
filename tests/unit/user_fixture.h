// Set-up shared by the USER tests: a fresh handle table, GDI, backend and USER for each case,
// and a window class whose procedure records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "core/handles.h"
#include "core/trace.h"
#include "gdi/surface.h"
#include "support/tempdir.h"
#include "user/user.h"
#include "win16/platform.h"
#include "win16/windows.h"

namespace usertest {

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// Every message the test class's procedure received, in order.
inline std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

// What the procedure does with a message before it goes to DefWindowProc; returning true
// with a result skips DefWindowProc.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
inline Handler& CurrentHandler() {
  static Handler handler;
  return handler;
}

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Log().push_back(Received{hwnd, msg, wp, lp});
  LRESULT result = 0;
  if (CurrentHandler() && CurrentHandler()(hwnd, msg, wp, lp, result)) return result;
  return DefWindowProc(hwnd, msg, wp, lp);
}

// The messages of `msg` kind that `hwnd` received.
inline std::vector<Received> Of(HWND hwnd, UINT msg) {
  std::vector<Received> out;
  for (const auto& r : Log())
    if (r.hwnd == hwnd && r.msg == msg) out.push_back(r);
  return out;
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Handles().Clear();
    plat::gdi::Initialize(24);
    plat::Config config;
    Configure(config);
    ASSERT_TRUE(plat::backend::Initialize(config));
    plat::user::Initialize(config);
    Log().clear();
    CurrentHandler() = nullptr;
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "testwin";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    CurrentHandler() = nullptr;
    plat::user::Shutdown();
    plat::backend::SetExitHandler(nullptr);
    plat::backend::Shutdown();
    plat::trace::Close();
    plat::gdi::Shutdown();
    plat::Handles().Clear();
  }
  // By default a script that only waits an hour, so no end-of-script close arrives.
  virtual void Configure(plat::Config& config) {
    config.scriptPath = WriteScript("wait 3600000\n");
  }
  static std::string WriteScript(const std::string& text) {
    static int count = 0;
    // A directory of this process's own, removed when it ends: a name in the shared /tmp may
    // be a file another run left behind (another user's, which this one cannot write).
    static const qwtest::TempDir scripts;
    std::string path = scripts.File("user_script_" + std::to_string(++count) + ".txt");
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f != nullptr) {
      std::fputs(text.c_str(), f);
      std::fclose(f);
    }
    return path;
  }

  HWND MakeMain(DWORD style = WS_OVERLAPPEDWINDOW, HMENU menu = 0, int w = 300, int h = 200) {
    return CreateWindow("testwin", "", style, 10, 20, w, h, 0, menu, 0, nullptr);
  }
  // Takes every message now in the queue, dispatching each.
  std::vector<MSG> Drain() {
    std::vector<MSG> seen;
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      seen.push_back(m);
      if (m.message == WM_QUIT) break;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    return seen;
  }
};

}  // namespace usertest

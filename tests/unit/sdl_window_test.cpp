// The SDL backend on a private X server: a shown top-level window is a host window showing,
// pixel for pixel, what the platform drew below its caption and inside its frame; titles,
// hiding, destruction and full screen reach the host; host input and host moves and resizes
// come back as the platform's messages and window changes.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "backend/backend.h"
#include "e2e/sdl_xvfb.h"
#include "user/wnd.h"
#include "win16/platform.h"
#include "win16/windows.h"

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
std::vector<Seen>& Messages() {
  static std::vector<Seen> seen;
  return seen;
}

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Messages().push_back(Seen{hwnd, msg, wp, lp});
  if (msg == WM_SYSCOMMAND && wp == SC_CLOSE) return 0;  // the test decides when to close
  return DefWindowProc(hwnd, msg, wp, lp);
}

class SdlWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = sdltest::StartServer(kScreenW, kScreenH, {sdltest::kXwd});
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "Xvfb and xwd are needed for the SDL backend's tests";
    setenv("DISPLAY", server_->Display().c_str(), 1);
    dir_ = std::filesystem::path(testing::TempDir()) / ("sdl_window_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    plat::Config config;
    config.backend = plat::BackendKind::Sdl;
    config.windowsDir = dir_.string();
    config.drives['C'] = dir_.string();
    config.moduleDir = QW_MODULE_DIR;
    ASSERT_TRUE(plat::Initialize(config));
    Messages().clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = TestProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "sdltest";
    ASSERT_NE(RegisterClass(&wc), 0);
    initialized_ = true;
  }
  void TearDown() override {
    if (initialized_) plat::Shutdown();
    unsetenv("DISPLAY");
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  HWND MakeWindow(DWORD style, int x, int y, int w, int h, HMENU menu = 0) {
    HWND hwnd = CreateWindow("sdltest", "", style, x, y, w, h, 0, menu, 0, nullptr);
    if (hwnd != 0) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
  }

  static void Fill(HWND hwnd, const RECT& r, COLORREF colour) {
    HDC dc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
  }

  // Takes and dispatches what is queued, so the backend is asked for input and presents.
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }

  sdltest::Screen ReadScreen() {
    sdltest::Screen screen;
    std::string problem;
    EXPECT_TRUE(sdltest::ReadScreen(server_->Display(), screen, &problem)) << problem;
    return screen;
  }

  // Pumps until the screen pixel at (x, y) has the colour (the backend presents at most
  // about 60 times a second, so a change shows at a later frame).
  bool PumpUntilScreenShows(int x, int y, std::uint32_t rgb) {
    for (int attempt = 0; attempt < 400; ++attempt) {
      Pump();
      if (ReadScreen().At(x, y) == rgb) return true;
    }
    return false;
  }

  // The one host window there is.
  static SDL_Window* HostWindow() {
    for (Uint32 id = 1; id < 256; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
  }

  static void PushWindowEvent(SDL_Window* window, Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
  }

  static std::vector<Seen> Of(UINT msg) {
    std::vector<Seen> out;
    for (const Seen& s : Messages())
      if (s.msg == msg) out.push_back(s);
    return out;
  }

  static inline std::unique_ptr<sdltest::Xvfb> server_;
  std::filesystem::path dir_;
  bool initialized_ = false;
};

TEST_F(SdlWindowTest, TheHostShowsTheMenuBarAndClientAreaAsThePlatformDrewThem) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), kScreenW);  // the real display, not the default
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), kScreenH);
  HMENU menu = LoadMenu(plat::kModuleInstance, "VIEWER");
  ASSERT_NE(menu, 0);
  HWND hwnd = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VSCROLL, 60, 40, 320, 240, menu);
  ASSERT_NE(hwnd, 0);
  SetScrollRange(hwnd, SB_VERT, 0, 10, TRUE);
  Pump();  // paints the window
  RECT client;
  GetClientRect(hwnd, &client);
  Fill(hwnd, client, RGB(200, 0, 0));
  Fill(hwnd, RECT{0, 0, 7, 5}, RGB(0, 0, 255));  // marks the client area's corner

  RECT outer;
  GetWindowRect(hwnd, &outer);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  ASSERT_TRUE(PumpUntilScreenShows(origin.x, origin.y, 0x0000FF));
  sdltest::Screen screen = ReadScreen();

  int width = 0, height = 0;
  std::vector<std::uint32_t> drawn;
  ASSERT_TRUE(plat::user::RenderWindow(hwnd, false, width, height, drawn));
  ASSERT_EQ(width, outer.right - outer.left);
  int border = origin.x - outer.left;
  int top = origin.y - outer.top - GetSystemMetrics(SM_CYMENU);
  ASSERT_GT(border, 0);
  ASSERT_GT(top, border);  // a caption lies between
  // Every pixel inside the frame and below the caption (menu bar, client area, scroll bar)
  // is on the screen where the platform window has it.
  int mismatches = 0;
  for (int y = top; y < height - border; ++y)
    for (int x = border; x < width - border; ++x)
      if (screen.At(outer.left + x, outer.top + y) !=
          drawn[static_cast<std::size_t>(y * width + x)])
        ++mismatches;
  EXPECT_EQ(mismatches, 0);
  // The platform's own caption and frame are not: the host draws its own (here, with no
  // window manager, nothing: the black root window shows).
  EXPECT_EQ(screen.At(outer.left + border + 30, outer.top + top - 2), 0u);
  EXPECT_EQ(screen.At(outer.left + 1, outer.top + 60), 0u);
  EXPECT_EQ(screen.At(outer.right - 1, outer.top + 60), 0u);
  EXPECT_EQ(screen.At(outer.left + 60, outer.bottom - 1), 0u);

  // A later drawing reaches the screen at a following frame.
  Fill(hwnd, RECT{20, 20, 30, 30}, RGB(0, 160, 0));
  EXPECT_TRUE(PumpUntilScreenShows(origin.x + 25, origin.y + 25, 0x00A000));
}

// A combo box's drop-down list is a host window of its own: it shows below the field even
// where that is outside the window that holds the combo box.
TEST_F(SdlWindowTest, AComboBoxListShowsPastItsWindow) {
  HWND hwnd = MakeWindow(WS_OVERLAPPEDWINDOW, 60, 40, 320, 240);
  ASSERT_NE(hwnd, 0);
  RECT client;
  GetClientRect(hwnd, &client);
  HWND combo = CreateWindow("combobox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10,
                            client.bottom - 30, 120, 150, hwnd, static_cast<HMENU>(1137), 0, nullptr);
  ASSERT_NE(combo, 0);
  for (const char* d : {"[-a-]", "[-c-]", "[-d-]"}) SendMessage(combo, CB_ADDSTRING, 0, PtrToLParam(d));
  SendMessage(combo, CB_SETCURSEL, 2, 0);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = 0;
  for (HWND top : plat::user::TopLevelWindows())
    if (top != hwnd) list = top;
  ASSERT_NE(list, 0);
  RECT item{}, outer{};
  SendMessage(list, LB_GETITEMRECT, 2, PtrToLParam(&item));
  POINT p{item.right - 3, item.bottom - 2};
  ClientToScreen(list, &p);
  GetWindowRect(hwnd, &outer);
  ASSERT_GT(p.y, outer.bottom);  // below the window that holds the combo box
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_TRUE(PumpUntilScreenShows(
      p.x, p.y, (std::uint32_t{GetRValue(hl)} << 16) | (GetGValue(hl) << 8) | GetBValue(hl)));
  EXPECT_EQ(GetActiveWindow(), hwnd);
  SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(list));
  // The same list drops again, with the selection made while it was closed: its host window
  // comes back showing the new highlight, not the old one.
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  RECT first{};
  SendMessage(list, LB_GETITEMRECT, 0, PtrToLParam(&first));
  POINT q{first.right - 3, first.bottom - 2};
  ClientToScreen(list, &q);
  EXPECT_TRUE(PumpUntilScreenShows(
      q.x, q.y, (std::uint32_t{GetRValue(hl)} << 16) | (GetGValue(hl) << 8) | GetBValue(hl)));
  COLORREF window = GetSysColor(COLOR_WINDOW);
  EXPECT_TRUE(PumpUntilScreenShows(
      p.x, p.y, (std::uint32_t{GetRValue(window)} << 16) | (GetGValue(window) << 8) | GetBValue(window)));
  EXPECT_EQ(GetActiveWindow(), hwnd);
}

TEST_F(SdlWindowTest, ADrawingThatChangesOnlyTheColourTableReachesTheScreen) {
  HWND hwnd = MakeWindow(WS_OVERLAPPEDWINDOW, 40, 40, 200, 150);
  ASSERT_NE(hwnd, 0);
  Pump();
  RECT outer;
  GetWindowRect(hwnd, &outer);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // A fill of the whole window leaves one colour: every pixel the same index, and a second
  // fill changes that index's colour alone.
  HDC dc = GetWindowDC(hwnd);
  for (COLORREF colour : {RGB(200, 0, 0), RGB(0, 0, 200)}) {
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, 0, 0, outer.right - outer.left, outer.bottom - outer.top, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(brush);
    EXPECT_EQ(plat::user::Find(hwnd)->surface->colors.size(), 1u);
    EXPECT_TRUE(PumpUntilScreenShows(
        origin.x + 5, origin.y + 5,
        static_cast<std::uint32_t>(GetRValue(colour)) << 16 | GetBValue(colour)));
  }
  ReleaseDC(hwnd, dc);
}

TEST_F(SdlWindowTest, TitleHidingAndDestructionReachTheHostWindow) {
  HWND hwnd = MakeWindow(WS_OVERLAPPEDWINDOW, 20, 20, 200, 150);
  ASSERT_NE(hwnd, 0);
  SetWindowText(hwnd, "Caf\xE9 \x80");
  Pump();
  SDL_Window* host = HostWindow();
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(host), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(SDL_GetWindowFlags(host) & SDL_WINDOW_RESIZABLE, SDL_WINDOW_RESIZABLE);
  EXPECT_EQ(SDL_GetWindowFlags(host) & SDL_WINDOW_BORDERLESS, 0u);
  Uint32 id = SDL_GetWindowID(host);

  ShowWindow(hwnd, SW_HIDE);
  for (int i = 0; i < 400 && (SDL_GetWindowFlags(host) & SDL_WINDOW_HIDDEN) == 0; ++i) Pump();
  EXPECT_NE(SDL_GetWindowFlags(host) & SDL_WINDOW_HIDDEN, 0u);
  ShowWindow(hwnd, SW_SHOW);
  for (int i = 0; i < 400 && (SDL_GetWindowFlags(host) & SDL_WINDOW_HIDDEN) != 0; ++i) Pump();
  EXPECT_EQ(SDL_GetWindowFlags(host) & SDL_WINDOW_HIDDEN, 0u);

  DestroyWindow(hwnd);
  EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
}

TEST_F(SdlWindowTest, AWindowWhoseClientAreaCoversTheScreenIsShownFullScreen) {
  HWND hwnd = MakeWindow(WS_POPUP, 0, 0, kScreenW, kScreenH);
  ASSERT_NE(hwnd, 0);
  Pump();
  SDL_Window* host = HostWindow();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(host) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_NE(SDL_GetWindowFlags(host) & SDL_WINDOW_BORDERLESS, 0u);  // no caption: no host frame
  Fill(hwnd, RECT{kScreenW - 10, kScreenH - 10, kScreenW, kScreenH}, RGB(0, 0, 255));
  EXPECT_TRUE(PumpUntilScreenShows(kScreenW - 1, kScreenH - 1, 0x0000FF));

  MoveWindow(hwnd, 10, 10, 300, 200, TRUE);
  for (int i = 0; i < 400 && (SDL_GetWindowFlags(host) & SDL_WINDOW_FULLSCREEN) != 0; ++i) Pump();
  EXPECT_EQ(SDL_GetWindowFlags(host) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(SdlWindowTest, HostInputArrivesAsTheWindowsMessages) {
  HMENU menu = LoadMenu(plat::kModuleInstance, "VIEWER");
  HWND hwnd = MakeWindow(WS_OVERLAPPEDWINDOW, 30, 30, 300, 200, menu);
  ASSERT_NE(hwnd, 0);
  Pump();
  SDL_Window* host = HostWindow();
  ASSERT_NE(host, nullptr);
  Messages().clear();

  // A click below the menu bar: client coordinates are host coordinates less the bar.
  const int menuBar = GetSystemMetrics(SM_CYMENU);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.windowID = SDL_GetWindowID(host);
  click.button.button = SDL_BUTTON_LEFT;
  click.button.clicks = 1;
  click.button.x = 15;
  click.button.y = menuBar + 25;
  SDL_PushEvent(&click);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = SDL_GetWindowID(host);
  key.key.keysym.sym = SDLK_F5;
  key.key.keysym.scancode = SDL_SCANCODE_F5;
  SDL_PushEvent(&key);
  PushWindowEvent(host, SDL_WINDOWEVENT_CLOSE);
  Pump();

  auto down = Of(WM_LBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].hwnd, hwnd);
  EXPECT_EQ(LOWORD(down[0].lp), 15);
  EXPECT_EQ(HIWORD(down[0].lp), 25);
  auto keys = Of(WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wp, static_cast<WPARAM>(VK_F1 + 4));
  auto commands = Of(WM_SYSCOMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].hwnd, hwnd);
  EXPECT_EQ(commands[0].wp, SC_CLOSE);
}

TEST_F(SdlWindowTest, AWindowFollowsTheHostWhenTheUserMovesOrResizesIt) {
  HWND hwnd = MakeWindow(WS_OVERLAPPEDWINDOW, 30, 30, 300, 200);
  ASSERT_NE(hwnd, 0);
  Pump();
  SDL_Window* host = HostWindow();
  ASSERT_NE(host, nullptr);
  RECT before;
  GetWindowRect(hwnd, &before);
  RECT client;
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  Messages().clear();

  // The host area grows by 50 x 30 and moves to (100, 120).
  PushWindowEvent(host, SDL_WINDOWEVENT_SIZE_CHANGED, client.right + 50, client.bottom + 30);
  PushWindowEvent(host, SDL_WINDOWEVENT_MOVED, 100, 120);
  Pump();
  RECT after;
  GetWindowRect(hwnd, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left + 50);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 30);
  EXPECT_EQ(after.left, 100 - (origin.x - before.left));
  EXPECT_EQ(after.top, 120 - (origin.y - before.top));
  auto sizes = Of(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(LOWORD(sizes.back().lp), client.right + 50);
  EXPECT_EQ(HIWORD(sizes.back().lp), client.bottom + 30);
  // The host reporting the same place again changes nothing.
  Messages().clear();
  PushWindowEvent(host, SDL_WINDOWEVENT_MOVED, 100, 120);
  Pump();
  EXPECT_TRUE(Of(WM_MOVE).empty());
}

}  // namespace

// The viewer on the SDL backend as a desktop program, on a private X server with no window
// manager and with openbox: a large picture's window wholly on the screen with its title,
// a message box titled and transient for the main window, the host focus back on the main
// window after a menu and a dialog, maximising from the manager, the wake-ups of an idle
// viewer and of a slide-show pause, and the wheel. The script drives the program; at each
// snapshot it takes, the program sleeps while the test looks at the X server. At scale 2
// (asked for, or from the desktop's Xft.dpi) every pixel is a 2x2 block, clicks find their
// controls and full screen covers the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/sdl_xvfb.h"
#include "e2e/viewer_session.h"
#include "win16/windows.h"

namespace {

using qwtest::BandedGif;
using qwtest::ViewerSession;

constexpr int kScreenW = 1280;
constexpr int kScreenH = 1024;

// One X server for one test (with openbox when `managed`), and the viewer run on it.
class Desktop {
 public:
  bool Start(bool managed) {
    if (!sdltest::Installed(sdltest::kXvfb) || !sdltest::Installed(sdltest::kXwd) ||
        (managed && !sdltest::Installed(sdltest::kOpenbox)) ||
        !sdltest::Installed("/usr/bin/xprop") || !sdltest::Installed("/usr/bin/xdotool"))
      return false;
    if (!server_.Start(kScreenW, kScreenH)) return false;
    return !managed || manager_.Start(server_.Display());
  }
  // Starts the viewer with the script and the files of `session` (DOS arguments).
  // `options` go before the others.
  void Launch(const ViewerSession& session, const std::string& script,
              const std::vector<std::string>& args, const std::vector<std::string>& options = {}) {
    session_ = &session;
    std::ofstream(session.Dir() + "/script.txt") << script;
    std::vector<std::string> all = options;
    for (const std::string& option :
         {std::string("--backend=sdl"), "--windir=" + session.WinDir(),
          "--drive=C=" + session.Drive(), "--script=" + session.Dir() + "/script.txt",
          "--trace=" + session.Dir() + "/trace.jsonl", std::string("--")})
      all.push_back(option);
    all.insert(all.end(), args.begin(), args.end());
    pid_ = sdltest::StartViewer(server_.Display(), session.Dir(), all);
  }
  // Waits for the program's snapshot `name` (the script's mark that a point is reached).
  bool Reached(const std::string& name) const {
    return sdltest::WaitForFile(session_->Dir() + "/" + name);
  }
  // Waits for the program's end; its exit status, -1 when it did not exit normally.
  int Finish() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Desktop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string X(const std::string& command) const {
    return sdltest::Output("DISPLAY=" + server_.Display() + " " + command);
  }
  // The program's shown host windows (X ids) whose title contains `title` (popups are
  // override-redirect windows, which xdotool's own test of visibility leaves out).
  std::vector<unsigned long> Windows(const std::string& title = "") const {
    std::vector<unsigned long> out;
    std::istringstream ids(X("xdotool search --class qwviewer"));
    for (unsigned long id; ids >> id;) {
      bool shown = X("xwininfo -id " + std::to_string(id)).find("IsViewable") != std::string::npos;
      if (shown && (title.empty() || Title(id).find(title) != std::string::npos)) out.push_back(id);
    }
    return out;
  }
  std::string Title(unsigned long id) const {
    std::string line = X("xprop -id " + std::to_string(id) + " WM_NAME");
    auto open = line.find('"'), close = line.rfind('"');
    return open != std::string::npos && close > open ? line.substr(open + 1, close - open - 1)
                                                     : std::string();
  }
  std::string Property(unsigned long id, const std::string& name) const {
    return X("xprop -id " + std::to_string(id) + " " + name);
  }
  unsigned long Focus() const {
    return std::strtoul(X("xdotool getwindowfocus").c_str(), nullptr, 10);
  }
  // A host window's client area on the screen, and the manager's frame around it.
  struct Geometry {
    RECT client{0, 0, 0, 0};
    int left = 0, right = 0, top = 0, bottom = 0;  // _NET_FRAME_EXTENTS
  };
  Geometry GeometryOf(unsigned long id) const {
    Geometry g;
    std::istringstream info(X("xwininfo -id " + std::to_string(id)));
    int x = 0, y = 0, w = 0, h = 0;
    for (std::string line; std::getline(info, line);) {
      if (line.find("Absolute upper-left X:") != std::string::npos)
        x = std::atoi(line.substr(line.find(':') + 1).c_str());
      if (line.find("Absolute upper-left Y:") != std::string::npos)
        y = std::atoi(line.substr(line.find(':') + 1).c_str());
      if (line.find("  Width:") != std::string::npos)
        w = std::atoi(line.substr(line.find(':') + 1).c_str());
      if (line.find("  Height:") != std::string::npos)
        h = std::atoi(line.substr(line.find(':') + 1).c_str());
    }
    g.client = RECT{x, y, x + w, y + h};
    std::string extents = Property(id, "_NET_FRAME_EXTENTS");
    if (auto eq = extents.find('='); eq != std::string::npos)
      std::sscanf(extents.c_str() + eq + 1, " %d, %d, %d, %d", &g.left, &g.right, &g.top,
                  &g.bottom);
    return g;
  }
  long VoluntarySwitches() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
    return -1;
  }
  const std::string& Display() const { return server_.Display(); }
  std::optional<qwtest::Picture> Snap(const std::string& name) const {
    return qwtest::ReadPng(session_->Dir() + "/" + name);
  }

 private:
  sdltest::Xvfb server_;
  sdltest::WindowManager manager_;
  const ViewerSession* session_ = nullptr;
  pid_t pid_ = -1;
};

#define START_DESKTOP(desktop, managed) \
  if (!(desktop).Start(managed))        \
  GTEST_SKIP() << "Xvfb, xwd, xprop, xdotool (and openbox) are needed for the desktop tests"

constexpr char kNotice[] = "wait 400\nkey RETURN\n";

// 2400 x 1800 on 1280 x 1024 under openbox: the window, its frame and its scroll bars all
// on the screen, titled with the caption, and the platform's drawing on the screen.
TEST(SdlWindows, ALargePictureGetsATitledWindowWhollyOnTheScreen) {
  Desktop desktop;
  START_DESKTOP(desktop, true);
  ViewerSession s;
  s.WriteGif("big.gif", BandedGif(2400, 1800, 64));
  // The picture is read well before the snapshots (a sanitizer build is slow), so the screen
  // shows what the last presentation before the sleep showed: the finished window.
  desktop.Launch(
      s, std::string(kNotice) + "wait 5000\nsnap main snap.png\nsnap main ready.png\nsleep 2000\n",
      {"C:\\big.gif"});
  ASSERT_TRUE(desktop.Reached("ready.png"));
  auto mains = desktop.Windows("(big.gif 2400x1800x64)");
  ASSERT_EQ(mains.size(), 1u) << "the main window is titled with its caption";
  Desktop::Geometry g = desktop.GeometryOf(mains[0]);
  EXPECT_GT(g.top, 0) << "openbox frames the window";
  EXPECT_GE(g.client.left - g.left, 0);
  EXPECT_GE(g.client.top - g.top, 0);
  EXPECT_LE(g.client.right + g.right, kScreenW);
  EXPECT_LE(g.client.bottom + g.bottom, kScreenH);
  sdltest::Screen screen;
  std::string problem;
  ASSERT_TRUE(sdltest::ReadScreen(desktop.Display(), screen, &problem)) << problem;
  EXPECT_EQ(desktop.Finish(), 0);

  // The host window shows the platform's window below its caption and inside its frame:
  // menu bar, client area and both scroll bars.
  auto drawn = desktop.Snap("snap.png");
  ASSERT_TRUE(drawn.has_value());
  const int border = GetSystemMetrics(SM_CXFRAME);
  const int top = border + GetSystemMetrics(SM_CYCAPTION);
  ASSERT_EQ(g.client.right - g.client.left, drawn->width - 2 * border);
  ASSERT_EQ(g.client.bottom - g.client.top, drawn->height - top - border);
  int mismatches = 0;
  for (int y = g.client.top; y < g.client.bottom; ++y)
    for (int x = g.client.left; x < g.client.right; ++x)
      if (screen.At(x, y) != drawn->At(x - g.client.left + border, y - g.client.top + top))
        ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

// A file that fails after the first picture of a list: its message box is a titled dialog
// transient for the main window.
TEST(SdlWindows, AMessageBoxIsATitledDialogTransientForTheMainWindow) {
  Desktop desktop;
  START_DESKTOP(desktop, true);
  ViewerSession s;
  s.WriteGif("a.gif", BandedGif(320, 200));
  std::ofstream(s.HostPath("bad.gif")) << "not a picture";
  s.WriteIni("[Viewer]\nSlide Show Delay=1\n");
  desktop.Launch(s,
                 std::string(kNotice) + "wait 2500\nsnap main ready.png\nsleep 2000\nkey RETURN\n",
                 {"C:\\", "a.gif", "bad.gif"});
  ASSERT_TRUE(desktop.Reached("ready.png"));
  auto mains = desktop.Windows("(a.gif 320x200x16)");
  ASSERT_EQ(mains.size(), 1u);
  std::vector<unsigned long> boxes;
  for (unsigned long id : desktop.Windows())
    if (id != mains[0]) boxes.push_back(id);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string title = desktop.Title(boxes[0]);
  std::ostringstream owner;
  owner << "0x" << std::hex << mains[0];
  EXPECT_NE(desktop.Property(boxes[0], "WM_TRANSIENT_FOR").find(owner.str()), std::string::npos);
  EXPECT_NE(desktop.Property(boxes[0], "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
            std::string::npos);
  EXPECT_EQ(desktop.Focus(), boxes[0]);
  EXPECT_EQ(desktop.Finish(), 0);
  std::string caption;
  for (const auto& e : qwtest::ReadTrace(s.Dir() + "/trace.jsonl"))
    if (e.Ev() == "msgbox") caption = e.Str("caption");
  ASSERT_FALSE(caption.empty());
  EXPECT_EQ(title, caption);
}

// Without a window manager: a menu popup never takes the host focus, and the focus is back
// on the main window when the menu and when a dialog close.
TEST(SdlWindows, TheFocusComesBackToTheMainWindowWithoutAManager) {
  Desktop desktop;
  START_DESKTOP(desktop, false);
  ViewerSession s;
  s.WriteGif("a.gif", BandedGif(320, 200));
  desktop.Launch(s,
                 std::string(kNotice) +
                     "wait 800\nkey alt+F\nwait 300\nsnap main menu.png\nsleep 1500\n"
                     "key ESCAPE\nkey ESCAPE\nwait 1800\nsnap main closed.png\nsleep 1500\n"
                     "menu 205\nwait 1800\nsnap active about.png\nsleep 1500\n"
                     "key RETURN\nwait 1800\nsnap main back.png\nsleep 1500\n",
                 {"C:\\a.gif"});
  ASSERT_TRUE(desktop.Reached("menu.png"));
  auto mains = desktop.Windows("(a.gif 320x200x16)");
  ASSERT_EQ(mains.size(), 1u);
  const unsigned long main = mains[0];
  EXPECT_EQ(desktop.Windows().size(), 2u) << "the File popup is shown";
  EXPECT_EQ(desktop.Focus(), main) << "the popup has not taken the focus";
  ASSERT_TRUE(desktop.Reached("closed.png"));
  EXPECT_EQ(desktop.Focus(), main) << "after the menu";
  ASSERT_TRUE(desktop.Reached("about.png"));
  auto all = desktop.Windows();
  ASSERT_EQ(all.size(), 2u);
  unsigned long about = all[0] == main ? all[1] : all[0];
  EXPECT_EQ(desktop.Focus(), about) << "the dialog has it while it is open";
  ASSERT_TRUE(desktop.Reached("back.png"));
  EXPECT_EQ(desktop.Focus(), main) << "after the dialog";
  EXPECT_EQ(desktop.Finish(), 0);
}

// A menu popup opens right below its item of the menu bar on the desktop too, at scale 1 and
// 2, with and without a manager (whose frame stands where the platform has its own frame
// and caption, N times their size at scale N).
TEST(SdlWindows, AMenuPopupOpensRightBelowItsItemOfTheBar) {
  struct Case {
    const char* name;
    bool managed;
    int scale;
  } cases[] = {{"no manager, scale 2", false, 2},
               {"openbox, scale 1", true, 1},
               {"openbox, scale 2", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop desktop;
    START_DESKTOP(desktop, c.managed);
    ViewerSession s;
    s.WriteGif("a.gif", BandedGif(320, 200));
    desktop.Launch(s,
                   std::string(kNotice) +
                       "wait 800\nkey alt+F\nwait 300\nsnap main menu.png\nsleep 1500\n"
                       "key ESCAPE\nkey ESCAPE\nwait 300\n",
                   {"C:\\a.gif"}, {"--scale=" + std::to_string(c.scale)});
    ASSERT_TRUE(desktop.Reached("menu.png"));
    auto mains = desktop.Windows("(a.gif 320x200x16)");
    ASSERT_EQ(mains.size(), 1u);
    auto all = desktop.Windows();
    ASSERT_EQ(all.size(), 2u) << "the File popup is shown";
    const unsigned long popup = all[0] == mains[0] ? all[1] : all[0];
    // The host window shows the menu bar at the top of its client area; File is its first
    // item, and its popup's corner is the bar's bottom-left corner.
    const RECT main = desktop.GeometryOf(mains[0]).client;
    const RECT menu = desktop.GeometryOf(popup).client;
    EXPECT_EQ(menu.left, main.left);
    EXPECT_EQ(menu.top, main.top + c.scale * GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(desktop.Finish(), 0);
  }
}

// Maximised from openbox, the viewer's window takes the size the manager gives it, and the
// picture is at the top-left of its client area.
TEST(SdlWindows, MaximisingFromTheManagerGivesTheProgramTheWholeWindow) {
  Desktop desktop;
  START_DESKTOP(desktop, true);
  if (!sdltest::Installed("/usr/bin/wmctrl")) GTEST_SKIP() << "wmctrl is needed";
  ViewerSession s;
  s.WriteGif("a.gif", BandedGif(320, 200));
  desktop.Launch(s,
                 std::string(kNotice) +
                     "wait 800\nsnapclient main before.png\nsnap main ready.png\nsleep 1500\n"
                     "wait 2500\nsnapclient main max.png\nsleep 1000\n",
                 {"C:\\a.gif"});
  ASSERT_TRUE(desktop.Reached("ready.png"));
  auto mains = desktop.Windows("(a.gif 320x200x16)");
  ASSERT_EQ(mains.size(), 1u);
  desktop.X("wmctrl -i -r " + std::to_string(mains[0]) + " -b add,maximized_vert,maximized_horz");
  ASSERT_TRUE(desktop.Reached("max.png"));
  Desktop::Geometry g = desktop.GeometryOf(mains[0]);
  EXPECT_EQ(desktop.Finish(), 0);
  const int width = g.client.right - g.client.left, height = g.client.bottom - g.client.top;
  EXPECT_GT(width, kScreenW * 9 / 10);
  EXPECT_GT(height, kScreenH * 9 / 10);
  auto before = desktop.Snap("before.png");
  auto max = desktop.Snap("max.png");
  ASSERT_TRUE(before && max);
  // The platform's client area is the host window's, less the menu bar above it.
  EXPECT_EQ(max->width, width);
  EXPECT_EQ(max->height, height - GetSystemMetrics(SM_CYMENU));
  for (int y : {0, 100, 199})
    for (int x : {0, 160, 319}) EXPECT_EQ(max->At(x, y), before->At(x, y)) << x << "," << y;
}

// (The script's clock is the program's: a `sleep` lets real time pass without moving the
// script's times, so a `wait` after one must outlast it for the program to take in what the
// test did meanwhile.)

// An idle viewer blocks in the host's wait: it wakes for nothing. A slide-show pause polls
// the clock, but rests between polls: a few wake-ups where a busy loop would make thousands.
// The pause ends after its due time.
TEST(SdlWindows, AnIdleViewerAndAPauseHardlyWake) {
  Desktop desktop;
  START_DESKTOP(desktop, false);
  ViewerSession s;
  s.WriteGif("a.gif", BandedGif(320, 200));
  s.WriteGif("b.gif", BandedGif(320, 200));
  s.WriteIni("[Viewer]\nSlide Show Delay=5\n");
  desktop.Launch(s, std::string(kNotice) + "wait 600\nsnap main pause.png\nwait 8000\n",
                 {"C:\\", "a.gif", "b.gif"});
  ASSERT_TRUE(desktop.Reached("pause.png"));
  // Two seconds inside the five-second pause after a.gif.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  long pause0 = desktop.VoluntarySwitches();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  long pause1 = desktop.VoluntarySwitches();
  ASSERT_GE(pause0, 0);
  EXPECT_LT(pause1 - pause0, 2 * 200) << "wake-ups in two seconds of a pause";
  EXPECT_EQ(desktop.Finish(), 0);

  ViewerSession idle;
  idle.WriteGif("a.gif", BandedGif(320, 200));
  desktop.Launch(idle, std::string(kNotice) + "wait 600\nsnap main idle.png\nwait 4000\n",
                 {"C:\\a.gif"});
  ASSERT_TRUE(desktop.Reached("idle.png"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  long idle0 = desktop.VoluntarySwitches();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  long idle1 = desktop.VoluntarySwitches();
  EXPECT_LT(idle1 - idle0, 10) << "wake-ups in two idle seconds";
  EXPECT_EQ(desktop.Finish(), 0);

  // The pause: from a.gif's last drawing (Save As enabled) to b.gif's opening.
  std::int64_t finished = -1, next = -1;
  for (const auto& e : qwtest::ReadTrace(s.Dir() + "/trace.jsonl")) {
    if (finished < 0 && e.Ev() == "menu" && e.Int("id") == 201 && e.Str("state") == "enabled")
      finished = e.T();
    if (next < 0 && e.Ev() == "file" && e.Str("path") == "C:\\b.gif") next = e.T();
  }
  ASSERT_GE(finished, 0);
  ASSERT_GE(next, 0);
  EXPECT_GE(next - finished, 5000);
}

// A notch of the wheel toward the user over the picture scrolls it down by three lines.
TEST(SdlWindows, TheWheelScrollsThePictureByThreeLinesANotch) {
  Desktop desktop;
  START_DESKTOP(desktop, false);
  ViewerSession s;
  s.WriteGif("tall.gif", BandedGif(320, 2000, 256));
  desktop.Launch(s,
                 std::string(kNotice) +
                     "wait 1200\nsnapclient main before.png\nsleep 1000\nwait 1500\n"
                     "snapclient main after.png\nsleep 300\n",
                 {"C:\\tall.gif"});
  ASSERT_TRUE(desktop.Reached("before.png"));
  auto mains = desktop.Windows("(tall.gif");
  ASSERT_EQ(mains.size(), 1u);
  desktop.X("xdotool mousemove --window " + std::to_string(mains[0]) + " 100 200 click 5");
  ASSERT_TRUE(desktop.Reached("after.png"));
  EXPECT_EQ(desktop.Finish(), 0);
  auto before = desktop.Snap("before.png");
  auto after = desktop.Snap("after.png");
  ASSERT_TRUE(before && after);
  const int shift = 3 * (before->height / 16 + 1);
  ASSERT_LT(shift, 256);  // the bands' colours do not repeat within the shift
  for (int y : {0, 10, before->height - shift - 1})
    EXPECT_EQ(after->At(50, y), before->At(50, y + shift)) << y;
  EXPECT_NE(after->At(50, 0), before->At(50, 0));
}

// Two clicks 0.2 s apart on items of the Open dialog's file list 24 pixels apart are two
// single clicks, however near SDL counts them; two quick clicks on one item are a double
// click and open that file. With and without a window manager.
TEST(SdlWindows, OnlyTwoQuickClicksOnOneSpotOfTheFileListOpenAFile) {
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "with openbox" : "without a manager");
    Desktop desktop;
    START_DESKTOP(desktop, managed);
    ViewerSession s;
    for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif"})
      s.WriteGif(name, BandedGif(32, 32));
    s.WriteIni("[Viewer]\nGIF Default Path=c:\\\n");  // the Open dialog starts in the root
    desktop.Launch(s, std::string(kNotice) + "wait 500\nsnap active open.png\nwait 5000\n", {});
    ASSERT_TRUE(desktop.Reached("open.png"));
    auto dialogs = desktop.Windows("Open GIF File");
    ASSERT_EQ(dialogs.size(), 1u);
    const std::string at = "mousemove --window " + std::to_string(dialogs[0]);
    // The list's items are 12 pixels high from y 38 of the client area: a.gif's middle at
    // 44, b.gif's at 56, c.gif's at 68.
    desktop.X("xdotool " + at + " 40 44 click 1 sleep 0.2 " + at + " 40 68 click 1 sleep 0.8 " +
              at + " 40 56 click --repeat 2 --delay 100 1");
    EXPECT_EQ(desktop.Finish(), 0);
    std::vector<std::string> opened;
    for (const auto& e : qwtest::ReadTrace(s.Dir() + "/trace.jsonl"))
      if (e.Ev() == "file" && e.Str("mode") == "read") opened.push_back(e.Str("path"));
    EXPECT_EQ(opened, std::vector<std::string>{"c:\\b.gif"});
  }
}

// At scale 2, from --scale or from the X resource Xft.dpi of 192, with and without a
// manager: the host window shows the platform's window inside its frame and below its
// caption with every pixel doubled, a click on the doubled down arrow of the scroll bar
// scrolls, and full screen shows the doubled client area from the screen's corner (all of
// the screen without a manager, where the program's screen is exactly half the desktop's).
TEST(SdlWindows, AtScaleTwoEveryPixelIsATwoByTwoBlock) {
  struct Case {
    const char* name;
    bool managed;
    bool fromResource;
  } cases[] = {{"--scale=2 without a manager", false, false},
               {"Xft.dpi 192 under openbox", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop desktop;
    START_DESKTOP(desktop, c.managed);
    if (c.fromResource)
      desktop.X("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'Xft.dpi:\t192\n'");
    ViewerSession s;
    s.WriteGif("big.gif", BandedGif(800, 2000, 256));
    desktop.Launch(
        s,
        std::string(kNotice) +
            "wait 1500\nsnapclient main before.png\nsnap main ready.png\nsleep 2000\n"
            "wait 3000\nsnapclient main after.png\nkey F9\nwait 3800\n"
            "snapclient main full.png\nsleep 2000\nkey F9\nwait 4200\n",
        {"C:\\big.gif"},
        c.fromResource ? std::vector<std::string>{} : std::vector<std::string>{"--scale=2"});
    ASSERT_TRUE(desktop.Reached("ready.png"));
    auto mains = desktop.Windows("(big.gif");
    ASSERT_EQ(mains.size(), 1u);
    Desktop::Geometry g = desktop.GeometryOf(mains[0]);
    sdltest::Screen screen;
    std::string problem;
    ASSERT_TRUE(sdltest::ReadScreen(desktop.Display(), screen, &problem)) << problem;
    auto drawn = desktop.Snap("ready.png");
    ASSERT_TRUE(drawn.has_value());
    const int border = GetSystemMetrics(SM_CXFRAME);
    const int top = border + GetSystemMetrics(SM_CYCAPTION);
    const int width = g.client.right - g.client.left, height = g.client.bottom - g.client.top;
    ASSERT_EQ(width, 2 * (drawn->width - 2 * border));
    ASSERT_EQ(height, 2 * (drawn->height - top - border));
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (screen.At(g.client.left + x, g.client.top + y) !=
            drawn->At(x / 2 + border, y / 2 + top))
          ++mismatches;
    EXPECT_EQ(mismatches, 0);

    // The down arrow of the vertical scroll bar, above the horizontal bar, in host pixels.
    const int arrowX = width - GetSystemMetrics(SM_CXVSCROLL);
    const int arrowY = height - 2 * GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYVSCROLL);
    desktop.X("xdotool mousemove --window " + std::to_string(mains[0]) + " " +
              std::to_string(arrowX) + " " + std::to_string(arrowY) + " click 1");

    ASSERT_TRUE(desktop.Reached("full.png"));
    g = desktop.GeometryOf(mains[0]);
    ASSERT_TRUE(sdltest::ReadScreen(desktop.Display(), screen, &problem)) << problem;
    EXPECT_EQ(desktop.Finish(), 0);
    EXPECT_EQ(g.client.left, 0);
    EXPECT_EQ(g.client.top, 0);
    EXPECT_EQ(g.client.right, kScreenW);
    EXPECT_EQ(g.client.bottom, kScreenH);
    auto full = desktop.Snap("full.png");
    ASSERT_TRUE(full.has_value());
    if (!c.managed) {
      EXPECT_EQ(2 * full->width, kScreenW);
      EXPECT_EQ(2 * full->height, kScreenH);
    }
    mismatches = 0;
    for (int y = 0; y < std::min(2 * full->height, kScreenH); ++y)
      for (int x = 0; x < std::min(2 * full->width, kScreenW); ++x)
        if (screen.At(x, y) != full->At(x / 2, y / 2)) ++mismatches;
    EXPECT_EQ(mismatches, 0);

    // The click scrolled the picture down by some lines.
    auto before = desktop.Snap("before.png");
    auto after = desktop.Snap("after.png");
    ASSERT_TRUE(before && after);
    EXPECT_NE(after->At(50, 0), before->At(50, 0));
    int shift = 0;
    for (int d = 1; d < 200 && shift == 0; ++d) {
      bool same = true;
      for (int y = 0; y < 100 && same; ++y) same = after->At(50, y) == before->At(50, y + d);
      if (same) shift = d;
    }
    EXPECT_GT(shift, 0) << "the picture scrolled down";
  }
}

}  // namespace

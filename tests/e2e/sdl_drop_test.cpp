// Files dragged from another program onto the viewer's window on a private X server: our
// own client speaks XDND to the window (enter, position, drop, then hands over the files as
// text/uri-list on XdndSelection), and the viewer reads what was dropped.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "e2e/sdl_xvfb.h"
#include "e2e/viewer_session.h"
#include "support/gifwriter.h"
#include "support/run.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

class DragSource {
 public:
  explicit DragSource(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_ == nullptr) return;
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
  }
  ~DragSource() {
    if (dpy_ != nullptr) XCloseDisplay(dpy_);
  }
  bool Ok() const { return dpy_ != nullptr; }
  Atom A(const char* name) const { return XInternAtom(dpy_, name, False); }

  // The window that takes drops (XdndAware) and whose title holds `title`, waiting for it
  // to appear; under a window manager it lies inside the manager's frame.
  Window FindTarget(const std::string& title) {
    for (int i = 0; i < 600; ++i) {  // a hang guard of a minute, not a timing
      if (Window found = Search(DefaultRootWindow(dpy_), title, 3); found != 0) return found;
      usleep(100000);
    }
    return 0;
  }

  Window Search(Window under, const std::string& title, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(dpy_, under, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int c = 0; c < count && found == 0; ++c) {
      Atom type = 0;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy_, children[c], A("XdndAware"), 0, 1, False, XA_ATOM, &type,
                             &format, &n, &after, &data) == Success &&
          n == 1) {
        char* name = nullptr;
        if (XFetchName(dpy_, children[c], &name) != 0 && name != nullptr) {
          if (std::string(name).find(title) != std::string::npos) found = children[c];
          XFree(name);
        }
      }
      if (data != nullptr) XFree(data);
      if (found == 0 && depth > 1) found = Search(children[c], title, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  void Send(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy_;
    e.xclient.window = target;
    e.xclient.message_type = A(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(win_);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy_, target, False, NoEventMask, &e);
    XFlush(dpy_);
  }

  bool WaitFor(const std::function<bool(const XEvent&)>& match, XEvent& out, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      while (XPending(dpy_) > 0) {
        XNextEvent(dpy_, &out);
        if (match(out)) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
    }
  }

  // Drags the files' URIs onto `target` at the root point; true once the target said it
  // finished the drop, with `accepted` its answer to the position.
  bool Drop(Window target, int x, int y, const std::string& uris, bool& accepted) {
    XSetSelectionOwner(dpy_, A("XdndSelection"), win_, CurrentTime);
    Send(target, "XdndEnter", 5L << 24, static_cast<long>(A("text/uri-list")), 0, 0);
    Send(target, "XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
         static_cast<long>(A("XdndActionCopy")));
    XEvent e;
    const Atom status = A("XdndStatus");
    if (!WaitFor(
            [&](const XEvent& x) {
              return x.type == ClientMessage && x.xclient.message_type == status;
            },
            e, 10000))
      return false;
    accepted = (e.xclient.data.l[1] & 1) != 0;
    Send(target, "XdndDrop", 0, CurrentTime, 0, 0);
    if (!WaitFor([](const XEvent& x) { return x.type == SelectionRequest; }, e, 10000))
      return false;
    const XSelectionRequestEvent& req = e.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = dpy_;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    reply.property = 0;
    if (req.target == A("text/uri-list")) {
      XChangeProperty(dpy_, req.requestor, req.property, req.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uris.data()),
                      static_cast<int>(uris.size()));
      reply.property = req.property;
    }
    XSendEvent(dpy_, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy_);
    const Atom finished = A("XdndFinished");
    return WaitFor(
        [&](const XEvent& x) {
          return x.type == ClientMessage && x.xclient.message_type == finished;
        },
        e, 10000);
  }

 private:
  Display* dpy_ = nullptr;
  Window win_ = 0;
};

void DragAndDrop(bool withManager) {
  std::unique_ptr<sdltest::Xvfb> server = sdltest::StartServer(800, 600);
  if (server == nullptr) GTEST_SKIP() << "Xvfb is needed for the drop test";
  sdltest::WindowManager manager;
  if (withManager && (!sdltest::Installed(sdltest::kOpenbox) || !manager.Start(server->Display())))
    GTEST_SKIP() << "openbox is needed for the drop under a window manager";
  qwtest::TempDir dir;
  std::filesystem::create_directories(dir.File("pics"));
  ASSERT_TRUE(qwtest::BandedGif(320, 48).WriteFile(dir.File("first.gif")));
  ASSERT_TRUE(qwtest::BandedGif(320, 64).WriteFile(dir.File("pics/one.gif")));
  ASSERT_TRUE(qwtest::BandedGif(320, 32).WriteFile(dir.File("pics/two.gif")));
  std::ofstream(dir.File("qw.ini")) << "[Viewer]\nSlide Show Delay=1\nRecycle=No\n";
  std::ofstream(dir.File("script.txt"))
      << "wait 300\nkey RETURN\nwait 500\nsnap main " << dir.File("shown.png") << "\nwait 6000\n";
  const pid_t pid = sdltest::StartViewer(
      server->Display(), dir.path(),
      {"--windir=" + dir.path(), "--drive=C=" + dir.path(), "--script=" + dir.File("script.txt"),
       "--trace=" + dir.File("trace.txt"), dir.File("first.gif")});
  ASSERT_GT(pid, 0);

  DragSource source(server->Display());
  ASSERT_TRUE(source.Ok());
  // The start-up notice is closed and the picture shown: the window takes input.
  ASSERT_TRUE(sdltest::WaitForFile(dir.File("shown.png")));
  const Window target = source.FindTarget("first.gif");
  ASSERT_NE(target, 0u);
  bool accepted = false;
  // Two files of one folder, one with a name a URI escapes.
  const std::string uris =
      "file://" + dir.File("pics/one.gif") + "\r\nfile://" + dir.File("pics/t%77o.gif") + "\r\n";
  ASSERT_TRUE(source.Drop(target, 100, 100, uris, accepted));
  EXPECT_TRUE(accepted);
  EXPECT_EQ(sdltest::WaitExit(pid, 60), 0);

  std::vector<std::string> opened;
  for (const qwtest::TraceEvent& e : qwtest::ReadTrace(dir.File("trace.txt")))
    if (e.Ev() == "file" && e.Str("mode") == "read") opened.push_back(e.Str("path"));
  // The two dropped files are a show in their folder, after the picture of the start.
  EXPECT_EQ(opened,
            (std::vector<std::string>{"C:\\first.gif", "C:\\pics\\one.gif", "C:\\pics\\two.gif"}));
}

TEST(SdlDrop, FilesDraggedFromAnotherProgramAreViewed) {
  DragAndDrop(false);
}
TEST(SdlDrop, FilesDraggedFromAnotherProgramAreViewedUnderAWindowManager) {
  DragAndDrop(true);
}

}  // namespace

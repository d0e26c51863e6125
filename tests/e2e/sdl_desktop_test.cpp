// The viewer as a desktop program on a private X server: Copy offers the picture to other
// programs on the CLIPBOARD selection (read back with xclip and with a requestor of our own
// that follows INCR), the selection is given up to another program and taken again, and
// MessageBeep rings the X bell. Without a reachable display the program says so.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "e2e/sdl_xvfb.h"
#include "e2e/viewer_session.h"
#include "support/gifwriter.h"
#include "support/png_reader.h"
#include "support/reference.h"
#include "support/run.h"
#include "support/sanitized.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

constexpr char kXclip[] = "/usr/bin/xclip";
constexpr int kCopy = 202;  // Edit > Copy

// Runs a shell command; its standard output, and whether it exited with 0.
bool Capture(const std::string& command, std::string& out) {
  out.clear();
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return false;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  return pclose(p) == 0;
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.insert(line);
  return out;
}

// Our own X client: a window that asks for selections and watches for the bell.
class Client {
 public:
  explicit Client(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
  }
  ~Client() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool Ok() const { return display_ != nullptr; }
  Display* Dpy() const { return display_; }
  Window Win() const { return window_; }
  Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

  // The next event that `match` accepts, waiting at most `ms` (a hang guard).
  bool WaitFor(const std::function<bool(const XEvent&)>& match, XEvent& out, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      while (XPending(display_) > 0) {
        XNextEvent(display_, &out);
        if (match(out)) return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
    }
  }

  struct Reply {
    bool ok = false;    // the owner converted the target
    bool incr = false;  // and sent it in INCR steps
    Atom type = None;
    std::vector<unsigned char> data;
  };

  // MULTIPLE: asks for each target of `targets` into a property of its own in one request;
  // the pairs the owner wrote back (a refused target's property is None), and the first
  // pair's value.
  bool Multiple(const std::vector<Atom>& targets, std::vector<Atom>& pairs,
                std::vector<unsigned char>& first) {
    pairs.clear();
    for (std::size_t i = 0; i < targets.size(); ++i) {
      pairs.push_back(targets[i]);
      pairs.push_back(Intern(("QWTEST_PAIR" + std::to_string(i)).c_str()));
    }
    Atom property = Intern("QWTEST_MULTIPLE");
    XChangeProperty(display_, window_, property, Intern("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()),
                    static_cast<int>(pairs.size()));
    XConvertSelection(display_, Intern("CLIPBOARD"), Intern("MULTIPLE"), property, window_,
                      CurrentTime);
    XFlush(display_);
    XEvent e;
    if (!WaitFor([](const XEvent& x) { return x.type == SelectionNotify; }, e, 10000)) return false;
    if (e.xselection.property != property) return false;
    Atom type = None;
    std::vector<unsigned char> raw;
    if (!Take(property, type, raw)) return false;
    pairs.assign(reinterpret_cast<const Atom*>(raw.data()),
                 reinterpret_cast<const Atom*>(raw.data() + raw.size()));
    return pairs.size() >= 2 && pairs[1] != None && Take(pairs[1], type, first);
  }

  // Asks the CLIPBOARD owner for `target` as a requestor does, following INCR.
  Reply Read(const char* target, const char* propertyName = "QWTEST_SELECTION") {
    Atom property = XInternAtom(display_, propertyName, False);
    XConvertSelection(display_, XInternAtom(display_, "CLIPBOARD", False),
                      XInternAtom(display_, target, False), property, window_, CurrentTime);
    XFlush(display_);
    XEvent e;
    if (!WaitFor([](const XEvent& x) { return x.type == SelectionNotify; }, e, 10000)) return {};
    if (e.xselection.property == None) return {};
    return Receive(property);
  }

  // The value the owner put in `property` of our window, following INCR.
  Reply Receive(Atom property) {
    Reply r;
    Atom incr = XInternAtom(display_, "INCR", False);
    XEvent e;
    if (!Take(property, r.type, r.data)) return r;
    if (r.type == incr) {
      // Each step arrives as a new value of the property, taken and deleted; an empty one
      // ends the transfer.
      r.incr = true;
      r.data.clear();
      for (;;) {
        auto newValue = [&](const XEvent& x) {
          return x.type == PropertyNotify && x.xproperty.atom == property &&
                 x.xproperty.state == PropertyNewValue;
        };
        if (!WaitFor(newValue, e, 10000)) return r;
        std::vector<unsigned char> step;
        if (!Take(property, r.type, step)) return r;
        if (step.empty()) break;
        r.data.insert(r.data.end(), step.begin(), step.end());
      }
    }
    r.ok = true;
    return r;
  }

 private:
  // Reads the property of our window whole and deletes it.
  bool Take(Atom property, Atom& type, std::vector<unsigned char>& out) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(display_, window_, property, 0, LONG_MAX / 4, True, AnyPropertyType,
                           &type, &format, &count, &after, &bytes) != Success)
      return false;
    std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    out.assign(bytes, bytes + count * unit);
    XFree(bytes);
    XFlush(display_);
    return true;
  }

  Display* display_ = nullptr;
  Window window_ = 0;
};

class SdlDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = sdltest::StartServer(800, 600, {kXclip}); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "Xvfb and xclip are needed for the desktop tests";
  }

  // Starts the viewer on `gif` (a file in the test's directory) with the script.
  pid_t Start(const std::string& gif, const std::string& script) {
    std::ofstream(dir_.File("script.txt")) << script;
    return sdltest::StartViewer(server_->Display(), dir_.path(),
                                {"--windir=" + dir_.path(), "--drive=C=" + dir_.path(),
                                 "--script=" + dir_.File("script.txt"), dir_.File(gif)});
  }

  std::string Xclip(const std::string& arguments) const {
    return std::string(kXclip) + " -display " + server_->Display() + " -selection clipboard " +
           arguments;
  }

  // The targets the clipboard's owner offers now, asked with xclip.
  std::set<std::string> Targets() const {
    std::string out;
    if (!Capture(Xclip("-t TARGETS -o 2>/dev/null"), out)) return {};
    return Lines(out);
  }

  // Waits until the clipboard offers image/png (or gives up after a minute: a hang guard).
  bool WaitForPicture() const {
    for (int i = 0; i < 600; ++i) {
      if (Targets().count("image/png") != 0) return true;
      usleep(100000);
    }
    return false;
  }

  static inline std::unique_ptr<sdltest::Xvfb> server_;
  qwtest::TempDir dir_;
};

TEST_F(SdlDesktop, CopyOffersThePictureAsPngAndAsTheDibInABmpFile) {
  fs::copy_file(fs::path(QW_SOURCE_DIR) / "samples" / "sample.gif", dir_.File("sample.gif"));
  const qwtest::Composite expected = qwtest::ComposeWithGiflib(dir_.File("sample.gif"));
  ASSERT_TRUE(expected.comparable) << expected.whyNotComparable;
  // The notice is closed, the picture read and copied; the platform's own CF_DIB is written
  // beside, and the viewer waits while the test reads the desktop clipboard.
  pid_t pid = Start("sample.gif", "wait 300\nkey RETURN\nwait 1500\nmenu " + std::to_string(kCopy) +
                                      "\nwait 200\nclipboard " + dir_.File("dib.bmp") +
                                      "\nclipboard " + dir_.File("done.bmp") + "\nwait 4000\n");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForPicture()) << "the clipboard never offered the picture";
  EXPECT_EQ(Targets(),
            (std::set<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE", "image/png", "image/bmp"}));

  // image/png, as xclip reads it, is the picture.
  const std::string png = dir_.File("clip.png");
  std::string ignored;
  ASSERT_TRUE(Capture(Xclip("-t image/png -o > " + png), ignored));
  std::optional<qwtest::Picture> pasted = qwtest::ReadPng(png);
  ASSERT_TRUE(pasted.has_value());
  EXPECT_EQ(qwtest::DescribeDifference(expected.picture, *pasted), "");

  // image/bmp is the CF_DIB with a file header: larger than the server takes in one request
  // (360 078 bytes against 262 140), so it comes in INCR steps.
  Client client(server_->Display());
  ASSERT_TRUE(client.Ok());
  Client::Reply bmp = client.Read("image/bmp");
  // The second file appears once the first is complete (a hang guard, not a timing).
  for (int i = 0; i < 6000 && !fs::exists(dir_.File("done.bmp")); ++i) usleep(10000);
  ASSERT_TRUE(bmp.ok);
  EXPECT_TRUE(bmp.incr);
  EXPECT_EQ(bmp.type, XInternAtom(client.Dpy(), "image/bmp", False));
  std::ifstream dibFile(dir_.File("dib.bmp"), std::ios::binary);
  std::vector<unsigned char> dib((std::istreambuf_iterator<char>(dibFile)),
                                 std::istreambuf_iterator<char>());
  ASSERT_FALSE(dib.empty());
  EXPECT_TRUE(bmp.data == dib) << bmp.data.size() << " bytes against " << dib.size();
  std::ofstream(dir_.File("clip.bmp"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp.data.data()),
             static_cast<std::streamsize>(bmp.data.size()));
  auto decoded = qwtest::ReadBmp24(dir_.File("clip.bmp"));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(qwtest::DescribeDifference(expected.picture, decoded->picture), "");

  // A target it does not have is refused, alone or among others (MULTIPLE).
  EXPECT_FALSE(client.Read("text/plain").ok);
  std::vector<Atom> pairs;
  std::vector<unsigned char> stamp;
  ASSERT_TRUE(
      client.Multiple({client.Intern("TIMESTAMP"), client.Intern("text/plain")}, pairs, stamp));
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0], client.Intern("TIMESTAMP"));
  EXPECT_EQ(pairs[3], static_cast<Atom>(None));
  EXPECT_EQ(stamp.size(), sizeof(long));  // one 32-bit item, as Xlib hands it over
  EXPECT_EQ(sdltest::WaitExit(pid, 60), 0);
}

// One MULTIPLE request cannot make the owner send without end: each target is converted
// once, the pairs beyond the first 256 are refused, and another program is still answered.
TEST_F(SdlDesktop, AMultipleRequestConvertsEachTargetOnceAndNoMoreThan256Pairs) {
  fs::copy_file(fs::path(QW_SOURCE_DIR) / "samples" / "sample.gif", dir_.File("sample.gif"));
  pid_t pid = Start("sample.gif", "wait 300\nkey RETURN\nwait 1500\nmenu " + std::to_string(kCopy) +
                                      "\nwait 6000\n");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForPicture());
  Client client(server_->Display());
  ASSERT_TRUE(client.Ok());
  // image/bmp (sent in INCR steps) twice, TARGETS, then TIMESTAMP again and again up to 300
  // pairs.
  const Atom bmp = client.Intern("image/bmp"), targets = client.Intern("TARGETS");
  std::vector<Atom> asked = {bmp, bmp, targets};
  asked.resize(300, client.Intern("TIMESTAMP"));
  asked[280] = client.Intern("image/png");  // offered, but beyond the first 256 pairs
  std::vector<Atom> pairs;
  std::vector<unsigned char> first;
  ASSERT_TRUE(client.Multiple(asked, pairs, first));
  ASSERT_EQ(pairs.size(), 2 * asked.size());
  std::vector<bool> converted;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(pairs[2 * i], asked[i]) << "pair " << i;
    converted.push_back(pairs[2 * i + 1] != None);
  }
  std::vector<bool> expected(asked.size(), false);
  expected[0] = expected[2] = expected[3] = true;  // bmp, TARGETS, the first TIMESTAMP
  EXPECT_EQ(converted, expected);
  EXPECT_EQ(first.size(), sizeof(long));  // the INCR header: the size that is to come

  // Another program asking while that transfer is open is answered (a hang guard).
  Client other(server_->Display());
  ASSERT_TRUE(other.Ok());
  Client::Reply reply = other.Read("TARGETS");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.type, static_cast<Atom>(XA_ATOM));
  EXPECT_EQ(sdltest::WaitExit(pid, 60), 0);
}

// The PNG of a large picture is made in the background: a request for it waits for it
// while the window goes on answering, here another request sent after it, and is then
// answered with the picture.
TEST_F(SdlDesktop, WhileThePngIsMadeOtherRequestsAreAnsweredAndThePngFollows) {
  const std::string gif = dir_.File("noise.gif");
  ASSERT_TRUE(qwtest::NoiseGif(2400, 1800).WriteFile(gif));
  pid_t pid = Start("noise.gif", "wait 300\nkey RETURN\nwait 3000\nmenu " + std::to_string(kCopy) +
                                     "\nwait 8000\n");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForPicture());
  Client client(server_->Display());
  ASSERT_TRUE(client.Ok());
  // Sent together, image/png first: on the first image/png request the picture is still
  // being encoded (a noisy 2400x1800 picture takes a good part of a second).
  Atom clipboard = client.Intern("CLIPBOARD"), png = client.Intern("image/png");
  Atom targets = client.Intern("TARGETS");
  XConvertSelection(client.Dpy(), clipboard, png, client.Intern("QWTEST_PNG"), client.Win(),
                    CurrentTime);
  XConvertSelection(client.Dpy(), clipboard, targets, client.Intern("QWTEST_TARGETS"), client.Win(),
                    CurrentTime);
  XFlush(client.Dpy());
  std::vector<Atom> order;
  for (int i = 0; i < 2; ++i) {
    XEvent e;
    ASSERT_TRUE(
        client.WaitFor([](const XEvent& x) { return x.type == SelectionNotify; }, e, 30000));
    EXPECT_NE(e.xselection.property, static_cast<Atom>(None));
    order.push_back(e.xselection.target);
  }
  EXPECT_EQ(order, (std::vector<Atom>{targets, png}));
  // Asked again, the PNG (in INCR steps) is the picture.
  Client::Reply reply = client.Read("image/png");
  ASSERT_TRUE(reply.ok);
  EXPECT_TRUE(reply.incr);
  const std::string file = dir_.File("clip.png");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(reply.data.data()),
             static_cast<std::streamsize>(reply.data.size()));
  std::optional<qwtest::Picture> pasted = qwtest::ReadPng(file);
  ASSERT_TRUE(pasted.has_value());
  EXPECT_EQ(qwtest::DescribeDifference(qwtest::ComposeWithGiflib(gif).picture, *pasted), "");
  EXPECT_EQ(sdltest::WaitExit(pid, 60), 0);
}

// The viewer's memory from its /proc status, in KiB: now, and the most it ever held.
struct Memory {
  long resident = -1, peak = -1;
};
Memory MemoryOf(pid_t pid) {
  Memory m;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) m.resident = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) m.peak = std::stol(line.substr(6));
  }
  return m;
}

// Copy keeps the picture's bytes once for each format it offers. On the way, only the RGB
// pixels the PNG is made from and the encoder's palette indices come on top: the desktop's
// BMP and pixels are taken over from the platform's clipboard, not copied again.
TEST_F(SdlDesktop, CopyHoldsTheRgbPixelsOnceOnTheWayToThePng) {
  // A sanitizer's allocator keeps freed memory in quarantine: the peak is not seen there.
  if (qwtest::kSanitized) GTEST_SKIP() << "not measured in a sanitizer build";
  constexpr long kSide = 2000;
  ASSERT_TRUE(qwtest::WriteBytes(dir_.File("big.gif"), qwtest::OnePixelOnAScreenOf(kSide, kSide)));
  pid_t pid = Start("big.gif", "wait 300\nkey RETURN\nwait 1500\nmenu " + std::to_string(kCopy) +
                                   "\nwait 4000\n");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForPicture());
  Client client(server_->Display());
  ASSERT_TRUE(client.Ok());
  // Answered once the PNG is made, and the encoder has let go of its pixels by then.
  ASSERT_TRUE(client.Read("image/png").ok);
  const Memory m = MemoryOf(pid);
  ASSERT_GT(m.resident, 0);
  // 4 bytes a pixel of RGB, 1 of indices, and 6 MiB for the encoder's own buffers. Each
  // further copy of the pixels or of the 24-bit BMP would be 12 MiB or more beyond it.
  const long bound = kSide * kSide * 5 / 1024 + 6144;
  EXPECT_LT(m.peak - m.resident, bound)
      << "peak " << m.peak << " KiB, " << m.resident << " KiB held after the paste";
  EXPECT_EQ(sdltest::WaitExit(pid, 60), 0);
}

// Two INCR transfers to one requestor at once: the end of the one leaves the other going.
TEST_F(SdlDesktop, TwoTransfersToOneRequestorBothComplete) {
  fs::copy_file(fs::path(QW_SOURCE_DIR) / "samples" / "sample.gif", dir_.File("sample.gif"));
  pid_t pid = Start("sample.gif", "wait 300\nkey RETURN\nwait 1500\nmenu " + std::to_string(kCopy) +
                                      "\nwait 6000\n");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForPicture());
  Client client(server_->Display());
  ASSERT_TRUE(client.Ok());
  Atom clipboard = client.Intern("CLIPBOARD"), bmp = client.Intern("image/bmp");
  Atom first = client.Intern("QWTEST_FIRST"), second = client.Intern("QWTEST_SECOND");
  XConvertSelection(client.Dpy(), clipboard, bmp, first, client.Win(), CurrentTime);
  XConvertSelection(client.Dpy(), clipboard, bmp, second, client.Win(), CurrentTime);
  XFlush(client.Dpy());
  for (int i = 0; i < 2; ++i) {
    XEvent e;
    ASSERT_TRUE(
        client.WaitFor([](const XEvent& x) { return x.type == SelectionNotify; }, e, 10000));
    ASSERT_NE(e.xselection.property, static_cast<Atom>(None));
  }
  // The first is taken to its end, then the second.
  Client::Reply a = client.Receive(first);
  Client::Reply b = client.Receive(second);
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(b.ok);
  EXPECT_TRUE(a.incr);
  EXPECT_GT(a.data.size(), 262140u);
  EXPECT_TRUE(a.data == b.data);
  EXPECT_EQ(sdltest::WaitExit(pid, 60), 0);
}

TEST_F(SdlDesktop, ASelectionTakenByAnotherProgramIsTakenBackByTheNextCopy) {
  const std::string gif = dir_.File("banded.gif");
  ASSERT_TRUE(qwtest::BandedGif(64, 48).WriteFile(gif));
  const std::string copy = "menu " + std::to_string(kCopy) + "\n";
  pid_t pid = Start("banded.gif", "wait 300\nkey RETURN\nwait 1000\n" + copy + "wait 3000\n" +
                                      copy + "wait 3000\n");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForPicture());
  // xclip takes the clipboard with text and stays in the background, owning it, until
  // another program takes it (its output goes nowhere, so nothing waits for it).
  ASSERT_EQ(std::system(("echo text | " + Xclip("-i >/dev/null 2>&1")).c_str()), 0);
  bool lost = false;
  for (int i = 0; i < 100 && !lost; ++i, usleep(50000)) lost = Targets().count("image/png") == 0;
  EXPECT_TRUE(lost) << "xclip did not take the clipboard";
  // The second Copy takes it back.
  ASSERT_TRUE(WaitForPicture());
  std::string ignored;
  ASSERT_TRUE(Capture(Xclip("-t image/png -o > " + dir_.File("clip.png")), ignored));
  std::optional<qwtest::Picture> pasted = qwtest::ReadPng(dir_.File("clip.png"));
  ASSERT_TRUE(pasted.has_value());
  EXPECT_EQ(qwtest::DescribeDifference(qwtest::ComposeWithGiflib(gif).picture, *pasted), "");
  EXPECT_EQ(sdltest::WaitExit(pid, 60), 0);
}

TEST_F(SdlDesktop, AtExitAClipboardManagerIsGivenThePicture) {
  const std::string gif = dir_.File("banded.gif");
  ASSERT_TRUE(qwtest::BandedGif(64, 48).WriteFile(gif));
  // The test is the clipboard manager.
  Client manager(server_->Display());
  ASSERT_TRUE(manager.Ok());
  XSetSelectionOwner(manager.Dpy(), manager.Intern("CLIPBOARD_MANAGER"), manager.Win(),
                     CurrentTime);
  XSync(manager.Dpy(), False);
  pid_t pid = Start("banded.gif", "wait 300\nkey RETURN\nwait 1000\nmenu " + std::to_string(kCopy) +
                                      "\nwait 500\n");
  ASSERT_GT(pid, 0);
  // The end of the script closes the viewer, which then asks the manager to keep its
  // targets; the manager takes the picture while the viewer waits for its answer.
  XEvent e;
  const Atom save = manager.Intern("SAVE_TARGETS");
  ASSERT_TRUE(manager.WaitFor(
      [&](const XEvent& x) {
        return x.type == SelectionRequest && x.xselectionrequest.target == save;
      },
      e, 30000));
  const XSelectionRequestEvent request = e.xselectionrequest;
  Client::Reply png = manager.Read("image/png");
  XSelectionEvent done{};
  done.type = SelectionNotify;
  done.requestor = request.requestor;
  done.selection = request.selection;
  done.target = request.target;
  done.property = request.property;
  done.time = request.time;
  XSendEvent(manager.Dpy(), request.requestor, False, NoEventMask,
             reinterpret_cast<XEvent*>(&done));
  XFlush(manager.Dpy());
  EXPECT_EQ(sdltest::WaitExit(pid, 60), 0);
  ASSERT_TRUE(png.ok);
  std::ofstream(dir_.File("kept.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data.data()),
             static_cast<std::streamsize>(png.data.size()));
  std::optional<qwtest::Picture> kept = qwtest::ReadPng(dir_.File("kept.png"));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(qwtest::DescribeDifference(qwtest::ComposeWithGiflib(gif).picture, *kept), "");
}

TEST_F(SdlDesktop, MessageBeepRingsTheXBell) {
  Client client(server_->Display());
  ASSERT_TRUE(client.Ok());
  int event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, opcode = 0;
  ASSERT_TRUE(XkbQueryExtension(client.Dpy(), &opcode, &event, &error, &major, &minor));
  ASSERT_TRUE(XkbSelectEvents(client.Dpy(), XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask));
  XSync(client.Dpy(), False);
  // A frame that waits for the user beeps; Enter ends the wait.
  const std::string gif = dir_.File("wait.gif");
  qwtest::GifWriter writer("89a");
  writer.Screen({.width = 16, .height = 16, .globalTable = qwtest::TestPalette(2)})
      .Control({.userInput = true})
      .Image({.width = 16, .height = 16, .pixels = std::vector<uint8_t>(256, 1)})
      .Trailer();
  ASSERT_TRUE(writer.WriteFile(gif));
  pid_t pid = Start("wait.gif", "wait 300\nkey RETURN\nwait 1500\nkey RETURN\nwait 300\n");
  ASSERT_GT(pid, 0);
  XEvent e;
  bool rang = client.WaitFor(
      [&](const XEvent& x) {
        return x.type == event &&
               reinterpret_cast<const XkbAnyEvent*>(&x)->xkb_type == XkbBellNotify;
      },
      e, 20000);
  EXPECT_TRUE(rang) << "no XkbBellNotify";
  EXPECT_EQ(sdltest::WaitExit(pid, 60), 0);
}

// No display named, or one that cannot be reached: a one-line word naming the ways to run
// without one, and status 1. The program's lines are the only ones: no desktop library
// probed on the way (Wayland's, without a runtime directory) adds its own.
TEST(SdlNoDisplay, TheProgramSaysSoAndEndsWithStatus1) {
  qwtest::TempDir dir;
  unsetenv("XDG_RUNTIME_DIR");  // this test's process only: the child inherits its lack
  // A display number no server listens on.
  int unused = 900;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
  const std::string silent = std::string(":").append(std::to_string(unused));
  for (const std::string& display : {std::string(), silent}) {
    SCOPED_TRACE(display.empty() ? "no DISPLAY" : display);
    qwtest::RunResult r = qwtest::RunProgramOnDisplay(
        QW_BINARY, {dir.File("pic.gif")}, {.workDir = dir.path(), .timeoutSeconds = 60}, display);
    ASSERT_TRUE(r.Exited()) << r.Describe();
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_EQ(r.err.rfind("qwviewer: no display", 0), 0u) << r.err;
    std::istringstream lines(r.err);
    // A sanitizer build's leak checker adds the table of its suppressions after a line of
    // dashes at exit; it is not the program's.
    for (std::string line; std::getline(lines, line) && line.rfind("-----", 0) != 0;)
      EXPECT_EQ(line.rfind("qwviewer: ", 0), 0u) << line;
    EXPECT_NE(r.err.find("--to-bmp"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--backend=headless"), std::string::npos) << r.err;
  }
}

}  // namespace

#include "backend/sdl/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <iterator>
#include <system_error>
#include <utility>

#include "backend/png.h"

namespace plat::backend::sdl {

namespace {

// A requestor that stops taking INCR steps (it went away, or never deletes the property)
// is given up after this long.
constexpr auto kStalledTransfer = std::chrono::seconds(10);
// Room for the ChangeProperty request's own header within the server's request size.
constexpr std::size_t kRequestHeader = 64;
// The pairs one MULTIPLE request may ask for; those beyond are refused (property None), as
// owners built on Xlib do. The choice of 256 is ours: far more than the targets we offer,
// few enough that one request cannot keep the event loop busy.
constexpr std::size_t kMaxPairs = 256;
// How often stalled transfers are looked for: each Pump would be a scan of all of them.
constexpr auto kSweepEvery = std::chrono::seconds(1);
// Requests held while the PNG is encoded; those beyond are refused at once. Our choice:
// far more than the programs that paste at one time.
constexpr std::size_t kMaxHeld = 256;

// Requestors may vanish while we answer them (BadWindow): errors on our own connection are
// expected and ignored; every other connection's errors go to the handler that was there
// before ours (SDL's).
Display* g_ours = nullptr;
XErrorHandler g_previous = nullptr;

int IgnoreOurErrors(Display* display, XErrorEvent* error) {
  if (display == g_ours) return 0;
  return g_previous != nullptr ? g_previous(display, error) : 0;
}

}  // namespace

X11Clipboard::~X11Clipboard() {
  // Workers finish their encoding; none outlives the clipboard or its descriptor.
  if (encoding_) retired_.push_back(std::move(encoding_));
  for (auto& e : retired_)
    if (e->worker.joinable()) e->worker.join();
  if (readyFd_ >= 0) close(readyFd_);
  if (display_ == nullptr) return;
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
  if (g_ours == display_) {
    XSetErrorHandler(g_previous);
    g_ours = nullptr;
  }
}

bool X11Clipboard::Open() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return false;
  g_ours = display_;
  readyFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  g_previous = XSetErrorHandler(IgnoreOurErrors);
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display_, window_, PropertyChangeMask);
  const char* names[] = {"CLIPBOARD", "TARGETS",   "TIMESTAMP", "MULTIPLE",          "INCR",
                         "ATOM_PAIR", "image/png", "image/bmp", "CLIPBOARD_MANAGER", "SAVE_TARGETS",
                         "_QW_STAMP", "_QW_SAVED"};
  Atom atoms[std::size(names)];
  XInternAtoms(display_, const_cast<char**>(names), static_cast<int>(std::size(names)), False,
               atoms);
  atoms_ = Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4],  atoms[5],
                 atoms[6], atoms[7], atoms[8], atoms[9], atoms[10], atoms[11]};
  // INCR is used above the core request size, as the selection conventions have it, even
  // where the server would take a big request.
  std::size_t maxRequest = static_cast<std::size_t>(XMaxRequestSize(display_)) * 4;
  maxStep_ = maxRequest > 2 * kRequestHeader ? maxRequest - kRequestHeader : maxRequest / 2;
  return true;
}

Time X11Clipboard::ServerTime() {
  // An empty append to a property of our window: its PropertyNotify carries the time.
  XChangeProperty(display_, window_, atoms_.stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  auto isStamp = [](Display*, XEvent* e, XPointer arg) -> Bool {
    auto* self = reinterpret_cast<X11Clipboard*>(arg);
    return e->type == PropertyNotify && e->xproperty.window == self->window_ &&
           e->xproperty.atom == self->atoms_.stamp;
  };
  XIfEvent(display_, &event, isStamp, reinterpret_cast<XPointer>(this));
  return event.xproperty.time;
}

void X11Clipboard::Offer(ClipboardImage&& image) {
  if (display_ == nullptr) return;
  Time now = ServerTime();
  png_.reset();
  if (encoding_) retired_.push_back(std::move(encoding_));
  bool copied = !image.bmp.empty() && !image.rgb.empty();
  if (copied) {
    try {
      bmp_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(image.bmp));
      StartEncoding(image.width, image.height, std::move(image.rgb));
    } catch (const std::exception&) {
      copied = false;  // no memory for the desktop's copy: the desktop is offered nothing
      if (encoding_) retired_.push_back(std::move(encoding_));
    }
  }
  if (!copied) {
    bmp_.reset();
    if (owned_) XSetSelectionOwner(display_, atoms_.clipboard, None, now);
    owned_ = false;
    XFlush(display_);
    return;
  }
  XSetSelectionOwner(display_, atoms_.clipboard, window_, now);
  owned_ = XGetSelectionOwner(display_, atoms_.clipboard) == window_;
  acquired_ = now;
  XFlush(display_);
}

// The worker owns its copy of the pixels and frees it as soon as the PNG is made: once
// it is done, the clipboard holds only the BMP and the PNG.
void X11Clipboard::StartEncoding(int width, int height, std::vector<std::uint32_t> rgb) {
  auto job = std::make_shared<Encoding>();
  Encoding* shared = job.get();  // lives until joined: encoding_ or retired_ holds it
  auto work = [shared, width, height, fd = readyFd_](std::vector<std::uint32_t> pixels) {
    Bytes png;
    try {
      auto out = std::make_shared<std::vector<std::uint8_t>>();
      if (backend::EncodePng(width, height, pixels, *out)) png = std::move(out);
    } catch (const std::exception&) {
      // No memory for the PNG: image/png is refused, image/bmp still given.
    }
    std::vector<std::uint32_t>().swap(pixels);
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      shared->png = std::move(png);
      shared->done = true;
    }
    const std::uint64_t one = 1;
    if (fd >= 0) (void)!write(fd, &one, sizeof one);
  };
  try {
    job->worker = std::thread(work, std::move(rgb));
  } catch (const std::system_error&) {
    work(std::move(rgb));  // no thread to be had: encoded here, as a last resort
  }
  encoding_ = std::move(job);
}

void X11Clipboard::CollectEncodings() {
  if (readyFd_ >= 0) {
    std::uint64_t count = 0;
    while (read(readyFd_, &count, sizeof count) > 0) {
    }
  }
  auto finished = [](Encoding& e) {
    {
      std::lock_guard<std::mutex> hold(e.lock);
      if (!e.done) return false;
    }
    if (e.worker.joinable()) e.worker.join();
    return true;
  };
  if (encoding_ && finished(*encoding_)) {
    png_ = encoding_->png;
    encoding_.reset();
  }
  std::erase_if(retired_, [&](const std::shared_ptr<Encoding>& e) { return finished(*e); });
  if (encoding_ || held_.empty()) return;
  std::vector<XSelectionRequestEvent> held;
  held.swap(held_);
  for (const auto& request : held) Answer(request);
}

void X11Clipboard::Pump() {
  if (display_ == nullptr) return;
  CollectEncodings();
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    Handle(event);
  }
  CollectEncodings();
  auto now = std::chrono::steady_clock::now();
  if (now - lastSweep_ < kSweepEvery) return;
  lastSweep_ = now;
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    if (now - it->second.lastStep > kStalledTransfer) {
      EndTransfer(it->first.requestor);
      it = transfers_.erase(it);
    } else {
      ++it;
    }
  }
}

void X11Clipboard::Bell() {
  if (display_ == nullptr) return;
  XBell(display_, 0);
  XFlush(display_);
}

void X11Clipboard::Handle(XEvent& event) {
  switch (event.type) {
    case SelectionRequest: Answer(event.xselectionrequest); break;
    case SelectionClear:
      // Another program took the clipboard: what we held is no longer offered (transfers
      // under way still finish).
      if (event.xselectionclear.selection == atoms_.clipboard) {
        owned_ = false;
        bmp_.reset();
        png_.reset();
        if (encoding_) retired_.push_back(std::move(encoding_));
      }
      break;
    case PropertyNotify:
      if (event.xproperty.state == PropertyDelete) PropertyDeleted(event.xproperty);
      break;
    default: break;
  }
}

void X11Clipboard::Answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // A requestor of the oldest kind names no property: the target names it.
  Atom property = request.property != None ? request.property : request.target;
  // A request from before we took the selection is for an earlier owner.
  bool ours = owned_ && request.selection == atoms_.clipboard &&
              (request.time == CurrentTime || request.time >= acquired_);
  // A request that may need the PNG while it is being encoded waits for it, without
  // holding up the event loop: image/png alone, and MULTIPLE whatever it lists (our choice:
  // its pairs are read when it is answered, and the wait is short).
  if (ours && PngPending() && (request.target == atoms_.png || request.target == atoms_.multiple)) {
    if (held_.size() < kMaxHeld) {
      held_.push_back(request);
      return;
    }
    ours = false;  // too many waiting: refused
  }
  bool ok = false;
  if (ours) {
    ok = request.target == atoms_.multiple
             ? request.property != None && ConvertMultiple(request.requestor, property)
             : Convert(request.requestor, request.target, property);
  }
  if (ok) reply.property = property;
  XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display_);
}

bool X11Clipboard::Convert(Window requestor, Atom target, Atom property) {
  if (target == atoms_.targets) {
    const Atom list[] = {atoms_.targets, atoms_.timestamp, atoms_.multiple, atoms_.png, atoms_.bmp};
    XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list),
                    static_cast<int>(std::size(list)));
    return true;
  }
  if (target == atoms_.timestamp) {
    const long time = static_cast<long>(acquired_);
    XChangeProperty(display_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return true;
  }
  Bytes data = DataOf(target);
  if (!data) return false;
  Send(requestor, property, target, data);
  return true;
}

// MULTIPLE: the requestor's property lists (target, property) pairs; each is converted in
// turn, and a pair that cannot be has its property replaced by None. So that one request
// cannot make us send the same data again and again, each target is converted once per
// request: a later pair naming it again is refused (our choice; a requestor wanting one
// target in two properties asks twice), and so are the pairs beyond kMaxPairs.
bool X11Clipboard::ConvertMultiple(Window requestor, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  if (XGetWindowProperty(display_, requestor, property, 0, LONG_MAX / 4, False, AnyPropertyType,
                         &type, &format, &count, &after, &raw) != Success)
    return false;
  if (raw == nullptr) return false;
  std::vector<Atom> pairs;
  if (format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(raw);
    pairs.assign(atoms, atoms + (count & ~1ul));
  }
  XFree(raw);
  if (pairs.empty()) return false;
  std::vector<Atom> done;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    Atom target = pairs[i];
    if (i / 2 >= kMaxPairs || target == atoms_.multiple ||
        std::find(done.begin(), done.end(), target) != done.end()) {
      pairs[i + 1] = None;
      continue;
    }
    done.push_back(target);
    if (!Convert(requestor, target, pairs[i + 1])) pairs[i + 1] = None;
  }
  XChangeProperty(display_, requestor, property, atoms_.atomPair, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs.data()),
                  static_cast<int>(pairs.size()));
  return true;
}

void X11Clipboard::Send(Window requestor, Atom property, Atom target, const Bytes& data) {
  if (data->size() <= maxStep_) {
    XChangeProperty(display_, requestor, property, target, 8, PropModeReplace, data->data(),
                    static_cast<int>(data->size()));
    return;
  }
  // INCR: the property first says how much comes; each step follows the requestor's
  // deletion of the one before, and an empty step ends it.
  auto [it, fresh] = transfers_.try_emplace(TransferKey{requestor, property});
  if (fresh && watched_[requestor]++ == 0) XSelectInput(display_, requestor, PropertyChangeMask);
  // A new request into the property of an open transfer replaces it.
  it->second = Transfer{target, data, 0, std::chrono::steady_clock::now()};
  const long size = static_cast<long>(data->size());
  XChangeProperty(display_, requestor, property, atoms_.incr, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
}

void X11Clipboard::PropertyDeleted(const XPropertyEvent& event) {
  auto it = transfers_.find(TransferKey{event.window, event.atom});
  if (it == transfers_.end()) return;
  if (Step(it->first, it->second)) {
    EndTransfer(event.window);
    transfers_.erase(it);
  }
}

bool X11Clipboard::Step(const TransferKey& key, Transfer& t) {
  std::size_t n = std::min(maxStep_, t.data->size() - t.offset);
  XChangeProperty(display_, key.requestor, key.property, t.target, 8, PropModeReplace,
                  t.data->data() + t.offset, static_cast<int>(n));
  t.offset += n;
  t.lastStep = std::chrono::steady_clock::now();
  XFlush(display_);
  return n == 0;  // the empty step is the last
}

void X11Clipboard::EndTransfer(Window requestor) {
  // The requestor's window is left as it was once its last transfer is over.
  auto it = watched_.find(requestor);
  if (it == watched_.end()) return;
  if (--it->second == 0) {
    XSelectInput(display_, requestor, NoEventMask);
    watched_.erase(it);
  }
}

X11Clipboard::Bytes X11Clipboard::DataOf(Atom target) {
  if (target == atoms_.bmp) return bmp_;
  if (target != atoms_.png) return nullptr;
  return png_;
}

void X11Clipboard::HandOver(std::chrono::milliseconds timeout) {
  if (display_ == nullptr || !owned_) return;
  if (XGetSelectionOwner(display_, atoms_.manager) == None) return;
  // The targets the manager is to keep, then the request; it answers once it has them.
  const Atom keep[] = {atoms_.png, atoms_.bmp};
  XChangeProperty(display_, window_, atoms_.saved, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(keep), static_cast<int>(std::size(keep)));
  XConvertSelection(display_, atoms_.manager, atoms_.saveTargets, atoms_.saved, window_,
                    CurrentTime);
  XFlush(display_);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == SelectionNotify && event.xselection.selection == atoms_.manager) return;
      Handle(event);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {readyFd_, POLLIN, 0}};
    poll(fds, readyFd_ >= 0 ? 2 : 1, static_cast<int>(left.count()));
    CollectEncodings();
  }
}

}  // namespace plat::backend::sdl

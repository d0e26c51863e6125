// The desktop clipboard on X11: the program's picture offered on the CLIPBOARD selection by
// a small selection owner of our own (SDL2 offers text only), over a connection of its own
// to the display SDL uses. It answers TARGETS, TIMESTAMP and MULTIPLE and gives image/png
// (made by the program's one encoder, backend/png.h, on a thread of its own from the
// moment the picture is offered, so that the event loop never waits for it) and image/bmp,
// sends data larger than one request in INCR steps, lets go when another program takes the
// selection, and at exit hands the picture to a clipboard manager (SAVE_TARGETS) when one
// runs. The X bell rings on the same connection.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backend/backend.h"

namespace plat::backend::sdl {

class X11Clipboard {
 public:
  X11Clipboard() = default;
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // Connects to $DISPLAY; false when there is no X display (the clipboard stays the
  // program's own, the bell silent).
  bool Open();
  // Takes the selection for `image`, or gives it up when the image is empty. Its buffers
  // become the clipboard's: the BMP is kept as image/bmp, the pixels go to the encoder.
  void Offer(ClipboardImage&& image);
  // Answers what other programs asked for since the last call. Never waits.
  void Pump();
  void Bell();
  // The connection's descriptor, for a wait on host input to watch (-1 without one), and
  // whether it holds events already read, which such a wait would not see.
  int ConnectionFd() const { return display_ != nullptr ? ConnectionNumber(display_) : -1; }
  bool HasQueued() const { return display_ != nullptr && QLength(display_) > 0; }
  // Readable when a PNG encoded in the background is ready (-1 without one): a wait on
  // host input watches it too, so requests held for the PNG are answered at once.
  int ReadyFd() const { return readyFd_; }
  // At exit: a running clipboard manager is asked to keep the picture, and its requests
  // are answered until it has it (or `timeout` has passed).
  void HandOver(std::chrono::milliseconds timeout);

 private:
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
  // A transfer in INCR steps: the next step goes when the requestor deletes the property.
  struct Transfer {
    Atom target = 0;
    Bytes data;
    std::size_t offset = 0;
    std::chrono::steady_clock::time_point lastStep;
  };

  // Open transfers are found by requestor window and property in constant time, however
  // many there are.
  struct TransferKey {
    Window requestor;
    Atom property;
    bool operator==(const TransferKey&) const = default;
  };
  struct TransferHash {
    std::size_t operator()(const TransferKey& k) const {
      return std::hash<unsigned long>()(k.requestor) * 31 + std::hash<unsigned long>()(k.property);
    }
  };

  // The PNG of one offered picture, encoded by a worker that owns the pixels' copy and lets
  // go of it when done; `done` and `png` are shared with the worker under the lock.
  struct Encoding {
    std::mutex lock;
    bool done = false;
    Bytes png;
    std::thread worker;
  };

  void StartEncoding(int width, int height, std::vector<std::uint32_t> rgb);
  // Takes the PNG once the current encoding is done, answers the requests held for it and
  // joins the workers that have finished.
  void CollectEncodings();
  bool PngPending() const { return encoding_ != nullptr; }
  void Handle(XEvent& event);
  void Answer(const XSelectionRequestEvent& request);
  bool Convert(Window requestor, Atom target, Atom property);
  bool ConvertMultiple(Window requestor, Atom property);
  void Send(Window requestor, Atom property, Atom target, const Bytes& data);
  // Sends the next step; true when that was the last.
  bool Step(const TransferKey& key, Transfer& transfer);
  void EndTransfer(Window requestor);
  void PropertyDeleted(const XPropertyEvent& event);
  Bytes DataOf(Atom target);
  Time ServerTime();

  Display* display_ = nullptr;
  Window window_ = 0;  // ours, never mapped: owns the selection and receives replies
  struct Atoms {
    Atom clipboard, targets, timestamp, multiple, incr, atomPair, png, bmp, manager, saveTargets,
        stamp, saved;
  } atoms_{};
  std::size_t maxStep_ = 0;  // bytes one ChangeProperty request may carry
  bool owned_ = false;
  Time acquired_ = CurrentTime;
  Bytes bmp_;
  Bytes png_;                                       // set once the current encoding is done
  std::shared_ptr<Encoding> encoding_;              // the offered picture's, while running
  std::vector<std::shared_ptr<Encoding>> retired_;  // of pictures offered before, to join
  int readyFd_ = -1;                                // an eventfd the workers signal when done
  // Requests that need the PNG, answered when it is ready.
  std::vector<XSelectionRequestEvent> held_;
  std::unordered_map<TransferKey, Transfer, TransferHash> transfers_;
  // Open transfers per requestor: its PropertyChange events are selected while it has any.
  std::unordered_map<Window, std::size_t> watched_;
  std::chrono::steady_clock::time_point lastSweep_;
};

}  // namespace plat::backend::sdl

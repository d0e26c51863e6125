// A private X server for the SDL backend's tests: Xvfb on a display number it picks itself
// (so tests running side by side never meet), a window manager on it when a test wants one,
// the screen's pixels read back with xwd, and the viewer started on it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sdltest {

inline bool Installed(const char* path) {
  return access(path, X_OK) == 0;
}

inline constexpr char kXvfb[] = "/usr/bin/Xvfb";
inline constexpr char kXwd[] = "/usr/bin/xwd";
inline constexpr char kOpenbox[] = "/usr/bin/openbox";

// Ends a server the test started (SIGTERM) and waits for it; the id becomes -1.
inline void EndChild(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

// What a shell command prints on standard output (standard error is dropped).
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// Waits for a file the program writes (a snapshot it takes when the script reaches a
// point); a guard against a hang of `seconds`, not a timing.
inline bool WaitForFile(const std::string& path, int seconds = 60) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class Xvfb {
 public:
  Xvfb() = default;
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb() { Stop(); }

  // Starts the server with a black root window; returns once it accepts connections
  // (Xvfb writes its display number to the pipe then). False when it could not start.
  bool Start(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server ends with the test, however it ends
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execl(kXvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
            "tcp", "-br", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      Stop();
      return false;
    }
    display_ = ":" + number;
    return true;
  }

  void Stop() { EndChild(pid_); }

  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A window manager (openbox) on a display; returns from Start once it manages the screen
// (it names its check window on the root, _NET_SUPPORTING_WM_CHECK).
class WindowManager {
 public:
  WindowManager() = default;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  ~WindowManager() { Stop(); }

  bool Start(const std::string& display) {
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      setenv("DISPLAY", display.c_str(), 1);
      // A configuration of its own in an empty home: the defaults, the same everywhere.
      setenv("HOME", "/nonexistent", 1);
      setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
      execl(kOpenbox, "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 1000; ++i) {
      std::string check = Output("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK");
      if (check.find("window id") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
    return false;
  }

  void Stop() { EndChild(pid_); }

 private:
  pid_t pid_ = -1;
};

// A private server for a whole test suite; null when Xvfb or one of `tools` is missing or
// the server does not start (the suite's tests then skip).
inline std::unique_ptr<Xvfb> StartServer(int width, int height,
                                         std::initializer_list<const char*> tools = {}) {
  if (!Installed(kXvfb)) return nullptr;
  for (const char* tool : tools)
    if (!Installed(tool)) return nullptr;
  auto server = std::make_unique<Xvfb>();
  if (!server->Start(width, height)) return nullptr;
  return server;
}

// Starts the viewer (QW_BINARY) on `display` with the given arguments, in `dir` and with HOME
// inside it; returns the child's process id.
inline pid_t StartViewer(const std::string& display, const std::string& dir,
                         const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (chdir(dir.c_str()) != 0) _exit(126);
  setenv("DISPLAY", display.c_str(), 1);
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 1);
  std::vector<char*> argv;
  std::string program = QW_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Waits for the child to end, at most `seconds` (a hang guard: it is killed then); its exit
// status, or -1 when it did not exit by itself.
inline int WaitExit(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// The screen as 0x00RRGGBB pixels.
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Reads the root window of `display` with xwd (a 24-bit TrueColor server, as Xvfb above).
inline bool ReadScreen(const std::string& display, Screen& out, std::string* problem) {
  std::string command = std::string(kXwd) + " -root -silent -display " + display;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return *problem = "cannot run xwd", false;
  std::vector<unsigned char> data;
  unsigned char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
    data.insert(data.end(), buffer, buffer + n);
  if (pclose(p) != 0) return *problem = "xwd failed", false;
  // The header: 25 big-endian 32-bit fields, then the window name, then the colour map.
  auto field = [&](int i) -> std::uint32_t {
    std::size_t o = static_cast<std::size_t>(i) * 4;
    return (std::uint32_t{data[o]} << 24) | (std::uint32_t{data[o + 1]} << 16) |
           (std::uint32_t{data[o + 2]} << 8) | data[o + 3];
  };
  if (data.size() < 100) return *problem = "short xwd output", false;
  std::uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14),
                greenMask = field(15), blueMask = field(16), colours = field(19);
  // Pixels of 32 bits, or packed ones of 24 (lines may be padded beyond them).
  std::uint32_t bytesPerPixel = bitsPerPixel == 32 ? 4 : bitsPerPixel == 24 ? 3 : 0;
  if (bytesPerPixel == 0 || redMask != 0xFF0000u || greenMask != 0xFF00u || blueMask != 0xFFu)
    return *problem = "xwd: not a 24-bit true-colour screen", false;
  std::size_t offset = headerSize + static_cast<std::size_t>(colours) * 12;
  if (data.size() < offset + static_cast<std::size_t>(bytesPerLine) * height ||
      bytesPerLine < width * bytesPerPixel)
    return *problem = "xwd: truncated image", false;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* b =
          &data[offset + static_cast<std::size_t>(y) * bytesPerLine + x * bytesPerPixel];
      std::uint32_t v = 0;
      for (std::uint32_t k = 0; k < bytesPerPixel; ++k) {
        std::uint32_t byte = byteOrder == 0 ? b[k] : b[bytesPerPixel - 1 - k];  // 0: LSB first
        v |= byte << (8 * k);
      }
      out.pixels[static_cast<std::size_t>(y) * width + x] = v & 0xFFFFFFu;
    }
  return true;
}

}  // namespace sdltest

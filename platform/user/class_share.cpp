// The window classes shared between instances. A class registered by one instance serves
// every later instance, as on Windows, where the class belongs to the module. Each instance
// is a process here, so the classes are also written to a state file in the Windows
// directory, which the instances share:
//
// - RegisterClass writes the class to the file (one line per class: name, style, the
//   exported name of its procedure, extra byte counts, icon, cursor, brush and menu by the
//   names they were loaded under). Only classes whose procedure is in the module's EXPORTS
//   list are shared, since a later instance can bind nothing else. The file is rewritten
//   whole, through a temporary file and a rename, under a lock of its own, and not flushed
//   to disk: after a crash the next first instance empties it anyway.
// - A later instance (one that found another holding the instance lock at start) looks a
//   class it does not know up in the file and binds its procedure through its own EXPORTS
//   list; the icon, cursor, menu and brush are loaded again in this process.
// - The first instance empties the file at its start: whatever is there was left by a
//   session that has ended. Batch conversion takes no instance lock and shares nothing.
// - A brush other than a stock object or a system colour cannot be named, so a later
//   instance gets no background brush for it.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "core/diagnostics.h"
#include "core/hostfile.h"
#include "core/identity.h"
#include "user/class_internal.h"
#include "user/resources_internal.h"
#include "user/user.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr char kStateFileSuffix[] = ".classes";  // after the program's name
constexpr char kStateHeader[] = "classes 1";
// How long a later instance waits for the first one to write its classes at all, once.
constexpr int kWaitSteps = 50;
constexpr int kWaitStepMs = 20;

struct Sharing {
  bool on = false;
  bool later = false;  // another instance ran first: its classes are looked up
  bool waited = false;
  std::string path;
};

Sharing& Shared() {
  static Sharing sharing;
  return sharing;
}

// One class as the file holds it.
struct SharedClass {
  std::string name;
  UINT style = 0;
  std::string proc;
  int clsExtra = 0;
  int wndExtra = 0;
  std::string icon;   // the icon's resource name ("VIEWER", "#32512"), or empty
  int cursor = 0;     // the predefined cursor's number, or 0
  std::string brush;  // "stock N", "color N" or empty
  std::string menu;   // the menu's resource name, or empty
};

bool Printable(const std::string& text) {
  for (char c : text)
    if (c == '\t' || c == '\n' || c == '\r') return false;
  return true;
}

std::string Line(const SharedClass& c) {
  std::string line;
  for (const std::string& field :
       {c.name, std::to_string(c.style), c.proc, std::to_string(c.clsExtra),
        std::to_string(c.wndExtra), c.icon, std::to_string(c.cursor), c.brush, c.menu}) {
    if (!line.empty()) line += '\t';
    line += field;
  }
  return line;
}

std::optional<int> Number(const std::string& text, long lo, long hi) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || value < lo || value > hi) return std::nullopt;
  return static_cast<int>(value);
}

// A line of the file, or nullopt for a line that is not one (it is ignored).
std::optional<SharedClass> Parse(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (f.size() != 9 || f[0].empty() || f[2].empty()) return std::nullopt;
  auto style = Number(f[1], 0, 0xFFFF);
  auto clsExtra = Number(f[3], 0, 64);
  auto wndExtra = Number(f[4], 0, 64);
  auto cursor = Number(f[6], 0, 0xFFFF);
  if (!style || !clsExtra || !wndExtra || !cursor) return std::nullopt;
  return SharedClass{
      f[0], static_cast<UINT>(*style), f[2], *clsExtra, *wndExtra, f[5], *cursor, f[7], f[8]};
}

// The file is a few lines per class; anything beyond this is not ours and is ignored.
constexpr std::size_t kMaxStateBytes = std::size_t{1} << 20;

std::vector<SharedClass> ReadState(const std::string& path) {
  std::vector<SharedClass> out;
  std::string text;
  if (ReadHostFile(path, text, kMaxStateBytes) != ReadResult::Ok) return out;
  std::size_t start = 0;
  bool header = true;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (header) {
      if (line != kStateHeader) return out;
      header = false;
    } else if (auto c = Parse(line)) {
      out.push_back(*c);
    }
  }
  return out;
}

bool WriteState(const std::string& path, const std::vector<SharedClass>& classes) {
  std::string text = std::string(kStateHeader) + '\n';
  for (const auto& c : classes) text += Line(c) + '\n';
  // The file only caches registrations that the first instance makes again at its next
  // start, so it is not flushed: the wait for the disk would fall on every start-up.
  return ReplaceHostFile(path, text, Durability::AsWritten);
}

// Holds the file's own lock while the classes are read, changed and written back.
class StateLock {
 public:
  explicit StateLock(const std::string& path)
      : fd_(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) {
      int rc;
      do rc = ::flock(fd_, LOCK_EX);
      while (rc != 0 && errno == EINTR);
    }
  }
  ~StateLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  int fd_;
};

std::string BrushName(HBRUSH brush) {
  if (brush == 0) return "";
  for (int i = WHITE_BRUSH; i <= NULL_BRUSH; ++i)
    if (GetStockObject(i) == brush) return "stock " + std::to_string(i);
  if (Handles().KindOf(brush) == Kind::None && brush <= COLOR_BTNHIGHLIGHT + 1)
    return "color " + std::to_string(brush);
  return "";
}

HBRUSH BrushOf(const std::string& name) {
  if (name.rfind("stock ", 0) == 0) {
    auto n = Number(name.substr(6), WHITE_BRUSH, NULL_BRUSH);
    return n ? static_cast<HBRUSH>(GetStockObject(*n)) : 0;
  }
  if (name.rfind("color ", 0) == 0) {
    auto n = Number(name.substr(6), 1, COLOR_BTNHIGHLIGHT + 1);
    return n ? static_cast<HBRUSH>(*n) : 0;
  }
  return 0;
}

std::string ResourceText(const ResourceName& name) {
  if (name.empty()) return "";
  // GCC 12 false positive: -Wrestrict on "text" + string (core/diagnostics.h)
  QW_GCC_WARNING_OFF("-Wrestrict")
  return name.text.empty() ? "#" + std::to_string(name.number) : name.text;
  QW_GCC_WARNING_ON
}

ResourceName ResourceFromText(const std::string& text) {
  ResourceName r;
  if (text.size() > 1 && text[0] == '#') {
    if (auto n = Number(text.substr(1), 1, 0xFFFF)) {
      r.number = static_cast<WORD>(*n);
      return r;
    }
  }
  r.text = text;
  return r;
}

std::shared_ptr<WindowClass> Adopt(const SharedClass& c) {
  WNDPROC proc = ExportedProc(c.proc);
  if (proc == nullptr) return nullptr;
  auto cls = std::make_shared<WindowClass>();
  cls->name = c.name;
  cls->style = c.style;
  cls->proc = proc;
  cls->exportName = c.proc;
  cls->clsExtra = c.clsExtra;
  cls->wndExtra = c.wndExtra;
  // The class's resources belong to the module, which this instance loads under its own
  // instance handle.
  cls->instance = kModuleInstance;
  if (!c.icon.empty()) {
    ResourceName icon = ResourceFromText(c.icon);
    cls->icon = LoadIcon(kModuleInstance, icon.get());
  }
  if (c.cursor != 0) cls->cursor = LoadCursor(0, MAKEINTRESOURCE(c.cursor));
  cls->background = BrushOf(c.brush);
  cls->menuName = ResourceFromText(c.menu);
  if (c.menu.empty()) cls->menuName = ResourceName{};
  cls->extra.assign(static_cast<std::size_t>(c.clsExtra), 0);
  return cls;
}

}  // namespace

void PublishClass(const WindowClass& cls) {
  const Sharing& sh = Shared();
  if (!sh.on || cls.exportName.empty()) return;
  SharedClass c;
  c.name = cls.name;
  c.style = cls.style;
  c.proc = cls.exportName;
  c.clsExtra = cls.clsExtra;
  c.wndExtra = cls.wndExtra;
  if (const auto* image = res::IconImage(cls.icon)) c.icon = image->name;
  c.cursor = res::CursorShape(cls.cursor);
  c.brush = BrushName(cls.background);
  c.menu = ResourceText(cls.menuName);
  if (!Printable(c.name) || !Printable(c.icon) || !Printable(c.menu)) return;
  StateLock lock(sh.path);
  std::vector<SharedClass> all = ReadState(sh.path);
  all.erase(std::remove_if(all.begin(), all.end(),
                           [&](const SharedClass& o) { return SameName(o.name, c.name); }),
            all.end());
  all.push_back(c);
  WriteState(sh.path, all);
}

void WithdrawClass(std::string_view name) {
  const Sharing& sh = Shared();
  if (!sh.on) return;
  StateLock lock(sh.path);
  std::vector<SharedClass> all = ReadState(sh.path);
  auto end = std::remove_if(all.begin(), all.end(),
                            [&](const SharedClass& o) { return SameName(o.name, name); });
  if (end == all.end()) return;
  all.erase(end, all.end());
  WriteState(sh.path, all);
}

std::shared_ptr<WindowClass> FindSharedClass(std::string_view name) {
  Sharing& sh = Shared();
  if (!sh.on || !sh.later || name.empty()) return nullptr;
  std::vector<SharedClass> all = ReadState(sh.path);
  // An instance that started a moment after the first may look before the first has
  // registered anything: it waits a little for the first class, once.
  for (int step = 0; all.empty() && !sh.waited && step < kWaitSteps; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    all = ReadState(sh.path);
  }
  sh.waited = true;
  for (const auto& c : all) {
    if (SameName(c.name, name)) return Adopt(c);
  }
  return nullptr;
}

void ConfigureClassSharing(const Config& config) {
  Sharing& sh = Shared();
  sh = Sharing{};
  sh.on = config.takeInstanceLock && !config.windowsDir.empty();
  if (!sh.on) return;
  sh.path = config.windowsDir + "/" + Identity().name + kStateFileSuffix;
  sh.later = config.previousInstance;
  if (!sh.later) {
    StateLock lock(sh.path);
    WriteState(sh.path, {});
  }
}

}  // namespace plat::user

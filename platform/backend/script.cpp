// The input script's commands, one a line (`#` starts a comment):
//   wait MS                      let MS milliseconds pass before the next command
//   key [ctrl+][shift+][alt+]NAME   a key pressed and released (NAME: RETURN, F5, A, 7, ALT...)
//   type TEXT                    one character for each of the rest of the line
//   click TARGET X Y [right|double|ctrl|shift]   a button pressed and released
//   drag TARGET X1 Y1 X2 Y2      pressed at the first point, moved, released at the second
//   wheel TARGET X Y down|up [N] [shift]   N notches (default 1) of the mouse wheel at the
//                                point; with shift, the sideways scroll that Shift gives
//   menu ID / command ID         choose a menu item as a user would / post WM_COMMAND ID
//   close, minimize, maximize, restore   the host's system commands on the active window
//   snap TARGET FILE / snapclient TARGET FILE   the window (or its client area) as PNG
//   clipboard FILE               the clipboard's CF_DIB as a BMP file
//   sleep MS                     wall-clock time, while the program does nothing
//   drop TARGET X Y FILE...      host files dragged from a file manager and dropped at the
//                                point (a FILE cannot hold a blank)
// TARGET is main, active or @ID (a control of the active window); X and Y are in its
// client coordinates.
#include "backend/script.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <thread>

#include "core/hostfile.h"
#include "win16/user.h"

namespace plat::backend {

namespace {

// A script is a few lines a test or a person writes; a longer file is refused.
constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;
// The end of a script: SC_CLOSE to the active window at most every 100 ms, and the program
// ended with status 3 a minute after the script's end.
constexpr DWORD kCloseInterval = 100;
constexpr DWORD kOverrunLimit = 60000;

struct KeyName {
  const char* name;
  int vk;
};
constexpr KeyName kKeyNames[] = {
    {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB},       {"SPACE", VK_SPACE},
    {"BACK", VK_BACK},     {"DELETE", VK_DELETE}, {"INSERT", VK_INSERT}, {"LEFT", VK_LEFT},
    {"RIGHT", VK_RIGHT},   {"UP", VK_UP},         {"DOWN", VK_DOWN},     {"PRIOR", VK_PRIOR},
    {"NEXT", VK_NEXT},     {"HOME", VK_HOME},     {"END", VK_END},       {"ALT", VK_MENU},
};

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::optional<int> ParseInt(std::string_view s) {
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool ParseTarget(std::string_view word, ScriptCommand& cmd) {
  if (word == "main") {
    cmd.target = TargetKind::Main;
  } else if (word == "active") {
    cmd.target = TargetKind::Active;
  } else if (word.size() > 1 && word[0] == '@') {
    auto id = ParseInt(word.substr(1));
    if (!id) return false;
    cmd.target = TargetKind::Control;
    cmd.controlId = *id;
  } else {
    return false;
  }
  return true;
}

// Parses one line that is not blank, a comment or a `wait`. Returns an error text or "".
std::string ParseCommand(std::string_view line, const std::vector<std::string_view>& w,
                         ScriptCommand& cmd) {
  std::string_view op = w[0];
  auto needs = [&](std::size_t n) { return w.size() == n; };
  if (op == "key") {
    if (!needs(2)) return "key needs one key name";
    std::string name = Upper(w[1]);
    for (;;) {
      if (name.rfind("CTRL+", 0) == 0) {
        cmd.modifiers |= kCtrl;
        name.erase(0, 5);
      } else if (name.rfind("SHIFT+", 0) == 0) {
        cmd.modifiers |= kShift;
        name.erase(0, 6);
      } else if (name.rfind("ALT+", 0) == 0) {
        cmd.modifiers |= kAlt;
        name.erase(0, 4);
      } else {
        break;
      }
    }
    cmd.op = ScriptOp::Key;
    cmd.vk = VirtualKeyByName(name);
    if (cmd.vk == 0) return "unknown key name " + name;
  } else if (op == "type") {
    cmd.op = ScriptOp::Type;
    // The rest of the line after one blank, taken literally.
    std::size_t at = line.find("type") + 4;
    if (at < line.size()) ++at;
    cmd.text = std::string(line.substr(std::min(at, line.size())));
  } else if (op == "click") {
    if (w.size() < 4 || !ParseTarget(w[1], cmd)) return "click needs TARGET X Y";
    auto x = ParseInt(w[2]), y = ParseInt(w[3]);
    if (!x || !y) return "click needs numeric X Y";
    cmd.op = ScriptOp::Click;
    cmd.x1 = *x;
    cmd.y1 = *y;
    for (std::size_t i = 4; i < w.size(); ++i) {
      if (w[i] == "right")
        cmd.button = MouseButton::Right;
      else if (w[i] == "double")
        cmd.doubleClick = true;
      else if (w[i] == "ctrl")
        cmd.modifiers |= kCtrl;
      else if (w[i] == "shift")
        cmd.modifiers |= kShift;
      else
        return "unknown click option " + std::string(w[i]);
    }
  } else if (op == "drag") {
    if (!needs(6) || !ParseTarget(w[1], cmd)) return "drag needs TARGET X1 Y1 X2 Y2";
    auto x1 = ParseInt(w[2]), y1 = ParseInt(w[3]), x2 = ParseInt(w[4]), y2 = ParseInt(w[5]);
    if (!x1 || !y1 || !x2 || !y2) return "drag needs numeric coordinates";
    cmd.op = ScriptOp::Drag;
    cmd.x1 = *x1;
    cmd.y1 = *y1;
    cmd.x2 = *x2;
    cmd.y2 = *y2;
  } else if (op == "wheel") {
    if (w.size() < 5 || !ParseTarget(w[1], cmd)) return "wheel needs TARGET X Y down|up";
    auto x = ParseInt(w[2]), y = ParseInt(w[3]);
    if (!x || !y) return "wheel needs numeric X Y";
    if (w[4] != "down" && w[4] != "up") return "wheel rolls down or up";
    cmd.op = ScriptOp::Wheel;
    cmd.x1 = *x;
    cmd.y1 = *y;
    int count = 1;
    std::size_t i = 5;
    if (i < w.size() && w[i] != "shift") {
      auto n = ParseInt(w[i]);
      if (!n || *n < 1 || *n > 64) return "wheel takes 1 to 64 notches";
      count = *n;
      ++i;
    }
    if (i < w.size() && w[i] == "shift") {
      cmd.modifiers |= kShift;
      ++i;
    }
    if (i != w.size()) return "unknown wheel option " + std::string(w[i]);
    cmd.notches = w[4] == "down" ? count : -count;
  } else if (op == "menu" || op == "command") {
    if (!needs(2)) return std::string(op) + " needs an id";
    auto id = ParseInt(w[1]);
    if (!id) return std::string(op) + " needs a numeric id";
    cmd.op = op == "menu" ? ScriptOp::Menu : ScriptOp::Command;
    cmd.id = *id;
  } else if (op == "close" || op == "minimize" || op == "maximize" || op == "restore") {
    if (!needs(1)) return std::string(op) + " takes nothing";
    cmd.op = op == "close"      ? ScriptOp::Close
             : op == "minimize" ? ScriptOp::Minimize
             : op == "maximize" ? ScriptOp::Maximize
                                : ScriptOp::Restore;
  } else if (op == "snap" || op == "snapclient") {
    // `snap screen FILE`: the whole screen, every window and popup on it.
    bool screen = op == "snap" && w.size() > 1 && w[1] == "screen";
    if (screen) cmd.target = TargetKind::Screen;
    if (!needs(3) || (!screen && !ParseTarget(w[1], cmd))) return std::string(op) + " needs TARGET FILE";
    cmd.op = op == "snap" ? ScriptOp::Snap : ScriptOp::SnapClient;
    cmd.text = std::string(w[2]);
  } else if (op == "clipboard") {
    if (!needs(2)) return "clipboard needs FILE";
    cmd.op = ScriptOp::Clipboard;
    cmd.text = std::string(w[1]);
  } else if (op == "drop") {
    if (w.size() < 5 || !ParseTarget(w[1], cmd)) return "drop needs TARGET X Y FILE...";
    auto x = ParseInt(w[2]), y = ParseInt(w[3]);
    if (!x || !y) return "drop needs numeric X Y";
    cmd.op = ScriptOp::Drop;
    cmd.x1 = *x;
    cmd.y1 = *y;
    for (std::size_t i = 4; i < w.size(); ++i) cmd.paths.emplace_back(w[i]);
  } else if (op == "sleep") {
    auto ms = needs(2) ? ParseInt(w[1]) : std::nullopt;
    if (!ms || *ms < 0) return "sleep needs milliseconds";
    cmd.op = ScriptOp::Sleep;
    cmd.sleepMs = *ms;
  } else {
    return "unknown command " + std::string(op);
  }
  return "";
}

Event KeyEvent(EventKind kind, int vk, std::uint8_t modifiers) {
  Event e;
  e.kind = kind;
  e.target = TargetKind::Focus;
  e.vk = vk;
  e.modifiers = modifiers;
  return e;
}

Event MouseEvent(const ScriptCommand& cmd, EventKind kind, int x, int y) {
  Event e;
  e.kind = kind;
  e.target = cmd.target;
  e.controlId = cmd.controlId;
  e.x = x;
  e.y = y;
  e.button = cmd.button;
  e.modifiers = cmd.modifiers;
  return e;
}

}  // namespace

int VirtualKeyByName(std::string_view name) {
  std::string n = Upper(name);
  for (const auto& k : kKeyNames)
    if (n == k.name) return k.vk;
  if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9'))) return n[0];
  if (n.size() >= 2 && n[0] == 'F') {
    auto f = ParseInt(std::string_view(n).substr(1));
    if (f && *f >= 1 && *f <= 12) return VK_F1 + *f - 1;
  }
  return 0;
}

std::optional<Script> Script::Parse(std::string_view text, std::string* error) {
  Script script;
  DWORD time = 0;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto words = Words(line);
    if (words.empty() || words[0][0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    if (words[0] == "wait") {
      auto ms = words.size() == 2 ? ParseInt(words[1]) : std::nullopt;
      if (!ms || *ms < 0) {
        if (error) *error = "line " + std::to_string(lineNo) + ": wait needs milliseconds";
        return std::nullopt;
      }
      time += static_cast<DWORD>(*ms);
    } else {
      ScriptCommand cmd;
      cmd.time = time;
      cmd.line = lineNo;
      std::string problem = ParseCommand(line, words, cmd);
      if (!problem.empty()) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + problem;
        return std::nullopt;
      }
      script.commands_.push_back(std::move(cmd));
    }
    if (end == text.size()) break;
  }
  script.endTime_ = time;
  return script;
}

std::optional<Script> Script::Load(const std::string& path, std::string* error) {
  std::string text;
  bool truncated = false;
  if (ReadHostFile(path, text, kMaxScriptBytes, &truncated) != ReadResult::Ok || truncated) {
    if (error) *error = (truncated ? "the script is too long: " : "cannot read the script ") + path;
    return std::nullopt;
  }
  return Parse(text, error);
}

void Script::Poll(DWORD now, std::vector<Event>& out) {
  if (Due(now)) {
    Deliver(out);
    return;
  }
  if (!UsedUp() || now < endTime_) return;
  if (now - endTime_ >= kOverrunLimit) {
    RequestExit(3);
    return;
  }
  if (closeSent_ && now - lastClose_ < kCloseInterval) return;
  closeSent_ = true;
  lastClose_ = now;
  Event e;
  e.kind = EventKind::SysCommand;
  e.target = TargetKind::Active;
  e.sysCommand = SC_CLOSE;
  out.push_back(e);
}

DWORD Script::WakeTime(DWORD now) const {
  if (!UsedUp() || now < endTime_) return NextTime();
  return closeSent_ ? lastClose_ + kCloseInterval : now;
}

void Script::Deliver(std::vector<Event>& out) {
  if (UsedUp()) return;
  const ScriptCommand& cmd = commands_[next_++];
  switch (cmd.op) {
    case ScriptOp::Key: {
      out.push_back(KeyEvent(EventKind::KeyDown, cmd.vk, cmd.modifiers));
      out.push_back(KeyEvent(EventKind::KeyUp, cmd.vk, cmd.modifiers));
      break;
    }
    case ScriptOp::Type:
      for (char c : cmd.text) {
        Event e;
        e.kind = EventKind::Char;
        e.ch = c;
        out.push_back(e);
      }
      break;
    case ScriptOp::Click: {
      out.push_back(MouseEvent(cmd, EventKind::MouseDown, cmd.x1, cmd.y1));
      out.push_back(MouseEvent(cmd, EventKind::MouseUp, cmd.x1, cmd.y1));
      if (cmd.doubleClick) {
        // The second press at once and at the same point: USER makes it a double click.
        out.push_back(MouseEvent(cmd, EventKind::MouseDown, cmd.x1, cmd.y1));
        out.push_back(MouseEvent(cmd, EventKind::MouseUp, cmd.x1, cmd.y1));
      }
      break;
    }
    case ScriptOp::Drag: {
      constexpr int kSteps = 4;  // intermediate moves, so a tracked thumb follows the drag
      out.push_back(MouseEvent(cmd, EventKind::MouseDown, cmd.x1, cmd.y1));
      for (int i = 1; i <= kSteps; ++i)
        out.push_back(MouseEvent(cmd, EventKind::MouseMove, cmd.x1 + (cmd.x2 - cmd.x1) * i / kSteps,
                                 cmd.y1 + (cmd.y2 - cmd.y1) * i / kSteps));
      out.push_back(MouseEvent(cmd, EventKind::MouseUp, cmd.x2, cmd.y2));
      break;
    }
    case ScriptOp::Menu:
    case ScriptOp::Command: {
      Event e;
      e.kind = cmd.op == ScriptOp::Menu ? EventKind::Menu : EventKind::Command;
      e.target = TargetKind::Main;
      e.id = cmd.id;
      out.push_back(e);
      break;
    }
    case ScriptOp::Close:
    case ScriptOp::Minimize:
    case ScriptOp::Maximize:
    case ScriptOp::Restore: {
      Event e;
      e.kind = EventKind::SysCommand;
      e.target = TargetKind::Active;
      e.sysCommand = cmd.op == ScriptOp::Close      ? SC_CLOSE
                     : cmd.op == ScriptOp::Minimize ? SC_MINIMIZE
                     : cmd.op == ScriptOp::Maximize ? SC_MAXIMIZE
                                                    : SC_RESTORE;
      out.push_back(e);
      break;
    }
    case ScriptOp::Snap:
    case ScriptOp::SnapClient: {
      Event e;
      e.kind = EventKind::Snap;
      e.target = cmd.target;
      e.controlId = cmd.controlId;
      e.path = cmd.text;
      e.clientOnly = cmd.op == ScriptOp::SnapClient;
      out.push_back(e);
      break;
    }
    case ScriptOp::Clipboard: {
      Event e;
      e.kind = EventKind::Clipboard;
      e.path = cmd.text;
      out.push_back(e);
      break;
    }
    case ScriptOp::Wheel: {
      Event e = MouseEvent(cmd, EventKind::Wheel, cmd.x1, cmd.y1);
      e.notches = cmd.notches;
      out.push_back(e);
      break;
    }
    case ScriptOp::Drop: {
      Event e = MouseEvent(cmd, EventKind::DropFiles, cmd.x1, cmd.y1);
      e.paths = cmd.paths;
      out.push_back(e);
      break;
    }
    case ScriptOp::Sleep:
      std::this_thread::sleep_for(std::chrono::milliseconds(cmd.sleepMs));
      break;
  }
}

}  // namespace plat::backend

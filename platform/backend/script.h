// The input script (--script FILE): one command a line, `#` comments. Each command is due at
// its own time, the time of the previous command plus the `wait`s between them, and is
// delivered as backend events when the program asks for input at or after that time. Used
// by both backends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"

namespace plat::backend {

enum class ScriptOp : std::uint8_t {
  Key,
  Type,
  Click,
  Drag,
  Menu,
  Command,
  Close,
  Minimize,
  Maximize,
  Restore,
  Snap,
  SnapClient,
  Clipboard,
  Sleep,
  Wheel,
  Drop
};

struct ScriptCommand {
  ScriptOp op = ScriptOp::Key;
  DWORD time = 0;  // when it is due
  int line = 0;    // in the script file, for messages
  int vk = 0;
  std::uint8_t modifiers = 0;
  std::string text;  // Type: the characters; Snap/Clipboard: the file
  std::vector<std::string> paths;  // Drop: the host files
  TargetKind target = TargetKind::Main;
  int controlId = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  MouseButton button = MouseButton::Left;
  bool doubleClick = false;
  int id = 0;       // Menu, Command
  int notches = 0;  // Wheel: positive rolls down (toward the user), negative up
  int sleepMs = 0;  // Sleep (wall clock)
};

// The virtual key named in a `key` command (RETURN, F5, a letter, a digit...), or 0.
int VirtualKeyByName(std::string_view name);

class Script {
 public:
  // Parses a whole script; nullopt with `error` set ("line N: ...") on a bad line.
  static std::optional<Script> Parse(std::string_view text, std::string* error);
  static std::optional<Script> Load(const std::string& path, std::string* error);

  bool UsedUp() const { return next_ >= commands_.size(); }
  bool Due(DWORD now) const { return !UsedUp() && now >= commands_[next_].time; }
  DWORD NextTime() const { return UsedUp() ? endTime_ : commands_[next_].time; }
  // The time the script ends: its last command plus the waits after it.
  DWORD EndTime() const { return endTime_; }
  // Turns the next command into events and steps over it. A `sleep` sleeps here.
  void Deliver(std::vector<Event>& out);
  // One request for input at `now` on the backend's clock: the command due, if any; once
  // the script has ended, SC_CLOSE to the active window at most every 100 ms, and 60 s
  // after its end the program is ended with status 3 (RequestExit).
  void Poll(DWORD now, std::vector<Event>& out);
  // When Poll has something to do next (`now` when it has already).
  DWORD WakeTime(DWORD now) const;
  const std::vector<ScriptCommand>& Commands() const { return commands_; }

 private:
  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  DWORD endTime_ = 0;
  bool closeSent_ = false;  // the end of the script has sent its first SC_CLOSE
  DWORD lastClose_ = 0;
};

}  // namespace plat::backend

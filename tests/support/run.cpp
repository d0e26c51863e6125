/*
 * Starts a program in a child process, collects what it prints and how it ended, and parses JSON
 * trace lines. The run wrappers all lead to one function that builds the argument and environment
 * arrays, forks, drains two pipes under a deadline and then reaps the child. For a run as another
 * user, the program may first be copied to a directory that user can enter. Trace text passes line
 * by line through a cursor that fills typed fields, and the accessors give defaults for absent or
 * mistyped ones.
 */
#include "support/run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace qwtest {

std::vector<std::string> RunResult::ErrLines() const {
  std::vector<std::string> lines;
  std::istringstream in(err);
  // A last line without a line end still counts, and a final line end adds no empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string RunResult::Describe() const {
  std::ostringstream s;
  // The timeout is tested first because a timed-out run leaves `signal` at 0 and would otherwise
  // read as an exit.
  if (timedOut) s << "timed out";
  else if (signal) s << "killed by signal " << signal;
  else s << "exit " << exitCode;
  s << "; stderr: [" << err << "]";
  if (!out.empty()) s << "; stdout: [" << out << "]";
  return s.str();
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  // An empty display means that DISPLAY is left out of the child's environment.
  return RunProgramOnDisplay(program, args, options, std::string());
}

RunResult RunProgramOnDisplay(const std::string& program, const std::vector<std::string>& args,
                              const RunOptions& options, const std::string& display) {
  RunResult result;
  int outPipe[2], errPipe[2];
  // Close-on-exec drops the original pipe ends when the program starts; the dup2 copies on 1 and 2
  // do not inherit the flag and stay open.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }

  // Everything the child needs is built before fork: only async-signal-safe calls after it.
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argStore, so it must not change from here until execve; the same
  // holds for envStore and envp.
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    // The inherited entries are removed, not just overridden, so that each name appears once at
    // most with the value added below.
    if (entry.starts_with("HOME=") || entry.starts_with("XDG_CONFIG_HOME=") ||
        entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY="))
      continue;
    envStore.emplace_back(entry);
  }
  envStore.push_back("HOME=" + options.workDir);
  envStore.push_back("XDG_CONFIG_HOME=" + options.workDir + "/.config");
  if (!display.empty()) envStore.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. The exit codes 125, 126 and 127 tell a failed user switch, chdir and execve apart,
    // though a program could return them itself.
    if (options.asNobody &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent must drop its own write ends, or the reads below would never see the end of the
  // output.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  // Both pipes are drained together; reading one to its end first could deadlock with a child
  // blocked on the other, full one.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // A single wait lasts at most a second: with 60000 ms left it is 1000, with 250 ms left it is
    // 250.
    const int n = poll(fds, 2, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A closed write end may show up as POLLHUP alone, so that also has to lead to the read that
      // returns 0.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);

  // The pipes are closed once the child has exited (or was killed); wait for it, still
  // bounded by the deadline in case it closed its outputs and went on running.
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // The status cannot be had, so exitCode keeps its -1.
    if (done < 0 && errno != EINTR) return result;
    // After the kill the loop goes on until the child is reaped; `timedOut` prevents a second
    // kill.
    if (std::chrono::steady_clock::now() >= deadline && !result.timedOut) {
      result.timedOut = true;
      kill(pid, SIGKILL);
    }
    usleep(2000);
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  // The SIGKILL sent on a timeout is not reported as the program's own signal.
  if (WIFSIGNALED(status) && !result.timedOut) result.signal = WTERMSIG(status);
  return result;
}

const std::string& ViewerForAnyUser() {
  // The lambda runs once per process, and later calls return the same path. If a step of the
  // copying fails, the path of the built program is used instead.
  static const std::string path = [] {
    const std::string built = QW_BINARY;
    if (::geteuid() != 0) return built;
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "qwviewer-bin.XXXXXX").string();
    // mkdtemp writes the final name into `dir` and creates the directory for its owner alone, so
    // chmod has to open it to others.
    if (::mkdtemp(dir.data()) == nullptr || ::chmod(dir.c_str(), 0755) != 0) return built;
    const std::string copy = dir + "/qwviewer";
    std::error_code error;
    fs::copy_file(built, copy, error);
    if (error || ::chmod(copy.c_str(), 0755) != 0) return built;
    // An atexit handler cannot capture, so the path lives in a static. It is constructed before
    // the handler is registered and is therefore destroyed after the handler has run.
    static std::string made;
    made = dir;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(made, ignored);
    });
    return copy;
  }();
  return path;
}

RunResult RunViewer(const std::vector<std::string>& args, const RunOptions& options) {
  // A user other than the one who built it may not reach the build tree's program.
  const bool reachable = !options.asNobody && ::access(QW_BINARY, X_OK) == 0;
  return RunProgram(reachable ? std::string(QW_BINARY) : ViewerForAnyUser(), args, options);
}

std::string FixturePath(const std::string& name) {
  return std::string(QW_SOURCE_DIR) + "/tests/fixtures/" + name;
}

// --- trace reading: a small JSON reader for one flat object per line ---

namespace {

// Reads one line from left to right. It holds a reference to the text, which must outlive it.
// After a failure the position is not rewound, so the caller has to give up on the line.
class JsonCursor {
 public:
  explicit JsonCursor(const std::string& s) : s_(s) {}
  void Space() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // A mismatch consumes only white space, so the caller can try another character next.
  bool Eat(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool AtEnd() {
    Space();
    return i_ >= s_.size();
  }
  // Returns the text with its escapes decoded, or nullopt if there is no opening quote or the
  // closing one is missing.
  std::optional<std::string> String() {
    Space();
    if (i_ >= s_.size() || s_[i_] != '"') return std::nullopt;
    ++i_;
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return std::nullopt;
      c = s_[i_++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (i_ + 4 > s_.size()) return std::nullopt;
          const unsigned long cp = std::strtoul(s_.substr(i_, 4).c_str(), nullptr, 16);
          i_ += 4;
          if (cp < 0x80) {
            out += static_cast<char>(cp);
          } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          }
          break;
        }
        default: out += c;  // \" \\ \/
      }
    }
    if (i_ >= s_.size()) return std::nullopt;
    ++i_;
    return out;
  }
  // Any value; fills `v` and returns false on malformed input.
  bool Value(TraceValue& v) {
    Space();
    const std::size_t start = i_;
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '"') {
      auto s = String();
      if (!s) return false;
      v.value = *s;
    } else if (c == '{' || c == '[') {
      // Nested values, like null, leave `value` unset; only their JSON text is kept.
      if (!SkipNested()) return false;
    } else if (s_.compare(i_, 4, "true") == 0) {
      i_ += 4;
      v.value = true;
    } else if (s_.compare(i_, 5, "false") == 0) {
      i_ += 5;
      v.value = false;
    } else if (s_.compare(i_, 4, "null") == 0) {
      i_ += 4;
    } else {
      char* end = nullptr;
      const long long n = std::strtoll(s_.c_str() + i_, &end, 10);
      // No digits consumed means that this is not a number either, so the input is malformed.
      if (end == s_.c_str() + i_) return false;
      i_ = static_cast<std::size_t>(end - s_.c_str());
      // For 1.5 strtoll stops at the point; strtod then rescans from the start to find where the
      // number ends.
      if (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E')) {
        std::strtod(s_.c_str() + start, &end);  // a real number: kept as text only
        i_ = static_cast<std::size_t>(end - s_.c_str());
      } else {
        v.value = static_cast<int64_t>(n);
      }
    }
    v.json = s_.substr(start, i_ - start);
    return true;
  }

 private:
  bool SkipNested() {
    int depth = 0;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      // Strings are skipped whole, so a bracket inside quotes does not change the depth. For
      // {"a":[1]} the depth goes 1, 2, 1, 0.
      if (c == '"') {
        if (!String()) return false;
        continue;
      }
      ++i_;
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') {
        if (--depth == 0) return true;
      }
    }
    return false;
  }
  const std::string& s_;
  std::size_t i_ = 0;
};

}  // namespace

std::string TraceEvent::Str(const std::string& key) const {
  auto it = fields.find(key);
  if (it == fields.end()) return {};
  // get_if gives null when the field holds another type, which leads to the same default as an
  // absent field.
  const auto* s = std::get_if<std::string>(&it->second.value);
  return s ? *s : std::string();
}

int64_t TraceEvent::Int(const std::string& key) const {
  auto it = fields.find(key);
  if (it == fields.end()) return 0;
  const auto* n = std::get_if<int64_t>(&it->second.value);
  return n ? *n : 0;
}

bool TraceEvent::Bool(const std::string& key) const {
  auto it = fields.find(key);
  if (it == fields.end()) return false;
  const auto* b = std::get_if<bool>(&it->second.value);
  return b ? *b : false;
}

std::optional<TraceEvent> ParseTraceLine(const std::string& line) {
  JsonCursor c(line);
  if (!c.Eat('{')) return std::nullopt;
  TraceEvent ev;
  if (!c.Eat('}')) {
    // Each comma must be followed by another key, so {"a":1,} is rejected. A repeated key keeps
    // its last value.
    do {
      auto key = c.String();
      if (!key || !c.Eat(':')) return std::nullopt;
      TraceValue v;
      if (!c.Value(v)) return std::nullopt;
      ev.fields[*key] = std::move(v);
    } while (c.Eat(','));
    if (!c.Eat('}')) return std::nullopt;
  }
  // Anything but white space after the closing brace makes the line invalid.
  if (!c.AtEnd()) return std::nullopt;
  return ev;
}

std::vector<TraceEvent> ReadTrace(const std::string& path, std::vector<std::string>* bad) {
  std::vector<TraceEvent> events;
  // A file that cannot be opened yields no lines, so the result is empty, just as for an empty
  // trace.
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (auto ev = ParseTraceLine(line)) events.push_back(std::move(*ev));
    else if (bad) bad->push_back(line);
  }
  return events;
}

}  // namespace qwtest

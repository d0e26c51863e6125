// Running the program from a test (with a temporary directory, support/tempdir.h): a
// runner that captures standard output, standard error and the exit status (with a hang
// guard), and a reader for the program's JSON-lines trace.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/tempdir.h"

namespace qwtest {

struct RunResult {
  int exitCode = -1;   // the exit status when the program exited
  int signal = 0;      // the signal that ended it, 0 when it exited
  bool timedOut = false;
  std::string out, err;

  bool Exited() const { return signal == 0 && !timedOut; }
  // The lines of standard error, without their line ends.
  std::vector<std::string> ErrLines() const;
  std::string Describe() const;  // for failure messages
};

struct RunOptions {
  std::string workDir;      // the child's working directory (required: a TempDir)
  int timeoutSeconds = 60;  // a hang guard: the child is killed and the run marked timed out
  bool asNobody = false;    // run as the unprivileged user nobody (the tests run as root)
};

// Runs `program` with `args`. The child gets HOME and XDG_CONFIG_HOME inside the working
// directory and no display variables, so nothing outside the test's directory is touched.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options);
// The same with DISPLAY set to `display` (a test's own X server).
RunResult RunProgramOnDisplay(const std::string& program, const std::vector<std::string>& args,
                              const RunOptions& options, const std::string& display);
// The program under test as every user can start it. The tests run as root from a checkout
// that may lie in a directory only root may enter (a private temporary folder): when run as
// root, the first call copies the program into a directory every user may enter, removed at
// exit. A test that drops to another user in a child process calls it before the fork.
const std::string& ViewerForAnyUser();
// Runs the program under test (QW_BINARY), or ViewerForAnyUser's copy when it runs as nobody
// or the build tree's program is out of this user's reach.
RunResult RunViewer(const std::vector<std::string>& args, const RunOptions& options);

// One trace event: its fields by name. Strings, integers and booleans are kept as values;
// nested objects and arrays are kept as their JSON text.
struct TraceValue {
  std::variant<std::monostate, int64_t, bool, std::string> value;
  std::string json;  // the field's JSON text as written
};
struct TraceEvent {
  std::map<std::string, TraceValue> fields;

  std::string Ev() const { return Str("ev"); }
  int64_t T() const { return Int("t"); }
  bool Has(const std::string& key) const { return fields.count(key) != 0; }
  std::string Str(const std::string& key) const;  // empty when absent or not a string
  int64_t Int(const std::string& key) const;      // 0 when absent or not an integer
  bool Bool(const std::string& key) const;        // false when absent or not a boolean
};
// Parses one JSON object line; nullopt when it is not one.
std::optional<TraceEvent> ParseTraceLine(const std::string& line);
// Reads a whole trace file; lines that do not parse are reported in `bad` when given.
std::vector<TraceEvent> ReadTrace(const std::string& path, std::vector<std::string>* bad = nullptr);

// The path of a committed fixture (tests/fixtures/NAME).
std::string FixturePath(const std::string& name);

}  // namespace qwtest

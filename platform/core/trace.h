// The trace: one JSON object per line, always with "t" (the tick count) and "ev". Written
// only when --trace names a file. Events are built field by field and emitted when the
// builder goes out of scope:
//   trace::Event("file").Str("path", dosPath).Str("mode", "read").Bool("ok", ok);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::trace {

bool Enabled();
void Open(const std::string& path, bool append = false);  // empty: tracing off
void Close();

class Event {
 public:
  explicit Event(std::string_view name);
  ~Event();  // writes the line
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Event& Str(std::string_view key, std::string_view value);  // JSON-escaped
  Event& Int(std::string_view key, long long value);
  Event& Bool(std::string_view key, bool value);
  Event& Json(std::string_view key, std::string_view rawJson);  // an object or list as is

 private:
  std::string line_;
  bool active_;
};

std::string JsonEscape(std::string_view text);

}  // namespace plat::trace

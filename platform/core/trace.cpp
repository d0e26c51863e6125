#include "core/trace.h"

#include <cstdio>
#include <memory>

#include "win16/kernel.h"

namespace plat::trace {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser> g_file;

// Code points of the ANSI (1252) bytes 0x80..0x9F. The five bytes that code page leaves
// undefined keep their C1 control code points, so every byte stays distinguishable.
constexpr char16_t kAnsiHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

bool Enabled() {
  return g_file != nullptr;
}

void Open(const std::string& path, bool append) {
  g_file.reset();
  if (path.empty()) return;
  g_file.reset(std::fopen(path.c_str(), append ? "a" : "w"));
}

void Close() {
  g_file.reset();
}

// The platform's texts are ANSI (code page 1252) bytes; the trace is UTF-8 JSON, so bytes
// from 0x80 up are written as the characters they stand for.
std::string JsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", byte);
          out += buf;
        } else if (byte >= 0x80 && byte < 0xA0) {
          AppendUtf8(out, kAnsiHigh[byte - 0x80]);
        } else {
          AppendUtf8(out, byte);
        }
    }
  }
  return out;
}

Event::Event(std::string_view name) : active_(Enabled()) {
  if (!active_) return;
  line_ = "{\"t\":" + std::to_string(GetTickCount()) + ",\"ev\":\"" + JsonEscape(name) + "\"";
}

Event::~Event() {
  if (!active_ || !g_file) return;
  line_ += "}\n";
  std::fwrite(line_.data(), 1, line_.size(), g_file.get());
  std::fflush(g_file.get());  // a crash must not lose the events before it
}

Event& Event::Str(std::string_view key, std::string_view value) {
  if (active_) line_ += ",\"" + JsonEscape(key) + "\":\"" + JsonEscape(value) + "\"";
  return *this;
}

Event& Event::Int(std::string_view key, long long value) {
  if (active_) line_ += ",\"" + JsonEscape(key) + "\":" + std::to_string(value);
  return *this;
}

Event& Event::Bool(std::string_view key, bool value) {
  if (active_) line_ += ",\"" + JsonEscape(key) + "\":" + (value ? "true" : "false");
  return *this;
}

Event& Event::Json(std::string_view key, std::string_view rawJson) {
  if (active_) line_ += ",\"" + JsonEscape(key) + "\":" + std::string(rawJson);
  return *this;
}

}  // namespace plat::trace

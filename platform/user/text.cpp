// Text helpers: wsprintf and the ANSI (code page 1252) case and character-step routines.

#include <cstdarg>
#include <cstdint>
#include <string>

#include "core/diagnostics.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr int kWsprintfLimit = 1024;  // characters written, the terminator included

unsigned char LowerAnsi(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;  // S with caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z with caron
    case 0x9F: return 0xFF;  // Y with diaeresis
    default: return c;
  }
}

unsigned char UpperAnsi(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

void Pad(std::string& out, const std::string& body, int width, bool left, bool zero) {
  int fill = width - static_cast<int>(body.size());
  if (fill <= 0) {
    out += body;
  } else if (left) {
    out += body;
    out.append(static_cast<std::size_t>(fill), ' ');
  } else if (zero) {
    // Zeros go after the sign.
    std::size_t sign = (!body.empty() && body[0] == '-') ? 1 : 0;
    out.append(body, 0, sign);
    out.append(static_cast<std::size_t>(fill), '0');
    out.append(body, sign, std::string::npos);
  } else {
    out.append(static_cast<std::size_t>(fill), ' ');
    out += body;
  }
}

std::string Number(unsigned long long value, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), digits[value % base]);
    value /= base;
  } while (value != 0);
  return s;
}

}  // namespace

// The formatting of wsprintf: %[-][#][0][width][.precision][l|h]type with the types s, c,
// d, i, u, x, X and %%. Numbers are 16-bit without `l` and 32-bit with it, as on Windows; the
// arguments arrive promoted to int either way. A precision limits the characters of %s.
std::string FormatWsprintf(const char* format, va_list args) {
  std::string out;
  if (format == nullptr) return out;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    bool left = false, zero = false, alt = false;
    for (;; ++p) {
      if (*p == '-')
        left = true;
      else if (*p == '0')
        zero = true;
      else if (*p == '#')
        alt = true;
      else
        break;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    bool isLong = false;
    if (*p == 'l' || *p == 'L') {
      isLong = true;
      ++p;
    } else if (*p == 'h') {
      ++p;
    }
    width = std::min(width, kWsprintfLimit);
    switch (*p) {
      case 's': {
        const char* s = va_arg(args, const char*);
        std::string body = s != nullptr ? s : "(null)";
        if (precision >= 0 && static_cast<int>(body.size()) > precision)
          body.resize(static_cast<std::size_t>(precision));
        Pad(out, body, width, left, false);
        break;
      }
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        Pad(out, std::string(1, c), width, left, false);
        break;
      }
      case 'd':
      case 'i': {
        int raw = va_arg(args, int);
        long long v = isLong ? static_cast<std::int32_t>(raw) : static_cast<std::int16_t>(raw);
        // GCC 12 false positive: -Wrestrict on "text" + string (core/diagnostics.h)
        QW_GCC_WARNING_OFF("-Wrestrict")
        std::string body = v < 0 ? "-" + Number(static_cast<unsigned long long>(-v), 10, false)
                                 : Number(static_cast<unsigned long long>(v), 10, false);
        QW_GCC_WARNING_ON
        Pad(out, body, width, left, zero && !left);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned raw = va_arg(args, unsigned);
        unsigned long long v =
            isLong ? static_cast<std::uint32_t>(raw) : static_cast<std::uint16_t>(raw);
        std::string body = Number(v, *p == 'u' ? 10 : 16, *p == 'X');
        if (alt && *p != 'u' && v != 0) body = (*p == 'X' ? "0X" : "0x") + body;
        Pad(out, body, width, left, zero && !left);
        break;
      }
      case '\0':
        --p;  // a lone % at the end
        break;
      default: out += *p;  // %% and unknown types give the character itself
    }
    if (out.size() >= static_cast<std::size_t>(kWsprintfLimit)) break;
  }
  if (out.size() > static_cast<std::size_t>(kWsprintfLimit - 1)) out.resize(kWsprintfLimit - 1);
  return out;
}

}  // namespace plat::user

int wsprintf(LPSTR out, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = plat::user::FormatWsprintf(format, args);
  va_end(args);
  // The caller's buffer is at least as large as the 1024 characters Windows may write.
  return plat::user::CopyText(out, plat::user::kWsprintfLimit, text);
}

// A pointer whose high bits are zero carries one character in its low byte: the converted
// character comes back the same way.
LPSTR AnsiLower(LPSTR text) {
  auto value = reinterpret_cast<std::uintptr_t>(text);
  if (value <= 0xFFFF)
    return reinterpret_cast<LPSTR>(
        static_cast<std::uintptr_t>(plat::user::LowerAnsi(static_cast<unsigned char>(value))));
  for (char* p = text; *p != '\0'; ++p)
    *p = static_cast<char>(plat::user::LowerAnsi(static_cast<unsigned char>(*p)));
  return text;
}

LPSTR AnsiUpper(LPSTR text) {
  auto value = reinterpret_cast<std::uintptr_t>(text);
  if (value <= 0xFFFF)
    return reinterpret_cast<LPSTR>(
        static_cast<std::uintptr_t>(plat::user::UpperAnsi(static_cast<unsigned char>(value))));
  for (char* p = text; *p != '\0'; ++p)
    *p = static_cast<char>(plat::user::UpperAnsi(static_cast<unsigned char>(*p)));
  return text;
}

LPSTR AnsiNext(LPCSTR text) {
  if (text == nullptr) return nullptr;
  return const_cast<LPSTR>(*text == '\0' ? text : text + 1);
}

LPSTR AnsiPrev(LPCSTR start, LPCSTR current) {
  if (current == nullptr) return nullptr;
  return const_cast<LPSTR>(current <= start ? start : current - 1);
}

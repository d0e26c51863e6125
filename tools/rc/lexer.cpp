// The resource compiler's lexer: the tokens of one line of a script.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "rc_internal.h"

namespace rc {

// Cuts script text into tokens for two users: the token stream, which calls LexToken where
// compiled text starts, and LexLine, which lexes the rest of a directive, such as a macro body.
// Nothing here expands macros or knows keywords; a keyword is an identifier that the parser later
// compares with EqualsNoCase. Bad text leaves through Fail as an exception rather than as a token.
// Characters are cast to unsigned char because the cctype functions are undefined for negative
// values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
  // Dots belong to identifiers so that an unquoted file name (viewer.ico) is one token.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// The exception unwinds to ParseText, which stores its text, such as "app.rc:12: number too
// large", in the result.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
  throw CompileError(file + ":" + std::to_string(line) + ": " + message);
}

// pos must be inside text and not on white space; on return it is just past the token. The token's
// dir is left for the caller to fill.
Token LexToken(const std::string& text, std::size_t& pos, const std::string& file, int line) {
  Token tok;
  tok.file = file;
  tok.line = line;
  char c = text[pos];
  // Tested before identifiers, or the L of L"text" would become a name of its own.
  bool wide = (c == 'L' || c == 'l') && pos + 1 < text.size() && text[pos + 1] == '"';
  if (c == '"' || wide) {
    if (wide) ++pos;
    ++pos;
    std::string out;
    for (;;) {
      if (pos >= text.size() || text[pos] == '\n') Fail(file, line, "unterminated string");
      char ch = text[pos++];
      if (ch == '"') {
        if (pos < text.size() && text[pos] == '"') {  // "" stands for one quote
          out += '"';
          ++pos;
          continue;
        }
        break;
      }
      if (ch == '\\') {
        if (pos >= text.size() || text[pos] == '\n') Fail(file, line, "unterminated string");
        char e = text[pos++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case 'r': out += '\r'; break;
          case 'a': out += '\a'; break;
          case '0': out += '\0'; break;
          case '\\': out += '\\'; break;
          case '"': out += '"'; break;
          default: Fail(file, line, std::string("unknown escape \\") + e + " in string");
        }
        continue;
      }
      out += ch;
    }
    tok.type = Tok::String;
    tok.text = std::move(out);
    return tok;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    std::size_t start = pos;
    int base = 10;
    // A leading zero alone does not mean octal: 010 is ten. 0x with no digit after it fails the
    // digits check below.
    if (c == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
      base = 16;
      pos += 2;
    }
    long long value = 0;
    std::size_t digits = 0;
    while (pos < text.size()) {
      char d = text[pos];
      int v;
      if (std::isdigit(static_cast<unsigned char>(d))) {
        v = d - '0';
      } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(d))) {
        v = std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
      } else {
        break;
      }
      value = value * base + v;
      // Checking after each digit keeps value at most 0xFFFFFFFF before the next multiplication,
      // so long long cannot overflow.
      if (value > 0xFFFFFFFFLL) Fail(file, line, "number too large");
      ++pos;
      ++digits;
    }
    if (digits == 0) Fail(file, line, "malformed number");
    while (pos < text.size() && std::strchr("lLuU", text[pos]) != nullptr) ++pos;
    // 12ab stops here instead of becoming a number followed by a name.
    if (pos < text.size() && IsIdentChar(text[pos]))
      Fail(file, line, "malformed number '" + text.substr(start, pos + 1 - start) + "'");
    tok.type = Tok::Number;
    tok.value = value;
    tok.text = text.substr(start, pos - start);
    return tok;
  }
  if (IsIdentStart(c)) {
    std::size_t start = pos;
    while (pos < text.size() && IsIdentChar(text[pos])) ++pos;
    tok.type = Tok::Ident;
    tok.text = text.substr(start, pos - start);
    return tok;
  }
  if (std::strchr(",|+-~(){}&", c) != nullptr) {
    ++pos;
    tok.type = Tok::Punct;
    tok.text = std::string(1, c);
    return tok;
  }
  Fail(file, line, std::string("unexpected character '") + c + "'");
}

// Blank text gives an empty list, which is how a macro without a body is stored.
std::vector<Token> LexLine(const std::string& text, const std::string& file, int line) {
  std::vector<Token> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[pos]))) {
      ++pos;
      continue;
    }
    out.push_back(LexToken(text, pos, file, line));
  }
  return out;
}

// Binary mode keeps the bytes as stored, which icon files read through here need. An empty file
// succeeds with an empty string; a file that cannot be opened leaves out unchanged.
bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace rc

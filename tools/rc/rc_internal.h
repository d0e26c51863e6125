// The resource compiler's inside: tokens and their lexing (lexer.cpp), the token stream
// with the preprocessor (preprocessor.cpp), shared by the parser (parser.cpp).
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rc {

// Thrown inside the compiler only; ParseText turns it into a Result.
struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Tok { End, Ident, Number, String, Punct };

struct Token {
  Tok type = Tok::End;
  std::string text;     // identifier, decoded string, or the punctuation character
  long long value = 0;  // numbers
  std::string file;
  std::string dir;  // the directory of the file, for names the token gives
  int line = 0;
};

// Throws the CompileError "file:line: message".
[[noreturn]] void Fail(const std::string& file, int line, const std::string& message);

bool EqualsNoCase(std::string_view a, std::string_view b);
std::string Upper(std::string s);
bool IsIdentStart(char c);
bool IsIdentChar(char c);  // dots too: an unquoted file name (viewer.ico) is one token

// Lexes one token of text at pos (which points at a non-blank character). Newlines inside a
// string are an error.
Token LexToken(const std::string& text, std::size_t& pos, const std::string& file, int line);
// Every token of one line.
std::vector<Token> LexLine(const std::string& text, const std::string& file, int line);
bool ReadWholeFile(const std::string& path, std::string& out);

// The symbols a script may use without defining them (preprocessor.cpp).
const std::unordered_map<std::string, long long>& BuiltinSymbols();

// The token stream the parser reads: the script and the files it includes, with the
// preprocessor's directives carried out and macros expanded.
class Lexer {
 public:
  explicit Lexer(std::vector<std::string> includeDirs);
  ~Lexer();
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // Reads text next, before the rest of the current source. directivesOnly: a header, of
  // which only the preprocessor lines count.
  void PushSource(std::string text, std::string name, std::string dir, bool directivesOnly);
  const Token& Peek();
  Token Next();
  // Where the last token taken came from.
  const std::string& File() const;
  int Line() const;

 private:
  class Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace rc

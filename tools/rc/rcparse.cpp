#include "rcparse.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "win16/user.h"

namespace rc {

namespace {

namespace fs = std::filesystem;

// Thrown inside the compiler only; ParseText turns it into a Result.
struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The symbols a script may use without defining them: the window, control and dialog styles,
// the virtual keys and the dialog result numbers of win16/user.h, so the script and the
// platform can never disagree on a value.
const std::unordered_map<std::string, long long>& BuiltinSymbols() {
#define SYM(x) \
  { #x, static_cast < long long>(x) }
  static const std::unordered_map<std::string, long long> table = {
      SYM(WS_OVERLAPPED),
      SYM(WS_POPUP),
      SYM(WS_CHILD),
      SYM(WS_MINIMIZE),
      SYM(WS_VISIBLE),
      SYM(WS_DISABLED),
      SYM(WS_CLIPSIBLINGS),
      SYM(WS_CLIPCHILDREN),
      SYM(WS_MAXIMIZE),
      SYM(WS_CAPTION),
      SYM(WS_BORDER),
      SYM(WS_DLGFRAME),
      SYM(WS_VSCROLL),
      SYM(WS_HSCROLL),
      SYM(WS_SYSMENU),
      SYM(WS_THICKFRAME),
      SYM(WS_GROUP),
      SYM(WS_TABSTOP),
      SYM(WS_MINIMIZEBOX),
      SYM(WS_MAXIMIZEBOX),
      SYM(WS_OVERLAPPEDWINDOW),
      SYM(WS_POPUPWINDOW),
      SYM(DS_MODALFRAME),
      SYM(DS_SETFONT),
      SYM(DS_ABSALIGN),
      SYM(DS_SYSMODAL),
      SYM(DS_LOCALEDIT),
      SYM(DS_NOIDLEMSG),
      SYM(SS_LEFT),
      SYM(SS_CENTER),
      SYM(SS_RIGHT),
      SYM(SS_ICON),
      SYM(SS_BLACKRECT),
      SYM(SS_GRAYRECT),
      SYM(SS_WHITERECT),
      SYM(SS_BLACKFRAME),
      SYM(SS_GRAYFRAME),
      SYM(SS_WHITEFRAME),
      SYM(SS_SIMPLE),
      SYM(SS_LEFTNOWORDWRAP),
      SYM(SS_NOPREFIX),
      SYM(BS_PUSHBUTTON),
      SYM(BS_DEFPUSHBUTTON),
      SYM(BS_CHECKBOX),
      SYM(BS_AUTOCHECKBOX),
      SYM(BS_RADIOBUTTON),
      SYM(BS_3STATE),
      SYM(BS_AUTO3STATE),
      SYM(BS_GROUPBOX),
      SYM(BS_USERBUTTON),
      SYM(BS_AUTORADIOBUTTON),
      SYM(BS_OWNERDRAW),
      SYM(BS_LEFTTEXT),
      SYM(ES_LEFT),
      SYM(ES_CENTER),
      SYM(ES_RIGHT),
      SYM(ES_MULTILINE),
      SYM(ES_UPPERCASE),
      SYM(ES_LOWERCASE),
      SYM(ES_PASSWORD),
      SYM(ES_AUTOVSCROLL),
      SYM(ES_AUTOHSCROLL),
      SYM(ES_NOHIDESEL),
      SYM(ES_OEMCONVERT),
      SYM(ES_READONLY),
      SYM(ES_WANTRETURN),
      SYM(LBS_NOTIFY),
      SYM(LBS_SORT),
      SYM(LBS_NOREDRAW),
      SYM(LBS_MULTIPLESEL),
      SYM(LBS_OWNERDRAWFIXED),
      SYM(LBS_OWNERDRAWVARIABLE),
      SYM(LBS_HASSTRINGS),
      SYM(LBS_USETABSTOPS),
      SYM(LBS_NOINTEGRALHEIGHT),
      SYM(LBS_MULTICOLUMN),
      SYM(LBS_WANTKEYBOARDINPUT),
      SYM(LBS_EXTENDEDSEL),
      SYM(LBS_DISABLENOSCROLL),
      SYM(LBS_STANDARD),
      SYM(CBS_SIMPLE),
      SYM(CBS_DROPDOWN),
      SYM(CBS_DROPDOWNLIST),
      SYM(CBS_OWNERDRAWFIXED),
      SYM(CBS_OWNERDRAWVARIABLE),
      SYM(CBS_AUTOHSCROLL),
      SYM(CBS_OEMCONVERT),
      SYM(CBS_SORT),
      SYM(CBS_HASSTRINGS),
      SYM(CBS_NOINTEGRALHEIGHT),
      SYM(CBS_DISABLENOSCROLL),
      SYM(SBS_HORZ),
      SYM(SBS_VERT),
      SYM(VK_BACK),
      SYM(VK_TAB),
      SYM(VK_RETURN),
      SYM(VK_SHIFT),
      SYM(VK_CONTROL),
      SYM(VK_MENU),
      SYM(VK_ESCAPE),
      SYM(VK_SPACE),
      SYM(VK_PRIOR),
      SYM(VK_NEXT),
      SYM(VK_END),
      SYM(VK_HOME),
      SYM(VK_LEFT),
      SYM(VK_UP),
      SYM(VK_RIGHT),
      SYM(VK_DOWN),
      SYM(VK_INSERT),
      SYM(VK_DELETE),
      SYM(VK_F1),
      SYM(VK_F9),
      SYM(VK_F10),
      SYM(VK_F12),
      SYM(IDOK),
      SYM(IDCANCEL),
      SYM(IDABORT),
      SYM(IDRETRY),
      SYM(IDIGNORE),
      SYM(IDYES),
      SYM(IDNO),
  };
#undef SYM
  return table;
}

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

enum class Tok { End, Ident, Number, String, Punct };

struct Token {
  Tok type = Tok::End;
  std::string text;     // identifier, decoded string, or the punctuation character
  long long value = 0;  // numbers
  std::string file;
  std::string dir;  // the directory of the file, for names the token gives
  int line = 0;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
  throw CompileError(file + ":" + std::to_string(line) + ": " + message);
}

// Lexes one token of text at pos (which points at a non-blank character). Newlines inside a
// string are an error.
Token LexToken(const std::string& text, std::size_t& pos, const std::string& file, int line) {
  Token tok;
  tok.file = file;
  tok.line = line;
  char c = text[pos];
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
      if (value > 0xFFFFFFFFLL) Fail(file, line, "number too large");
      ++pos;
      ++digits;
    }
    if (digits == 0) Fail(file, line, "malformed number");
    while (pos < text.size() && std::strchr("lLuU", text[pos]) != nullptr) ++pos;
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

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// ---- The token stream: sources, the preprocessor and macro expansion ------------------------

class Lexer {
 public:
  Lexer(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {}

  void PushSource(std::string text, std::string name, std::string dir, bool directivesOnly) {
    if (sources_.size() > 16) Fail(name, 1, "#include nested too deeply");
    Source s;
    s.text = std::move(text);
    s.name = std::move(name);
    s.dir = std::move(dir);
    s.directivesOnly = directivesOnly;
    s.condDepth = conditions_.size();
    sources_.push_back(std::move(s));
  }

  // Resolves a file named by the script: relative to the current file, then the include
  // directories (the other way round for <file>).
  std::string Resolve(const std::string& name, bool angle) const {
    std::vector<std::string> dirs;
    std::string current = sources_.empty() ? std::string(".") : sources_.back().dir;
    if (!angle) dirs.push_back(current);
    dirs.insert(dirs.end(), includeDirs_.begin(), includeDirs_.end());
    if (angle) dirs.push_back(current);
    fs::path p(name);
    if (p.is_absolute()) return fs::exists(p) ? name : std::string();
    for (const auto& d : dirs) {
      fs::path candidate = fs::path(d) / p;
      if (fs::exists(candidate)) return candidate.string();
    }
    return {};
  }

  const Token& Peek() {
    if (!havePeek_) {
      peek_ = Fetch();
      havePeek_ = true;
    }
    return peek_;
  }

  Token Next() {
    Peek();
    havePeek_ = false;
    last_ = peek_;
    return peek_;
  }

  // Where to report an error about the most recent token.
  const std::string& File() const { return last_.file; }
  int Line() const { return last_.line; }

 private:
  struct Source {
    std::string text, name, dir;
    std::size_t pos = 0;
    int line = 1;
    bool directivesOnly = false;
    bool atLineStart = true;
    std::size_t condDepth = 0;
  };
  struct Condition {
    bool active;        // this branch is taken
    bool taken;         // some branch of this #if was taken
    bool parentActive;  // the enclosing region is active
    bool elseSeen;
  };

  bool Active() const { return conditions_.empty() || conditions_.back().active; }

  Token Fetch() {
    int expansions = 0;
    for (;;) {
      Token tok;
      if (!pending_.empty()) {
        tok = pending_.front();
        pending_.pop_front();
      } else {
        tok = Scan();
      }
      if (tok.type == Tok::Ident) {
        auto it = macros_.find(tok.text);
        if (it != macros_.end()) {
          if (++expansions > 256) Fail(tok.file, tok.line, "recursive macro " + tok.text);
          for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
            Token copy = *r;
            copy.file = tok.file;
            copy.line = tok.line;
            copy.dir = tok.dir;
            pending_.push_front(copy);
          }
          continue;
        }
      }
      return tok;
    }
  }

  Token Scan() {
    while (!sources_.empty()) {
      Source& s = sources_.back();
      const std::string& t = s.text;
      if (s.pos >= t.size()) {
        if (conditions_.size() != s.condDepth) Fail(s.name, s.line, "unterminated #if");
        sources_.pop_back();
        continue;
      }
      char c = t[s.pos];
      if (c == '\n') {
        ++s.line;
        ++s.pos;
        s.atLineStart = true;
        continue;
      }
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++s.pos;
        continue;
      }
      if (c == '/' && s.pos + 1 < t.size() && t[s.pos + 1] == '/') {
        while (s.pos < t.size() && t[s.pos] != '\n') ++s.pos;
        continue;
      }
      if (c == '/' && s.pos + 1 < t.size() && t[s.pos + 1] == '*') {
        SkipBlockComment(s);
        continue;
      }
      if (c == '#' && s.atLineStart) {
        Directive(s);
        continue;
      }
      s.atLineStart = false;
      if (!Active() || s.directivesOnly) {
        SkipLine(s);
        continue;
      }
      Token tok = LexToken(t, s.pos, s.name, s.line);
      tok.dir = s.dir;
      return tok;
    }
    Token end;
    end.type = Tok::End;
    end.file = last_.file;
    end.line = last_.line;
    return end;
  }

  void SkipBlockComment(Source& s) {
    int startLine = s.line;
    s.pos += 2;
    while (s.pos + 1 < s.text.size() && !(s.text[s.pos] == '*' && s.text[s.pos + 1] == '/')) {
      if (s.text[s.pos] == '\n') ++s.line;
      ++s.pos;
    }
    if (s.pos + 1 >= s.text.size()) Fail(s.name, startLine, "unterminated comment");
    s.pos += 2;
  }

  // Skips text that is not compiled (an inactive #if branch, the C++ of a header), keeping
  // track of block comments so that a '#' inside one is not taken for a directive.
  void SkipLine(Source& s) {
    while (s.pos < s.text.size() && s.text[s.pos] != '\n') {
      if (s.text[s.pos] == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '*') {
        SkipBlockComment(s);
        continue;
      }
      ++s.pos;
    }
  }

  void Directive(Source& s) {
    int line = s.line;
    std::string text;
    ++s.pos;  // '#'
    while (s.pos < s.text.size() && s.text[s.pos] != '\n') {
      if (s.text[s.pos] == '\\' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '\n') {
        s.pos += 2;
        ++s.line;
        text += ' ';
        continue;
      }
      if (s.text[s.pos] == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '/') {
        while (s.pos < s.text.size() && s.text[s.pos] != '\n') ++s.pos;
        break;
      }
      if (s.text[s.pos] == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '*') {
        SkipBlockComment(s);
        text += ' ';
        continue;
      }
      text += s.text[s.pos++];
    }
    std::size_t p = 0;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    std::size_t nameStart = p;
    while (p < text.size() && std::isalpha(static_cast<unsigned char>(text[p]))) ++p;
    std::string name = text.substr(nameStart, p - nameStart);
    std::string rest = text.substr(p);
    const std::string& file = s.name;

    auto word = [&](const std::string& r) {
      auto toks = LexLine(r, file, line);
      if (toks.size() != 1 || toks[0].type != Tok::Ident)
        Fail(file, line, "#" + name + " needs one name");
      return toks[0].text;
    };

    if (name == "ifdef" || name == "ifndef") {
      bool parent = Active();
      bool defined = parent && macros_.count(word(rest)) != 0;
      bool active = parent && (name == "ifdef" ? defined : !defined);
      conditions_.push_back({active, active, parent, false});
      return;
    }
    if (name == "if") {
      bool parent = Active();
      bool active = parent && EvaluateIf(rest, file, line);
      conditions_.push_back({active, active, parent, false});
      return;
    }
    if (name == "else" || name == "elif") {
      if (conditions_.size() <= s.condDepth) Fail(file, line, "#" + name + " without #if");
      Condition& c = conditions_.back();
      if (c.elseSeen) Fail(file, line, "#" + name + " after #else");
      bool take = c.parentActive && !c.taken && (name == "else" || EvaluateIf(rest, file, line));
      c.active = take;
      c.taken = c.taken || take;
      c.elseSeen = name == "else";
      return;
    }
    if (name == "endif") {
      if (conditions_.size() <= s.condDepth) Fail(file, line, "#endif without #if");
      conditions_.pop_back();
      return;
    }
    if (!Active()) return;
    if (name == "define") {
      std::size_t q = 0;
      while (q < rest.size() && std::isspace(static_cast<unsigned char>(rest[q]))) ++q;
      std::size_t start = q;
      while (q < rest.size() &&
             (std::isalnum(static_cast<unsigned char>(rest[q])) || rest[q] == '_'))
        ++q;
      std::string macro = rest.substr(start, q - start);
      if (macro.empty() || !IsIdentStart(macro[0])) Fail(file, line, "#define needs a name");
      if (q < rest.size() && rest[q] == '(')
        Fail(file, line, "function-like macros are not supported");
      macros_[macro] = LexLine(rest.substr(q), file, line);
      return;
    }
    if (name == "undef") {
      macros_.erase(word(rest));
      return;
    }
    if (name == "include") {
      std::size_t q = rest.find_first_not_of(" \t");
      if (q == std::string::npos) Fail(file, line, "#include needs a file name");
      char open = rest[q];
      char close = open == '<' ? '>' : '"';
      if (open != '<' && open != '"') Fail(file, line, "#include needs \"file\" or <file>");
      std::size_t end = rest.find(close, q + 1);
      if (end == std::string::npos) Fail(file, line, "unterminated #include file name");
      std::string target = rest.substr(q + 1, end - q - 1);
      std::string path = Resolve(target, open == '<');
      std::string content;
      if (path.empty() || !ReadWholeFile(path, content))
        Fail(file, line, "cannot open include file " + target);
      std::string ext = fs::path(path).extension().string();
      bool header = ext == ".h" || ext == ".hpp" || ext == ".hh";
      s.atLineStart = true;
      PushSource(std::move(content), path, fs::path(path).parent_path().string(), header);
      return;
    }
    if (name == "pragma" || name.empty()) return;
    if (name == "error") Fail(file, line, "#error" + rest);
    Fail(file, line, "unknown directive #" + name);
  }

  // #if takes a number, a macro that expands to one, or defined NAME / defined(NAME), each
  // possibly negated with '!'.
  bool EvaluateIf(const std::string& rest, const std::string& file, int line) {
    std::string r = rest;
    bool negate = false;
    std::size_t q = r.find_first_not_of(" \t");
    if (q != std::string::npos && r[q] == '!') {
      negate = true;
      r = r.substr(q + 1);
    }
    for (char& c : r)
      if (c == '(' || c == ')') c = ' ';
    auto toks = LexLine(r, file, line);
    bool value;
    if (toks.size() == 2 && toks[0].type == Tok::Ident && toks[0].text == "defined" &&
        toks[1].type == Tok::Ident) {
      value = macros_.count(toks[1].text) != 0;
    } else if (toks.size() == 1 && toks[0].type == Tok::Number) {
      value = toks[0].value != 0;
    } else if (toks.size() == 1 && toks[0].type == Tok::Ident) {
      auto it = macros_.find(toks[0].text);
      value = it != macros_.end() && it->second.size() == 1 && it->second[0].type == Tok::Number &&
              it->second[0].value != 0;
    } else {
      Fail(file, line, "#if supports a number, a macro or defined(NAME) only");
    }
    return value != negate;
  }

  std::vector<std::string> includeDirs_;
  std::vector<Source> sources_;
  std::vector<Condition> conditions_;
  std::map<std::string, std::vector<Token>> macros_;
  std::deque<Token> pending_;
  Token peek_;
  bool havePeek_ = false;
  Token last_;
};

// ---- The parser ---------------------------------------------------------------------------

class Parser {
 public:
  explicit Parser(Lexer& lex) : lex_(lex) {}

  Script Run() {
    Script script;
    while (lex_.Peek().type != Tok::End) Statement(script);
    std::sort(script.strings.begin(), script.strings.end(),
              [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; });
    return script;
  }

 private:
  [[noreturn]] void Error(const std::string& message) {
    const Token& t = lex_.Peek();
    Fail(t.file, t.line, message);
  }
  [[noreturn]] void ErrorAt(const Token& t, const std::string& message) {
    Fail(t.file, t.line, message);
  }

  bool IsKeyword(const Token& t, std::string_view kw) const {
    return t.type == Tok::Ident && EqualsNoCase(t.text, kw);
  }
  bool AcceptKeyword(std::string_view kw) {
    if (!IsKeyword(lex_.Peek(), kw)) return false;
    lex_.Next();
    return true;
  }
  bool AcceptPunct(char c) {
    const Token& t = lex_.Peek();
    if (t.type != Tok::Punct || t.text[0] != c) return false;
    lex_.Next();
    return true;
  }
  // A missing comma is reported where the comma belonged: after the last token read.
  void ExpectComma() {
    if (!AcceptPunct(',')) Fail(lex_.File(), lex_.Line(), "expected ','" + Found());
  }
  std::string Found() {
    const Token& t = lex_.Peek();
    switch (t.type) {
      case Tok::End: return " at end of file";
      case Tok::String: return " before \"" + t.text + "\"";
      default: return " before '" + t.text + "'";
    }
  }

  void Begin() {
    if (!AcceptKeyword("BEGIN") && !AcceptPunct('{')) Error("expected BEGIN" + Found());
  }
  bool AcceptEnd() { return AcceptKeyword("END") || AcceptPunct('}'); }

  void SkipMemoryOptions() {
    static const char* kOptions[] = {"PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED",    "DISCARDABLE",
                                     "PURE",    "IMPURE",     "SHARED",   "NONSHARED"};
    for (;;) {
      bool any = false;
      for (const char* o : kOptions) any = any || AcceptKeyword(o);
      if (!any) return;
    }
  }

  std::string ExpectString() {
    if (lex_.Peek().type != Tok::String) Error("expected a string" + Found());
    return lex_.Next().text;
  }

  // ---- Expressions
  long long Primary() {
    Token t = lex_.Next();
    if (t.type == Tok::Number) return t.value;
    if (t.type == Tok::Punct && t.text == "(") {
      long long v = Expr();
      if (!AcceptPunct(')')) Error("expected ')'" + Found());
      return v;
    }
    if (t.type == Tok::Punct && t.text == "-") return -Primary();
    if (t.type == Tok::Punct && t.text == "~") return ~Primary() & 0xFFFFFFFFLL;
    if (t.type == Tok::Ident) {
      const auto& table = BuiltinSymbols();
      auto it = table.find(t.text);
      if (it != table.end()) return it->second;
      ErrorAt(t, "unknown symbol " + t.text);
    }
    if (t.type == Tok::End) ErrorAt(t, "expected a number at end of file");
    ErrorAt(t, "expected a number before '" + t.text + "'");
  }
  long long Additive() {
    long long v = Primary();
    for (;;) {
      if (AcceptPunct('+'))
        v += Primary();
      else if (AcceptPunct('-'))
        v -= Primary();
      else if (AcceptPunct('&'))
        v &= Primary();
      else
        return v;
    }
  }
  long long Expr() {
    long long v = Additive();
    while (AcceptPunct('|')) v |= Additive();
    return v;
  }
  int Int(long long lo, long long hi, const char* what) {
    const Token& at = lex_.Peek();
    Token where = at;
    long long v = Expr();
    if (v < lo || v > hi)
      ErrorAt(where, std::string(what) + " " + std::to_string(v) + " out of range");
    return static_cast<int>(v);
  }
  int Coord() { return Int(-32768, 32767, "coordinate"); }
  int ControlId() {
    Token where = lex_.Peek();
    long long v = Expr();
    if (v == 0xFFFF) v = -1;  // written as an unsigned word
    if (v < -32768 || v > 65535)
      ErrorAt(where, "control number " + std::to_string(v) + " out of range");
    return static_cast<int>(v);
  }
  // A style: terms joined with '|', each possibly preceded by NOT, applied in order to base.
  std::uint32_t Style(std::uint32_t base) {
    std::uint32_t result = base;
    do {
      bool clear = AcceptKeyword("NOT");
      auto v = static_cast<std::uint32_t>(Additive());
      result = clear ? (result & ~v) : (result | v);
    } while (AcceptPunct('|'));
    return result;
  }

  std::string ResourceName(const Token& t) {
    if (t.type == Tok::Number) {
      if (t.value < 1 || t.value > 0xFFFF) ErrorAt(t, "resource number out of range");
      return "#" + std::to_string(t.value);
    }
    if (t.type == Tok::Ident || t.type == Tok::String) return Upper(t.text);
    ErrorAt(t, "expected a resource name");
  }

  // ---- Statements
  void Statement(Script& script) {
    Token first = lex_.Next();
    if (IsKeyword(first, "STRINGTABLE")) {
      StringTable(script);
      return;
    }
    if (first.type != Tok::Ident && first.type != Tok::Number && first.type != Tok::String)
      ErrorAt(first, "expected a resource statement before '" + first.text + "'");
    std::string name = ResourceName(first);
    Token type = lex_.Next();
    if (IsKeyword(type, "MENU")) {
      MenuRes(script, name, type);
    } else if (IsKeyword(type, "ACCELERATORS")) {
      Accelerators(script, name, type);
    } else if (IsKeyword(type, "ICON")) {
      IconRes(script, name, type);
    } else if (IsKeyword(type, "DIALOG")) {
      DialogRes(script, name, type);
    } else if (type.type == Tok::End) {
      ErrorAt(type, "expected a resource type after " + first.text);
    } else {
      ErrorAt(type, "unknown resource type " + type.text);
    }
  }

  void StringTable(Script& script) {
    SkipMemoryOptions();
    Begin();
    while (!AcceptEnd()) {
      Token where = lex_.Peek();
      if (where.type == Tok::End) ErrorAt(where, "STRINGTABLE without END");
      int id = Int(0, 0xFFFF, "string number");
      AcceptPunct(',');
      std::string text = ExpectString();
      if (text.size() > 255)
        ErrorAt(where, "string " + std::to_string(id) + " is longer than 255 characters");
      for (const auto& s : script.strings)
        if (s.id == static_cast<unsigned>(id))
          ErrorAt(where, "string " + std::to_string(id) + " defined twice");
      script.strings.push_back({static_cast<unsigned>(id), std::move(text)});
    }
  }

  template <typename T>
  void CheckUnique(const std::vector<T>& list, const std::string& name, const Token& at,
                   const char* kind) {
    for (const auto& r : list)
      if (r.name == name) ErrorAt(at, std::string(kind) + " " + name + " defined twice");
  }

  unsigned MenuOptions() {
    unsigned flags = 0;
    for (;;) {
      AcceptPunct(',');
      if (AcceptKeyword("GRAYED"))
        flags |= MF_GRAYED;
      else if (AcceptKeyword("INACTIVE"))
        flags |= MF_DISABLED;
      else if (AcceptKeyword("CHECKED"))
        flags |= MF_CHECKED;
      else if (AcceptKeyword("MENUBREAK"))
        flags |= MF_MENUBREAK;
      else if (AcceptKeyword("MENUBARBREAK"))
        flags |= MF_MENUBARBREAK;
      else if (AcceptKeyword("HELP"))
        flags |= MF_HELP;
      else
        return flags;
    }
  }

  std::vector<MenuItem> MenuItems() {
    std::vector<MenuItem> items;
    Begin();
    while (!AcceptEnd()) {
      Token t = lex_.Next();
      MenuItem item;
      if (IsKeyword(t, "MENUITEM")) {
        if (AcceptKeyword("SEPARATOR")) {
          item.flags = MF_SEPARATOR;
        } else {
          item.text = ExpectString();
          ExpectComma();
          item.id = Int(0, 0xFFFF, "command number");
          item.flags = MenuOptions();
        }
      } else if (IsKeyword(t, "POPUP")) {
        item.text = ExpectString();
        item.flags = MenuOptions() | MF_POPUP;
        item.popup = MenuItems();
      } else if (t.type == Tok::End) {
        ErrorAt(t, "menu without END");
      } else {
        ErrorAt(t, "expected MENUITEM or POPUP before '" + t.text + "'");
      }
      items.push_back(std::move(item));
    }
    return items;
  }

  void MenuRes(Script& script, const std::string& name, const Token& at) {
    CheckUnique(script.menus, name, at, "menu");
    SkipMemoryOptions();
    Menu m;
    m.name = name;
    m.items = MenuItems();
    script.menus.push_back(std::move(m));
  }

  void Accelerators(Script& script, const std::string& name, const Token& at) {
    CheckUnique(script.accelerators, name, at, "accelerator table");
    SkipMemoryOptions();
    AccelTable table;
    table.name = name;
    Begin();
    while (!AcceptEnd()) {
      Token where = lex_.Peek();
      if (where.type == Tok::End) ErrorAt(where, "ACCELERATORS without END");
      Accel a;
      bool fromString = false;
      if (where.type == Tok::String) {
        std::string s = lex_.Next().text;
        fromString = true;
        if (s.size() == 2 && s[0] == '^') {
          char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])));
          if (c < '@' || c > '_') ErrorAt(where, "bad control character ^" + s.substr(1));
          a.key = static_cast<unsigned>(c - '@');
        } else if (s.size() == 1) {
          a.key = static_cast<unsigned char>(s[0]);
        } else {
          ErrorAt(where, "an accelerator key is one character or ^ and a character");
        }
      } else {
        a.key = static_cast<unsigned>(Int(0, 0xFFFF, "key"));
      }
      ExpectComma();
      a.command = static_cast<unsigned>(Int(0, 0xFFFF, "command number"));
      for (;;) {
        AcceptPunct(',');
        if (AcceptKeyword("VIRTKEY"))
          a.flags |= FVIRTKEY;
        else if (AcceptKeyword("ASCII"))
          a.flags &= ~static_cast<unsigned>(FVIRTKEY);
        else if (AcceptKeyword("NOINVERT"))
          a.flags |= FNOINVERT;
        else if (AcceptKeyword("SHIFT"))
          a.flags |= FSHIFT;
        else if (AcceptKeyword("CONTROL"))
          a.flags |= FCONTROL;
        else if (AcceptKeyword("ALT"))
          a.flags |= FALT;
        else
          break;
      }
      if (fromString && (a.flags & FVIRTKEY))
        a.key = static_cast<unsigned>(std::toupper(static_cast<int>(a.key)));
      table.entries.push_back(a);
    }
    script.accelerators.push_back(std::move(table));
  }

  void IconRes(Script& script, const std::string& name, const Token& at) {
    CheckUnique(script.icons, name, at, "icon");
    SkipMemoryOptions();
    Token file = lex_.Next();
    if (file.type != Tok::String && file.type != Tok::Ident)
      ErrorAt(file, "ICON needs a file name");
    const std::string& dir = file.dir;
    std::string path;
    fs::path p(file.text);
    if (p.is_absolute()) {
      path = file.text;
    } else if (fs::exists(fs::path(dir) / p)) {
      path = (fs::path(dir) / p).string();
    }
    std::string content;
    if (path.empty() || !ReadWholeFile(path, content))
      ErrorAt(file, "cannot open icon file " + file.text);
    Icon icon;
    icon.name = name;
    std::string error;
    if (!DecodeIcon(std::vector<std::uint8_t>(content.begin(), content.end()), icon, error))
      ErrorAt(file, file.text + ": " + error);
    script.icons.push_back(std::move(icon));
  }

  // The controls' classes and default styles, as the classic compiler gives them; WS_CHILD
  // and WS_VISIBLE are added to every control.
  struct ControlKind {
    const char* keyword;
    const char* className;
    std::uint32_t style;
    bool hasText;
  };
  static const ControlKind* FindControlKind(const Token& t) {
    static const ControlKind kKinds[] = {
        {"LTEXT", "static", SS_LEFT | WS_GROUP, true},
        {"CTEXT", "static", SS_CENTER | WS_GROUP, true},
        {"RTEXT", "static", SS_RIGHT | WS_GROUP, true},
        {"ICON", "static", SS_ICON, true},
        {"GROUPBOX", "button", BS_GROUPBOX, true},
        {"PUSHBUTTON", "button", BS_PUSHBUTTON | WS_TABSTOP, true},
        {"DEFPUSHBUTTON", "button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
        {"CHECKBOX", "button", BS_CHECKBOX | WS_TABSTOP, true},
        {"AUTOCHECKBOX", "button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
        {"RADIOBUTTON", "button", BS_RADIOBUTTON, true},
        {"AUTORADIOBUTTON", "button", BS_AUTORADIOBUTTON, true},
        {"EDITTEXT", "edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
        {"LISTBOX", "listbox", LBS_NOTIFY | WS_BORDER, false},
        {"COMBOBOX", "combobox", WS_TABSTOP, false},  // CBS_SIMPLE unless a kind is given
        {"SCROLLBAR", "scrollbar", SBS_HORZ, false},
    };
    if (t.type != Tok::Ident) return nullptr;
    for (const auto& k : kKinds)
      if (EqualsNoCase(t.text, k.keyword)) return &k;
    return nullptr;
  }

  static std::string ClassName(const std::string& name) {
    static const char* kPredefined[] = {"button",  "static",   "edit",
                                        "listbox", "combobox", "scrollbar"};
    for (const char* p : kPredefined)
      if (EqualsNoCase(name, p)) return p;
    return name;
  }

  Control ControlStatement(const Token& t) {
    constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
    Control c;
    if (IsKeyword(t, "CONTROL")) {
      c.text = ExpectString();
      ExpectComma();
      c.id = ControlId();
      ExpectComma();
      Token cls = lex_.Next();
      if (cls.type != Tok::String && cls.type != Tok::Ident)
        ErrorAt(cls, "CONTROL needs a class name");
      c.className = ClassName(cls.text);
      ExpectComma();
      c.style = Style(kChild);
      ExpectComma();
      c.x = Coord();
      ExpectComma();
      c.y = Coord();
      ExpectComma();
      c.cx = Coord();
      ExpectComma();
      c.cy = Coord();
      return c;
    }
    const ControlKind* kind = FindControlKind(t);
    if (kind == nullptr) {
      if (t.type == Tok::End) ErrorAt(t, "dialog without END");
      ErrorAt(t, "unknown control statement " + t.text);
    }
    c.className = kind->className;
    bool isIcon = EqualsNoCase(t.text, "ICON");
    if (kind->hasText) {
      Token text = lex_.Next();
      if (text.type == Tok::String)
        c.text = text.text;
      else if (isIcon && (text.type == Tok::Ident || text.type == Tok::Number))
        c.text = ResourceName(text);
      else
        ErrorAt(text, std::string(kind->keyword) + " needs a text");
      ExpectComma();
    }
    c.id = ControlId();
    ExpectComma();
    c.x = Coord();
    ExpectComma();
    c.y = Coord();
    c.style = kChild | kind->style;
    if (isIcon) {
      // ICON takes its size and style optionally.
      if (AcceptPunct(',')) {
        c.cx = Coord();
        ExpectComma();
        c.cy = Coord();
        if (AcceptPunct(',')) c.style = Style(c.style);
      }
      return c;
    }
    ExpectComma();
    c.cx = Coord();
    ExpectComma();
    c.cy = Coord();
    if (AcceptPunct(',')) c.style = Style(c.style);
    if (c.className == std::string("combobox") && (c.style & 0x3) == 0) c.style |= CBS_SIMPLE;
    return c;
  }

  void DialogRes(Script& script, const std::string& name, const Token& at) {
    CheckUnique(script.dialogs, name, at, "dialog");
    SkipMemoryOptions();
    Dialog d;
    d.name = name;
    d.x = Coord();
    ExpectComma();
    d.y = Coord();
    ExpectComma();
    d.cx = Coord();
    ExpectComma();
    d.cy = Coord();
    bool styled = false;
    for (;;) {
      if (AcceptKeyword("STYLE")) {
        d.style = Style(0);
        styled = true;
      } else if (AcceptKeyword("CAPTION")) {
        d.caption = ExpectString();
      } else if (AcceptKeyword("FONT")) {
        d.pointSize = Int(1, 255, "point size");
        ExpectComma();
        d.faceName = ExpectString();
        if (d.faceName.empty()) Error("FONT needs a face name");
      } else if (AcceptKeyword("MENU")) {
        d.menu = ResourceName(lex_.Next());
      } else if (AcceptKeyword("CLASS")) {
        d.className = ExpectString();
      } else {
        break;
      }
    }
    if (!styled) d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    if (!d.caption.empty()) d.style |= WS_CAPTION;
    if (d.pointSize != 0) d.style |= DS_SETFONT;
    Begin();
    while (!AcceptEnd()) d.controls.push_back(ControlStatement(lex_.Next()));
    script.dialogs.push_back(std::move(d));
  }

  Lexer& lex_;
};

// ---- Output ----------------------------------------------------------------------------------

std::string CString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

void EmitMenuItems(std::ostringstream& out, const std::vector<MenuItem>& items,
                   const std::string& symbol) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].popup.empty())
      EmitMenuItems(out, items[i].popup, symbol + "_" + std::to_string(i));
  out << "const MenuItemResource " << symbol << "[] = {\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& it = items[i];
    out << "    {" << CString(it.text) << ", " << it.id << ", 0x" << std::hex << it.flags
        << std::dec << ", ";
    if (it.popup.empty())
      out << "nullptr, 0";
    else
      out << symbol << "_" << i << ", " << it.popup.size();
    out << "},\n";
  }
  out << "};\n";
}

}  // namespace

bool DecodeIcon(const std::vector<std::uint8_t>& b, Icon& icon, std::string& error) {
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(b[at] | b[at + 1] << 8); };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
  };
  if (b.size() < 6 || u16(0) != 0 || u16(2) != 1) {
    error = "not an icon file";
    return false;
  }
  unsigned count = u16(4);
  if (b.size() < 6 + 16 * static_cast<std::size_t>(count)) {
    error = "icon directory is cut short";
    return false;
  }
  for (unsigned i = 0; i < count; ++i) {
    std::size_t e = 6 + 16 * i;
    if (b[e] != kIconSize || b[e + 1] != kIconSize) continue;
    std::size_t size = u32(e + 8);
    std::size_t offset = u32(e + 12);
    if (offset > b.size() || size > b.size() - offset) {
      error = "icon image lies outside the file";
      return false;
    }
    // A 40-byte header, 16 colours, the 4-bit colour image and the 1-bit mask, rows
    // bottom-up and each padded to four bytes.
    constexpr std::size_t kColorRow = kIconSize / 2;
    constexpr std::size_t kMaskRow = kIconSize / 8;
    constexpr std::size_t kNeeded = 40 + 16 * 4 + kColorRow * kIconSize + kMaskRow * kIconSize;
    if (size < kNeeded) {
      error = "icon image is cut short";
      return false;
    }
    std::size_t h = offset;
    if (u32(h) != 40 || u32(h + 4) != kIconSize || u32(h + 8) != 2 * kIconSize ||
        u16(h + 12) != 1 || u16(h + 14) != 4 || u32(h + 16) != 0) {
      error = "the 32x32 image is not an uncompressed 16-colour bitmap";
      return false;
    }
    std::uint32_t used = u32(h + 32);
    if (used != 0 && used != 16) {
      error = "the 32x32 image does not have 16 colours";
      return false;
    }
    std::size_t pal = h + 40;
    for (int c = 0; c < 16; ++c) {
      std::size_t q = pal + 4 * c;
      icon.colors[c] = static_cast<std::uint32_t>(b[q + 2]) << 16 |
                       static_cast<std::uint32_t>(b[q + 1]) << 8 | b[q];
    }
    std::size_t xorBits = pal + 64;
    std::size_t andBits = xorBits + kColorRow * kIconSize;
    for (int y = 0; y < kIconSize; ++y) {
      std::size_t row = static_cast<std::size_t>(kIconSize - 1 - y);
      for (int x = 0; x < kIconSize; ++x) {
        std::uint8_t byte = b[xorBits + row * kColorRow + x / 2];
        icon.pixels[y * kIconSize + x] = (x % 2 == 0) ? byte >> 4 : byte & 0x0F;
        std::uint8_t m = b[andBits + row * kMaskRow + x / 8];
        icon.mask[y * kIconSize + x] = (m >> (7 - x % 8)) & 1;
      }
    }
    return true;
  }
  error = "no 32x32 image in the icon file";
  return false;
}

Result ParseText(const std::string& text, const std::string& fileName, const std::string& baseDir,
                 const std::vector<std::string>& includeDirs) {
  Result result;
  try {
    Lexer lexer(includeDirs);
    lexer.PushSource(text, fileName, baseDir, false);
    Parser parser(lexer);
    result.script = parser.Run();
    result.ok = true;
  } catch (const CompileError& e) {
    result.error = e.what();
  }
  return result;
}

Result ParseFile(const std::string& path, const std::vector<std::string>& includeDirs) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    Result r;
    r.error = path + ": cannot open resource script";
    return r;
  }
  std::string dir = fs::path(path).parent_path().string();
  return ParseText(text, path, dir.empty() ? "." : dir, includeDirs);
}

std::string EmitCpp(const Script& script, const std::string& sourceName) {
  std::ostringstream out;
  out << "// Generated by qw_rc from " << sourceName << ". Do not edit.\n"
      << "#include \"win16/resdata.h\"\n\nnamespace plat::res {\nnamespace {\n\n";

  if (!script.strings.empty()) {
    out << "const StringResource kStrings[] = {\n";
    for (const auto& s : script.strings)
      out << "    {" << s.id << ", " << CString(s.text) << "},\n";
    out << "};\n\n";
  }
  for (std::size_t m = 0; m < script.menus.size(); ++m)
    EmitMenuItems(out, script.menus[m].items, "kMenu" + std::to_string(m));
  if (!script.menus.empty()) {
    out << "const MenuResource kMenus[] = {\n";
    for (std::size_t m = 0; m < script.menus.size(); ++m)
      out << "    {" << CString(script.menus[m].name) << ", kMenu" << m << ", "
          << script.menus[m].items.size() << "},\n";
    out << "};\n\n";
  }
  for (std::size_t a = 0; a < script.accelerators.size(); ++a) {
    out << "const AccelResource kAccel" << a << "[] = {\n";
    for (const auto& e : script.accelerators[a].entries)
      out << "    {0x" << std::hex << e.flags << ", 0x" << e.key << std::dec << ", " << e.command
          << "},\n";
    if (script.accelerators[a].entries.empty()) out << "    {0, 0, 0},\n";
    out << "};\n";
  }
  if (!script.accelerators.empty()) {
    out << "const AccelTableResource kAccelTables[] = {\n";
    for (std::size_t a = 0; a < script.accelerators.size(); ++a)
      out << "    {" << CString(script.accelerators[a].name) << ", kAccel" << a << ", "
          << script.accelerators[a].entries.size() << "},\n";
    out << "};\n\n";
  }
  if (!script.icons.empty()) {
    out << "const IconResource kIcons[] = {\n";
    for (const auto& icon : script.icons) {
      out << "    {" << CString(icon.name) << ",\n     {";
      for (int c = 0; c < 16; ++c)
        out << (c ? ", " : "") << "0x" << std::hex << icon.colors[c] << std::dec;
      out << "},\n     {";
      for (std::size_t p = 0; p < icon.pixels.size(); ++p)
        out << (p ? (p % 32 == 0 ? ",\n      " : ",") : "") << int{icon.pixels[p]};
      out << "},\n     {";
      for (std::size_t p = 0; p < icon.mask.size(); ++p)
        out << (p ? (p % 32 == 0 ? ",\n      " : ",") : "") << int{icon.mask[p]};
      out << "}},\n";
    }
    out << "};\n\n";
  }
  for (std::size_t d = 0; d < script.dialogs.size(); ++d) {
    const Dialog& dlg = script.dialogs[d];
    if (dlg.controls.empty()) continue;
    out << "const DialogControl kDialog" << d << "[] = {\n";
    for (const auto& c : dlg.controls)
      out << "    {" << CString(c.className) << ", " << CString(c.text) << ", " << c.id << ", "
          << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << ", 0x" << std::hex << c.style
          << std::dec << "},\n";
    out << "};\n";
  }
  if (!script.dialogs.empty()) {
    out << "const DialogTemplate kDialogs[] = {\n";
    for (std::size_t d = 0; d < script.dialogs.size(); ++d) {
      const Dialog& dlg = script.dialogs[d];
      out << "    {" << CString(dlg.name) << ", 0x" << std::hex << dlg.style << std::dec << ", "
          << dlg.x << ", " << dlg.y << ", " << dlg.cx << ", " << dlg.cy << ", "
          << CString(dlg.caption) << ", " << CString(dlg.menu) << ", " << CString(dlg.className)
          << ", " << dlg.pointSize << ", " << CString(dlg.faceName) << ", ";
      if (dlg.controls.empty())
        out << "nullptr, 0";
      else
        out << "kDialog" << d << ", " << dlg.controls.size();
      out << "},\n";
    }
    out << "};\n\n";
  }
  out << "}  // namespace\n\nconst ModuleResources kModule = {\n";
  auto table = [&](bool any, const char* sym, std::size_t n) {
    if (any)
      out << "    " << sym << ", " << n << ",\n";
    else
      out << "    nullptr, 0,\n";
  };
  table(!script.strings.empty(), "kStrings", script.strings.size());
  table(!script.menus.empty(), "kMenus", script.menus.size());
  table(!script.accelerators.empty(), "kAccelTables", script.accelerators.size());
  table(!script.icons.empty(), "kIcons", script.icons.size());
  table(!script.dialogs.empty(), "kDialogs", script.dialogs.size());
  out << "};\n\n}  // namespace plat::res\n";
  return out.str();
}

}  // namespace rc

// The resource compiler's token stream: sources (the script and what it includes), the
// preprocessor (#include, #define, #undef, #ifdef/#ifndef/#if/#else/#endif, comments) and
// macro expansion, over the lexer.
#include <deque>
#include <filesystem>
#include <map>

#include "rc_internal.h"
#include "win16/user.h"

namespace rc {

namespace fs = std::filesystem;

// The symbols a script may use without defining them: the window, control and dialog styles,
// the virtual keys and the dialog result numbers of win16/user.h, so the script and the
// platform can never disagree on a value.
const std::unordered_map<std::string, long long>& BuiltinSymbols() {
// The # operator takes the name as written, before any macro expansion, so key and value come from
// one spelling.
#define SYM(x) \
  { #x, static_cast < long long>(x) }
  // Built on the first call and then shared by reference. These names are not script macros:
  // #ifdef WS_CHILD is false unless the script defines it.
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

// Delivers the script's tokens with comments removed, directives carried out and macros expanded.
// Peek and Next go through Fetch, which takes pending macro tokens first and otherwise calls Scan;
// Scan reads the innermost open source and hands # lines to Directive. sources_ is a stack, so an
// included file is read to its end before its includer goes on. Conditions share one stack across
// the sources, with condDepth marking where each source's own begin. Since directives run while a
// token is fetched, a Peek may already define macros or open a file.
class Lexer::Stream {
 public:
  explicit Stream(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {}

  void PushSource(std::string text, std::string name, std::string dir, bool directivesOnly) {
    // Also stops a file that includes itself without a guard.
    if (sources_.size() > 16) Fail(name, 1, "#include nested too deeply");
    Source s;
    s.text = std::move(text);
    s.name = std::move(name);
    s.dir = std::move(dir);
    s.directivesOnly = directivesOnly;
    // Conditions below this depth belong to the including file; #else, #endif and the end-of-file
    // check in Scan leave them alone.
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
    // An absolute path skips the search. Not found is reported as an empty string, here and at the
    // end.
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
    // Set here and not in Peek, so errors can name the last token taken even when a later one has
    // been looked at.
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
    // Stays true while the line has shown only white space and comments; a # counts as a directive
    // only then.
    bool atLineStart = true;
    std::size_t condDepth = 0;
  };
  struct Condition {
    bool active;        // this branch is taken
    bool taken;         // some branch of this #if was taken
    bool parentActive;  // the enclosing region is active
    bool elseSeen;
  };

  // A condition inside an inactive one is inactive too, so looking at the top entry is enough.
  bool Active() const { return conditions_.empty() || conditions_.back().active; }

  // With A defined as B + 1 and B as 2, fetching A queues B, + and 1, then replaces B and returns
  // 2; + and 1 follow on later calls. A macro with an empty body simply disappears.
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
          // The count covers one call; #define A A would otherwise loop here forever.
          if (++expansions > 256) Fail(tok.file, tok.line, "recursive macro " + tok.text);
          // Pushed from last to first so that the body comes out in its written order.
          for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
            Token copy = *r;
            // The copy takes the place of use: errors then point at the line that used the macro,
            // and a relative icon path starts from that file's directory.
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

  // Each step consumes text or changes the stack, then starts over with the current top source,
  // because Directive may push one and leave s and t dangling. Once no source is left, further
  // calls return End again.
  Token Scan() {
    while (!sources_.empty()) {
      Source& s = sources_.back();
      const std::string& t = s.text;
      if (s.pos >= t.size()) {
        // An #if has to be closed in the file that opened it.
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
      // In compiled text, a # later in the line is left to the lexer, which rejects it.
      if (c == '#' && s.atLineStart) {
        Directive(s);
        continue;
      }
      s.atLineStart = false;
      // Directives are handled above this test, so an inactive branch can find its #endif and a
      // header can supply its #defines.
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
    // The end has no text of its own to point at, so it takes the place of the last token read.
    end.file = last_.file;
    end.line = last_.line;
    return end;
  }

  void SkipBlockComment(Source& s) {
    // Kept because the error should name where the comment opens, not the end of the file.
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

  // Gathers the logical line first: a backslash at the line end joins the next line, and comments
  // drop out. Conditionals are handled before the Active test, since skipped text still has to
  // keep its nesting. s.pos ends on the newline or the end of the text, so reading resumes with
  // the next line.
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
      // LexLine does not expand macros, so the name itself is what gets looked up.
      auto toks = LexLine(r, file, line);
      if (toks.size() != 1 || toks[0].type != Tok::Ident)
        Fail(file, line, "#" + name + " needs one name");
      return toks[0].text;
    };

    if (name == "ifdef" || name == "ifndef") {
      bool parent = Active();
      // The name is read only in an active region; inside skipped text a malformed one is no
      // error.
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
      // For #if 0, #elif 1, #else, the #elif takes its branch and sets taken, so the #else stays
      // off. After a taken branch the #elif expression is not even evaluated.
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
    // Past this point nothing acts in skipped text, not even #error or an unknown directive.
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
      // Only a parenthesis right after the name is refused: #define X (1) has a space and is a
      // plain macro.
      if (q < rest.size() && rest[q] == '(')
        Fail(file, line, "function-like macros are not supported");
      // The body is stored unexpanded, so names in it take the meaning they have when the macro is
      // used. An include guard stores an empty body and still counts as defined.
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
      // Headers yield directives only: their #defines become known while the C++ declarations are
      // skipped.
      bool header = ext == ".h" || ext == ".hpp" || ext == ".hh";
      s.atLineStart = true;
      // This may move the storage of sources_, so s and file must not be used afterwards.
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
    // Makes defined(NAME) and defined NAME lex to the same two tokens.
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
      // An undefined name counts as false, and so does a macro whose body is not a single number.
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

Lexer::Lexer(std::vector<std::string> includeDirs)
    : stream_(std::make_unique<Stream>(std::move(includeDirs))) {}
// Defined here, where Stream is complete, because unique_ptr needs the full type to delete it.
Lexer::~Lexer() = default;

void Lexer::PushSource(std::string text, std::string name, std::string dir, bool directivesOnly) {
  stream_->PushSource(std::move(text), std::move(name), std::move(dir), directivesOnly);
}
// The reference is to the one lookahead slot, which the next fetch overwrites; copy the token to
// keep it longer.
const Token& Lexer::Peek() {
  return stream_->Peek();
}
Token Lexer::Next() {
  return stream_->Next();
}
const std::string& Lexer::File() const {
  return stream_->File();
}
int Lexer::Line() const {
  return stream_->Line();
}

}  // namespace rc

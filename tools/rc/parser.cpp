// The resource compiler's parser: the statements of a script (STRINGTABLE, MENU,
// ACCELERATORS, ICON, DIALOG) into the model of rcparse.h.
#include <algorithm>
#include <filesystem>

#include "rc_internal.h"
#include "rcparse.h"
#include "win16/user.h"

namespace rc {

namespace {

namespace fs = std::filesystem;

// Reads a script by recursive descent with one token of lookahead: Run takes statements until the
// end token, Statement picks a method by the resource type, and that method appends what it read
// to the Script. The Lexer has already resolved macros and includes, so the names left for
// expressions are built-in symbols. The Accept methods consume a token only when it matches; the
// Expect methods throw when it does not. The first error ends the whole parse, so no method
// repairs its state. Peek returns a reference to the lookahead, which must be copied before
// reading on.
class Parser {
 public:
  explicit Parser(Lexer& lex) : lex_(lex) {}

  Script Run() {
    Script script;
    while (lex_.Peek().type != Tok::End) Statement(script);
    // StringTable refuses duplicate ids, so this order is fully determined however the tables were
    // arranged.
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

  // A quoted "END" is a string token and so is not a keyword.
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
    // Peeking in AcceptPunct and Found leaves File and Line on the last token taken by Next.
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
      // The short circuit takes at most one option in each pass, so the outer loop repeats until a
      // pass finds none.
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
    // The sign binds to the one operand after it: -1 + 3 is 2.
    if (t.type == Tok::Punct && t.text == "-") return -Primary();
    // The mask keeps the result a 32-bit value: ~0 is 0xFFFFFFFF, not -1.
    if (t.type == Tok::Punct && t.text == "~") return ~Primary() & 0xFFFFFFFFLL;
    if (t.type == Tok::Ident) {
      // Matched with case, unlike the keywords; a macro of the same name has already replaced the
      // symbol in the token stream.
      const auto& table = BuiltinSymbols();
      auto it = table.find(t.text);
      if (it != table.end()) return it->second;
      ErrorAt(t, "unknown symbol " + t.text);
    }
    if (t.type == Tok::End) ErrorAt(t, "expected a number at end of file");
    ErrorAt(t, "expected a number before '" + t.text + "'");
  }
  // +, - and & share one level and apply from left to right: 6 & 3 + 1 is 3, since 6 & 3 gives 2
  // first. | is left to Expr and Style.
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
  // The limits are inclusive and must fit in an int, as the result is cast to one. The first token
  // is copied before Expr reads on, so the error points at the start of the expression.
  int Int(long long lo, long long hi, const char* what) {
    const Token& at = lex_.Peek();
    Token where = at;
    long long v = Expr();
    if (v < lo || v > hi)
      ErrorAt(where, std::string(what) + " " + std::to_string(v) + " out of range");
    return static_cast<int>(v);
  }
  int Coord() { return Int(-32768, 32767, "coordinate"); }
  // Both spellings of minus one end up as -1; 40000 stays 40000, because only 0xFFFF is converted.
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
    // Additive is used instead of Expr so that each | returns here and NOT covers just its own
    // term. From WS_CHILD | WS_VISIBLE, the text NOT WS_VISIBLE | WS_BORDER gives WS_CHILD |
    // WS_BORDER.
    std::uint32_t result = base;
    do {
      bool clear = AcceptKeyword("NOT");
      auto v = static_cast<std::uint32_t>(Additive());
      result = clear ? (result & ~v) : (result | v);
    } while (AcceptPunct('|'));
    return result;
  }

  // Numbers become text such as #12 and names become upper case, so resource names can later be
  // compared exactly.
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
    // STRINGTABLE has no name in front, so it is tested before the first token is taken as one.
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
      // Counted after escapes are resolved; 255 passes, 256 does not.
      if (text.size() > 255)
        ErrorAt(where, "string " + std::to_string(id) + " is longer than 255 characters");
      // The list holds the strings of earlier tables too, so a number is unique across the whole
      // script.
      for (const auto& s : script.strings)
        if (s.id == static_cast<unsigned>(id))
          ErrorAt(where, "string " + std::to_string(id) + " defined twice");
      script.strings.push_back({static_cast<unsigned>(id), std::move(text)});
    }
  }

  // Each resource kind has its own list, so a menu and a dialog may share a name.
  template <typename T>
  void CheckUnique(const std::vector<T>& list, const std::string& name, const Token& at,
                   const char* kind) {
    for (const auto& r : list)
      if (r.name == name) ErrorAt(at, std::string(kind) + " " + name + " defined twice");
  }

  // Options may follow each other with or without a comma, and each sets its bit: CHECKED, GRAYED
  // gives MF_CHECKED | MF_GRAYED. The first token that is no option stays unread for the caller.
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

  // Calls itself for each POPUP, so nested blocks become nested popup vectors. The end token
  // throws inside the loop; without that, a missing END would never stop it.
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
        // A popup has no command number in the script, and its options come before its block.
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
        // ^A and ^a give 1 and ^_ gives 31, the distance from '@'.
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
        // A numeric key, such as VK_F1, does not set FVIRTKEY by itself; the VIRTKEY option does.
        a.key = static_cast<unsigned>(Int(0, 0xFFFF, "key"));
      }
      ExpectComma();
      a.command = static_cast<unsigned>(Int(0, 0xFFFF, "command number"));
      // Options act in the order written, so ASCII after VIRTKEY clears the flag again.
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
      // Virtual key codes of letters are the upper-case characters, so "a" with VIRTKEY becomes
      // 65. This has to wait until the options are read; without VIRTKEY the case is kept.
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
    // The directory of the source that named the icon, which for an included script is the
    // included file's own. The include directories are not searched.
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
    // When false, as for EDITTEXT, the statement goes straight to the control number.
    bool hasText;
  };
  // The returned pointer stays valid, as the table is static. Null covers tokens that are no
  // identifier as well as unknown names.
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

  // Folds Button or BUTTON to the lower-case name that the table above uses; a class outside the
  // list keeps its spelling.
  static std::string ClassName(const std::string& name) {
    static const char* kPredefined[] = {"button",  "static",   "edit",
                                        "listbox", "combobox", "scrollbar"};
    for (const char* p : kPredefined)
      if (EqualsNoCase(name, p)) return p;
    return name;
  }

  // There are two layouts. CONTROL gives text, id, class, style, position and size; the keyword
  // forms take class and default style from the table and put an optional style last. The caller
  // has already taken the first token.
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
      // The loop in DialogRes relies on this to stop when the script ends inside a dialog.
      if (t.type == Tok::End) ErrorAt(t, "dialog without END");
      ErrorAt(t, "unknown control statement " + t.text);
    }
    c.className = kind->className;
    bool isIcon = EqualsNoCase(t.text, "ICON");
    if (kind->hasText) {
      // Only ICON accepts a name or number here, since its text names an icon resource: 12 becomes
      // #12.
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
    // An explicit style is added to these defaults; dropping one takes NOT, as in NOT WS_TABSTOP.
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
    // Added only after the explicit style is known: as a table default, CBS_SIMPLE (1) would turn
    // CBS_DROPDOWN (2) into CBS_DROPDOWNLIST (3).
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
    // These clauses may come in any order or be missing; one that is repeated replaces the earlier
    // value.
    for (;;) {
      if (AcceptKeyword("STYLE")) {
        // Starts from 0, so a written STYLE replaces the default below entirely.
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
    // Done after the loop so that CAPTION and STYLE work in either order.
    if (!d.caption.empty()) d.style |= WS_CAPTION;
    if (d.pointSize != 0) d.style |= DS_SETFONT;
    Begin();
    while (!AcceptEnd()) d.controls.push_back(ControlStatement(lex_.Next()));
    script.dialogs.push_back(std::move(d));
  }

  // Not owned; the lexer must outlive the parser, as it does in ParseText.
  Lexer& lex_;
};

}  // namespace

// Turns the first CompileError into result.error, which then carries file and line. script and ok
// are set only when the whole script has parsed; other exceptions pass through.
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
  // A bare name such as app.rc has an empty parent path, which becomes the current directory.
  std::string dir = fs::path(path).parent_path().string();
  return ParseText(text, path, dir.empty() ? "." : dir, includeDirs);
}

}  // namespace rc

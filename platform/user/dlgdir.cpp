// Directory listings in dialogs: DlgDirList and DlgDirListComboBox fill a list box or a
// combo box from the DOS view of the host (kernel/dosfs), DlgDirSelect and
// DlgDirSelectComboBox read the chosen item back.
//
// A listing names files as the DOS layer shows them (lower case, or a short alias for a name
// a DOS list cannot carry), directories as "[name]" and drives as "[-x-]". A host name with a
// leading dot is hidden; a file this user cannot write is read-only. Patterns match the
// listed name: the part before its last dot against the pattern's part before its last dot,
// the extension against the pattern's extension, '*' standing for any run of characters and
// '?' for one. A pattern without a dot matches any extension ("*" lists every name), so
// "*.*" and "*" are the same; "*." lists the names without an extension. Directories are
// matched like files; "[..]" is listed below every root, whatever the pattern, as the way up.
#include <optional>
#include <string>
#include <string_view>

#include "core/bounded.h"
#include "kernel/dosfs.h"
#include "user/dialog_internal.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace {

constexpr char kAllFiles[] = "*.*";

struct ListMessages {
  UINT reset;
  UINT add;
  UINT getCurSel;
  UINT getTextLen;
  UINT getText;
};
constexpr ListMessages kListBox = {LB_RESETCONTENT, LB_ADDSTRING, LB_GETCURSEL, LB_GETTEXTLEN,
                                   LB_GETTEXT};
constexpr ListMessages kComboBox = {CB_RESETCONTENT, CB_ADDSTRING, CB_GETCURSEL,
                                    CB_GETLBTEXTLEN, CB_GETLBTEXT};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

// '*' any run, '?' one character; iterative, so a long pattern cannot take long.
bool Glob(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name,
                                                             std::string_view noDot) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, noDot};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool Matches(std::string_view pattern, std::string_view name) {
  auto [patternBase, patternExt] = SplitExtension(pattern, "*");
  auto [base, ext] = SplitExtension(name, "");
  return Glob(patternBase, base) && Glob(patternExt, ext);
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// pathSpec taken apart: the directory to enter (may be empty) and the pattern.
struct ListPath {
  std::string dir;
  std::string pattern;
};

ListPath SplitListPath(std::string_view path) {
  if (path.empty()) return {"", kAllFiles};
  const std::size_t cut = path.find_last_of("\\:");
  std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  std::string_view dir = cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut + 1);
  // A path without a wildcard that names a directory lists all of that directory.
  if (!last.empty() && !HasWildcard(last)) {
    if (plat::dosfs::ListDirectory(path)) return {std::string(path), kAllFiles};
  }
  return {std::string(dir), last.empty() ? kAllFiles : Lowered(last)};
}

// "c:\gifs\" names the directory itself; the root keeps its backslash.
std::string WithoutTrailingBackslash(std::string path) {
  if (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
  return path;
}

// Makes dir (with its drive, if any) current; false when it names nothing reachable.
bool Enter(const std::string& dir) {
  if (dir.empty()) return true;
  if (dir.size() >= 2 && dir[1] == ':') {
    const int drive = Lower(dir[0]) - 'a';
    if (!plat::dosfs::DriveExists(drive)) return false;
    if (dir.size() == 2) return plat::dosfs::SelectDrive(drive);
  }
  std::string path = WithoutTrailingBackslash(dir);
  if (!plat::dosfs::ChangeDirectory(path)) return false;
  if (path.size() >= 2 && path[1] == ':') plat::dosfs::SelectDrive(Lower(path[0]) - 'a');
  return true;
}

std::string CurrentDirText() {
  const int drive = plat::dosfs::CurrentDrive();
  std::string text;
  text += static_cast<char>('a' + drive);
  text += ":\\";
  text += Lowered(plat::dosfs::CurrentDirectory(drive).value_or(""));
  return text;
}

bool Wanted(const plat::dosfs::DirEntry& e, UINT type) {
  if (e.hidden && (type & DDL_HIDDEN) == 0) return false;
  if (e.isDirectory) return (type & DDL_DIRECTORY) != 0;
  if (e.readOnly) return (type & DDL_READONLY) != 0;
  return (type & DDL_EXCLUSIVE) == 0;
}

std::string DriveItem(int drive) {
  std::string item = "[-";
  item += static_cast<char>('a' + drive);
  item += "-]";
  return item;
}

// The items of one listing added to the control: "[..]" below a root, the entries of dosDir (a
// full DOS path, "X:\" at a root) that `type` wants and the pattern matches, then the drives.
// Returns what the last addition answered (the index of its item), LB_ERRSPACE when one found
// the list full, or LB_ERR when nothing was added.
LRESULT AddListing(HWND control, const ListMessages& m, const std::string& dosDir,
                   const std::string& pattern, UINT type) {
  LRESULT last = LB_ERR;
  bool full = false;
  auto add = [&](const std::string& text) {
    last = SendMessage(control, m.add, 0, PtrToLParam(text.c_str()));
    full = full || last == LB_ERRSPACE;
  };
  if ((type & DDL_DIRECTORY) != 0 && dosDir.size() > 3) add("[..]");
  if ((type & DDL_EXCLUSIVE) == 0 || (type & ~(DDL_EXCLUSIVE | DDL_DRIVES)) != 0) {
    for (const auto& e : plat::dosfs::ListDirectory(dosDir).value_or(std::vector<plat::dosfs::DirEntry>{})) {
      if (!Wanted(e, type) || !Matches(pattern, e.dosName)) continue;
      add(e.isDirectory ? "[" + e.dosName + "]" : e.dosName);
    }
  }
  if ((type & DDL_DRIVES) != 0)
    for (int d : plat::dosfs::Drives()) add(DriveItem(d));
  return full ? LB_ERRSPACE : last;
}

// The current drive's current directory as a full DOS path ("C:\GIFS", "C:\").
std::string CurrentDosDir() {
  const int drive = plat::dosfs::CurrentDrive();
  std::string here;
  here += static_cast<char>('A' + drive);
  here += ":\\";
  here += plat::dosfs::CurrentDirectory(drive).value_or("");
  return here;
}

void Fill(HWND control, const ListMessages& m, const std::string& pattern, UINT type) {
  SendMessage(control, m.reset, 0, 0);
  const int drive = plat::dosfs::CurrentDrive();
  AddListing(control, m, CurrentDosDir(), pattern, type);
  if ((type & DDL_DRIVES) != 0) {
    // A combo box of drives shows the current one selected, as the refill has just emptied
    // its selection; a list box is left without a selection.
    if (&m == &kComboBox) {
      const std::string current = DriveItem(drive);
      const LRESULT index = SendMessage(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        PtrToLParam(current.c_str()));
      if (index >= 0) SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
  }
}

int List(HWND dlg, LPSTR pathSpec, int controlId, int staticId, UINT type,
         const ListMessages& m) {
  const std::string original = pathSpec != nullptr ? pathSpec : "";
  const ListPath parts = SplitListPath(original);
  if (!Enter(parts.dir)) return FALSE;
  // pathSpec keeps only its pattern, written back where it fits the caller's text.
  if (pathSpec != nullptr && parts.pattern.size() <= original.size())
    plat::CopyBounded(pathSpec, static_cast<long long>(original.size()) + 1, parts.pattern);
  if (controlId != 0) {
    const HWND control = GetDlgItem(dlg, controlId);
    if (control != 0) Fill(control, m, parts.pattern, type);
  }
  if (staticId != 0) SetDlgItemText(dlg, staticId, CurrentDirText().c_str());
  return TRUE;
}

BOOL Select(HWND dlg, LPSTR out, int controlId, int capacity, const ListMessages& m) {
  if (out == nullptr || capacity <= 0) return FALSE;
  out[0] = '\0';
  const HWND control = GetDlgItem(dlg, controlId);
  const LRESULT index = SendMessage(control, m.getCurSel, 0, 0);
  if (control == 0 || index < 0) return FALSE;
  const LRESULT length = SendMessage(control, m.getTextLen, static_cast<WPARAM>(index), 0);
  if (length < 0) return FALSE;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessage(control, m.getText, static_cast<WPARAM>(index), PtrToLParam(text.data()));
  text.resize(std::char_traits<char>::length(text.c_str()));
  std::string result = text;
  bool isDir = false;
  if (text.size() == 5 && text.starts_with("[-") && text.ends_with("-]")) {
    result = std::string(1, text[2]) + ":";
    isDir = true;
  } else if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    result = text.substr(1, text.size() - 2) + "\\";
    isDir = true;
  }
  if (result.size() + 1 > static_cast<std::size_t>(capacity)) return FALSE;  // not cut: refused
  plat::CopyBounded(out, capacity, result);
  return isDir ? TRUE : FALSE;
}

}  // namespace

// LB_DIR (and CB_DIR, which the combo box passes to its list): the listing DlgDirList would
// show for `spec`, added to what the list holds, without a change of directory. A spec without
// a directory part lists the current one.
LRESULT plat::user::AddDirectoryItems(HWND list, UINT type, LPCSTR spec) {
  const ListPath parts = SplitListPath(spec != nullptr ? spec : "");
  std::optional<std::string> dir =
      parts.dir.empty() ? std::optional<std::string>(CurrentDosDir())
                        : plat::dosfs::FullDosPath(WithoutTrailingBackslash(parts.dir));
  if (!dir || !plat::dosfs::ListDirectory(*dir)) return LB_ERR;
  return AddListing(list, kListBox, *dir, parts.pattern, type);
}

int DlgDirList(HWND dlg, LPSTR pathSpec, int listId, int staticId, UINT type) {
  return List(dlg, pathSpec, listId, staticId, type, kListBox);
}

int DlgDirListComboBox(HWND dlg, LPSTR pathSpec, int comboId, int staticId, UINT type) {
  return List(dlg, pathSpec, comboId, staticId, type, kComboBox);
}

BOOL DlgDirSelect(HWND dlg, LPSTR out, int listId, int capacity) {
  return Select(dlg, out, listId, capacity, kListBox);
}

BOOL DlgDirSelectComboBox(HWND dlg, LPSTR out, int comboId, int capacity) {
  return Select(dlg, out, comboId, capacity, kComboBox);
}

// Private profile files (qw.ini): "[section]" lines and "key=value" lines.
//
// A bare file name lives in the Windows directory; a name with a drive or a backslash is a
// DOS path. Sections and keys compare without regard to ASCII case and without their
// surrounding blanks and tabs, values are returned without theirs. The first section of a
// name and the first key of a name in it count. Lines that are neither (comments, junk,
// binary bytes) are kept as they are on a rewrite; a NUL inside a value ends the value.
//
// Choices made here:
// - A write rewrites the whole file into a temporary file of the same directory and renames
//   it over the old one, so a crash leaves either the old or the new file. Each existing
//   line keeps its own line ending; new lines take the ending of the file's first line
//   ("\n" for a new file).
// - A section with "]" or a line break, a key with "=" or a line break (or beginning with
//   "[" or ";"), and a value with a line break are refused (FALSE, nothing written): they
//   would read back as something else.
// - Files larger than kMaxProfileBytes are read only up to that size and never rewritten.
// - A file that is not a regular file (a FIFO, a device) reads as no lines, at once, and is
//   never written; a symbolic link is written through to the file it names, and one this
//   user may not write is left as it is (the write fails), as the host file layer does.
// - GetPrivateProfileInt reads an optional sign and decimal digits after leading blanks; a
//   value without digits gives 0; the result is the low 16 bits.
// - With a null key the key names of the section are listed, with a null section the
//   section names, each NUL-terminated and the list ended by one more NUL. A list that does
//   not fit is cut and ended by two NULs, and capacity - 2 is returned.

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/bounded.h"
#include "core/diagnostics.h"
#include "core/hostfile.h"
#include "core/trace.h"
#include "kernel/dosfs.h"
#include "kernel/kernel.h"
#include "win16/kernel.h"
#include "win16/platform.h"

namespace {

constexpr std::size_t kMaxProfileBytes = std::size_t{16} << 20;

struct Line {
  std::string text;
  std::string ending;  // "\n", "\r\n", or "" for a last line without one
};

std::string_view Trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

std::string_view CutAtNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char l = a[i], r = b[i];
    if (l >= 'A' && l <= 'Z') l = static_cast<char>(l + 0x20);
    if (r >= 'A' && r <= 'Z') r = static_cast<char>(r + 0x20);
    if (l != r) return false;
  }
  return true;
}

// The name of a "[section]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view text = Trim(line);
  if (text.empty() || text.front() != '[') return std::nullopt;
  text.remove_prefix(1);
  std::size_t close = text.find(']');
  return Trim(close == std::string_view::npos ? text : text.substr(0, close));
}

// The key and value of a "key=value" line, or nullopt for any other line.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
  std::string_view text = Trim(line);
  if (text.empty() || text.front() == ';' || text.front() == '[') return std::nullopt;
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return std::make_pair(Trim(text.substr(0, equals)), Trim(text.substr(equals + 1)));
}

std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t newline = content.find('\n', pos);
    if (newline == std::string::npos) {
      lines.push_back(Line{content.substr(pos), ""});
      break;
    }
    std::size_t end = newline;
    std::string ending = "\n";
    if (end > pos && content[end - 1] == '\r') {
      --end;
      // GCC 12 false positive: -Wmaybe-uninitialized on a short string (core/diagnostics.h)
      QW_GCC_WARNING_OFF("-Wmaybe-uninitialized")
      ending = "\r\n";
      QW_GCC_WARNING_ON
    }
    lines.push_back(Line{content.substr(pos, end - pos), ending});
    pos = newline + 1;
  }
  return lines;
}

struct Profile {
  std::vector<Line> lines;
  bool truncated = false;   // the file is larger than what was read
  bool unreadable = false;  // the file exists but could not be read

  // Index of the first header of the section, or npos.
  std::size_t FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      auto name = SectionName(lines[i].text);
      if (name && EqualNoCase(*name, section)) return i;
    }
    return std::string::npos;
  }
  // One past the last line of the section that starts at header.
  std::size_t SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines.size() && !SectionName(lines[i].text)) ++i;
    return i;
  }
  std::size_t FindKey(std::size_t header, std::string_view key) const {
    for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
      auto entry = KeyValue(lines[i].text);
      if (entry && EqualNoCase(entry->first, key)) return i;
    }
    return std::string::npos;
  }
};

// The host path of a profile file name, or nullopt when it cannot be placed.
std::optional<std::string> ProfilePath(LPCSTR fileName) {
  if (fileName == nullptr || *fileName == '\0') return std::nullopt;
  std::string_view name = fileName;
  if (name.find_first_of(":\\") != std::string_view::npos) {
    return plat::dosfs::HostPathFromDos(name);
  }
  const std::string& dir = plat::kernel::WindowsDir();
  if (dir.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
    return std::nullopt;
  std::string lowered(name);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return dir.back() == '/' ? dir + lowered : dir + "/" + lowered;
}

// Reads the file; a missing or unreadable file is an empty profile (and an unreadable one
// is never rewritten, which would lose what it holds).
Profile Load(const std::optional<std::string>& path) {
  Profile profile;
  if (!path) return profile;
  std::string content;
  bool truncated = false;
  switch (plat::ReadHostFile(*path, content, kMaxProfileBytes, &truncated)) {
    case plat::ReadResult::Ok: break;
    case plat::ReadResult::Missing: return profile;
    case plat::ReadResult::Unreadable: profile.unreadable = true; return profile;
  }
  profile.truncated = truncated;
  profile.lines = SplitLines(content);
  return profile;
}

// The lines, written over the file as one step.
bool Save(const std::string& path, const Profile& profile) {
  std::string content;
  for (const Line& line : profile.lines) content += line.text + line.ending;
  return plat::ReplaceHostFile(path, content);
}

// Copies a list of names, each NUL-terminated, with one more NUL at the end.
int CopyList(const std::vector<std::string_view>& names, LPSTR buffer, int capacity) {
  std::string flat;
  for (std::string_view name : names) {
    flat += CutAtNul(name);
    flat += '\0';
  }
  auto size = static_cast<std::size_t>(capacity);
  if (flat.size() + 1 <= size) {
    std::memcpy(buffer, flat.data(), flat.size());
    buffer[flat.size()] = '\0';
    if (flat.empty() && size >= 2) buffer[1] = '\0';
    return static_cast<int>(flat.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, flat.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return capacity - 2;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != text.npos;
}

std::string_view NewLineOf(const Profile& profile) {
  if (!profile.lines.empty() && !profile.lines.front().ending.empty())
    return profile.lines.front().ending;
  return "\n";
}

bool IsBlank(const Line& line) {
  return Trim(line.text).empty();
}

// Applies one WritePrivateProfileString to the lines; false for an argument it refuses.
bool Apply(Profile& profile, std::string_view section, LPCSTR key, LPCSTR value) {
  if (HasLineBreak(section) || section.find(']') != section.npos) return false;
  std::size_t header = profile.FindSection(section);
  if (key == nullptr) {  // deletes the section
    if (header != std::string::npos) {
      auto first = profile.lines.begin() + static_cast<std::ptrdiff_t>(header);
      profile.lines.erase(
          first, profile.lines.begin() + static_cast<std::ptrdiff_t>(profile.SectionEnd(header)));
    }
    return true;
  }
  std::string_view keyText = Trim(key);
  if (keyText.empty() || HasLineBreak(keyText) || keyText.find('=') != keyText.npos ||
      keyText.front() == '[' || keyText.front() == ';')
    return false;
  if (value != nullptr && HasLineBreak(value)) return false;
  std::size_t found = header == std::string::npos ? header : profile.FindKey(header, keyText);
  if (value == nullptr) {  // deletes the key
    if (found != std::string::npos)
      profile.lines.erase(profile.lines.begin() + static_cast<std::ptrdiff_t>(found));
    return true;
  }
  std::string newLine(NewLineOf(profile));
  if (found != std::string::npos) {
    // The key keeps the spelling the file gave it.
    std::string original(KeyValue(profile.lines[found].text)->first);
    profile.lines[found].text = original + "=" + value;
    return true;
  }
  std::string entry = std::string(keyText) + "=" + value;
  if (header == std::string::npos) {
    if (!profile.lines.empty()) {
      if (profile.lines.back().ending.empty()) profile.lines.back().ending = newLine;
      if (!IsBlank(profile.lines.back())) profile.lines.push_back(Line{"", newLine});
    }
    // GCC 12 false positive: -Wrestrict on "text" + string (core/diagnostics.h)
    QW_GCC_WARNING_OFF("-Wrestrict")
    profile.lines.push_back(Line{"[" + std::string(section) + "]", newLine});
    QW_GCC_WARNING_ON
    profile.lines.push_back(Line{entry, newLine});
    return true;
  }
  // After the section's last non-blank line, so a blank line before the next section stays.
  std::size_t at = profile.SectionEnd(header);
  while (at > header + 1 && IsBlank(profile.lines[at - 1])) --at;
  if (profile.lines[at - 1].ending.empty()) profile.lines[at - 1].ending = newLine;
  profile.lines.insert(profile.lines.begin() + static_cast<std::ptrdiff_t>(at),
                       Line{entry, newLine});
  return true;
}

// The value of a key, without its blanks and cut at a NUL; nullopt when absent.
std::optional<std::string> LookUp(const Profile& profile, LPCSTR section, LPCSTR key) {
  std::size_t header = profile.FindSection(Trim(section));
  if (header == std::string::npos) return std::nullopt;
  std::size_t found = profile.FindKey(header, Trim(key));
  if (found == std::string::npos) return std::nullopt;
  std::string_view value = KeyValue(profile.lines[found].text)->second;
  return std::string(CutAtNul(value));
}

void TraceText(plat::trace::Event& event, std::string_view name, LPCSTR text) {
  if (text == nullptr) {
    event.Json(name, "null");
  } else {
    event.Str(name, text);
  }
}

}  // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                            int capacity, LPCSTR fileName) {
  if (buffer == nullptr || capacity <= 0) return 0;
  Profile profile = Load(ProfilePath(fileName));
  if (section == nullptr) {
    std::vector<std::string_view> names;
    for (const Line& line : profile.lines)
      if (auto name = SectionName(line.text)) names.push_back(*name);
    return CopyList(names, buffer, capacity);
  }
  std::size_t header = profile.FindSection(Trim(section));
  if (key == nullptr) {
    std::vector<std::string_view> names;
    if (header != std::string::npos) {
      for (std::size_t i = header + 1, end = profile.SectionEnd(header); i < end; ++i)
        if (auto entry = KeyValue(profile.lines[i].text)) names.push_back(entry->first);
    }
    return CopyList(names, buffer, capacity);
  }
  auto value = LookUp(profile, section, key);
  if (!value) {
    return static_cast<int>(
        plat::CopyBounded(buffer, capacity, defaultValue == nullptr ? "" : defaultValue));
  }
  return static_cast<int>(plat::CopyBounded(buffer, capacity, *value));
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
  auto value = LookUp(Load(ProfilePath(fileName)), section, key);
  if (!value) return static_cast<UINT>(defaultValue);
  const char* p = value->c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  std::uint32_t number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) number = number * 10 + static_cast<std::uint32_t>(*p - '0');
  if (negative) number = 0u - number;
  return static_cast<UINT>(number & 0xFFFF);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  bool ok = false;
  if (section == nullptr && key == nullptr && value == nullptr) {
    ok = fileName != nullptr;  // a flush: nothing is cached, so nothing to do
  } else if (section != nullptr && !plat::ShouldFail(plat::Fault::WriteProfile)) {
    auto path = ProfilePath(fileName);
    if (path) {
      Profile profile = Load(path);
      ok = !profile.truncated && !profile.unreadable && Apply(profile, Trim(section), key, value) &&
           Save(*path, profile);
    }
  }
  plat::trace::Event event("profile");
  TraceText(event, "file", fileName);
  TraceText(event, "section", section);
  TraceText(event, "key", key);
  TraceText(event, "value", value);
  event.Bool("ok", ok);
  return ok ? TRUE : FALSE;
}

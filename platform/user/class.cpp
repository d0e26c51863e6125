// Window classes and the module's EXPORTS list.
//
// Classes live in a process-wide table looked up by name through FindClass. A class
// registered by one instance serves every later instance, as on Windows, where the class
// belongs to the module; since each instance is a process here, user/class_share.cpp
// keeps the classes in a state file the instances share, and a class this instance does not
// know is looked up there.
#include <strings.h>

#include <cstdint>
#include <cstring>

#include "user/class_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr ATOM kFirstClassAtom = 0xC000;

struct ClassTable {
  std::vector<std::shared_ptr<WindowClass>> classes;  // index + kFirstClassAtom is the atom
  std::vector<EXPORTENTRY> exports;
  std::vector<std::string> exportNames;  // owns the names of `exports`
};

ClassTable& Table() {
  static ClassTable table;
  return table;
}

std::string ExportNameOf(WNDPROC proc) {
  for (const auto& e : Table().exports)
    if (e.proc == reinterpret_cast<FARPROC>(proc)) return e.name;
  return "";
}

ATOM AddToTable(std::shared_ptr<WindowClass> cls) {
  auto& classes = Table().classes;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (!classes[i]) {
      classes[i] = std::move(cls);
      return static_cast<ATOM>(kFirstClassAtom + i);
    }
  }
  if (classes.size() >= 0x3FFF) return 0;
  classes.push_back(std::move(cls));
  return static_cast<ATOM>(kFirstClassAtom + classes.size() - 1);
}

// The class of a window as GetClassWord/SetClassWord see it.
WindowClass* ClassOfWindow(HWND wnd) {
  Window* w = Find(wnd);
  return w == nullptr ? nullptr : w->cls.get();
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

WNDPROC ExportedProc(std::string_view name) {
  for (const auto& e : Table().exports)
    if (SameName(e.name, name)) return reinterpret_cast<WNDPROC>(e.proc);
  return nullptr;
}

ResourceName ResourceName::From(LPCSTR name) {
  ResourceName result;
  auto value = reinterpret_cast<std::uintptr_t>(name);
  if (name == nullptr) return result;
  if (value <= 0xFFFF) {
    result.number = static_cast<WORD>(value);
  } else {
    result.text = name;
  }
  return result;
}

std::shared_ptr<WindowClass> FindClass(std::string_view name) {
  for (const auto& c : Table().classes)
    if (c && SameName(c->name, name)) return c;
  // Not registered here: perhaps by another instance.
  auto cls = FindSharedClass(name);
  if (!cls || AddToTable(cls) == 0) return nullptr;
  return cls;
}

void ClearClasses() {
  Table().classes.clear();
}

}  // namespace plat::user

using plat::user::FindClass;
using plat::user::WindowClass;

ATOM RegisterClass(const WNDCLASS* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) return 0;
  if (reinterpret_cast<std::uintptr_t>(wc->lpszClassName) <= 0xFFFF) return 0;
  if (FindClass(wc->lpszClassName)) return 0;  // already registered
  if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 64 || wc->cbWndExtra > 64)
    return 0;
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc->lpszClassName;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->exportName = plat::user::ExportNameOf(wc->lpfnWndProc);
  cls->clsExtra = wc->cbClsExtra;
  cls->wndExtra = wc->cbWndExtra;
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  cls->menuName = plat::user::ResourceName::From(wc->lpszMenuName);
  cls->extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
  ATOM atom = plat::user::AddToTable(cls);
  if (atom != 0) plat::user::PublishClass(*cls);
  return atom;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE /*inst*/) {
  if (className == nullptr || reinterpret_cast<std::uintptr_t>(className) <= 0xFFFF) return FALSE;
  for (auto& c : plat::user::Table().classes) {
    if (c && plat::user::SameName(c->name, className)) {
      // Windows refuses while windows of the class exist; the windows hold the record.
      if (c.use_count() > 1) return FALSE;
      std::string name = c->name;
      c.reset();
      plat::user::WithdrawClass(name);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL GetClassInfo(HINSTANCE /*inst*/, LPCSTR className, WNDCLASS* out) {
  if (className == nullptr || out == nullptr) return FALSE;
  if (reinterpret_cast<std::uintptr_t>(className) <= 0xFFFF) return FALSE;
  auto cls = FindClass(className);
  if (!cls) return FALSE;
  out->style = cls->style;
  out->lpfnWndProc = cls->proc;
  out->cbClsExtra = cls->clsExtra;
  out->cbWndExtra = cls->wndExtra;
  out->hInstance = cls->instance;
  out->hIcon = cls->icon;
  out->hCursor = cls->cursor;
  out->hbrBackground = cls->background;
  out->lpszMenuName = cls->menuName.empty() ? nullptr : cls->menuName.get();
  out->lpszClassName = cls->name.c_str();
  return TRUE;
}

WORD SetClassWord(HWND wnd, int index, WORD value) {
  WindowClass* cls = plat::user::ClassOfWindow(wnd);
  if (cls == nullptr) return 0;
  WORD previous = 0;
  switch (index) {
    case GCW_HBRBACKGROUND:
      previous = cls->background;
      cls->background = value;
      break;
    case GCW_HCURSOR:
      previous = cls->cursor;
      cls->cursor = value;
      break;
    case GCW_HICON:
      previous = cls->icon;
      cls->icon = value;
      break;
    default:
      if (index < 0 || index + 2 > cls->clsExtra) return 0;
      std::memcpy(&previous, cls->extra.data() + index, 2);
      std::memcpy(cls->extra.data() + index, &value, 2);
  }
  return previous;
}

WORD GetClassWord(HWND wnd, int index) {
  WindowClass* cls = plat::user::ClassOfWindow(wnd);
  if (cls == nullptr) return 0;
  switch (index) {
    case GCW_HBRBACKGROUND: return cls->background;
    case GCW_HCURSOR: return cls->cursor;
    case GCW_HICON: return cls->icon;
    default: {
      if (index < 0 || index + 2 > cls->clsExtra) return 0;
      WORD value = 0;
      std::memcpy(&value, cls->extra.data() + index, 2);
      return value;
    }
  }
}

void SetModuleExports(const EXPORTENTRY* entries, int count) {
  auto& table = plat::user::Table();
  table.exports.clear();
  table.exportNames.clear();
  if (entries == nullptr || count <= 0) return;
  table.exportNames.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    table.exportNames.emplace_back(entries[i].name ? entries[i].name : "");
    table.exports.push_back(EXPORTENTRY{nullptr, entries[i].proc});
  }
  for (std::size_t i = 0; i < table.exports.size(); ++i)
    table.exports[i].name = table.exportNames[i].c_str();
  for (auto& c : table.classes) {
    if (!c) continue;
    std::string previous = c->exportName;
    c->exportName = plat::user::ExportNameOf(c->proc);
    // A class registered before its procedure was listed is shared from now on.
    if (previous.empty() && !c->exportName.empty()) plat::user::PublishClass(*c);
  }
}

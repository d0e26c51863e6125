// DragAcceptFiles, WM_DROPFILES and the HDROP: the names of the files dropped on a window,
// as full DOS paths, and the point where they were dropped.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/trace.h"
#include "kernel/dosfs.h"
#include "user/drop_internal.h"
#include "user/wnd.h"
#include "win16/shellapi.h"

namespace plat::user {

namespace {

constexpr UINT kCountQuery = 0xFFFF;
// A DOS path has at most 255 characters; a longer one could not be opened by the program.
constexpr std::size_t kMaxDosPath = 255;
// Drops not yet given back with DragFinish. A program that never calls it loses at most
// this many; further drops are ignored until it does.
constexpr std::size_t kMaxOpenDrops = 64;

struct Drop {
  std::vector<std::string> names;
  POINT point{0, 0};
  BOOL inClient = FALSE;
};

std::map<HDROP, Drop>& Drops() {
  static std::map<HDROP, Drop> drops;
  return drops;
}

HDROP NewHandle() {
  static HDROP next = 0;
  auto& drops = Drops();
  if (drops.size() >= kMaxOpenDrops) return 0;
  do {
    ++next;
  } while (next == 0 || drops.count(next) != 0);
  return next;
}

// The DOS path of a dropped host file. A name DOS cannot carry is kept under an alias, as
// for the command line.
std::optional<std::string> DosName(const std::string& hostPath) {
  auto dos = dosfs::DosPathFromHost(hostPath);
  if (!dos) {
    dosfs::KeepHostName(hostPath);
    dos = dosfs::DosPathFromHost(hostPath);
  }
  if (!dos || dos->size() > kMaxDosPath) return std::nullopt;
  return dos;
}

}  // namespace

void DeliverDroppedFiles(HWND target, const backend::Event& e) {
  Window* w = Find(target);
  if (w == nullptr || !w->acceptsFiles || !IsWindowEnabled(target)) {
    trace::Event("drop").Bool("accepted", false);
    return;
  }
  Drop drop;
  // A file no drive maps is left out of the drop: the program could not open it.
  for (const std::string& path : e.paths)
    if (auto dos = DosName(path)) drop.names.push_back(std::move(*dos));
  if (drop.names.empty()) {
    trace::Event("drop").Bool("accepted", false);
    return;
  }
  drop.point = POINT{e.x, e.y};
  RECT client;
  GetClientRect(target, &client);
  drop.inClient =
      e.x >= client.left && e.x < client.right && e.y >= client.top && e.y < client.bottom ? TRUE
                                                                                           : FALSE;
  const HDROP handle = NewHandle();
  if (handle == 0) {
    trace::Event("drop").Bool("accepted", false);
    return;
  }
  trace::Event("drop").Bool("accepted", true).Int("files", static_cast<int>(drop.names.size()));
  Drops().emplace(handle, std::move(drop));
  if (!PostMessage(target, WM_DROPFILES, handle, 0)) Drops().erase(handle);
}

}  // namespace plat::user

void DragAcceptFiles(HWND wnd, BOOL accept) {
  if (plat::user::Window* w = plat::user::Find(wnd); w != nullptr) w->acceptsFiles = accept != 0;
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT cb) {
  auto& drops = plat::user::Drops();
  auto it = drops.find(drop);
  if (it == drops.end()) return 0;
  const std::vector<std::string>& names = it->second.names;
  if (index == plat::user::kCountQuery) return static_cast<UINT>(names.size());
  if (index >= names.size()) return 0;
  const std::string& name = names[index];
  if (buffer == nullptr) return static_cast<UINT>(name.size());
  if (cb == 0) return 0;
  const std::size_t n = std::min<std::size_t>(name.size(), cb - 1);
  name.copy(buffer, n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  auto& drops = plat::user::Drops();
  auto it = drops.find(drop);
  if (it == drops.end()) return FALSE;
  if (point != nullptr) *point = it->second.point;
  return it->second.inClient;
}

void DragFinish(HDROP drop) {
  plat::user::Drops().erase(drop);
}

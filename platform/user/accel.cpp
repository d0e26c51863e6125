// Accelerator tables and TranslateAccelerator.

#include "user/accel_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

struct AccelTable : Object {
  std::vector<AccelSpec> entries;
};

bool Matches(const AccelSpec& a, const MSG& msg) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool alt = msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR || GetKeyState(VK_MENU) < 0;
  if ((a.flags & FVIRTKEY) != 0) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    if (msg.wParam != a.key) return false;
    return shift == ((a.flags & FSHIFT) != 0) && ctrl == ((a.flags & FCONTROL) != 0) &&
           alt == ((a.flags & FALT) != 0);
  }
  // A character accelerator matches the character that TranslateMessage produced.
  if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return false;
  if (msg.wParam != a.key) return false;
  return alt == ((a.flags & FALT) != 0);
}

}  // namespace

HACCEL BuildAccelerators(const std::vector<AccelSpec>& entries) {
  auto table = std::make_unique<AccelTable>();
  table->entries = entries;
  return Handles().Add(Kind::Accel, std::move(table));
}

}  // namespace plat::user

using namespace plat::user;

// A key that matches an entry is taken (the result is 1) whether or not a command follows:
// a command whose menu item is grayed or disabled is not sent, as the menu would not let the
// user choose it either.
int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg) {
  if (msg == nullptr || Find(hwnd) == nullptr) return 0;
  if (plat::Handles().KindOf(accel) != plat::Kind::Accel) return 0;
  auto* table = plat::Handles().As<AccelTable>(accel, plat::Kind::Accel);
  if (table == nullptr) return 0;
  for (const AccelSpec& a : table->entries) {
    if (!Matches(a, *msg)) continue;
    HMENU menu = GetMenu(hwnd);
    if (menu != 0 && !MenuCommandEnabled(menu, a.command)) return 1;
    Send(hwnd, WM_COMMAND, a.command, MAKELPARAM(0, 1));
    return 1;
  }
  return 0;
}

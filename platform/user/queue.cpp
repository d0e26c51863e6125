// The message queue, served in the Windows 3.x order: posted messages, then input from the
// backend, then WM_PAINT for windows with an update region, then WM_QUIT. Sent messages are
// direct calls of the window procedure.
//
// Every PeekMessage and GetMessage is one request for input to the backend. A PeekMessage
// that finds nothing returns at once; only GetMessage lets the backend wait.

#include <deque>

#include "backend/backend.h"
#include "user/user.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

// Windows 3.x held 8 messages by default; this queue is larger but still refuses to grow
// without end when nothing reads it.
constexpr std::size_t kQueueLimit = 4096;

struct InputMessage {
  MSG msg;
  std::uint8_t modifiers;
  bool alone = true;       // a release of Alt or F10 whose press came alone (backend::Event)
  bool focusLost = false;  // no message: the host took the focus away at this point
};

struct QueueState {
  std::deque<MSG> posted;
  std::deque<InputMessage> input;
  bool quit = false;
  int quitCode = 0;
  int emptyPolls = 0;
  std::array<BYTE, 256> keys{};  // 0x80: down, 0x01: toggled
  // Alt or F10 went down and nothing else has come since: its release may enter the menu.
  bool menuKeyArmed = false;
  bool menuKeyReleasedAlone = true;  // the Alt or F10 release taken last was such a release
  std::vector<backend::Event> events;
};

QueueState& Queue() {
  static QueueState state;
  return state;
}

bool IsWithin(HWND hwnd, HWND ancestor) {
  for (Window* w = Find(hwnd); w != nullptr; w = Find(w->parent))
    if (w->self == ancestor) return true;
  return false;
}

bool InRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
  if (!InRange(m.message, first, last)) return false;
  return filter == 0 || m.hwnd == filter || IsWithin(m.hwnd, filter);
}

// What the backend needs of a top-level window it presents.
backend::PresentedWindow Presented(HWND hwnd, const Window& w) {
  backend::PresentedWindow p;
  p.hwnd = hwnd;
  p.owner = GetParent(hwnd);
  p.rect = w.rect;
  RECT client{0, 0, 0, 0};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  p.client = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  p.menuHeight = FrameOf(w).menu;  // every row of a bar that wrapped
  p.style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  p.visible = IsShowing(hwnd);
  p.iconic = IsIconic(hwnd) != 0;
  p.zoomed = IsZoomed(hwnd) != 0;
  p.enabled = IsWindowEnabled(hwnd) != 0;
  p.active = GetActiveWindow() == hwnd;
  p.title = w.title;
  return p;
}

void PresentAll() {
  backend::Backend& b = backend::Current();
  if (!b.WantsPresent()) return;
  for (HWND hwnd : TopLevelWindows()) {
    Window* w = Find(hwnd);
    if (w != nullptr && w->surface) b.Present(Presented(hwnd, *w), *w->surface);
  }
}

// One request for input: the backend's clock moves and its events are taken in.
void PollBackend() {
  QueueState& q = Queue();
  bool busy = !q.posted.empty() || !q.input.empty() || q.quit || AnyPaintPending();
  q.events.clear();
  backend::Current().Poll(busy, q.emptyPolls, q.events);
  std::vector<backend::Event> events;
  events.swap(q.events);
  for (const auto& e : events) HandleBackendEvent(e);
  PresentAll();
}

bool IsMenuKey(WPARAM vk) {
  return vk == static_cast<WPARAM>(VK_MENU) || vk == static_cast<WPARAM>(VK_F10);
}

// Follows the input the program takes, in order, for the one rule of a bare Alt (or F10):
// it counts only when its press and its release both came to the program with no other
// key, no click and no loss of focus in between.
void NoteMenuKey(const MSG& m, bool alone) {
  QueueState& q = Queue();
  switch (m.message) {
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
      if (!IsMenuKey(m.wParam))
        q.menuKeyArmed = false;
      else if ((static_cast<DWORD>(m.lParam) & (1u << 30)) == 0)
        q.menuKeyArmed = true;  // a first press, not the key's repeat
      break;
    case WM_SYSKEYUP:
    case WM_KEYUP:
      if (IsMenuKey(m.wParam)) {
        q.menuKeyReleasedAlone = q.menuKeyArmed && alone;
        q.menuKeyArmed = false;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: q.menuKeyArmed = false; break;
    default: break;
  }
}

bool Take(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  QueueState& q = Queue();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(*it, filter, first, last)) continue;
    *out = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  for (auto it = q.input.begin(); it != q.input.end();) {
    // The host took the focus here: from now on no key is down, and a bare Alt begun
    // before is no longer alone.
    if (it->focusLost) {
      if (!remove) {
        ++it;
        continue;
      }
      it = q.input.erase(it);
      q.keys.fill(0);
      q.menuKeyArmed = false;
      continue;
    }
    // Keyboard input queued for the focus goes to the focus of the moment it is taken.
    MSG m = it->msg;
    if (m.hwnd == 0 && m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
      m.hwnd = KeyboardTarget();
      if (m.hwnd == 0) {
        it = q.input.erase(it);
        continue;
      }
    }
    if (!Matches(m, filter, first, last)) {
      ++it;
      continue;
    }
    *out = m;
    if (remove) {
      std::uint8_t modifiers = it->modifiers;
      bool alone = it->alone;
      q.input.erase(it);
      UpdateKeyState(*out, modifiers);
      NoteMenuKey(*out, alone);
    }
    return true;
  }
  if (InRange(WM_PAINT, first, last)) {
    if (HWND hwnd = FindPaintWindow(filter); hwnd != 0) {
      *out = MSG{hwnd, WM_PAINT, 0, 0, GetTickCount(), POINT{0, 0}};
      return true;  // stays until the window is validated
    }
  }
  if (q.quit && InRange(WM_QUIT, first, last)) {
    *out = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), POINT{0, 0}};
    if (remove) q.quit = false;
    return true;
  }
  return false;
}

}  // namespace

void ClearQueue() {
  Queue().posted.clear();
  Queue().input.clear();
  Queue().quit = false;
  Queue().quitCode = 0;
  Queue().emptyPolls = 0;
  Queue().menuKeyArmed = false;
  Queue().menuKeyReleasedAlone = true;
}

void ClearKeyState() {
  Queue().keys.fill(0);
  Queue().menuKeyArmed = false;
  Queue().menuKeyReleasedAlone = true;
}

void PostInput(const MSG& msg, std::uint8_t modifiers, bool alone) {
  QueueState& q = Queue();
  if (q.input.size() >= kQueueLimit) return;
  q.input.push_back(InputMessage{msg, modifiers, alone});
  q.input.back().msg.time = GetTickCount();
}

void PostFocusLost() {
  QueueState& q = Queue();
  if (q.input.size() >= kQueueLimit) {
    // No room for the mark: the key state is cleared at once rather than not at all.
    ClearKeyState();
    return;
  }
  InputMessage mark{};
  mark.focusLost = true;
  q.input.push_back(mark);
}

bool MenuKeyReleasedAlone() {
  return Queue().menuKeyReleasedAlone;
}

// The modifiers of an input message are part of it: once the message is taken from the
// queue, GetKeyState reports them (and the key or button itself) while it is handled.
void UpdateKeyState(const MSG& msg, std::uint8_t modifiers) {
  QueueState& q = Queue();
  auto setDown = [&](int vk, bool down) {
    BYTE& k = q.keys[static_cast<std::size_t>(vk & 0xFF)];
    if (down && (k & 0x80) == 0) k ^= 0x01;
    k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
  };
  setDown(VK_SHIFT, (modifiers & backend::kShift) != 0);
  setDown(VK_CONTROL, (modifiers & backend::kCtrl) != 0);
  setDown(VK_MENU, (modifiers & backend::kAlt) != 0);
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: setDown(msg.wParam, true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: setDown(msg.wParam, false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: setDown(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: setDown(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: setDown(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: setDown(VK_RBUTTON, false); break;
    default: break;
  }
}

}  // namespace plat::user

using namespace plat::user;

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (msg == nullptr) return FALSE;
  PollBackend();
  QueueState& q = Queue();
  if (Take(msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) {
    q.emptyPolls = 0;
    return TRUE;
  }
  ++q.emptyPolls;
  return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (msg == nullptr) return FALSE;
  for (;;) {
    PollBackend();
    if (Take(msg, hwnd, first, last, true)) {
      Queue().emptyPolls = 0;
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    ++Queue().emptyPolls;
    plat::backend::Current().WaitForInput(plat::backend::kNoLimit);
  }
}

BOOL WaitMessage() {
  MSG msg;
  for (;;) {
    PollBackend();
    if (Take(&msg, 0, 0, 0, false)) return TRUE;
    plat::backend::Current().WaitForInput(plat::backend::kNoLimit);
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  int ch = plat::backend::CharOfKey(msg->wParam, shift, ctrl);
  if (ch == 0) return FALSE;
  UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  return PostMessage(msg->hwnd, charMsg, static_cast<WPARAM>(ch), msg->lParam);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == 0) return 0;
  return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  if (hwnd != 0 && Find(hwnd) == nullptr) return FALSE;
  QueueState& q = Queue();
  if (q.posted.size() >= kQueueLimit) return FALSE;
  q.posted.push_back(MSG{hwnd, message, wp, lp, GetTickCount(), POINT{0, 0}});
  return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  return Send(hwnd, message, wp, lp);
}

void PostQuitMessage(int exitCode) {
  Queue().quit = true;
  Queue().quitCode = exitCode;
}

int GetKeyState(int virtualKey) {
  BYTE k = Queue().keys[static_cast<std::size_t>(virtualKey & 0xFF)];
  int state = k & 0x01;
  if (k & 0x80) state |= static_cast<std::int16_t>(0xFF80);
  return state;
}

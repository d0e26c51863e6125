// The window tree: creation and destruction, texts, window longs, enabling, focus and
// activation.

#include <strings.h>

#include <exception>

#include "backend/backend.h"
#include "core/trace.h"
#include "gdi/surface.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

// Keeps the one shared record of which windows exist on top, in z-order, and which has the
// activation, focus and capture, and creates, destroys and queries windows against it. Windows
// live in the handle table and refer to each other by handle; Find turns a handle into a pointer.
// Creation, destruction, activation and focus changes call window procedures through Send, and a
// procedure may destroy windows or change this state, so code here looks handles up again and
// rechecks the state after a send. Activation goes ahead of focus: SetFocus first activates the
// top-level window, then moves the focus.
struct TreeState {
  std::vector<HWND> topLevels;  // z-order, the top one first
  HWND main = 0;
  HWND active = 0;
  HWND focus = 0;
  HWND capture = 0;
};

TreeState& Tree() {
  static TreeState state;
  return state;
}

void RemoveFrom(std::vector<HWND>& list, HWND hwnd) {
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
}

// Counts the window itself as its own descendant and follows parents only, so an owned popup is
// not a descendant of its owner.
bool IsDescendant(HWND hwnd, HWND ancestor) {
  for (Window* w = Find(hwnd); w != nullptr; w = Find(w->parent))
    if (w->self == ancestor) return true;
  return false;
}

// The window that becomes active when `leaving` stops being active: its owner if that is
// shown, else the topmost other shown top-level window.
HWND NextActive(HWND leaving) {
  Window* w = Find(leaving);
  if (w != nullptr && w->owner != 0 && IsShowing(w->owner))
    return ActivationTarget(w->owner, leaving);
  for (HWND h : Tree().topLevels)
    if (h != leaving && IsShowing(h)) return h;
  return 0;
}

// The parent gets WM_DESTROY before its children go and WM_NCDESTROY after them. With quiet set no
// messages are sent, but handles and list entries are removed all the same.
void DestroyTree(HWND hwnd, bool quiet) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->destroying) return;
  // Set before the first message, so that a DestroyWindow call from the WM_DESTROY handler returns
  // at once instead of recursing.
  w->destroying = true;
  if (!quiet) Send(hwnd, WM_DESTROY, 0, 0);
  w = Find(hwnd);
  if (w == nullptr) return;
  // A copy, because each child's destruction removes it from the parent's own list.
  std::vector<HWND> children = w->children;
  for (HWND child : children) DestroyTree(child, quiet);
  if (!quiet) Send(hwnd, WM_NCDESTROY, 0, 0);
  w = Find(hwnd);
  if (w == nullptr) return;
  ReleaseWindowDCs(*w);
  if (!w->IsChild() && w->menu != 0) DestroyMenuTree(w->menu);
  if (Window* parent = Find(w->parent)) RemoveFrom(parent->children, hwnd);
  RemoveFrom(Tree().topLevels, hwnd);
  TreeState& tree = Tree();
  if (tree.focus == hwnd) tree.focus = 0;
  if (tree.capture == hwnd) tree.capture = 0;
  if (tree.active == hwnd) tree.active = 0;
  // Read before the handle is removed: the table owns the record, so w must not be used after
  // that.
  bool topLevel = !w->IsChild();
  Handles().Remove(hwnd, Kind::Window);
  if (topLevel) backend::Current().WindowDestroyed(hwnd);
}

}  // namespace

// Gives null for 0, for a stale handle and for a handle of another kind. The pointer lasts only as
// long as the window, so look it up again after anything that may run a window procedure.
Window* Find(HWND hwnd) {
  if (hwnd == 0) return nullptr;
  // Every USER call looks its window up here: the table is fetched once.
  HandleTable& table = Handles();
  if (table.KindOf(hwnd) != Kind::Window) return nullptr;
  return table.As<Window>(hwnd, Kind::Window);
}

HWND MainWindow() {
  return Find(Tree().main) ? Tree().main : 0;
}
void SetMainWindow(HWND hwnd) {
  Tree().main = hwnd;
}

HWND TopLevelOf(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w != nullptr && w->IsChild()) w = Find(w->parent);
  return w == nullptr ? 0 : w->self;
}

// Returns a copy, for loops whose body may create, destroy or reorder windows; TopLevelList
// returns the live list, which such changes alter during the walk.
std::vector<HWND> TopLevelWindows() {
  return Tree().topLevels;
}

const std::vector<HWND>& TopLevelList() {
  return Tree().topLevels;
}

// Moves a top-level window directly below insertAfter. With the order A, B, C, placing A after C
// first leaves B, C and then gives B, C, A.
void PlaceInZOrder(HWND hwnd, HWND insertAfter) {
  TreeState& tree = Tree();
  const Window* w = Find(hwnd);
  if (w == nullptr || w->IsChild() || hwnd == insertAfter) return;
  auto after = std::find(tree.topLevels.begin(), tree.topLevels.end(), insertAfter);
  // Checked before the removal, so an unknown insertAfter leaves the order untouched. The position
  // is searched for again below, since the removal shifts the elements.
  if (insertAfter != HWND_TOP && after == tree.topLevels.end()) return;
  RemoveFrom(tree.topLevels, hwnd);
  auto at = insertAfter == HWND_TOP
                ? tree.topLevels.begin()
                : std::find(tree.topLevels.begin(), tree.topLevels.end(), insertAfter) + 1;
  tree.topLevels.insert(at, hwnd);
}

// Every window from this one up to its top-level window must be visible and not minimized. The
// owner does not count, as the walk ends at the first window that is not a child.
bool IsShowing(HWND hwnd) {
  for (Window* w = Find(hwnd); w != nullptr; w = Find(w->parent)) {
    if (!w->Visible() || w->state == ShowState::Minimized) return false;
    if (!w->IsChild()) return true;
  }
  return false;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->proc == nullptr) return 0;
  WNDPROC proc = w->proc;  // the window may be destroyed during its own message
  return proc(hwnd, msg, wp, lp);
}

// The first pass takes top-level windows with their children, the second any child still left.
// Both walk a snapshot of handles, where those already destroyed are skipped by the lookup.
void DestroyAllWindows() {
  for (HWND hwnd : Handles().Handles(Kind::Window)) {
    Window* w = Find(hwnd);
    if (w != nullptr && !w->IsChild()) DestroyTree(hwnd, true);
  }
  for (HWND hwnd : Handles().Handles(Kind::Window)) DestroyTree(hwnd, true);
  Tree() = TreeState{};
}

void ClearFocusState() {
  Tree() = TreeState{};
}

}  // namespace plat::user

using namespace plat::user;
using plat::Handles;
using plat::Kind;

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE inst, void* /*param*/) {
  // Values up to 0xFFFF are atoms rather than string pointers, and classes are looked up by name
  // only.
  if (className == nullptr || reinterpret_cast<std::uintptr_t>(className) <= 0xFFFF) return 0;
  auto cls = FindClass(className);
  if (!cls) return 0;
  bool child = (style & WS_CHILD) != 0;
  if (child && Find(parent) == nullptr) return 0;
  if (!child && parent != 0 && Find(parent) == nullptr) return 0;
  // An overlapped window always has a caption and a border.
  if (!child && (style & WS_POPUP) == 0) style |= WS_CAPTION | WS_CLIPSIBLINGS;

  SIZE screen = plat::backend::Current().ScreenSize();
  // A default x discards y as well, and a default width discards the height: on a screen 800 wide
  // and 600 high the window becomes 600 by 450.
  if (x == CW_USEDEFAULT) {
    x = 0;
    y = 0;
  }
  if (width == CW_USEDEFAULT) {
    width = screen.cx * 3 / 4;
    height = screen.cy * 3 / 4;
  }
  width = std::max(width, 0);
  height = std::max(height, 0);

  auto record = std::make_unique<Window>();
  Window* w = record.get();
  w->cls = cls;
  w->proc = cls->proc;
  w->style = style & ~WS_VISIBLE;  // shown below, after WM_CREATE
  w->instance = inst;
  w->title = title != nullptr ? title : "";
  w->rect = RECT{x, y, x + width, y + height};
  w->restoreRect = w->rect;
  w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
  if (style & WS_HSCROLL) w->bars[SB_HORZ] = ScrollBarState{0, 100, 0};
  if (style & WS_VSCROLL) w->bars[SB_VERT] = ScrollBarState{0, 100, 0};
  if (child) {
    w->parent = parent;
    w->id = menu;
  } else {
    // For a window without WS_CHILD the parent argument means the owner, just as the menu argument
    // is the id for a child.
    w->owner = parent;
  }
  HWND hwnd = Handles().Add(Kind::Window, std::move(record));
  if (hwnd == 0) return 0;
  w->self = hwnd;

  if (child) {
    Find(parent)->children.push_back(hwnd);
  } else {
    // New top-level windows start at the top of the z-order, though they are not active until
    // something activates them.
    Tree().topLevels.insert(Tree().topLevels.begin(), hwnd);
    // A host with no memory for the window's surface fails the creation.
    try {
      // The surface is at least 1 by 1 even when the window's rectangle is empty.
      w->surface = plat::gdi::NewSurface(std::max(width, 1), std::max(height, 1));
    } catch (const std::exception&) {
      DestroyWindow(hwnd);
      return 0;
    }
    if (menu == 0 && !cls->menuName.empty()) menu = LoadMenu(cls->instance, cls->menuName.get());
    w->menu = FindMenu(menu) != nullptr ? menu : 0;
    UpdateMenuRows(hwnd);
    // The first top-level window created without an owner becomes the main window.
    if (MainWindow() == 0 && parent == 0) {
      SetMainWindow(hwnd);
      w->traceName = "main";
    }
  }

  // A zero from WM_NCCREATE or -1 from WM_CREATE refuses the window. If a handler destroys it
  // instead, the lookup below finds nothing and the result is also 0.
  if (Send(hwnd, WM_NCCREATE, 0, 0) == 0 || Send(hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  w = Find(hwnd);
  if (w == nullptr) return 0;
  RECT client = ClientInWindow(*w);
  Send(hwnd, WM_MOVE, 0,
       MAKELPARAM(static_cast<WORD>(w->rect.left + client.left),
                  static_cast<WORD>(w->rect.top + client.top)));
  Send(hwnd, WM_SIZE, SIZE_RESTORED,
       MAKELPARAM(static_cast<WORD>(client.right - client.left),
                  static_cast<WORD>(client.bottom - client.top)));
  if (Find(hwnd) == nullptr) return 0;
  TraceWindow(hwnd);
  if (style & WS_VISIBLE) ShowWindow(hwnd, child ? SW_SHOWNA : SW_SHOW);
  return Find(hwnd) != nullptr ? hwnd : 0;
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->destroying) return FALSE;
  // Owned windows go first, as their owner's end ends them. The walk is over a copy: each
  // destruction takes its window out of the list.
  for (HWND other : TopLevelWindows()) {
    Window* o = Find(other);
    if (o != nullptr && o->owner == hwnd) DestroyWindow(other);
  }
  w = Find(hwnd);
  if (w == nullptr) return TRUE;
  if (w->Visible()) {
    bool child = w->IsChild();
    if (child) {
      RECT r = w->rect;
      InvalidateClient(w->parent, &r, TRUE);
    }
    w->style &= ~WS_VISIBLE;
    TraceWindow(hwnd);
  }
  TreeState& tree = Tree();
  // The focus is dropped without WM_KILLFOCUS.
  if (tree.focus != 0 && IsDescendant(tree.focus, hwnd)) tree.focus = 0;
  if (tree.active == hwnd) {
    HWND next = NextActive(hwnd);
    // Cleared before the successor is activated, so SetActiveWindow sees no previous window and
    // sends no deactivation messages to the one going away.
    tree.active = 0;
    if (next != 0) SetActiveWindow(next);
  }
  DestroyTree(hwnd, false);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  return Find(hwnd) != nullptr ? TRUE : FALSE;
}

// A disabled owner, as under a modal dialog, passes the activation to the topmost shown and
// enabled window it owns, other than the one leaving. Without such a window the owner is returned
// although disabled.
HWND plat::user::ActivationTarget(HWND owner, HWND leaving) {
  if (IsWindowEnabled(owner)) return owner;
  for (HWND h : Tree().topLevels) {
    const Window* w = Find(h);
    if (h != leaving && w != nullptr && w->owner == owner && IsShowing(h) && IsWindowEnabled(h))
      return h;
  }
  return owner;
}

void SetWindowText(HWND hwnd, LPCSTR text) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  w->title = text != nullptr ? text : "";
  if (w->IsChild()) {
    InvalidateClient(hwnd, nullptr, TRUE);
    return;
  }
  if (!w->traceName.empty())
    plat::trace::Event("title").Str("which", w->traceName).Str("text", w->title);
  plat::backend::Current().SetTitle(hwnd, w->title);
  if (IsShowing(hwnd)) DrawFrameAndCaption(hwnd);
}

int GetWindowText(HWND hwnd, LPSTR buffer, int capacity) {
  Window* w = Find(hwnd);
  if (w == nullptr) return CopyText(buffer, capacity, "");
  return CopyText(buffer, capacity, w->title);
}

int GetWindowTextLength(HWND hwnd) {
  Window* w = Find(hwnd);
  return w == nullptr ? 0 : static_cast<int>(w->title.size());
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  return w->IsChild() ? w->parent : w->owner;
}

HWND GetDesktopWindow() {
  return 0;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0 ? TRUE : FALSE;
  // True when the state really flips: enabling (true) a disabled window (true), or disabling
  // (false) an enabled one (false). WM_ENABLE is sent only then.
  bool changed = (enable != 0) == (wasDisabled != 0);
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    if (Tree().focus != 0 && IsDescendant(Tree().focus, hwnd)) SetFocus(0);
  }
  if (changed) Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd) {
  TreeState& tree = Tree();
  HWND previous = tree.focus;
  if (hwnd != 0 && Find(hwnd) == nullptr) return 0;
  if (hwnd == previous) return previous;
  if (hwnd != 0) {
    HWND top = TopLevelOf(hwnd);
    if (top != tree.active) SetActiveWindow(top);
  }
  // Stored before the messages, so GetFocus already gives the new window during WM_KILLFOCUS. If
  // that handler moves the focus elsewhere, WM_SETFOCUS is not sent here.
  tree.focus = hwnd;
  if (previous != 0) Send(previous, WM_KILLFOCUS, hwnd, 0);
  if (hwnd != 0 && tree.focus == hwnd) Send(hwnd, WM_SETFOCUS, previous, 0);
  return Find(previous) != nullptr ? previous : 0;
}

HWND GetFocus() {
  return Find(Tree().focus) != nullptr ? Tree().focus : 0;
}

HWND SetActiveWindow(HWND hwnd) {
  TreeState& tree = Tree();
  HWND previous = Find(tree.active) != nullptr ? tree.active : 0;
  // A child stands for its top-level window, which is then raised to the front of the z-order.
  hwnd = TopLevelOf(hwnd);
  if (hwnd == 0 || hwnd == previous) return previous;
  RemoveFrom(tree.topLevels, hwnd);
  tree.topLevels.insert(tree.topLevels.begin(), hwnd);
  tree.active = hwnd;
  if (previous != 0) {
    Send(previous, WM_NCACTIVATE, FALSE, 0);
    Send(previous, WM_ACTIVATE, 0 /* WA_INACTIVE */, MAKELPARAM(hwnd, 0));
  }
  // A deactivation handler may have activated another window or destroyed this one; the activation
  // messages are then dropped.
  if (tree.active != hwnd) return previous;
  Window* w = Find(hwnd);
  bool minimized = w != nullptr && w->state == ShowState::Minimized;
  Send(hwnd, WM_NCACTIVATE, TRUE, 0);
  // On a palette device the window about to get the input gets the chance to realise its
  // palette in the foreground.
  if (plat::gdi::DisplayDepth() == 8) Send(hwnd, WM_QUERYNEWPALETTE, 0, 0);
  Send(hwnd, WM_ACTIVATE, 1 /* WA_ACTIVE */, MAKELPARAM(previous, minimized ? 1 : 0));
  return previous;
}

HWND GetActiveWindow() {
  return Find(Tree().active) != nullptr ? Tree().active : 0;
}

HWND SetCapture(HWND hwnd) {
  HWND previous = Tree().capture;
  Tree().capture = Find(hwnd) != nullptr ? hwnd : 0;
  return Find(previous) != nullptr ? previous : 0;
}

void ReleaseCapture() {
  Tree().capture = 0;
}

HWND GetCapture() {
  return Find(Tree().capture) != nullptr ? Tree().capture : 0;
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    default: {
      // The whole value must fit in the extra bytes: with 8 of them and an 8-byte LONG_PTR, index
      // 0 is valid and index 4 gives 0. memcpy is used because the index need not be aligned.
      if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
        return 0;
      LONG_PTR value = 0;
      std::memcpy(&value, w->extra.data() + index, sizeof value);
      return value;
    }
  }
}

// Returns the previous value, which for GWL_WNDPROC is what a subclassing procedure hands to
// CallWindowProc. A result of 0 can mean failure or a previous value of 0. New styles are only
// stored; nothing is redrawn or sent.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  LONG_PTR previous = GetWindowLong(hwnd, index);
  switch (index) {
    case GWL_WNDPROC:
      if (value == 0) return 0;
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    default:
      if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
        return 0;
      std::memcpy(w->extra.data() + index, &value, sizeof value);
  }
  return previous;
}

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (index) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_ID: return w->id;
    default: {
      if (index < 0 || static_cast<std::size_t>(index) + 2 > w->extra.size()) return 0;
      WORD value = 0;
      std::memcpy(&value, w->extra.data() + index, 2);
      return value;
    }
  }
}

// Calls the procedure directly, without looking up the window or its current procedure, so a
// subclass can reach the one it replaced.
LRESULT CallWindowProc(FARPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (proc == 0) return 0;
  return reinterpret_cast<WNDPROC>(proc)(hwnd, msg, wp, lp);
}

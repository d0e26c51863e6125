// USER's internal records: window classes and windows, and the calls the USER files make of
// one another. Nothing here is seen by the application.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"
#include "core/bounded.h"
#include "core/handles.h"
#include "gdi/surface.h"
#include "win16/windows.h"

namespace plat::user {

// Whether this run is a conversion (batch mode): no user answers message boxes and dialogs,
// and no display shows a window.
bool BatchMode();
// The message boxes a batch run has written to standard error.
int BatchMessagesShown();

// Copies a text into a caller's buffer through the platform's one bounded copy: at most
// capacity - 1 characters, always terminated. Returns the characters copied.
inline int CopyText(char* dest, int capacity, std::string_view text) {
  return static_cast<int>(CopyBounded(dest, capacity, text));
}

// A resource name as Windows passes it: a text, or a number made with MAKEINTRESOURCE.
struct ResourceName {
  std::string text;
  WORD number = 0;  // used when text is empty
  bool empty() const { return text.empty() && number == 0; }
  LPCSTR get() const { return text.empty() ? MAKEINTRESOURCE(number) : text.c_str(); }
  static ResourceName From(LPCSTR name);
};

// ---- Classes (class.cpp) ----------------------------------------------------------------------

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  std::string exportName;  // the procedure's name in the module's EXPORTS list, if listed
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  HBRUSH background = 0;
  ResourceName menuName;
  std::vector<BYTE> extra;
};

// Every lookup of a class by name goes through here (names compare case-insensitively).
std::shared_ptr<WindowClass> FindClass(std::string_view name);
void ClearClasses();

// ---- Windows (window.cpp, winpos.cpp) ---------------------------------------------------------

struct ScrollBarState {
  int min = 0;
  int max = 0;
  int pos = 0;
};

enum class ShowState : std::uint8_t { Normal, Minimized, Maximized };

struct Window : Object {
  HWND self = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = 0;             // child windows only
  HWND owner = 0;              // top-level windows: the owner given at creation
  std::vector<HWND> children;  // creation order, which is also the z-order (first on top)
  RECT rect{};         // outer rectangle: screen coordinates, or the parent's client coordinates
  RECT restoreRect{};  // while minimised or maximised: the rectangle to restore
  ShowState state = ShowState::Normal;
  std::string title;
  HMENU menu = 0;  // top-level windows
  int menuRows = 1;  // rows of the menu bar at the window's width (menu.cpp lays them out)
  WORD id = 0;     // child windows
  HINSTANCE instance = 0;
  std::array<ScrollBarState, 2> bars{};  // SB_HORZ, SB_VERT
  bool hasUpdate = false;                // the update region, kept as its bounding rectangle
  RECT update{};                         // client coordinates
  bool eraseNeeded = false;
  std::shared_ptr<gdi::Surface> surface;  // top-level windows: their own pixels
  std::vector<HDC> dcs;                   // device contexts given out for this window
  std::string traceName;  // "main", a dialog's template name, "msgbox"; "" is not traced
  struct Traced {
    bool valid = false;
    RECT rect{};
    bool visible = false;
  } traced;
  bool coversScreen = false;  // top-level: the client area covers the whole screen
  std::vector<BYTE> extra;  // cbWndExtra bytes
  bool destroying = false;
  bool acceptsFiles = false;  // DragAcceptFiles: dropped files come as WM_DROPFILES

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool Visible() const { return (style & WS_VISIBLE) != 0; }
};

// The window behind a handle, or nullptr for a stale or wrong-typed one.
Window* Find(HWND hwnd);
HWND MainWindow();
void SetMainWindow(HWND hwnd);
HWND TopLevelOf(HWND hwnd);
std::vector<HWND> TopLevelWindows();  // z-order, the top one first
// The same list itself, for a walk that sends no message and so cannot change it (a copy
// each time cost the message queue's every look for a window to paint).
const std::vector<HWND>& TopLevelList();
// Moves a top-level window to the top of the z-order (HWND_TOP) or just below insertAfter, a
// top-level window; a child window, or an insertAfter that is not a top-level window, leaves
// the order as it is.
void PlaceInZOrder(HWND hwnd, HWND insertAfter);
// True when the window and all its ancestors are visible (and none is minimised).
bool IsShowing(HWND hwnd);
// The window that takes the activation meant for `owner`: owner itself while it is enabled;
// while it is disabled (a modal dialog of its runs), the front-most showing, enabled
// top-level window that it owns, other than `leaving`, as Windows gives it its last active
// popup. Falls back to owner.
HWND ActivationTarget(HWND owner, HWND leaving);

// Frame sizes of a window: how far the client area lies inside the outer rectangle.
struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
  int border = 0;   // frame thickness on each side
  int caption = 0;  // caption bar height (0 without caption)
  int menu = 0;     // menu bar height (0 without menu)
};
Frame FrameOf(const Window& w);
// The client rectangle relative to the window's outer top-left corner.
RECT ClientInWindow(const Window& w);
// The window's outer top-left corner in its top-level window's surface.
POINT OriginInSurface(HWND hwnd);
// The client rectangle in surface coordinates, clipped to every ancestor's client area.
RECT ClientInSurface(HWND hwnd);

// After something changed the client size without moving the outer rectangle (a scroll
// bar or the menu appeared): sends WM_SIZE, invalidates the uncovered part, redraws the frame.
void ClientChanged(HWND hwnd, const RECT& oldClient);
// Emits the trace's `window` event when the rectangle or the visibility changed.
void TraceWindow(HWND hwnd);
// Notes in the trace when a top-level window starts or stops covering the screen.
void NoteFullScreen(HWND hwnd);
// Sets the window's outer rectangle (in the parent's coordinates) and does what follows:
// surface size, WM_SIZE, WM_MOVE, invalidation, frame, trace.
void ApplyRect(HWND hwnd, const RECT& rect);
void ClampTrackSize(HWND hwnd, int& width, int& height);
MINMAXINFO MinMaxInfo(HWND hwnd);
void DestroyAllWindows();  // quietly, at shutdown
void ClearFocusState();

// ---- Painting (paint.cpp, nonclient.cpp) -------------------------------------------------------
// A solid triangle centred in r, pointing one way (the arrows of scroll bars and boxes).
enum class ArrowDir : std::uint8_t { Up, Down, Left, Right };
void DrawArrow(HDC dc, RECT r, ArrowDir dir, COLORREF color);
// A raised box: face colour, white top-left edge, shadow bottom-right, black outline.
void DrawRaisedBox(HDC dc, RECT r);

void InvalidateClient(HWND hwnd, const RECT* rect, bool erase);
// The first window (in tree order) that needs WM_PAINT and passes the filter, or 0.
HWND FindPaintWindow(HWND filter);
bool AnyPaintPending();
// Redraws the frame, caption, menu bar and scroll bars of a window into its surface.
void DrawNonClient(HWND hwnd);
// The border and the caption alone: what a new title or a change of the active window
// changes (the menu bar and the scroll bars stay as they were drawn).
void DrawFrameAndCaption(HWND hwnd);
void DrawScrollBars(HWND hwnd);
void DrawMenuBarRow(HWND hwnd);
// Device contexts drawing into a window: the client area, or the whole outer rectangle.
HDC MakeClientDC(HWND hwnd);
HDC MakeWindowDC(HWND hwnd);
void ReleaseWindowDCs(Window& w);
void ReleaseInternalDC(HDC dc);  // a DC from MakeClientDC or MakeWindowDC
// WM_ERASEBKGND's default: fills the client area with the class brush; false without one.
bool DefaultErase(HWND hwnd, HDC dc);  // at destruction: every DC draws nowhere from now on
// Moves the pixels of a client rectangle within the surface (ScrollWindow).
void MoveClientPixels(HWND hwnd, const RECT& area, int dx, int dy);

// ---- Menus (menu.cpp) ---------------------------------------------------------------------------

struct MenuItem {
  std::string text;
  WORD id = 0;
  UINT flags = 0;   // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
  HMENU popup = 0;  // MF_POPUP items
  // Menu bar items: the place laid out last, in window coordinates (the bar wraps onto
  // further rows when the window is too narrow for one).
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  // Menu bar items: the label's width in the system font, measured the first time the bar
  // is laid out (-1 before); the text of an item never changes once its menu is built.
  int barLabelWidth = -1;
};
struct Menu : Object {
  std::vector<MenuItem> items;
};
Menu* FindMenu(HMENU menu);
// The item with this command number, searched through the popups; its menu in `owner`.
MenuItem* FindMenuItem(HMENU menu, UINT id, HMENU* owner = nullptr);
// Whether choosing the command would do anything: the item and the popups above it are
// neither grayed nor disabled. An id that is not in the menu counts as enabled.
bool MenuCommandEnabled(HMENU menu, UINT id);
void DestroyMenuTree(HMENU menu);
// Lays the window's menu bar out at its present width and stores how many rows it takes;
// true when that number changed (the client area then changed with it).
bool UpdateMenuRows(HWND hwnd);
// Chooses a menu item as a user would: WM_INITMENU, WM_INITMENUPOPUP, then WM_COMMAND
// posted if the item is enabled. False when nothing was chosen.
bool ChooseMenuItem(HWND hwnd, UINT id);

// ---- Queue and input (queue.cpp, input.cpp)
// ------------------------------------------------------

void ClearQueue();
// The window keyboard input goes to now: the focus, else the active window, else the main one.
HWND KeyboardTarget();
// `alone`: for the release of Alt or F10, whether the backend saw its press come alone.
void PostInput(const MSG& msg, std::uint8_t modifiers, bool alone = true);
// The host took the keyboard focus away: once the program has taken the input queued
// before, GetKeyState reports no key down, and a bare Alt begun before does not count.
void PostFocusLost();
// Whether the Alt or F10 release taken from the queue last went down and came up with no
// other key, click or loss of focus in between (messages sent straight to a window, with
// no queue, count as alone).
bool MenuKeyReleasedAlone();
// Turns backend events into queued input or carries out script actions.
void HandleBackendEvent(const backend::Event& event);
// Forgets the last press (a double click never spans two set-ups of the platform).
void ResetInput();
void UpdateKeyState(const MSG& msg, std::uint8_t modifiers);
void ClearKeyState();
// Sends a message to the window procedure, or returns 0 for a dead window.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// ---- Snapshots (snapshot.cpp) -----------------------------------------------------------------

// The window as the platform draws it (frame, caption, menu bar, client area, scroll bars),
// or its client area alone, as 0x00RRGGBB pixels.
bool RenderWindow(HWND hwnd, bool clientOnly, int& width, int& height,
                  std::vector<std::uint32_t>& rgb);
bool SnapWindow(HWND hwnd, bool clientOnly, const std::string& path);
// The whole screen: every shown top-level window and popup composed in z-order over the
// desktop colour.
bool RenderScreen(int& width, int& height, std::vector<std::uint32_t>& rgb);
bool SnapScreen(const std::string& path);

// ---- Metrics (metrics.cpp)
// ------------------------------------------------------------------------

COLORREF SysColor(int index);

}  // namespace plat::user

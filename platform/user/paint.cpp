// Window device contexts, update regions and painting: GetDC/ReleaseDC, BeginPaint/EndPaint,
// invalidation, WM_ERASEBKGND and ScrollWindow.
//
// The update region of a window is kept as its bounding rectangle, which is what rcPaint
// reports anyway; painting a little more than was invalid is harmless.

#include <optional>

#include "user/wnd.h"

namespace plat::user {

namespace {

std::vector<HDC>& HandedOut() {
  static std::vector<HDC> dcs;  // every DC this file made and has not been released
  return dcs;
}

bool Empty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (Empty(r)) return RECT{0, 0, 0, 0};
  return r;
}

RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT Offset(RECT r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  return r;
}

RECT ClientRect(const Window& w) {
  RECT c = ClientInWindow(w);
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// Where a DC of a top-level window draws depends only on these fields of the window and its
// surface: while they hold, the target worked out last is the target now. A decoder draws
// every row through one DC, so the frame and client sizes are not worked out again per row.
struct TargetKey {
  const Window* window = nullptr;
  const gdi::Surface* surface = nullptr;
  int surfaceWidth = 0, surfaceHeight = 0;
  RECT rect{};
  DWORD style = 0;
  ShowState state = ShowState::Normal;
  bool hasMenu = false;
  int menuRows = 0;

  static TargetKey Of(const Window& w) {
    TargetKey k;
    k.window = &w;
    k.surface = w.surface.get();
    if (w.surface) k.surfaceWidth = w.surface->width, k.surfaceHeight = w.surface->height;
    k.rect = w.rect;
    k.style = w.style;
    k.state = w.state;
    k.hasMenu = w.menu != 0;
    k.menuRows = w.menuRows;
    return k;
  }
  bool operator==(const TargetKey& o) const {
    return window == o.window && surface == o.surface && surfaceWidth == o.surfaceWidth &&
           surfaceHeight == o.surfaceHeight && rect.left == o.rect.left && rect.top == o.rect.top &&
           rect.right == o.rect.right && rect.bottom == o.rect.bottom && style == o.style &&
           state == o.state && hasMenu == o.hasMenu && menuRows == o.menuRows;
  }
};

gdi::WindowTarget ComputeTarget(HWND hwnd, bool whole, const std::optional<RECT>& clip) {
  Window* w = Find(hwnd);
  // A conversion (batch mode) has no display: nothing shows a window's pixels or reads them
  // back, so its drawing is lost as a hidden window's is, and only bitmaps are drawn into.
  if (w == nullptr || !IsShowing(hwnd) || BatchMode()) return gdi::WindowTarget{};
  Window* top = Find(TopLevelOf(hwnd));
  if (top == nullptr || !top->surface) return gdi::WindowTarget{};
  gdi::WindowTarget target;
  target.surface = top->surface;
  RECT bounds{0, 0, top->surface->width, top->surface->height};
  POINT o = OriginInSurface(hwnd);
  if (whole) {
    target.origin = o;
    RECT outer{o.x, o.y, o.x + (w->rect.right - w->rect.left),
               o.y + (w->rect.bottom - w->rect.top)};
    if (w->IsChild()) outer = Intersect(outer, ClientInSurface(w->parent));
    target.clip = Intersect(outer, bounds);
  } else {
    RECT c = ClientInWindow(*w);
    target.origin = POINT{o.x + c.left, o.y + c.top};
    RECT r = Intersect(ClientInSurface(hwnd), bounds);
    if (clip) r = Intersect(r, Offset(*clip, target.origin.x, target.origin.y));
    target.clip = r;
  }
  return target;
}

// A DC for the client area (clipped further to `clip`, in client coordinates) or for the
// whole window. The resolver is asked before every drawing call, so the DC follows the
// window through moves, resizes and scroll-bar changes; a hidden window's drawing is lost,
// and so is every window's in a conversion.
// A top-level window's target is kept with the fields it was worked out from (TargetKey);
// a child's depends on its ancestors too and is worked out each time.
HDC MakeDC(HWND hwnd, bool whole, std::optional<RECT> clip) {
  struct Cached {
    TargetKey key;
    gdi::WindowTarget target;
  };
  auto cached = std::make_shared<Cached>();
  auto resolver = [hwnd, whole, clip, cached]() -> gdi::WindowTarget {
    Window* w = Find(hwnd);
    if (w == nullptr || w->IsChild()) return ComputeTarget(hwnd, whole, clip);
    TargetKey key = TargetKey::Of(*w);
    if (cached->key == key) return cached->target;
    cached->target = ComputeTarget(hwnd, whole, clip);
    cached->key = key;
    return cached->target;
  };
  HDC dc = gdi::CreateWindowDC(hwnd, resolver);
  if (dc != 0) HandedOut().push_back(dc);
  return dc;
}

bool FreeDC(HDC dc) {
  auto& list = HandedOut();
  auto it = std::find(list.begin(), list.end(), dc);
  if (it == list.end()) return false;
  list.erase(it);
  DeleteDC(dc);
  return true;
}

HDC MakeTrackedDC(HWND hwnd, bool whole, std::optional<RECT> clip) {
  HDC dc = MakeDC(hwnd, whole, clip);
  if (Window* w = Find(hwnd); w != nullptr && dc != 0) w->dcs.push_back(dc);
  return dc;
}

void ForgetDC(HWND hwnd, HDC dc) {
  if (Window* w = Find(hwnd); w != nullptr)
    w->dcs.erase(std::remove(w->dcs.begin(), w->dcs.end(), dc), w->dcs.end());
}

HWND PaintWindowIn(HWND hwnd, HWND filter, bool inFilter) {
  Window* w = Find(hwnd);
  if (w == nullptr || !IsShowing(hwnd)) return 0;
  inFilter = inFilter || filter == 0 || hwnd == filter;
  if (inFilter && w->hasUpdate) return hwnd;
  for (HWND child : w->children)
    if (HWND found = PaintWindowIn(child, filter, inFilter); found != 0) return found;
  return 0;
}

// The background brush of a class: a brush handle, or a system colour index plus one.
bool EraseBackground(HWND hwnd, HDC dc) {
  Window* w = Find(hwnd);
  if (w == nullptr || !w->cls || w->cls->background == 0) return false;
  HBRUSH brush = w->cls->background;
  RECT client = ClientRect(*w);
  if (Handles().KindOf(brush) == Kind::Brush) {
    FillRect(dc, &client, brush);
    return true;
  }
  if (brush <= COLOR_BTNHIGHLIGHT + 1) {
    HBRUSH solid = CreateSolidBrush(SysColor(brush - 1));
    FillRect(dc, &client, solid);
    DeleteObject(solid);
    return true;
  }
  return false;
}

}  // namespace

HDC MakeClientDC(HWND hwnd) {
  return MakeDC(hwnd, false, std::nullopt);
}
HDC MakeWindowDC(HWND hwnd) {
  return MakeDC(hwnd, true, std::nullopt);
}

void ReleaseWindowDCs(Window& w) {
  for (HDC dc : w.dcs) gdi::DetachWindowDC(dc);
  w.dcs.clear();
}

void InvalidateClient(HWND hwnd, const RECT* rect, bool erase) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  RECT client = ClientRect(*w);
  RECT r = rect != nullptr ? Intersect(*rect, client) : client;
  if (Empty(r)) return;
  w->update = w->hasUpdate ? Union(w->update, r) : r;
  w->hasUpdate = true;
  if (erase) w->eraseNeeded = true;
}

HWND FindPaintWindow(HWND filter) {
  for (HWND top : TopLevelList())
    if (HWND found = PaintWindowIn(top, filter, false); found != 0) return found;
  return 0;
}

bool AnyPaintPending() {
  return FindPaintWindow(0) != 0;
}

void MoveClientPixels(HWND hwnd, const RECT& area, int dx, int dy) {
  Window* w = Find(hwnd);
  Window* top = Find(TopLevelOf(hwnd));
  if (w == nullptr || top == nullptr || !top->surface) return;
  gdi::Surface& s = *top->surface;
  POINT o = OriginInSurface(hwnd);
  RECT c = ClientInWindow(*w);
  RECT limit = Intersect(ClientInSurface(hwnd), RECT{0, 0, s.width, s.height});
  RECT inSurface = Intersect(Offset(area, o.x + c.left, o.y + c.top), limit);
  RECT dst = Intersect(Offset(inSurface, dx, dy), inSurface);
  if (Empty(dst)) return;
  // GDI moves the pixels in whatever form the surface stores them.
  gdi::MoveSurfacePixels(s, dst, dx, dy);
}

}  // namespace plat::user

using namespace plat::user;

HDC GetDC(HWND hwnd) {
  if (hwnd == 0) {
    // The screen: a context that knows the display (palettes, bitmaps) and draws nowhere.
    HDC dc = plat::gdi::CreateScreenDC();
    if (dc != 0) HandedOut().push_back(dc);
    return dc;
  }
  if (Find(hwnd) == nullptr) return 0;
  return MakeTrackedDC(hwnd, false, std::nullopt);
}

HDC GetWindowDC(HWND hwnd) {
  if (Find(hwnd) == nullptr) return 0;
  return MakeTrackedDC(hwnd, true, std::nullopt);
}

int ReleaseDC(HWND hwnd, HDC dc) {
  ForgetDC(hwnd, dc);
  return FreeDC(dc) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = Find(hwnd);
  if (w == nullptr || ps == nullptr) return 0;
  RECT paint = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  bool erase = w->eraseNeeded;
  w->hasUpdate = false;
  w->eraseNeeded = false;
  w->update = RECT{0, 0, 0, 0};
  *ps = PAINTSTRUCT{};
  // A child's frame lies in its parent's client area, which the parent's erasing may have
  // covered: it is drawn again whenever the child paints.
  if (w->IsChild() && IsShowing(hwnd)) Send(hwnd, WM_NCPAINT, 1, 0);
  w = Find(hwnd);
  if (w == nullptr) return 0;
  HDC dc = MakeTrackedDC(hwnd, false, paint);
  ps->hdc = dc;
  ps->rcPaint = paint;
  if (erase && dc != 0) ps->fErase = Send(hwnd, WM_ERASEBKGND, dc, 0) == 0 ? TRUE : FALSE;
  return dc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps == nullptr) return;
  ReleaseDC(hwnd, ps->hdc);
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (hwnd == 0) {
    for (HWND top : TopLevelWindows()) InvalidateClient(top, nullptr, erase != 0);
    return;
  }
  InvalidateClient(hwnd, rect, erase != 0);
}

void ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = Find(hwnd);
  if (w == nullptr || !w->hasUpdate) return;
  if (rect == nullptr) {
    w->hasUpdate = false;
    w->eraseNeeded = false;
    w->update = RECT{0, 0, 0, 0};
    return;
  }
  RECT& u = w->update;
  RECT v = *rect;
  bool coversX = v.left <= u.left && v.right >= u.right;
  bool coversY = v.top <= u.top && v.bottom >= u.bottom;
  if (coversX && coversY) {
    ValidateRect(hwnd, nullptr);
  } else if (coversX && v.top <= u.top && v.bottom > u.top) {
    u.top = v.bottom;
  } else if (coversX && v.bottom >= u.bottom && v.top < u.bottom) {
    u.bottom = v.top;
  } else if (coversY && v.left <= u.left && v.right > u.left) {
    u.left = v.right;
  } else if (coversY && v.right >= u.right && v.left < u.right) {
    u.right = v.left;
  }
  if (w->hasUpdate && Empty(u)) ValidateRect(hwnd, nullptr);
}

void UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || !w->hasUpdate || !IsShowing(hwnd)) return;
  Send(hwnd, WM_PAINT, 0, 0);
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  if (rect != nullptr) *rect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  if (erase && w->hasUpdate && w->eraseNeeded) {
    HDC dc = MakeDC(hwnd, false, w->update);
    if (Send(hwnd, WM_ERASEBKGND, dc, 0) != 0)
      if (Window* again = Find(hwnd)) again->eraseNeeded = false;
    FreeDC(dc);
  }
  w = Find(hwnd);
  return w != nullptr && w->hasUpdate ? TRUE : FALSE;
}

// Moves the client pixels and invalidates what the move uncovered; a pending update region
// moves with the pixels.
void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  RECT client = ClientRect(*w);
  RECT area = scroll != nullptr ? Intersect(*scroll, client) : client;
  if (clip != nullptr) area = Intersect(area, *clip);
  if (Empty(area) || (dx == 0 && dy == 0)) return;
  if (!IsShowing(hwnd)) {
    InvalidateClient(hwnd, &area, true);
    return;
  }
  MoveClientPixels(hwnd, area, dx, dy);
  if (w->hasUpdate) {
    RECT moved = Intersect(Offset(w->update, dx, dy), client);
    w->update = moved;
    w->hasUpdate = !Empty(moved);
  }
  if (dx > 0) {
    RECT strip{area.left, area.top, std::min(area.left + dx, area.right), area.bottom};
    InvalidateClient(hwnd, &strip, true);
  } else if (dx < 0) {
    RECT strip{std::max(area.right + dx, area.left), area.top, area.right, area.bottom};
    InvalidateClient(hwnd, &strip, true);
  }
  if (dy > 0) {
    RECT strip{area.left, area.top, area.right, std::min(area.top + dy, area.bottom)};
    InvalidateClient(hwnd, &strip, true);
  } else if (dy < 0) {
    RECT strip{area.left, std::max(area.bottom + dy, area.top), area.right, area.bottom};
    InvalidateClient(hwnd, &strip, true);
  }
}

// Used by DefWindowProc.
namespace plat::user {
bool DefaultErase(HWND hwnd, HDC dc) {
  return EraseBackground(hwnd, dc);
}
void ReleaseInternalDC(HDC dc) {
  FreeDC(dc);
}
}  // namespace plat::user

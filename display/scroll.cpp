// Scrolling the view: the scroll-bar arithmetic and the keys that drive it.
#include "app/globals.h"
#include "display/display.h"

namespace {

struct ScrollKey {
  WPARAM key;
  UINT message;  // the bar the key drives
  WPARAM code;   // the scroll code posted on the key's press
};
// Home and End page sideways; SB_ENDSCROLL follows on the key's release.
constexpr ScrollKey kScrollKeys[] = {
    {VK_PRIOR, WM_VSCROLL, SB_PAGEUP}, {VK_NEXT, WM_VSCROLL, SB_PAGEDOWN},
    {VK_HOME, WM_HSCROLL, SB_PAGEUP},  {VK_END, WM_HSCROLL, SB_PAGEDOWN},
    {VK_LEFT, WM_HSCROLL, SB_LINEUP},  {VK_RIGHT, WM_HSCROLL, SB_LINEDOWN},
    {VK_UP, WM_VSCROLL, SB_LINEUP},    {VK_DOWN, WM_VSCROLL, SB_LINEDOWN},
};

const ScrollKey* FindScrollKey(WPARAM key) {
  for (const ScrollKey& k : kScrollKeys) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

}  // namespace

int ScrollDistance(int code, int extent, int position, int thumb) {
  const int line = extent / 16 + 1;
  const int page = extent / 2 + 1;
  switch (code) {
    case SB_LINEUP: return -line;
    case SB_LINEDOWN: return line;
    case SB_PAGEUP: return -page;
    case SB_PAGEDOWN: return page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return thumb - position;
    default: return 0;  // SB_TOP, SB_BOTTOM, SB_ENDSCROLL
  }
}

void ScrollView(HWND hwnd, int bar, int code, int thumb) {
  int minPos = 0;
  int maxPos = 0;
  GetScrollRange(hwnd, bar, &minPos, &maxPos);
  const int position = GetScrollPos(hwnd, bar);
  RECT client;
  GetClientRect(hwnd, &client);
  const int extent = bar == SB_HORZ ? client.right : client.bottom;

  int target = position + ScrollDistance(code, extent, position, thumb);
  if (target < minPos) {
    target = minPos;
  } else if (target > maxPos) {
    target = maxPos;
  }
  if (target == position) return;
  // Pending paint first, so the pixels moved are current; then only the uncovered strip is
  // painted from the picture.
  UpdateWindow(hwnd);
  const int shift = position - target;
  if (bar == SB_HORZ) {
    ScrollWindow(hwnd, shift, 0, nullptr, nullptr);
  } else {
    ScrollWindow(hwnd, 0, shift, nullptr, nullptr);
  }
  SetScrollPos(hwnd, bar, target, TRUE);
  UpdateWindow(hwnd);
}

void ScrollKeyDown(HWND hwnd, WPARAM key) {
  if (key == VK_F9) {
    EnterFullScreen();
    return;
  }
  const ScrollKey* k = FindScrollKey(key);
  if (k != nullptr) PostMessage(hwnd, k->message, k->code, 0);
}

void ScrollKeyUp(HWND hwnd, WPARAM key) {
  const ScrollKey* k = FindScrollKey(key);
  if (k != nullptr) PostMessage(hwnd, k->message, SB_ENDSCROLL, 0);
}

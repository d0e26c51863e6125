// USER's set-up and tear-down.

#include "user/clipboard_internal.h"
#include "gdi/surface.h"
#include "user/user.h"

#include "user/class_internal.h"
#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

void SetBatchMode(const Config& config);  // msgbox.cpp

namespace {
// A foreground realisation changed the system palette: every top-level window hears of it,
// with the window that realised (0 for a memory or screen DC) in wParam. Realisations made
// while the windows answer do not start another round.
void BroadcastPaletteChanged(HWND realizer) {
  static bool busy = false;
  if (busy) return;
  busy = true;
  HWND top = realizer != 0 ? TopLevelOf(realizer) : 0;
  for (HWND w : TopLevelWindows())
    if (IsWindow(w)) SendMessage(w, WM_PALETTECHANGED, top, 0);
  busy = false;
}
}  // namespace

void Initialize(const Config& config) {
  ClearQueue();
  ClearKeyState();
  ClearFocusState();
  ResetInput();
  ClearClasses();
  ConfigureClassSharing(config);
  ResetClipboard();
  gdi::SetPaletteChangedHook(BroadcastPaletteChanged);
  SetBatchMode(config);
  RegisterSystemClasses();
}

void Shutdown() {
  gdi::SetPaletteChangedHook(nullptr);
  ResetClipboard();
  DestroyAllWindows();
  ClearQueue();
  ClearKeyState();
  ClearClasses();
}

}  // namespace plat::user

// USER's set-up and tear-down.

#include "user/clipboard_internal.h"
#include "user/user.h"

#include "gdi/surface.h"
#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

void SetBatchMode(bool batch);                     // msgbox.cpp
void ConfigureClassSharing(const Config& config);  // class.cpp

namespace {

// A foreground realisation that changed the system palette is told to every top-level
// window, the realising window included (it tells itself apart by wParam).
void BroadcastPaletteChanged(HWND realizer) {
  HWND top = TopLevelOf(realizer);
  for (HWND hwnd : TopLevelWindows()) Send(hwnd, WM_PALETTECHANGED, top, 0);
}

}  // namespace

void Initialize(const Config& config) {
  ClearQueue();
  ClearKeyState();
  ClearFocusState();
  ClearClasses();
  ConfigureClassSharing(config);
  ResetClipboard();
  SetBatchMode(!config.batchOutput.empty());
  RegisterSystemClasses();
  gdi::SetPaletteChangedHook(BroadcastPaletteChanged);
}

void Shutdown() {
  ResetClipboard();
  DestroyAllWindows();
  ClearQueue();
  ClearKeyState();
  ClearClasses();
}

}  // namespace plat::user

// The beep, the help stand-in and the cursor.

#include "backend/backend.h"
#include "core/trace.h"
#include "user/wnd.h"

namespace {
HCURSOR g_cursor = 0;
}

void MessageBeep(UINT /*type*/) {
  plat::backend::Current().Beep();
  plat::trace::Event("beep");
}

// No help file ships: the request is recorded and reported as carried out.
BOOL WinHelp(HWND /*wnd*/, LPCSTR helpFile, UINT command, DWORD /*data*/) {
  plat::trace::Event("help")
      .Str("file", helpFile != nullptr ? helpFile : "")
      .Int("command", command);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = g_cursor;
  g_cursor = cursor;
  return previous;
}

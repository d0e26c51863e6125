// Message boxes.
//
// In batch conversion nobody can answer a box: its text goes to standard error as one
// `NAME: TEXT` line (line feeds kept) and the box is answered at once with its first
// button, OK or Yes. Outside batch mode the box is a real modal dialog with its icon and
// buttons (msgbox_dialog.cpp).

#include <cstdio>
#include <string>

#include "core/identity.h"
#include "core/trace.h"
#include "user/dialog_internal.h"
#include "user/wnd.h"
#include "win16/platform.h"

namespace plat::user {

namespace {

bool g_batch = false;

// The owner as the trace names it: the main window, or the top-level window (a dialog) of
// the owner with its template name.
std::string OwnerName(HWND owner) {
  Window* w = Find(TopLevelOf(owner));
  if (w == nullptr || w->traceName.empty()) return "main";
  return w->traceName;
}

int FirstButton(UINT style) {
  switch (style & 0x000F) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

}  // namespace

// Set by the platform's start-up from its configuration.
void SetBatchMode(bool batch) {
  g_batch = batch;
}
bool BatchMode() { return g_batch; }

}  // namespace plat::user

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  std::string body = text != nullptr ? text : "";
  std::string title = caption != nullptr ? caption : "Error";
  if (plat::user::g_batch) plat::ReportError(body);
  int result = plat::user::g_batch ? plat::user::FirstButton(style)
                                   : plat::user::RunMessageBox(owner, body, title, style);
  plat::trace::Event("msgbox")
      .Str("owner", plat::user::OwnerName(owner))
      .Str("caption", title)
      .Str("text", body)
      .Int("style", style)
      .Int("result", result);
  return result;
}

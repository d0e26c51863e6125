// Message boxes.
//
// In batch conversion nobody can answer a box: its text goes to standard error, each of its
// lines as a `NAME: TEXT` line, and the box is answered at once with its first button,
// OK or Yes. The output file appears in it as the user named it (--to-bmp as given), not as
// its DOS path. Outside batch mode the box is a real modal dialog with its icon and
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
int g_batchMessages = 0;      // boxes written to standard error since the platform started
std::string g_outputDosPath;  // the batch output as the application names it
std::string g_outputName;     // and as the user gave it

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

// Writes a box's text to standard error for a batch run.
void PrintBatchMessage(std::string text) {
  if (!g_outputDosPath.empty() && !g_outputName.empty()) {
    for (std::size_t at = text.find(g_outputDosPath); at != std::string::npos;
         at = text.find(g_outputDosPath, at + g_outputName.size()))
      text.replace(at, g_outputDosPath.size(), g_outputName);
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    plat::ReportError(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

// Set by the platform's start-up from its configuration.
void SetBatchMode(const Config& config) {
  g_batch = !config.batchOutput.empty();
  g_batchMessages = 0;
  g_outputDosPath = config.batchOutput;
  g_outputName = config.batchOutputName;
}
bool BatchMode() { return g_batch; }
int BatchMessagesShown() {
  return g_batchMessages;
}

}  // namespace plat::user

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  std::string body = text != nullptr ? text : "";
  std::string title = caption != nullptr ? caption : "Error";
  if (plat::user::g_batch) {
    plat::user::PrintBatchMessage(body);
    ++plat::user::g_batchMessages;
  }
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

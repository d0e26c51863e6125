// GIFWINPROC, the main window's procedure: the commands, the close protocol that defers
// while a decode or a pause runs, Enter for a frame's user-input wait, and the caption on
// minimise and restore.
#include "app/app.h"
#include "app/commands.h"
#include "app/dialogs.h"
#include "app/globals.h"
#include "app/strings.h"
#include "display/display.h"
#include "export/export.h"
#include "gif/gif.h"
#include "viewer/viewer.h"

namespace {

constexpr int kHelpFileSize = 20;
constexpr BYTE kUserInputGiven = 10;  // FrameControl.userInput once Enter ended the wait
constexpr WPARAM kEnter = 13;

LRESULT OnDestroy() {
  PostQuitMessage(0);
  return 0;
}

// While a decode or a pause runs, closing only asks it to stop: it unwinds with
// StatusAborted and the view command destroys the window.
LRESULT OnClose(HWND hwnd) {
  if (ViewerFlags.decoding != 0 || ViewerFlags.slideWaiting != 0) {
    ViewerFlags.quitRequested = 1;
    ViewerFlags.decoding = 0;
    return 1;
  }
  ReleaseAllSurfaces();
  DestroyWindow(hwnd);
  return 0;
}

// The Open loop. The Open dialog is not part of this program yet, so this is the path a
// cancelled dialog takes: the program ends while no picture is shown.
LRESULT OnOpenFile(HWND hwnd) {
  if (ViewerFlags.imageShown == 0) DestroyWindow(hwnd);
  return 0;
}

LRESULT OnViewList(HWND hwnd) {
  const DecodeStatus r = ViewFileList();
  if (r == StatusAborted) {
    ReleaseAllSurfaces();
    DestroyWindow(hwnd);
    return 0;
  }
  // Nothing is on the screen after a refused file, and also after a file whose header or
  // surfaces failed: the window is still hidden, so the Open dialog follows either way
  // rather than leaving an invisible program behind.
  if (r <= 0 && ViewerFlags.imageShown == 0) return OnOpenFile(hwnd);
  return 0;
}

LRESULT RunDialog(HWND hwnd, LPCSTR templateName, DLGPROC procedure) {
  const FARPROC proc = MakeProcInstance(procedure, hInst);
  DialogBox(hInst, templateName, hwnd, proc);
  FreeProcInstance(proc);
  return 0;
}

LRESULT OnStop(HWND hwnd) {
  EnableMenuItem(GetMenu(hwnd), kCmdNext, MF_BYCOMMAND | MF_GRAYED);
  DrawMenuBar(hwnd);
  ViewerFlags.stopRequested = 1;
  return 0;
}

LRESULT OnHelp(HWND hwnd, UINT command) {
  LoadString(hInst, kStrHelpFile, workBuffer, kHelpFileSize);
  WinHelp(hwnd, workBuffer, command, 0);
  return 0;
}

LRESULT OnCommand(HWND hwnd, WPARAM command) {
  switch (command) {
    case kCmdOpen: return OnOpenFile(hwnd);
    case kCmdCopy: CopyToClipboard(); return 0;
    case kCmdDefaultPath: return RunDialog(hwnd, kDefaultPathTemplate, STARTUPDLGPROC);
    case kCmdViewList: return OnViewList(hwnd);
    case kCmdAbout: return RunDialog(hwnd, kAboutTemplate, ABOUTDLGPROC);
    case kCmdExit: return OnClose(hwnd);
    case kCmdNext: ViewerFlags.nextRequested = 1; return 0;
    case kCmdStop: return OnStop(hwnd);
    case kCmdHelpContents: return OnHelp(hwnd, HELP_INDEX);
    case kCmdHelpOnHelp: return OnHelp(hwnd, HELP_HELPONHELP);
    default: return 0;  // 201 and 207 arrive with their dialogs and full screen; 208 is nothing
  }
}

LRESULT OnSysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const WPARAM type = wParam & 0xFFF0;
  if (type == SC_MINIMIZE) {
    SetViewerCaption(hwnd, 1, 0);
  } else if (type == SC_MAXIMIZE || type == SC_RESTORE) {
    SetViewerCaption(hwnd, 0, DisplaySurfaces.fittedWidth);
  }
  return DefWindowProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
}

LRESULT OnChar(WPARAM character) {
  if (ViewerFlags.imageShown != 0 && FrameControl.userInput != 0 && character == kEnter) {
    FrameControl.userInput = kUserInputGiven;
  }
  return 0;
}

}  // namespace

LRESULT CALLBACK GIFWINPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return 0;
    case WM_DESTROY: return OnDestroy();
    case WM_CLOSE: return OnClose(hwnd);
    case WM_COMMAND: return OnCommand(hwnd, wParam);
    case WM_SYSCOMMAND: return OnSysCommand(hwnd, wParam, lParam);
    case WM_CHAR: return OnChar(wParam);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

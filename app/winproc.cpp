// GIFWINPROC, the main window's procedure: the commands, the close protocol that defers
// while a decode or a pause runs, Enter for a frame's user-input wait, the caption on
// minimise and restore, and the view: painting, scrolling, palettes and full screen.
#include "app/app.h"
#include "app/commands.h"
#include "app/dialogs.h"
#include "app/globals.h"
#include "app/strings.h"
#include "display/display.h"
#include "export/export.h"
#include "filedlg/filedlg.h"
#include "viewer/viewer.h"
#include "win16/shellapi.h"

namespace {

constexpr int kHelpFileSize = 20;
constexpr BYTE kUserInputGiven = 10;  // FrameControl.userInput once Enter ended the wait
constexpr WPARAM kEnter = 13;
constexpr DWORD kOpenListSize = kFileListSize - 1;
constexpr DWORD kSavePathSize = kWorkBufferSize;
constexpr char kOpenTemplate[] = "OPENFILE";
constexpr char kSaveTemplate[] = "SAVEFILE";
constexpr int kDialogNotCreated = -1;  // DialogBox's result when the dialog cannot be made

// Runs of the view command in progress: a list chosen during a slide-show pause is viewed
// inside that pause, so a run can be nested in another.
int viewRunDepth = 0;

LRESULT OnDestroy() {
  PostQuitMessage(0);
  return 0;
}

// While a decode or a pause runs, closing only asks it to stop: it unwinds with
// StatusAborted and the view command destroys the window. A further close before that (two
// in one drain, a close then Exit) finds quitRequested set while the run unwinds and only
// asks again: destroying the window there would pull it from under the run.
LRESULT OnClose(HWND hwnd) {
  if (ViewerFlags.decoding != 0 || ViewerFlags.slideWaiting != 0 ||
      (ViewerFlags.quitRequested != 0 && viewRunDepth != 0)) {
    ViewerFlags.quitRequested = 1;
    ViewerFlags.decoding = 0;
    return 1;
  }
  ReleaseAllSurfaces();
  DestroyWindow(hwnd);
  return 0;
}

void PrepareOpenDialog() {
  dlgParams.lpstrTitle = openTitle;
  dlgParams.lpstrFilter = gifFilter;
  dlgParams.lpstrFileTitle = fileTitle;
  dlgParams.lpstrFile = fileList;
  dlgParams.nMaxFile = kOpenListSize;
  dlgParams.lpTemplateName = kOpenTemplate;
  fileTitle[0] = '\0';
  fileList[0] = '\0';
}

// The Open loop: a confirmed choice is viewed once the dialog has gone; too many names
// bring the dialog back; a cancel ends the program while no picture is shown.
LRESULT OnOpenFile(HWND hwnd) {
  for (;;) {
    PrepareOpenDialog();
    const int result = RunOpenDialog();
    if (result == kDialogNotCreated) {
      // A dialog that cannot be made now will not be made on the next try either: viewing
      // the empty list would refuse it and, with no picture shown, open the dialog again
      // for ever. Say so once and end the program when nothing is on the screen.
      ShowMessage(hwnd, kMessageOk, kStrNoMemoryDialog, nullptr);
      break;
    }
    if (result != 0) {
      PostMessage(hwnd, WM_COMMAND, kCmdViewList, 0);
      return 0;
    }
    if (tooManyFiles == 0) break;
    ShowMessage(hwnd, kMessageOk, kStrTooManyFiles, nullptr);
  }
  if (ViewerFlags.imageShown == 0) DestroyWindow(hwnd);
  return 0;
}

LRESULT OnSaveAs(HWND hwnd) {
  dlgParams.lpstrTitle = saveTitle;
  dlgParams.lpstrFilter = bmpFilter;
  dlgParams.lpstrFile = workBuffer;
  dlgParams.lpstrFileTitle = workBuffer;
  dlgParams.nMaxFile = kSavePathSize;
  dlgParams.lpfnHook = 0;
  dlgParams.lpTemplateName = kSaveTemplate;
  const int result = RunSaveDialog();
  if (result == 0) return 0;
  if (result == kDialogNotCreated) {
    // No path was chosen: workBuffer holds whatever it held before. Nothing is written.
    ShowMessage(hwnd, kMessageOk, kStrNoMemoryDialog, nullptr);
    return 0;
  }
  // The file is not created here: a save that fails must leave the file it would replace.
  WriteBmpFile(workBuffer);
  return 0;
}

LRESULT OnViewList(HWND hwnd) {
  // One decode at a time: a list command that arrives while a file is being decoded (the
  // Open item is grayed then, but a posted 204 can still come) is dropped, since a second
  // decode would take over the first one's surfaces.
  if (ViewerFlags.decoding != 0) return 0;
  ++viewRunDepth;
  DecodeStatus r = ViewFileList();
  // Files dropped during the run replaced its list: the new one is viewed in its place.
  while (r != StatusAborted && ViewerFlags.quitRequested == 0 && TakeDroppedList())
    r = ViewFileList();
  --viewRunDepth;
  // A close asked for during the run ends the program whatever the run's status, also
  // when a single file's decode finished normally after it (the wait after its last frame).
  if (r == StatusAborted || ViewerFlags.quitRequested != 0) {
    // A nested run leaves the window to the run whose pause it interrupted: that pause
    // sees quitRequested and unwinds, and the outermost run destroys the window.
    if (viewRunDepth == 0) {
      ReleaseAllSurfaces();
      DestroyWindow(hwnd);
    }
    return 0;
  }
  // A refused file while no picture is shown goes on to the Open dialog. A file whose
  // header or surfaces failed before the window was ever shown does the same, rather than
  // leave an invisible program behind; once the window is on the screen, such a failure
  // leaves everything as it is (the window stays until the user closes it).
  if ((r == 0 && ViewerFlags.imageShown == 0) || (r < 0 && !IsWindowVisible(hwnd)))
    return OnOpenFile(hwnd);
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
    case kCmdSaveAs: return OnSaveAs(hwnd);
    case kCmdCopy: CopyToClipboard(); return 0;
    case kCmdDefaultPath: return RunDialog(hwnd, kDefaultPathTemplate, STARTUPDLGPROC);
    case kCmdViewList: return OnViewList(hwnd);
    case kCmdAbout: return RunDialog(hwnd, kAboutTemplate, ABOUTDLGPROC);
    case kCmdExit: return OnClose(hwnd);
    case kCmdFullScreen: EnterFullScreen(); return 0;
    case kCmdNext: ViewerFlags.nextRequested = 1; return 0;
    case kCmdStop: return OnStop(hwnd);
    case kCmdHelpContents: return OnHelp(hwnd, HELP_INDEX);
    case kCmdHelpOnHelp: return OnHelp(hwnd, HELP_HELPONHELP);
    default: return 0;  // 208 is nothing; other numbers are not ours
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

// The view's handlers act only while a picture is shown.

LRESULT OnSize(HWND hwnd) {
  if (ViewerFlags.imageShown != 0 && ViewerFlags.fullScreen == 0) UpdateScrollRanges(hwnd);
  return 0;
}

LRESULT OnPaint(HWND hwnd) {
  PaintMainWindow(hwnd);
  return 0;
}

LRESULT OnScroll(HWND hwnd, int bar, WPARAM code, LPARAM lParam) {
  if (ViewerFlags.imageShown != 0) {
    ScrollView(hwnd, bar, static_cast<int>(code), LOWORD(static_cast<DWORD>(lParam)));
  }
  return 0;
}

// In full screen every key but Enter only leaves it (Enter is kept for a frame's
// user-input wait).
LRESULT OnKeyDown(HWND hwnd, WPARAM key) {
  if (ViewerFlags.imageShown == 0) return 0;
  if (ViewerFlags.fullScreen != 0) {
    if (key != VK_RETURN) LeaveFullScreen();
    return 0;
  }
  ScrollKeyDown(hwnd, key);
  return 0;
}

LRESULT OnKeyUp(HWND hwnd, WPARAM key) {
  if (ViewerFlags.imageShown != 0) ScrollKeyUp(hwnd, key);
  return 0;
}

LRESULT OnMouseDown() {
  if (ViewerFlags.imageShown != 0 && ViewerFlags.fullScreen != 0) LeaveFullScreen();
  return 0;
}

LRESULT OnGetMinMaxInfo(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (ViewerFlags.imageShown == 0) return 0;
  LimitTrackingSize(LParamTo<MINMAXINFO>(lParam));
  return DefWindowProc(hwnd, WM_GETMINMAXINFO, wParam, lParam);
}

LRESULT OnQueryNewPalette(HWND hwnd) {
  return ViewerFlags.imageShown != 0 ? QueryNewPalette(hwnd) : 0;
}

LRESULT OnPaletteChanged(HWND hwnd, WPARAM realizer) {
  if (ViewerFlags.imageShown != 0) PaletteChanged(hwnd, static_cast<HWND>(realizer));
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
    case WM_SIZE: return OnSize(hwnd);
    case WM_PAINT: return OnPaint(hwnd);
    case WM_GETMINMAXINFO: return OnGetMinMaxInfo(hwnd, wParam, lParam);
    case WM_KEYDOWN: return OnKeyDown(hwnd, wParam);
    case WM_KEYUP: return OnKeyUp(hwnd, wParam);
    case WM_HSCROLL: return OnScroll(hwnd, SB_HORZ, wParam, lParam);
    case WM_VSCROLL: return OnScroll(hwnd, SB_VERT, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: return OnMouseDown();
    case WM_QUERYNEWPALETTE: return OnQueryNewPalette(hwnd);
    case WM_PALETTECHANGED: return OnPaletteChanged(hwnd, wParam);
    case WM_DROPFILES: return ViewDroppedFiles(hwnd, wParam);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

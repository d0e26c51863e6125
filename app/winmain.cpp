// Start-up: the window class, the start-up texts, the settings, the hidden main window, the
// notice, the file-dialog block, the command line and the main message loop; and the batch
// conversion, which views one file through the same path and writes it as a BMP file.
#include "app/app.h"
#include "app/commands.h"
#include "app/dialogs.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/strings.h"
#include "display/display.h"
#include "export/export.h"
#include "filedlg/filedlg.h"
#include "filedlg/pathlabel.h"
#include "win16/shellapi.h"
#include "viewer/viewer.h"
#include "win16/platform.h"

namespace {

constexpr char kDefaultExtension[] = "GIF";
constexpr int kBatchFailed = 1;  // exit status of a conversion that did not complete

// The module's exported procedures, by name, as its EXPORTS list gives them.
const EXPORTENTRY kExports[] = {
    {"GIFWINPROC", reinterpret_cast<FARPROC>(&GIFWINPROC)},
    {"ABOUTDLGPROC", reinterpret_cast<FARPROC>(&ABOUTDLGPROC)},
    {"STARTUPDLGPROC", reinterpret_cast<FARPROC>(&STARTUPDLGPROC)},
    {"QWGROUPCTLPROC", reinterpret_cast<FARPROC>(&QWGROUPCTLPROC)},
    {"FILEOPENDLGPROC", reinterpret_cast<FARPROC>(&FILEOPENDLGPROC)},
    {"GIFSAVEPROC", reinterpret_cast<FARPROC>(&GIFSAVEPROC)},
    {"COMMDLGEDITBOXPROC", reinterpret_cast<FARPROC>(&COMMDLGEDITBOXPROC)},
    {"COMMDLGLISTBOXPROC", reinterpret_cast<FARPROC>(&COMMDLGLISTBOXPROC)},
    {"COMMDLGDROPBOXPROC", reinterpret_cast<FARPROC>(&COMMDLGDROPBOXPROC)},
};

struct StartupText {
  UINT number;
  char* buffer;
  int capacity;
  bool filter;  // '%' separated: converted to a filter after loading
};
// In the order they are loaded.
const StartupText kStartupTexts[] = {
    {kStrGifFilter, gifFilter, kFilterSize, true},
    {kStrBmpFilter, bmpFilter, kFilterSize, true},
    {kStrOpenTitle, openTitle, kTitleSize, false},
    {kStrSaveTitle, saveTitle, kTitleSize, false},
    {kStrCaptionFormat, captionFormat, kCaptionFormatSize, false},
    {kStrGifSignature, gifSignature, kSignatureSize, false},
    {kStrDefaultPathKey, workBuffer, kDefaultPathKeySize, false},
    {kStrPathSeparator, pathSeparator, kSeparatorSize, false},
    {kStrDriveSeparator, driveSeparator, kSeparatorSize, false},
    {kStrListSeparator, listSeparator, kSeparatorSize, false},
    {kStrExtSeparator, extSeparator, kSeparatorSize, false},
};

bool HasChar(LPCSTR text, char c) {
  for (; *text != '\0'; ++text) {
    if (*text == c) return true;
  }
  return false;
}

void ShowStartupNotice() {
  const FARPROC proc = MakeProcInstance(&ABOUTDLGPROC, hInst);
  DialogBox(hInst, kNoticeTemplate, hwndMain, proc);
  FreeProcInstance(proc);
}

// The fields of the file-dialog block that never change.
void SetConstantDialogParams() {
  dlgParams.lStructSize = kDialogParamsSize;
  dlgParams.hwndOwner = hwndMain;
  dlgParams.hInstance = hInst;
  dlgParams.lpstrCustomFilter = nullptr;
  dlgParams.nMaxCustFilter = 0;
  dlgParams.nFilterIndex = 1;
  dlgParams.nMaxFileTitle = kFileTitleSize;
  dlgParams.lpstrInitialDir = ViewerSettings.defaultPath;
  dlgParams.lpstrDefExt = kDefaultExtension;
}

}  // namespace

void EnableNextAndStop() {
  const HMENU menu = GetMenu(hwndMain);
  EnableMenuItem(menu, kCmdNext, MF_BYCOMMAND | MF_ENABLED);
  EnableMenuItem(menu, kCmdStop, MF_BYCOMMAND | MF_ENABLED);
  DrawMenuBar(hwndMain);
}

BOOL RegisterViewerClass() {
  WNDCLASS wc = {};
  wc.style = 0;
  wc.lpfnWndProc = GIFWINPROC;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = hInst;
  wc.hIcon = LoadIcon(hInst, kResourceName);
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = kResourceName;
  wc.lpszClassName = kClassName;
  return RegisterClass(&wc) != 0;
}

HWND CreateMainWindow() {
  hwndMain = CreateWindow(kClassName, "", WS_OVERLAPPEDWINDOW, 0, 0,
                          GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0,
                          hInst, nullptr);
  return hwndMain;
}

void LoadStartupTexts() {
  for (const StartupText& text : kStartupTexts) {
    LoadString(hInst, text.number, text.buffer, text.capacity);
    if (text.filter) ConvertFilterString(text.buffer);
  }
}

UINT MakeFileList(LPCSTR commandLine) {
  if (commandLine == nullptr || commandLine[0] == '\0') return kCmdOpen;
  const bool hasBlank = HasChar(commandLine, listSeparator[0]);
  if (HasChar(commandLine, pathSeparator[0]) || HasChar(commandLine, driveSeparator[0])) {
    // A path, or a directory followed by names: taken as it is.
    CopyText(fileList, kFileListSize, commandLine);
    if (hasBlank) EnableNextAndStop();
  } else if (hasBlank) {
    // Names without a directory: a list in the default directory.
    CopyText(fileList, kFileListSize, ViewerSettings.defaultPath);
    AppendText(fileList, kFileListSize, listSeparator);
    AppendText(fileList, kFileListSize, commandLine);
    EnableNextAndStop();
  } else {
    // One name: a file in the default directory.
    CopyText(fileList, kFileListSize, ViewerSettings.defaultPath);
    AppendText(fileList, kFileListSize, pathSeparator);
    AppendText(fileList, kFileListSize, commandLine);
  }
  return kCmdViewList;
}

namespace {

// A batch of many files runs WinMain once per file in one process: every record of the
// viewer starts as in a new process, so nothing of one file's picture, list, flags or texts
// reaches the next. (backgroundIndex and the LZW state are set by every file before use.)
void ClearViewerRecords() {
  ViewerFlags = {};
  ViewerSettings = {};
  DisplaySurfaces = {};
  GifReader = {};
  ImagePlacement = {};
  FrameControl = {};
  FileDialogState = {};
  dlgParams = {};
  hLineDib = 0;
  lineDib = nullptr;
  lineBits = nullptr;
  tableCapacity = 0;
  imagesRead = 0;
  hwndMain = 0;
  instanceIndex = 0;
  groupProcInstance = 0;
  oldGroupProc = 0;
  scrollRangesBusy = 0;
  savedWindowRect = {};
  listReadPos = 0;
  listFirstName = 0;
  workBuffer[0] = '\0';
  fileTitle[0] = '\0';
  fileList[0] = '\0';
  currentFile[0] = '\0';
  captionText[0] = '\0';
}

}  // namespace

int RunBatchConversion(LPCSTR commandLine) {
  CopyText(fileList, kFileListSize, commandLine);
  ViewFileList();
  // The trailer enables Save As; the surfaces gray it again for every picture.
  const UINT saveState = GetMenuState(GetMenu(hwndMain), kCmdSaveAs, MF_BYCOMMAND);
  const bool complete = DisplaySurfaces.hbmImage != 0 && (saveState & MF_GRAYED) == 0;

  bool written = false;
  plat::BatchPicture picture;
  picture.images = imagesRead;
  if (DisplaySurfaces.hbmImage != 0) {
    BITMAP bm{};
    GetObject(DisplaySurfaces.hbmImage, sizeof bm, &bm);
    picture.width = bm.bmWidth;
    picture.height = bm.bmHeight;
    // A damaged file still gives what was decoded of it.
    CopyText(workBuffer, kWorkBufferSize, plat::BatchOutputPath());
    // OUT may be a device or a pipe (/dev/null, /dev/stdout): written to as it is.
    const bool png = plat::BatchOutputFormat() == plat::BatchFormat::Png;
    written = (png ? WritePngFile(workBuffer, TRUE) : WriteBmpFile(workBuffer, TRUE)) == 1;
  }
  plat::ReportBatchPicture(picture);
  ReleaseAllSurfaces();
  DestroyWindow(hwndMain);
  // The stream may end quietly before its trailer (a block cut short or an unknown byte
  // between blocks): the viewer shows no message for that, so the host is told how the run
  // ended and says it.
  plat::ReportBatchOutcome(!written   ? plat::BatchOutcome::NotWritten
                           : complete ? plat::BatchOutcome::Complete
                                      : plat::BatchOutcome::Incomplete);
  return complete && written ? 0 : kBatchFailed;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int /*showState*/) {
  // A conversion reads and writes no settings, shows no dialog and reports every failure by
  // its exit status.
  const bool batch = plat::InBatchMode();
  const int startFailed = batch ? kBatchFailed : 0;
  if (batch) ClearViewerRecords();
  SetModuleExports(kExports, static_cast<int>(sizeof kExports / sizeof kExports[0]));

  hInst = instance;
  if (previous == 0) {
    instanceIndex = 0;
    if (!RegisterViewerClass()) return startFailed;
  } else {
    ++instanceIndex;
  }
  LoadStartupTexts();
  UseDefaultSettings();
  if (!batch) ReadSettings();
  groupProcInstance = MakeProcInstance(&QWGROUPCTLPROC, hInst);
  DisplaySurfaces.hdcWindow = 0;
  DisplaySurfaces.hdcImage = 0;
  DisplaySurfaces.hdcLine = 0;
  DisplaySurfaces.hbmLine = 0;
  ViewerFlags.quitRequested = 0;
  const HACCEL accelerators = LoadAccelerators(hInst, kResourceName);
  LoadString(hInst, kStrLongTitle, captionText, kCaptionTextSize);

  if (CreateMainWindow() == 0) return startFailed;
  ShowWindow(hwndMain, SW_HIDE);
  ViewerFlags.imageShown = 0;
  if (batch) return RunBatchConversion(commandLine);

  DragAcceptFiles(hwndMain, TRUE);
  ShowStartupNotice();
  SetConstantDialogParams();
  PostMessage(hwndMain, WM_COMMAND, static_cast<WPARAM>(MakeFileList(commandLine)), 0);

  MSG msg = {};
  while (GetMessage(&msg, 0, 0, 0)) {
    if (!TranslateAccelerator(hwndMain, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return msg.wParam;
}

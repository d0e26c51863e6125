// The Open GIF File dialog: a name, a list of names or a multiple selection becomes the
// FileList; the slide-show settings and Set Default.
#include "app/commands.h"
#include "app/editsel.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/strings.h"
#include "filedlg/dlgshared.h"
#include "filedlg/filedlg.h"
#include "filedlg/navigate.h"

std::int16_t tooManyFiles;

namespace {

constexpr char kOpenTemplateName[] = "OPENFILE";
constexpr int kPatternSize = 20;
constexpr int kDelayTextSize = 10;
constexpr int kDelayLimit = 3;  // at most 999 seconds
constexpr int kItemSize = 256;  // one name of the file list

// The states of the main window's Next! and Stop! when the dialog opened. The dialog grays
// them while it runs (a slide show may be paused behind it); a dialog that ends without a
// list to view puts them back, so that a show it interrupted can still be stepped and
// stopped.
UINT nextStateBefore;
UINT stopStateBefore;

// MF_GRAYED or MF_DISABLED as the item has them, 0 when enabled; a menu without the item
// counts as grayed.
UINT MenuItemState(UINT command) {
  const UINT state = GetMenuState(GetMenu(hwndMain), command, MF_BYCOMMAND);
  return state == static_cast<UINT>(-1) ? MF_GRAYED : state & (MF_GRAYED | MF_DISABLED);
}

void RememberNextAndStop() {
  nextStateBefore = MenuItemState(kCmdNext);
  stopStateBefore = MenuItemState(kCmdStop);
}

void RestoreNextAndStop() {
  const HMENU menu = GetMenu(hwndMain);
  EnableMenuItem(menu, kCmdNext, MF_BYCOMMAND | nextStateBefore);
  EnableMenuItem(menu, kCmdStop, MF_BYCOMMAND | stopStateBefore);
  DrawMenuBar(hwndMain);
}

// Ends the dialog with 0 and tooManyFiles set: the main window says so and opens it again.
BOOL EndTooMany(HWND dlg) {
  tooManyFiles = 1;
  FreeEntryBuffer();
  RestoreNextAndStop();
  EndDialog(dlg, 0);
  return TRUE;
}

// The delay box's value into slideDelay; FALSE, with the box focused and its text
// selected, when it holds no number.
BOOL ReadDelay(HWND dlg) {
  BOOL translated = FALSE;
  ViewerSettings.slideDelay =
      static_cast<std::uint16_t>(GetDlgItemInt(dlg, kIdDelay, &translated, FALSE));
  if (translated) return TRUE;
  SetFocus(GetDlgItem(dlg, kIdDelay));
  SendDlgItemMessage(dlg, kIdDelay, EM_SETSEL, 0, kSelectAllCaretAtStart);
  return FALSE;
}

BOOL InitOpenDialog(HWND dlg) {
  FileDialogState.openDialogActive = 1;
  tooManyFiles = 0;
  RememberNextAndStop();
  if (!AllocEntryBuffer(dlg, kOpenEntrySize)) return TRUE;
  LoadString(hInst, kStrGifPattern, FileDialogState.fileSpec, kPatternSize);
  InitListings(dlg, kOpenEntrySize);
  SetDlgItemText(dlg, kIdFileName, FileDialogState.fileSpec);
  FocusFileName(dlg);
  AddFileType(dlg, kStrGifFilter);
  SetDlgItemInt(dlg, kIdDelay, ViewerSettings.slideDelay, FALSE);
  SendDlgItemMessage(dlg, kIdDelay, EM_LIMITTEXT, kDelayLimit, 0);
  CheckDlgButton(dlg, kIdRecycle, static_cast<UINT>(ViewerSettings.recycle));
  EnableSlideShow(dlg, FALSE);
  return TRUE;
}

// A FileList that would not fit its 2048 bytes is refused like too many selected files.
BOOL AcceptOpen(HWND dlg) {
  if (tooManyFiles != 0) return EndTooMany(dlg);
  if (!ReadDelay(dlg)) return TRUE;
  ViewerSettings.recycle = static_cast<std::int16_t>(IsDlgButtonChecked(dlg, kIdRecycle));
  GetDlgItemText(dlg, kIdFileName, entryBuffer, kOpenEntrySize);
  if (ApplyEntry(entryBuffer, kOpenEntrySize, GetDlgItem(dlg, kIdFileName)) == 0) return TRUE;
  if (!BuildFileList(entryBuffer)) return EndTooMany(dlg);
  FreeEntryBuffer();
  EndDialog(dlg, 1);
  return TRUE;
}

BOOL CancelDialog(HWND dlg) {
  FreeEntryBuffer();
  RestoreNextAndStop();
  EndDialog(dlg, 0);
  return TRUE;
}

BOOL SetDefault(HWND dlg) {
  char key[kDefaultPathKeySize];
  // A current directory whose path does not fit the setting cannot be stored: nothing is
  // written, and the default path keeps its value.
  if (GetCurrentDir(ViewerSettings.defaultPath, kSettingValueSize) == nullptr) {
    ShowMessage(dlg, kMessageOk, kStrCannotWriteIni, nullptr);
    return TRUE;
  }
  AnsiLower(ViewerSettings.defaultPath);
  LoadString(hInst, kStrDefaultPathKey, key, kDefaultPathKeySize);
  if (WritePrivateProfileString(kSettingsSection, key, ViewerSettings.defaultPath,
                                kSettingsFile) == 0) {
    ShowMessage(dlg, kMessageOk, kStrCannotWriteIni, nullptr);
    return TRUE;
  }
  if (!ReadDelay(dlg)) return TRUE;
  char delay[kDelayTextSize];
  GetDlgItemText(dlg, kIdDelay, delay, kDelayTextSize);
  WritePrivateProfileString(kSettingsSection, kDelayKey, delay, kSettingsFile);
  WritePrivateProfileString(kSettingsSection, kRecycleKey,
                            IsDlgButtonChecked(dlg, kIdRecycle) ? "Yes" : "No", kSettingsFile);
  return TRUE;
}

// The selected names, joined with blanks, into the entry buffer and the file-name box.
void CollectSelection(HWND dlg) {
  const HWND list = GetDlgItem(dlg, kIdFileList);
  const auto selected = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
  CopyText(FileDialogState.joinSeparator, kJoinSeparatorSize,
           selected > 1 ? listSeparator : pathSeparator);
  EnableSlideShow(dlg, selected > 1);
  const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  entryBuffer[0] = '\0';
  tooManyFiles = 0;
  const int separator = lstrlen(listSeparator);
  for (int i = 0; i < count; ++i) {
    if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
    char name[kItemSize];
    // A name too long for the work text is treated as one that does not fit the entry.
    const LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0 || length >= kItemSize) {
      tooManyFiles = 1;
      break;
    }
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), PtrToLParam(name));
    // The separator is counted even before the first name.
    if (lstrlen(entryBuffer) + lstrlen(name) + separator >= kOpenEntrySize) {
      tooManyFiles = 1;
      break;
    }
    if (entryBuffer[0] != '\0') AppendText(entryBuffer, kOpenEntrySize, listSeparator);
    AppendText(entryBuffer, kOpenEntrySize, name);
  }
  SetDlgItemText(dlg, kIdFileName, entryBuffer);
}

void EnterDirectoryAndShowPattern(HWND dlg) {
  EnableSlideShow(dlg, FALSE);
  EnterChosenDirectory(dlg);
  SetDlgItemText(dlg, kIdFileName, FileDialogState.fileSpec);
}

void EnterDriveAndShowPattern(HWND dlg) {
  EnableSlideShow(dlg, FALSE);
  EnterChosenDrive(dlg);
  SetDlgItemText(dlg, kIdFileName, FileDialogState.fileSpec);
}

void ShowTypePattern(HWND dlg) {
  DlgDirList(dlg, FileDialogState.fileSpec, kIdFileList, 0, kListFiles);
  SetDlgItemText(dlg, kIdFileName, FileDialogState.fileSpec);
}

BOOL OnOpenCommand(HWND dlg, WPARAM id, WORD code) {
  switch (id) {
    case IDOK: return AcceptOpen(dlg);
    case IDCANCEL: return CancelDialog(dlg);
    case kIdSetDefault: return SetDefault(dlg);
    case kIdFileList:
      if (code == LBN_SELCHANGE) CollectSelection(dlg);
      if (code == LBN_DBLCLK) PostMessage(dlg, WM_COMMAND, IDOK, 0);
      return TRUE;
    case kIdDirList:
      if (code == LBN_DBLCLK) EnterDirectoryAndShowPattern(dlg);
      return TRUE;
    case kIdTypeBox:
      if (code == CBN_SELCHANGE) ShowTypePattern(dlg);
      return TRUE;
    case kIdDriveBox:
      if (code == CBN_SELCHANGE) EnterDriveAndShowPattern(dlg);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

BOOL BuildFileList(LPCSTR entry) {
  const FileDialogStateRecord& s = FileDialogState;
  const int dirLength = lstrlen(s.dialogDir);
  // One name in the root: the root's backslash is the separator (c:\pic.gif).
  const bool rootJoin = s.joinSeparator[0] == pathSeparator[0] && dirLength > 0 &&
                        s.dialogDir[dirLength - 1] == pathSeparator[0];
  const int needed = dirLength + (rootJoin ? 0 : lstrlen(s.joinSeparator)) + lstrlen(entry);
  if (needed + 1 > kFileListSize) return FALSE;
  CopyText(fileList, kFileListSize, s.dialogDir);
  if (!rootJoin) AppendText(fileList, kFileListSize, s.joinSeparator);
  AppendText(fileList, kFileListSize, entry);
  return TRUE;
}

int RunOpenDialog() {
  const FARPROC proc = MakeProcInstance(&FILEOPENDLGPROC, hInst);
  const int result = DialogBox(hInst, kOpenTemplateName, hwndMain, proc);
  FreeProcInstance(proc);
  return result;
}

BOOL CALLBACK FILEOPENDLGPROC(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return InitOpenDialog(dlg);
    case WM_COMMAND: return OnOpenCommand(dlg, wParam, HIWORD(static_cast<DWORD>(lParam)));
    default: return FALSE;
  }
}

// The parts the Open and the Save dialog share.
#include "filedlg/dlgshared.h"

#include "app/dialogs.h"
#include "app/editsel.h"
#include "app/globals.h"
#include "app/strings.h"
#include "filedlg/filedlg.h"
#include "filedlg/navigate.h"
#include "filedlg/pathlabel.h"

HGLOBAL hEntryBuffer;
LPSTR entryBuffer;

namespace {

constexpr int kFilterTextSize = 50;

void ListAll(HWND dlg) {
  FileDialogStateRecord& s = FileDialogState;
  SetPathLabel(dlg, kIdPathLabel, s.dialogDir);
  char copy[kDialogDirSize];  // the listings may rewrite their argument
  CopyText(copy, kDialogDirSize, s.dialogDir);
  DlgDirListComboBox(dlg, copy, kIdDriveBox, 0, kListDrives);
  GetDrivePart(s.drivePart, kDrivePartSize, s.dialogDir);
  SelectDriveItem(s.drivePart, dlg, kIdDriveBox);
  DlgDirList(dlg, copy, kIdDirList, 0, kListDirectories);
  DlgDirList(dlg, s.fileSpec, kIdFileList, 0, kListFiles);
}

}  // namespace

BOOL AllocEntryBuffer(HWND dlg, int size) {
  hEntryBuffer = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size));
  if (hEntryBuffer == 0) {
    ShowMessage(hwndMain, kMessageOk, kStrNoMemoryDialog, nullptr);
    EndDialog(dlg, 0);
    return FALSE;
  }
  entryBuffer = static_cast<LPSTR>(GlobalLock(hEntryBuffer));
  entryBuffer[0] = '\0';
  return TRUE;
}

void FreeEntryBuffer() {
  if (hEntryBuffer == 0) return;
  GlobalUnlock(hEntryBuffer);
  GlobalFree(hEntryBuffer);
  hEntryBuffer = 0;
  entryBuffer = nullptr;
}

void InitListings(HWND dlg, int entrySize) {
  FileDialogStateRecord& s = FileDialogState;
  InstallSubclasses(dlg);
  SendDlgItemMessage(dlg, kIdFileName, EM_LIMITTEXT, static_cast<WPARAM>(entrySize), 0);
  CopyText(s.dialogDir, kDialogDirSize, dlgParams.lpstrInitialDir);
  CentreDialog(dlg);
  // The initial directory is entered and then read back: a default path that cannot be
  // entered (qw.ini names a directory since removed) opens the dialog in the current
  // directory, and a relative one ("gifs") becomes the full path it named, from which the
  // chosen names are built.
  if (s.dialogDir[0] != '\0') {
    char copy[kDialogDirSize];
    CopyText(copy, kDialogDirSize, s.dialogDir);
    ChangeDriveDir(copy);
  }
  GetCurrentDir(s.dialogDir, kDialogDirSize);
  ListAll(dlg);
}

void AddFileType(HWND dlg, UINT number) {
  char text[kFilterTextSize];
  LoadString(hInst, number, text, kFilterTextSize);
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == '%') {
      *p = '\0';
      break;
    }
  }
  SendDlgItemMessage(dlg, kIdTypeBox, CB_ADDSTRING, 0, PtrToLParam(text));
  SendDlgItemMessage(dlg, kIdTypeBox, CB_SETCURSEL, 0, 0);
}

void EnterChosenDirectory(HWND dlg) {
  FileDialogStateRecord& s = FileDialogState;
  GetCurrentDir(s.dialogDir, kDialogDirSize);
  RemoveTrailingSeparator(s.dialogDir);
  DlgDirSelect(dlg, s.dirPart, kIdDirList, kDirPartSize);
  RemoveTrailingSeparator(s.dirPart);
  // A joined path too long for dialogDir is not entered: the dialog stays where it is.
  char target[kDialogDirSize];
  CopyText(target, kDialogDirSize, s.dialogDir);
  if (!JoinPath(target, kDialogDirSize, s.dirPart)) CopyText(target, kDialogDirSize, s.dialogDir);
  RefreshDirectory(dlg, target);
}

void EnterChosenDrive(HWND dlg) {
  FileDialogStateRecord& s = FileDialogState;
  DlgDirSelectComboBox(dlg, s.drivePart, kIdDriveBox, kDrivePartSize);
  RefreshDirectory(dlg, s.drivePart);
}

void FocusFileName(HWND dlg) {
  SetFocus(GetDlgItem(dlg, kIdFileName));
  SendDlgItemMessage(dlg, kIdFileName, EM_SETSEL, 0, kSelectAllCaretAtEnd);
}

// The Save As BMP File dialog: proposes the picture's name with .bmp and asks before an
// existing file is replaced.
#include "app/globals.h"
#include "app/strings.h"
#include "filedlg/dlgshared.h"
#include "filedlg/filedlg.h"
#include "filedlg/navigate.h"
#include "filedlg/pathname.h"

namespace {

constexpr char kSaveTemplateName[] = "SAVEFILE";
constexpr char kBmpPattern[] = "*.bmp";
constexpr int kExtensionSize = 10;
constexpr WORD kDosFileNotFound = 2;  // OFSTRUCT error codes of a name that does not exist
constexpr WORD kDosPathNotFound = 3;
constexpr char kReplaceQuestion[] = "%s\nThis file already exists.\n\nReplace existing file?";
constexpr int kReplaceTextSize = 256;  // what a message box text holds
// The question without its path, so that a long path is cut and the question never is.
constexpr int kReplaceQuestionLength = static_cast<int>(sizeof kReplaceQuestion) - 1 - 2;

// The picture's name with the extension bmp: c:\gifs\pic.gif gives pic.bmp, a.b.gif a.bmp.
void ProposeName(HWND dlg) {
  char name[kPathSize];
  char extension[kExtensionSize];
  GetNamePart(name, kPathSize, currentFile);
  for (char* p = name; *p != '\0'; ++p) {
    if (*p == extSeparator[0]) {
      *p = '\0';
      break;
    }
  }
  LoadString(hInst, kStrBmpExtension, extension, kExtensionSize);
  AppendText(name, kPathSize, extSeparator);
  AppendText(name, kPathSize, extension);
  CopyText(entryBuffer, kSaveEntrySize, name);
  SetDlgItemText(dlg, kIdFileName, entryBuffer);
  FocusFileName(dlg);
}

BOOL InitSaveDialog(HWND dlg) {
  FileDialogState.openDialogActive = 0;
  if (!AllocEntryBuffer(dlg, kSaveEntrySize)) return TRUE;
  CopyText(FileDialogState.fileSpec, kFileSpecSize, kBmpPattern);
  InitListings(dlg, kSaveEntrySize);
  ProposeName(dlg);
  AddFileType(dlg, kStrBmpFilter);
  return TRUE;
}

// TRUE when path does not exist yet or the user agreed to replace it. A name that exists
// but cannot be opened for reading (a file this user may not read, or one that is no
// regular file) makes OF_EXIST fail with another error than a missing file or path: it is
// asked about all the same.
BOOL MayReplace(HWND dlg, LPCSTR path) {
  OFSTRUCT info;
  if (OpenFile(path, &info, OF_EXIST) == -1 &&
      (info.nErrCode == kDosFileNotFound || info.nErrCode == kDosPathNotFound))
    return TRUE;
  char shownPath[kReplaceTextSize - kReplaceQuestionLength];
  CopyText(shownPath, static_cast<int>(sizeof shownPath), path);
  char question[kReplaceTextSize];
  wsprintf(question, kReplaceQuestion, shownPath);
  return ShowMessage(dlg, kMessageYesNo, kStrEmpty, question) != IDNO;
}

// The full path into the buffer lpstrFile names. A path longer than that buffer holds is
// refused with a beep, and the dialog stays open for a shorter name. A name typed with a
// drive or directory that cannot be entered is refused as a file that cannot be created,
// with the text as typed: taking it in the directory the dialog is in would write the
// picture somewhere the user did not ask for. The dialog then lists what is current (the
// typed drive's own directory when the drive was selected and only its directory failed).
BOOL AcceptSave(HWND dlg) {
  GetDlgItemText(dlg, kIdFileName, entryBuffer, kSaveEntrySize);
  char typed[kSaveEntrySize];
  CopyText(typed, kSaveEntrySize, entryBuffer);
  BOOL entered = TRUE;
  if (ApplyEntry(entryBuffer, kSaveEntrySize, GetDlgItem(dlg, kIdFileName), &entered) == 0)
    return TRUE;
  if (!entered) {
    ShowMessage(dlg, kMessageOk, kStrCannotCreateFile, typed);
    FocusFileName(dlg);
    return TRUE;
  }
  char path[kSaveEntrySize];
  CopyText(path, kSaveEntrySize, FileDialogState.dialogDir);
  if (!JoinPath(path, kSaveEntrySize, entryBuffer)) {
    MessageBeep(0);
    FocusFileName(dlg);
    return TRUE;
  }
  if (!MayReplace(dlg, path)) return TRUE;
  CopyText(dlgParams.lpstrFile, kSaveEntrySize, path);
  FreeEntryBuffer();
  EndDialog(dlg, 1);
  return TRUE;
}

void ShowChosenName(HWND dlg) {
  const LRESULT index = SendDlgItemMessage(dlg, kIdFileList, LB_GETCURSEL, 0, 0);
  const LRESULT length = SendDlgItemMessage(dlg, kIdFileList, LB_GETTEXTLEN,
                                            static_cast<WPARAM>(index), 0);
  if (index < 0 || length < 0 || length >= kSaveEntrySize) return;
  SendDlgItemMessage(dlg, kIdFileList, LB_GETTEXT, static_cast<WPARAM>(index),
                     PtrToLParam(entryBuffer));
  SetDlgItemText(dlg, kIdFileName, entryBuffer);
}

BOOL OnSaveCommand(HWND dlg, WPARAM id, WORD code) {
  switch (id) {
    case IDOK: return AcceptSave(dlg);
    case IDCANCEL:
      FreeEntryBuffer();
      EndDialog(dlg, 0);
      return TRUE;
    case kIdFileList:
      if (code == LBN_SELCHANGE) ShowChosenName(dlg);
      if (code == LBN_DBLCLK) PostMessage(dlg, WM_COMMAND, IDOK, 0);
      return TRUE;
    case kIdDirList:
      if (code == LBN_DBLCLK) EnterChosenDirectory(dlg);
      return TRUE;
    case kIdDriveBox:
      if (code == CBN_SELCHANGE) EnterChosenDrive(dlg);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

int RunSaveDialog() {
  const FARPROC proc = MakeProcInstance(&GIFSAVEPROC, hInst);
  const int result = DialogBox(hInst, kSaveTemplateName, hwndMain, proc);
  FreeProcInstance(proc);
  return result;
}

BOOL CALLBACK GIFSAVEPROC(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return InitSaveDialog(dlg);
    case WM_COMMAND: return OnSaveCommand(dlg, wParam, HIWORD(static_cast<DWORD>(lParam)));
    default: return FALSE;
  }
}

// The file dialogs' records: the parameter block that start-up fills and the commands hand
// to the dialogs, and the state of whichever dialog is open. The dialogs' routines are in
// filedlg/.
#pragma once

#include <cstdint>

#include "win16/windows.h"

// The parameter block of the Open and Save dialogs, in the layout of OPENFILENAME.
struct FileDialogParamsRecord {
  DWORD lStructSize;         // 72, the block's size on the original system
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;        // description, NUL, pattern, NUL, NUL
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;           // receives the dialog's result
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;    // the default path itself, so a change is seen at once
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LONG lCustData;
  FARPROC lpfnHook;
  LPCSTR lpTemplateName;
};
extern FileDialogParamsRecord dlgParams;

constexpr DWORD kDialogParamsSize = 72;
constexpr DWORD kFileTitleSize = 256;

// Sizes of the dialog state's fields, terminator included.
constexpr int kDialogDirSize = 256;
constexpr int kDrivePartSize = 256;
constexpr int kDirPartSize = 256;
constexpr int kJoinSeparatorSize = 4;
constexpr int kFileSpecSize = 20;

// The state of whichever file dialog is open (both are modal, so there is one at a time).
struct FileDialogStateRecord {
  char dialogDir[kDialogDirSize];   // the directory listed, as read back; lower case
  char drivePart[kDrivePartSize];   // drive of the last entry or of the last drive chosen
  char dirPart[kDirPartSize];       // directory of the last entry or last one chosen
  char joinSeparator[kJoinSeparatorSize];  // between dialogDir and the entry: "\" or " "
  char fileSpec[kFileSpecSize];     // the file list's pattern: "*.gif" or "*.bmp"
  std::int16_t openDialogActive;    // 1 in the Open dialog, 0 in the Save dialog
};
extern FileDialogStateRecord FileDialogState;

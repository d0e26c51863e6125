// The parameter block of the Open and Save dialogs, in the layout of OPENFILENAME.
#pragma once

#include "win16/windows.h"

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

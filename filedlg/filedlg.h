// The Open and Save dialogs, run over the parameter block dlgParams (declared with the other
// shared records in app/records/filedlg.h).
#pragma once

#include <cstdint>

#include "win16/windows.h"

// Run the Open GIF File and Save As BMP File dialogs over dlgParams: 1 when the user
// confirmed (fileList, or the buffer lpstrFile names, holds the result), 0 when cancelled
// or out of memory, -1 when the dialog cannot be created.
int RunOpenDialog();
int RunSaveDialog();
// The dialog procedures of the Open and Save dialogs (exported).
BOOL CALLBACK FILEOPENDLGPROC(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK GIFSAVEPROC(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);
// fileList = dialogDir, joinSeparator and the entry (no second backslash after a root);
// FALSE, fileList unchanged, when that would not fit it.
BOOL BuildFileList(LPCSTR entry);
// Set when the names selected in the Open dialog did not fit its entry buffer; read after
// RunOpenDialog returned 0 to tell that from Cancel.
extern std::int16_t tooManyFiles;

// The file dialogs' directory label and drive selection, and the subclasses of their
// file-name box, directory list and drives box.
#pragma once

#include "win16/windows.h"

// Writes path, lower-cased in place, into the label controlId, shortened with "..." in place
// of leading directories when it is wider than the label.
void SetPathLabel(HWND dlg, int controlId, LPSTR path);
// Selects the item "[-x-]" of drive "x:" in the drives box.
void SelectDriveItem(LPCSTR drive, HWND dlg, int controlId);
// Subclasses the file-name box, the directory list and the drives box of dlg.
void InstallSubclasses(HWND dlg);

LRESULT CALLBACK COMMDLGEDITBOXPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK COMMDLGLISTBOXPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK COMMDLGDROPBOXPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

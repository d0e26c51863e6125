// Placeholder for the dialog manager, which is being built on its own branch: until it
// lands these refuse every dialog (DialogBox returns -1, as when a template cannot be
// loaded). Delete this file when platform/user/dialog.cpp defines these functions.
#include "win16/user.h"

int DialogBox(HINSTANCE, LPCSTR, HWND, FARPROC) { return -1; }
void EndDialog(HWND, int) {}
HWND GetDlgItem(HWND, int) { return 0; }
UINT GetDlgItemText(HWND, int, LPSTR buffer, int capacity) {
  if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
  return 0;
}
void SetDlgItemText(HWND, int, LPCSTR) {}
void MapDialogRect(HWND, RECT*) {}
LRESULT SendDlgItemMessage(HWND, int, UINT, WPARAM, LPARAM) { return 0; }

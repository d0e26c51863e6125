// SHELL: files dragged from a file manager and dropped on a window.
#pragma once

#include "win16/types.h"

using HDROP = HANDLE;

// Sent to a window that accepts files when files are dropped on it: wParam is the HDROP,
// which the window's procedure gives back with DragFinish.
constexpr UINT WM_DROPFILES = 0x0233;

// Lets `wnd` receive WM_DROPFILES (TRUE) or stop receiving it (FALSE).
void DragAcceptFiles(HWND wnd, BOOL accept);
// With index 0xFFFF: the number of files dropped. Else the length of the index'th name (a
// full DOS path), and with a buffer its text, cut to cb - 1 characters and terminated;
// 0 for an index out of range or a stale handle.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT cb);
// Where the files were dropped, in the window's client coordinates: TRUE inside the client
// area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Releases the drop's memory.
void DragFinish(HDROP drop);

// The About box, the start-up notice and the Default Path dialog, with their shadowed group
// box, and the helpers the file dialogs share with them.
#pragma once

#include "win16/windows.h"

constexpr int kGroupBoxId = 700;      // the shadowed group box of every small dialog
constexpr int kPathEditId = 101;      // Default Path: the edit box
constexpr char kAboutTemplate[] = "ABOUT";
constexpr char kNoticeTemplate[] = "BBSAD";
constexpr char kDefaultPathTemplate[] = "DEFPATH";

// The subclass procedure of the group box, made once at start-up and kept.
extern FARPROC groupProcInstance;
// The group box's procedure before the subclass; one value serves the modal dialogs.
extern FARPROC oldGroupProc;

BOOL CALLBACK ABOUTDLGPROC(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK STARTUPDLGPROC(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK QWGROUPCTLPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Centres the dialog horizontally over the main window, unless it is wider.
void CentreDialog(HWND dlg);
// 1 when `path` (lower-cased in place) names a directory, which becomes the current one of
// its drive; else 0 after message 1512 owned by `owner`.
int CheckDirectory(LPSTR path, HWND owner);
// A screen rectangle in hwnd's client coordinates, in place.
void ScreenRectToClient(HWND hwnd, RECT* rect);

// What the Open and the Save dialog do alike: the entry buffer, the first listing, the
// type box and entering a chosen directory or drive.
#pragma once

#include "win16/windows.h"

constexpr int kOpenEntrySize = 2048;  // the Open dialog's entry buffer
constexpr int kSaveEntrySize = 256;   // the Save dialog's entry buffer and its result

// The text of the file-name box while a dialog is open, in a moveable global block.
extern HGLOBAL hEntryBuffer;
extern LPSTR entryBuffer;

// Allocates and locks the entry buffer; on failure shows message 4016, ends the dialog with
// 0 and returns FALSE.
BOOL AllocEntryBuffer(HWND dlg, int size);
void FreeEntryBuffer();
// Subclasses the controls, limits the file-name box, and lists the initial directory (the
// default path, or the current directory) with the file list showing fileSpec.
void InitListings(HWND dlg, int entrySize);
// Adds the description of filter string `number` to the type box and selects it.
void AddFileType(HWND dlg, UINT number);
// The directory list's double-click: enters the chosen directory.
void EnterChosenDirectory(HWND dlg);
// The drives box's selection change: enters the chosen drive's current directory.
void EnterChosenDrive(HWND dlg);
// Gives the file-name box the focus with its whole text selected.
void FocusFileName(HWND dlg);

// File names and directory navigation of the file dialogs: the parts of a typed path, the
// current drive and directory through DOS, and what a typed entry makes the dialog do.
#pragma once

#include <cstdint>

#include "win16/windows.h"

// Results of ClassifyNames.
constexpr std::int16_t NamesPlain = 0;    // no wildcard, no blank
constexpr std::int16_t NamesPattern = 1;  // a '*' or '?' before any blank
constexpr std::int16_t NamesList = 2;     // a blank before any wildcard

// Control ids of the file dialogs' templates.
constexpr int kIdDelay = 101;        // Open only: the slide-show delay box
constexpr int kIdDelayLabel = 102;
constexpr int kIdSecondsLabel = 103;
constexpr int kIdRecycle = 104;
constexpr int kIdSlideGroup = 105;
constexpr int kIdSetDefault = 300;   // Open only
constexpr int kIdPathLabel = 1088;
constexpr int kIdFileList = 1120;
constexpr int kIdDirList = 1121;
constexpr int kIdTypeBox = 1136;
constexpr int kIdDriveBox = 1137;
constexpr int kIdFileName = 1152;

// Listing attributes the dialogs use.
constexpr UINT kListDirectories = 0x8010;  // DDL_EXCLUSIVE | DDL_DIRECTORY
constexpr UINT kListFiles = 0x0001;        // DDL_READONLY: ordinary and read-only files
constexpr UINT kListDrives = 0xC000;       // DDL_EXCLUSIVE | DDL_DRIVES

// dest (capacity bytes) receives everything before src's first colon plus the colon, or
// the empty text when src has no colon or that part does not fit.
void GetDrivePart(LPSTR dest, int capacity, LPCSTR src);
// dest receives the directory part of src (cut to capacity); returns 1 when the text after
// the drive begins with a backslash.
std::int16_t GetDirPart(LPSTR dest, int capacity, LPCSTR src);
std::int16_t ClassifyNames(LPCSTR text);
// The current drive and directory ("C:\", "C:\GIFS"); null, buffer unchanged, on failure.
LPSTR GetCurrentDir(LPSTR buffer, int size);
// 1 when the drive and directory path names were made current, 0 otherwise.
int ChangeDriveDir(LPCSTR path);
// Acts on the text typed into the file-name box: navigates, shows a pattern, or accepts one
// name or a list (1). entry (capacity bytes) keeps only its name part. *entered, when given,
// is FALSE when the entry named a drive or directory that could not be made current (the
// dialog then lists the directory that is current), TRUE otherwise.
int ApplyEntry(LPSTR entry, int capacity, HWND hwndEdit, BOOL* entered = nullptr);

// Enters target and lists it: the current directory read back into dialogDir, the path
// label, the directory list and the file list (fileSpec).
void RefreshDirectory(HWND dlg, LPCSTR target);
// Enables the slide-show controls and the main window's Next and Stop, or grays them.
void EnableSlideShow(HWND dlg, BOOL enable);
// Removes one trailing backslash from text, if it has one.
void RemoveTrailingSeparator(LPSTR text);
// Appends a backslash and name to dir (capacity bytes), the backslash only when dir does not
// end with one. Returns FALSE, leaving dir as it was, when the result would not fit.
BOOL JoinPath(LPSTR dir, int capacity, LPCSTR name);

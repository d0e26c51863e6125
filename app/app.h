// Start-up and the main window procedure.
#pragma once

#include "win16/windows.h"

constexpr char kClassName[] = "qwviewer";
constexpr char kResourceName[] = "VIEWER";  // menu, accelerator table and icon

// The main window's procedure (exported).
LRESULT CALLBACK GIFWINPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the class qwviewer (the first instance does); FALSE when it cannot.
BOOL RegisterViewerClass();
// Creates the main window hidden at the size of the screen, with the class menu; sets
// hwndMain and returns it (0 on failure).
HWND CreateMainWindow();
// Loads the start-up texts into their buffers, in their order; the filters are converted.
// Leaves the settings key of the default path (string 1511) in workBuffer.
void LoadStartupTexts();
// Turns the command line into the FileList, enables Next and Stop for a list, and gives the
// first command: 204 (view the list) or, for an empty command line, 200 (Open).
UINT MakeFileList(LPCSTR commandLine);
// Enables Next! and Stop!, for a list of several names about to be viewed.
void EnableNextAndStop();
// Batch conversion: views the single path `commandLine` and writes the picture to the
// platform's batch output. 0 when the stream reached its trailer and the BMP was written.
int RunBatchConversion(LPCSTR commandLine);

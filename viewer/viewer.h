// The viewing sequence: file after file of the FileList into currentFile (both declared with
// the other shared records in app/records/viewer.h), and the slide show over a list.
#pragma once

#include <cstdint>

#include "app/globals.h"

// Positions in fileList shared by every run (a list chosen during a pause runs inside the
// pause of the one before, and that one continues from where the nested run stopped).
extern std::uint16_t listReadPos;   // the next name to take
extern std::uint16_t listFirstName; // the first name, where recycling starts again

// Views the whole fileList: StatusOk when it was run through or stopped, StatusAborted when
// the window was closed, else the first other result of ViewFile.
DecodeStatus ViewFileList();
// Views currentFile: 0 refused (message shown), 1 shown, else the interpreter's result.
DecodeStatus ViewFile();
// Waits `seconds` between two pictures: 1 go on, 0 the show was stopped, StatusAborted
// when the window was closed.
DecodeStatus SlideShowPause(DWORD seconds);
// WM_DROPFILES: the dropped files replace the FileList and are viewed; files of other
// directories than the first one's are left out with a beep.
LRESULT ViewDroppedFiles(HWND hwnd, WPARAM drop);
// True once (and then false) when a drop replaced the list of the run that just ended: its
// view command views the new list.
bool TakeDroppedList();

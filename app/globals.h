// Process-wide state shared by every part of the viewer: the flags that steer a running
// decode or slide show, the settings, the instance data, the scratch text and the texts
// loaded once at start-up, and (in app/records/) the records the folders hand each other:
// the decoder's, the drawing surfaces, the FileList and the file dialogs'. A folder includes
// another only to call its routines; every record it reads comes from here. The storage of
// all of them is in app/globals.cpp.
#pragma once

#include <cstdint>

#include "app/records/display.h"
#include "app/records/filedlg.h"
#include "app/records/gif.h"
#include "app/records/viewer.h"
#include "win16/windows.h"

// Results of the decoding and viewing routines (signed 16-bit). Callers stop at the first
// negative one.
using DecodeStatus = std::int16_t;
constexpr DecodeStatus StatusOk = 1;          // a file was viewed (viewing sequence only)
constexpr DecodeStatus StatusDone = 0;        // finished without anything to report
constexpr DecodeStatus StatusEndOfFile = -1;  // the file has no bytes left
constexpr DecodeStatus StatusNoMemory = -2;   // no LZW table, or a bad minimum code size
constexpr DecodeStatus StatusTableOverflow = -3;  // the LZW string stack is full
constexpr DecodeStatus StatusReadError = -4;  // a read, the header, a descriptor or surfaces failed
constexpr DecodeStatus StatusAborted = -5;    // the main window is being closed
constexpr DecodeStatus StatusNext = -10;      // Next was given during decoding

struct ViewerFlagsRecord {
  std::int16_t decoding;       // a file's decode is running; cleared to abort it
  std::int16_t imageShown;     // the main window has been shown for a picture
  std::int16_t quitRequested;  // the window was closed while work was running
  std::int16_t nextRequested;  // Next was chosen; cleared when a file's decode starts
  std::int16_t stopRequested;  // Stop was chosen; cleared when a list run starts
  std::int16_t slideWaiting;   // set exactly while the slide-show pause runs
  std::uint8_t fullScreen;     // the window covers the screen
};
extern ViewerFlagsRecord ViewerFlags;

constexpr int kDefaultPathSize = 256;  // holds at most 127 characters
struct ViewerSettingsRecord {
  char defaultPath[kDefaultPathSize];  // the default GIF directory
  std::uint16_t slideDelay;            // slide-show pause in seconds
  std::int16_t recycle;                // start a list again after its last name
};
extern ViewerSettingsRecord ViewerSettings;

extern HWND hwndMain;
extern HINSTANCE hInst;
extern std::int16_t instanceIndex;  // 0 for the first instance, 1 for any later one

constexpr int kWorkBufferSize = 256;
extern char workBuffer[kWorkBufferSize];  // scratch text used in turn by many routines

// The Open dialog's lpstrFileTitle, emptied before each Open dialog.
constexpr int kFileTitleBufferSize = 256;
extern char fileTitle[kFileTitleBufferSize];

// Texts loaded once at start-up, with their capacities in bytes.
constexpr int kFilterSize = 30;
constexpr int kTitleSize = 50;
constexpr int kCaptionFormatSize = 30;
constexpr int kSignatureSize = 10;
constexpr int kSeparatorSize = 2;
constexpr int kCaptionTextSize = 50;
extern char gifFilter[kFilterSize];
extern char bmpFilter[kFilterSize];
extern char openTitle[kTitleSize];
extern char saveTitle[kTitleSize];
extern char captionFormat[kCaptionFormatSize];
extern char gifSignature[kSignatureSize];
extern char pathSeparator[kSeparatorSize];
extern char driveSeparator[kSeparatorSize];
extern char listSeparator[kSeparatorSize];
extern char extSeparator[kSeparatorSize];
extern char captionText[kCaptionTextSize];  // the current caption title

// Copies src into dest of the given capacity, cutting it to fit; always terminates.
// Every copy into a fixed buffer goes through here.
void CopyText(char* dest, int capacity, const char* src);
// Appends src to the text in dest, cutting it to fit the capacity; always terminates.
void AppendText(char* dest, int capacity, const char* src);

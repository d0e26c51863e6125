// The string table's numbers and the one routine that composes and shows every message box.
#pragma once

#include "win16/windows.h"

// String numbers. Texts of messages end in a blank where a path is appended to them.
constexpr UINT kStrCannotOpenFile = 1500;     // "Cannot open file - " + path
constexpr UINT kStrDiskFull = 1502;           // "Not enough disk space to save " + path
constexpr UINT kStrCannotCreateFile = 1504;   // "Unable to Create File " + path
constexpr UINT kStrGifFileError = 1507;       // damaged or unreadable GIF stream
constexpr UINT kStrShortTitle = 1508;         // shortest caption title, 20 bytes
constexpr UINT kStrMiddleTitle = 1509;        // middle caption title, 40 bytes
constexpr UINT kStrLongTitle = 1510;          // message box caption, longest title, 50 bytes
constexpr UINT kStrDefaultPathKey = 1511;     // settings key "GIF Default Path", 20 bytes
constexpr UINT kStrNoDirectory = 1512;        // "Directory does not exist!^" + path
constexpr UINT kStrGifFilter = 1513;          // Open filter, '%' separated
constexpr UINT kStrBmpFilter = 1514;          // Save filter, '%' separated
constexpr UINT kStrOpenTitle = 1515;
constexpr UINT kStrSaveTitle = 1516;
constexpr UINT kStrCaptionFormat = 1517;      // "%ls - (%ls %dx%dx%d)"
constexpr UINT kStrGifSignature = 1518;
constexpr UINT kStrGifPattern = 1519;         // "*.gif"
constexpr UINT kStrGifExtension = 1520;       // "gif", 4 bytes
constexpr UINT kStrBmpExtension = 1521;       // "bmp"
constexpr UINT kStrPathSeparator = 1522;      // a backslash
constexpr UINT kStrDriveSeparator = 1523;     // ":"
constexpr UINT kStrListSeparator = 1524;      // " "
constexpr UINT kStrExtSeparator = 1525;       // "."
constexpr UINT kStrTooManyFiles = 1526;
constexpr UINT kStrHelpFile = 1527;           // "qwviewer.hlp", 20 bytes
constexpr UINT kStrCannotWriteIni = 1528;
constexpr UINT kStrCannotRecognize = 1529;    // "Cannot recognize file - " + path
constexpr UINT kStrTooManyColors = 1530;      // the picture cannot become a DIB
constexpr UINT kStrNoMemoryDisplay = 4015;
constexpr UINT kStrNoMemoryDialog = 4016;
constexpr UINT kStrEmpty = 4017;              // empty: the whole text is appended

constexpr int kMessageSize = 256;  // a composed message box text, terminator included

// Message box kinds.
constexpr int kMessageOk = 0;     // OK with the exclamation icon
constexpr int kMessageYesNo = 1;  // Yes/No with the question icon; any other: Yes/No/Cancel

// Loads string `number`, turns each '^' into a line feed, appends `appended` (may be null)
// and shows it with the long product title as caption. Returns MessageBox's result.
int ShowMessage(HWND owner, int kind, UINT number, LPCSTR appended);

// Turns every '%' of a loaded filter text into a NUL, over the length the text had before,
// so that the buffer holds description, NUL, pattern, NUL and the terminator.
void ConvertFilterString(LPSTR text);

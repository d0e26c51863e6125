// The viewing sequence: file after file of the FileList, with the pause between pictures.
#include "app/commands.h"
#include "app/strings.h"
#include "display/display.h"
#include "filedlg/pathname.h"
#include "gif/gif.h"
#include "viewer/viewer.h"

std::uint16_t listReadPos;
std::uint16_t listFirstName;

namespace {

constexpr int kExtensionSize = 4;  // string 1520, "gif"
constexpr DWORD kMillisecondsPerSecond = 1000;

void GrayNextAndStop() {
  const HMENU menu = GetMenu(hwndMain);
  EnableMenuItem(menu, kCmdNext, MF_BYCOMMAND | MF_GRAYED);
  EnableMenuItem(menu, kCmdStop, MF_BYCOMMAND | MF_GRAYED);
  DrawMenuBar(hwndMain);
}

// Copies the field of fileList that starts at `pos` (up to a blank or the end of the text)
// into dest, cut to its capacity, and returns the position of the blank or the end.
std::uint16_t TakeField(char* dest, int capacity, std::uint16_t pos) {
  int used = 0;
  while (pos < kFileListSize - 1 && fileList[pos] != '\0' && fileList[pos] != listSeparator[0]) {
    if (used < capacity - 1) dest[used++] = fileList[pos];
    ++pos;
  }
  dest[used] = '\0';
  return pos;
}

// A message dispatched by the pause may start a run of its own (a list chosen in the Open
// dialog), whose pause clears slideWaiting when it ends; this pause is still running, so
// the flag is set again and a close that follows is still deferred.
void DispatchInPause(const MSG& msg) {
  TranslateMessage(&msg);
  DispatchMessage(&msg);
  ViewerFlags.slideWaiting = 1;
}

// Save As BMP and Copy export the picture on the screen; they are grayed once it is gone.
void GrayPictureCommands() {
  const HMENU menu = GetMenu(hwndMain);
  EnableMenuItem(menu, kCmdSaveAs, MF_BYCOMMAND | MF_GRAYED);
  EnableMenuItem(menu, kCmdCopy, MF_BYCOMMAND | MF_GRAYED);
  DrawMenuBar(hwndMain);
}

bool AtEnd(std::uint16_t pos) {
  return pos >= kFileListSize - 1 || fileList[pos] == '\0';
}

}  // namespace

DecodeStatus ViewFileList() {
  char directory[kPathSize];
  char name[kPathSize];
  ViewerFlags.stopRequested = 0;

  std::uint16_t pos = TakeField(directory, kPathSize, 0);
  if (AtEnd(pos)) {  // the single form: one path
    CopyText(currentFile, kPathSize, fileList);
    return ViewFile();
  }

  // The list form. A directory written with a closing backslash gives the same paths.
  listFirstName = static_cast<std::uint16_t>(pos + 1);
  listReadPos = listFirstName;
  const int dirLength = lstrlen(directory);
  if (dirLength > 0 && directory[dirLength - 1] == pathSeparator[0]) {
    directory[dirLength - 1] = '\0';
  }

  for (;;) {
    if (AtEnd(listReadPos)) return StatusOk;
    pos = TakeField(name, kPathSize, listReadPos);
    CopyText(currentFile, kPathSize, directory);
    AppendText(currentFile, kPathSize, pathSeparator);
    AppendText(currentFile, kPathSize, name);
    if (AtEnd(pos)) {  // the last name
      if (ViewerSettings.recycle != 0) {
        listReadPos = listFirstName;
      } else {
        listReadPos = pos;
        GrayNextAndStop();
      }
    } else {
      listReadPos = static_cast<std::uint16_t>(pos + 1);  // exactly one blank
    }

    const DecodeStatus r = ViewFile();
    if (r == StatusNext) continue;  // Next during the decode: no pause
    if (r != StatusOk) return r;
    const DecodeStatus s = SlideShowPause(ViewerSettings.slideDelay);
    if (s == 0) return StatusOk;
    if (s == StatusAborted) return StatusAborted;
  }
}

DecodeStatus ViewFile() {
  char gifExtension[kExtensionSize];
  LoadString(hInst, kStrGifExtension, gifExtension, kExtensionSize);
  GetExtension(workBuffer, kWorkBufferSize, currentFile);
  AnsiLower(workBuffer);
  if (lstrcmp(workBuffer, gifExtension) != 0) {
    ShowMessage(hwndMain, kMessageOk, kStrCannotRecognize, currentFile);
    return StatusDone;
  }

  OFSTRUCT info;
  const HFILE file = OpenFile(currentFile, &info, OF_READ);
  if (file == -1) {
    ShowMessage(hwndMain, kMessageOk, kStrCannotOpenFile, currentFile);
    return StatusDone;
  }
  const LONG length = DosFileLength(file);
  GifReader.fileHandle = file;
  GifReader.bytesLeftInFile = length > 0 ? static_cast<std::uint32_t>(length) : 0;
  GifReader.bytesInBuffer = 0;
  GifReader.bufferPos = 0;
  ViewerFlags.decoding = 1;

  // The previous picture goes before the next one is decoded.
  if (DisplaySurfaces.hbmImage != 0) {
    DeleteObject(DisplaySurfaces.hbmImage);
    DisplaySurfaces.hbmImage = 0;
  }
  if (DisplaySurfaces.hpalGlobal != 0) {
    DeleteObject(DisplaySurfaces.hpalGlobal);
    DisplaySurfaces.hpalGlobal = 0;
  }
  // Nothing is left to save or copy until this file reaches its trailer; a file that fails
  // in its header or its surfaces never gets that far.
  GrayPictureCommands();

  const DecodeStatus s = InterpretGifStream();
  _lclose(file);
  if (ViewerFlags.quitRequested != 0) ReleaseAllSurfaces();
  return s == 0 ? StatusOk : s;
}

DecodeStatus SlideShowPause(DWORD seconds) {
  if (ViewerFlags.stopRequested != 0) {
    GrayNextAndStop();
    return 0;
  }
  if (hwndMain == 0) return 1;

  const DWORD start = GetTickCount();
  ViewerFlags.slideWaiting = 1;
  const DWORD limit = seconds * kMillisecondsPerSecond;
  for (;;) {
    // Unsigned difference: a wrap of the tick count does no harm. A minimised window holds
    // the show on the current picture.
    if (GetTickCount() - start >= limit && !IsIconic(hwndMain)) {
      ViewerFlags.slideWaiting = 0;
      return 1;
    }
    MSG msg;
    // A quit ends the drain and sets quitRequested, so the pause ends below.
    while (PeekViewMessage(&msg)) {
      if (IsIconic(hwndMain)) {
        DispatchInPause(msg);
        continue;
      }
      // A message that ends the pause is not dispatched.
      const bool escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
      if (msg.message == WM_LBUTTONDOWN || (msg.message == WM_KEYDOWN && !escape) ||
          (msg.message == WM_COMMAND && msg.wParam == kCmdNext)) {
        ViewerFlags.slideWaiting = 0;
        return 1;
      }
      if (escape || ViewerFlags.stopRequested != 0) {
        GrayNextAndStop();
        ViewerFlags.slideWaiting = 0;
        return 0;
      }
      DispatchInPause(msg);
    }
    if (ViewerFlags.quitRequested != 0) {
      ViewerFlags.slideWaiting = 0;
      return StatusAborted;
    }
  }
}

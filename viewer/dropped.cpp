// Files dropped on the main window: they replace the FileList. One file is viewed as if
// opened; several of one directory are a slide show there with the settings in memory.
#include "app/app.h"
#include "app/commands.h"
#include "viewer/viewer.h"
#include "win16/shellapi.h"

namespace {

constexpr UINT kCountQuery = 0xFFFF;

// A drop replaced the list of a run in progress: the run ends and its view command views
// the new list.
bool dropPending = false;

// Splits a full DOS path at its last backslash: the directory (with the backslash for a
// drive's root, so that "C:\" and "C:\a.gif" agree) and the name.
void SplitPath(const char* path, char* directory, char* name) {
  int last = -1;
  for (int i = 0; path[i] != '\0'; ++i)
    if (path[i] == pathSeparator[0]) last = i;
  if (last < 0) {
    directory[0] = '\0';
    CopyText(name, kPathSize, path);
    return;
  }
  const bool root = last > 0 && path[last - 1] == driveSeparator[0];
  const int keep = root ? last + 1 : last;
  for (int i = 0; i < keep && i < kPathSize - 1; ++i) directory[i] = path[i];
  directory[keep < kPathSize ? keep : kPathSize - 1] = '\0';
  CopyText(name, kPathSize, path + last + 1);
}

// The drop as a FileList in `list`: the single path for one file, else the first file's
// directory and the names of the files in it. Returns the number of names and sets
// leftOut when a file was not taken (another directory, or no room in the list).
int ListFromDrop(HDROP drop, char* list, bool& leftOut) {
  char path[kPathSize];
  char firstDir[kPathSize];
  char dir[kPathSize];
  char name[kPathSize];
  const UINT count = DragQueryFile(drop, kCountQuery, nullptr, 0);
  leftOut = false;
  list[0] = '\0';
  if (count == 0) return 0;
  DragQueryFile(drop, 0, path, kPathSize);
  SplitPath(path, firstDir, name);
  CopyText(list, kFileListSize, firstDir);
  int taken = 0;
  int length = lstrlen(list);
  for (UINT i = 0; i < count; ++i) {
    DragQueryFile(drop, i, path, kPathSize);
    SplitPath(path, dir, name);
    const int nameLength = lstrlen(name);
    // Files of another directory than the first's cannot be in the list; names the list
    // has no room for are left out in the same way (the list keeps its size).
    if (lstrcmpi(dir, firstDir) != 0 || nameLength == 0 ||
        length + 1 + nameLength > kFileListSize - 1) {
      leftOut = true;
      continue;
    }
    AppendText(list, kFileListSize, listSeparator);
    AppendText(list, kFileListSize, name);
    length += 1 + nameLength;
    ++taken;
  }
  // A single name left is viewed as one file, not as a show of one: the single form.
  if (taken == 1) {
    char only[kPathSize];
    const int at = lstrlen(firstDir) + 1;  // the one name, after the directory's blank
    CopyText(only, kPathSize, firstDir);
    if (lstrlen(only) > 0 && only[lstrlen(only) - 1] != pathSeparator[0])
      AppendText(only, kPathSize, pathSeparator);
    AppendText(only, kPathSize, list + at);
    CopyText(list, kFileListSize, only);
  }
  return taken;
}

}  // namespace

LRESULT ViewDroppedFiles(HWND hwnd, WPARAM dropHandle) {
  const HDROP drop = static_cast<HDROP>(dropHandle);
  char list[kFileListSize];
  bool leftOut = false;
  const int taken = ListFromDrop(drop, list, leftOut);
  DragFinish(drop);
  // One beep for the drop, however many files were left out.
  if (leftOut) MessageBeep(0);
  if (taken == 0) return 0;

  CopyText(fileList, kFileListSize, list);
  if (taken > 1) EnableNextAndStop();
  if (ViewerFlags.decoding != 0 || ViewerFlags.slideWaiting != 0) {
    // The run in progress takes no further name from the list it was given: the picture
    // being read is abandoned as Next does, or the pause ends, and the run's view command
    // starts over on the new list.
    dropPending = true;
    listReadPos = kFileListSize - 1;
    if (ViewerFlags.decoding != 0)
      ViewerFlags.nextRequested = 1;
    else
      PostMessage(hwnd, WM_COMMAND, kCmdNext, 0);
    return 0;
  }
  PostMessage(hwnd, WM_COMMAND, kCmdViewList, 0);
  return 0;
}

bool TakeDroppedList() {
  const bool pending = dropPending;
  dropPending = false;
  return pending;
}

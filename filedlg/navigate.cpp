// File names and directory navigation: drive and directory parts of a typed path, the DOS
// current drive and directory, and the action a typed entry asks for.
#include "filedlg/navigate.h"

#include "app/editsel.h"
#include "app/globals.h"
#include "filedlg/pathlabel.h"
#include "filedlg/pathname.h"

namespace {

constexpr int kNextCommand = 209;  // the main window's Next! and Stop! items
constexpr int kStopCommand = 210;
constexpr int kSlideShowControls[] = {kIdDelay, kIdDelayLabel, kIdSecondsLabel, kIdRecycle,
                                      kIdSlideGroup};

// The forms of an entry, by its drive part and directory part.
enum class EntryForm { None, FromRoot, Relative, Drive, DriveFromRoot };

EntryForm FormOf(bool hasDrive, std::int16_t rooted, bool hasDir) {
  if (hasDrive) return rooted ? EntryForm::DriveFromRoot : EntryForm::Drive;
  if (rooted) return EntryForm::FromRoot;
  return hasDir ? EntryForm::Relative : EntryForm::None;
}

void ListDirectories(HWND dlg) {
  char copy[kDialogDirSize];  // DlgDirList may rewrite its argument
  CopyText(copy, kDialogDirSize, FileDialogState.dialogDir);
  DlgDirList(dlg, copy, kIdDirList, 0, kListDirectories);
}

// Makes dialogDir + "\" + dirPart current, then reads back what became current. A joined
// path that does not fit dialogDir is not tried: the dialog stays where it was. False when
// the path was not made current.
bool EnterJoined(HWND dlg) {
  RemoveTrailingSeparator(FileDialogState.dialogDir);
  RemoveTrailingSeparator(FileDialogState.dirPart);
  bool entered = false;
  if (JoinPath(FileDialogState.dialogDir, kDialogDirSize, FileDialogState.dirPart))
    entered = ChangeDriveDir(FileDialogState.dialogDir) != 0;
  GetCurrentDir(FileDialogState.dialogDir, kDialogDirSize);
  SetPathLabel(dlg, kIdPathLabel, FileDialogState.dialogDir);
  return entered;
}

bool EnterFromCurrent(HWND dlg, bool fromRoot) {
  GetCurrentDir(FileDialogState.dialogDir, kDialogDirSize);
  if (fromRoot) {
    GetDrivePart(FileDialogState.drivePart, kDrivePartSize, FileDialogState.dialogDir);
    CopyText(FileDialogState.dialogDir, kDialogDirSize, FileDialogState.drivePart);
  }
  const bool entered = EnterJoined(dlg);
  ListDirectories(dlg);
  return entered;
}

bool EnterDrive(HWND dlg, bool fromRoot) {
  FileDialogStateRecord& s = FileDialogState;
  CopyText(s.dialogDir, kDialogDirSize, s.drivePart);
  RemoveTrailingSeparator(s.dialogDir);
  RemoveTrailingSeparator(s.dirPart);
  // "d:" stays that drive's own current directory; any directory after a drive is taken
  // from its root. A joined path too long for dialogDir is not tried, as in EnterJoined.
  bool fits = true;
  if (s.dirPart[0] != '\0' || fromRoot) fits = JoinPath(s.dialogDir, kDialogDirSize, s.dirPart);
  const bool entered = fits && ChangeDriveDir(s.dialogDir) != 0;
  GetCurrentDir(s.dialogDir, kDialogDirSize);
  SetPathLabel(dlg, kIdPathLabel, s.dialogDir);
  char copy[kDialogDirSize];
  CopyText(copy, kDialogDirSize, s.dialogDir);
  DlgDirListComboBox(dlg, copy, kIdDriveBox, 0, kListDrives);
  ListDirectories(dlg);
  SelectDriveItem(s.drivePart, dlg, kIdDriveBox);
  return entered;
}

void ShowPattern(HWND dlg, HWND edit, LPSTR pattern) {
  SetDlgItemText(dlg, kIdFileName, pattern);
  DlgDirList(dlg, pattern, kIdFileList, 0, kListFiles);
  PostMessage(edit, EM_SETSEL, 0, kSelectAllCaretAtStart);
}

}  // namespace

void GetDrivePart(LPSTR dest, int capacity, LPCSTR src) {
  int colon = 0;
  while (src[colon] != '\0' && src[colon] != driveSeparator[0]) ++colon;
  // The part before the colon, the colon and the terminator must all fit.
  if (src[colon] == '\0' || colon + 2 > capacity) {
    CopyText(dest, capacity, "");
    return;
  }
  CopyText(dest, colon + 2, src);  // stops short of the colon, which is added next
  dest[colon] = driveSeparator[0];
  dest[colon + 1] = '\0';
}

std::int16_t GetDirPart(LPSTR dest, int capacity, LPCSTR src) {
  const int length = lstrlen(src);
  int scan = 0;
  while (scan < length && src[scan] != driveSeparator[0]) ++scan;
  scan = scan < length ? scan + 1 : 0;
  const std::int16_t rooted = src[scan] == pathSeparator[0] ? 1 : 0;
  int start = scan;
  while (src[start] == driveSeparator[0] || src[start] == pathSeparator[0]) ++start;
  if (src[start] == '\0') {
    CopyText(dest, capacity, "");
    return rooted;
  }
  int end = length;  // the directory is src[start, end)
  if (src[length - 1] != pathSeparator[0]) {
    int i = length - 1;
    bool hasExtension = false;
    bool atSeparator = false;
    for (;;) {
      if (src[i] == driveSeparator[0]) {
        atSeparator = true;
        break;
      }
      if (i == start) break;
      if (src[i] == extSeparator[0]) hasExtension = true;
      --i;
      if (src[i] == pathSeparator[0]) {
        atSeparator = true;
        break;
      }
    }
    // Without a dot the last component is a directory and the whole remainder is kept.
    if (hasExtension) end = atSeparator ? i : start;
  }
  const int count = end - start;
  CopyText(dest, count + 1 < capacity ? count + 1 : capacity, src + start);
  return rooted;
}

std::int16_t ClassifyNames(LPCSTR text) {
  for (; *text != '\0'; ++text) {
    if (*text == '*' || *text == '?') return NamesPattern;
    if (*text == listSeparator[0]) return NamesList;
  }
  return NamesPlain;
}

LPSTR GetCurrentDir(LPSTR buffer, int size) {
  const int drive = DosGetCurrentDisk();
  char dir[kDialogDirSize];
  if (DosGetCurrentDir(0, dir, kDialogDirSize) != 0) return nullptr;
  char text[kDialogDirSize + 3];
  text[0] = static_cast<char>('A' + drive);
  text[1] = ':';
  text[2] = '\\';
  CopyText(text + 3, kDialogDirSize, dir);
  if (lstrlen(text) + 1 > size) return nullptr;  // the buffer keeps its text
  CopyText(buffer, size, text);
  return buffer;
}

int ChangeDriveDir(LPCSTR path) {
  if (path[0] != '\0' && path[1] == ':') {
    const int drive = (path[0] | 0x20) - 'a';
    DosSelectDisk(drive);
    if (DosGetCurrentDisk() != drive) return 0;
    if (path[2] == '\0') return 1;
    path += 2;
  }
  return DosChangeDir(path) == 0 ? 1 : 0;
}

int ApplyEntry(LPSTR entry, int capacity, HWND hwndEdit, BOOL* entered) {
  FileDialogStateRecord& s = FileDialogState;
  const HWND dlg = GetParent(hwndEdit);
  GetDrivePart(s.drivePart, kDrivePartSize, entry);
  const std::int16_t rooted = GetDirPart(s.dirPart, kDirPartSize, entry);
  GetNamePart(entry, capacity, entry);
  bool madeCurrent = true;
  switch (FormOf(s.drivePart[0] != '\0', rooted, s.dirPart[0] != '\0')) {
    case EntryForm::FromRoot: madeCurrent = EnterFromCurrent(dlg, true); break;
    case EntryForm::Relative: madeCurrent = EnterFromCurrent(dlg, false); break;
    case EntryForm::Drive: madeCurrent = EnterDrive(dlg, false); break;
    case EntryForm::DriveFromRoot: madeCurrent = EnterDrive(dlg, true); break;
    case EntryForm::None: break;
  }
  if (entered != nullptr) *entered = madeCurrent ? TRUE : FALSE;
  const std::int16_t kind = ClassifyNames(entry);
  CopyText(s.joinSeparator, kJoinSeparatorSize,
           kind == NamesList ? listSeparator : pathSeparator);
  if (s.openDialogActive != 0) EnableSlideShow(dlg, kind == NamesList);
  if (kind == NamesPattern) {
    ShowPattern(dlg, hwndEdit, entry);
    return 0;
  }
  if (kind == NamesPlain && entry[0] == '\0') {
    ShowPattern(dlg, hwndEdit, s.fileSpec);
    return 0;
  }
  return 1;
}

void RefreshDirectory(HWND dlg, LPCSTR target) {
  ChangeDriveDir(target);
  GetCurrentDir(FileDialogState.dialogDir, kDialogDirSize);
  SetPathLabel(dlg, kIdPathLabel, FileDialogState.dialogDir);
  ListDirectories(dlg);
  DlgDirList(dlg, FileDialogState.fileSpec, kIdFileList, 0, kListFiles);
}

void EnableSlideShow(HWND dlg, BOOL enable) {
  for (int id : kSlideShowControls) EnableWindow(GetDlgItem(dlg, id), enable);
  const HMENU menu = GetMenu(hwndMain);
  const UINT state = enable ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(menu, kNextCommand, state);
  EnableMenuItem(menu, kStopCommand, state);
}

void RemoveTrailingSeparator(LPSTR text) {
  const int length = lstrlen(text);
  if (length > 0 && text[length - 1] == pathSeparator[0]) text[length - 1] = '\0';
}

BOOL JoinPath(LPSTR dir, int capacity, LPCSTR name) {
  const int length = lstrlen(dir);
  const bool separator = length == 0 || dir[length - 1] != pathSeparator[0];
  if (length + (separator ? 1 : 0) + lstrlen(name) + 1 > capacity) return FALSE;
  if (separator) AppendText(dir, capacity, pathSeparator);
  AppendText(dir, capacity, name);
  return TRUE;
}

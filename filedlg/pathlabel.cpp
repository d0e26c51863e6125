// The directory label of the file dialogs and the selection of a drive's item.
#include "filedlg/pathlabel.h"

#include "app/globals.h"

namespace {

constexpr int kLabelSize = 256;
constexpr char kEllipsis[] = "...";
constexpr int kDriveFieldSize = 10;

char pathLabel[kLabelSize];  // the label as last built

// The position of the first path separator at or after `from`, or -1.
int FindSeparator(const char* text, int from) {
  for (int i = from; text[i] != '\0'; ++i)
    if (text[i] == pathSeparator[0]) return i;
  return -1;
}

int TextWidth(HDC dc, const char* text) {
  return LOWORD(GetTextExtent(dc, text, lstrlen(text)));
}

}  // namespace

void SetPathLabel(HWND dlg, int controlId, LPSTR path) {
  AnsiLower(path);
  CopyText(pathLabel, kLabelSize, path);
  const HDC dc = GetDC(dlg);  // measured in the dialog's own context, as it comes
  RECT rect;
  GetWindowRect(GetDlgItem(dlg, controlId), &rect);
  const auto width = static_cast<unsigned>(rect.right - rect.left);
  const int ellipsis = TextWidth(dc, kEllipsis);
  bool shortened = false;
  for (;;) {
    const auto total = static_cast<unsigned>(TextWidth(dc, pathLabel) + (shortened ? ellipsis : 0));
    if (total <= width) break;
    // Drop the first directory after the drive. A label down to its drive and one directory
    // has nothing left to drop: it is shown as it stands ("c:\...\longname" once something
    // was dropped), cut off at the label's edge.
    const int first = FindSeparator(pathLabel, 0);
    const int next = first < 0 ? -1 : FindSeparator(pathLabel, first + 1);
    if (next < 0) break;
    shortened = true;
    char rest[kLabelSize];
    CopyText(rest, kLabelSize, pathLabel + next);
    pathLabel[first] = '\0';
    AppendText(pathLabel, kLabelSize, rest);
  }
  if (shortened) {
    const int first = FindSeparator(pathLabel, 0);
    char rest[kLabelSize];
    CopyText(rest, kLabelSize, pathLabel + first);
    pathLabel[first + 1] = '\0';  // keeps the drive and its separator
    AppendText(pathLabel, kLabelSize, kEllipsis);
    AppendText(pathLabel, kLabelSize, rest);
  }
  ReleaseDC(dlg, dc);
  SetDlgItemText(dlg, controlId, pathLabel);
}

// A drive text of more than a letter and its colon names no drive: it is ignored, and the
// selection stays as it was.
void SelectDriveItem(LPCSTR drive, HWND dlg, int controlId) {
  char letter[kDriveFieldSize];
  char item[kDriveFieldSize];
  if (lstrlen(drive) > 2) return;
  CopyText(letter, kDriveFieldSize, drive);
  const int length = lstrlen(letter);
  if (length > 0) letter[length - 1] = '\0';
  wsprintf(item, "[-%s-]", letter);
  SendMessage(GetDlgItem(dlg, controlId), CB_SELECTSTRING, static_cast<WPARAM>(-1),
              PtrToLParam(item));
}

// The About box, the start-up notice and the Default Path dialog.
#include "app/dialogs.h"

#include "app/commands.h"
#include "app/editsel.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/strings.h"

// Runs the small modal dialogs and gives their group box a drop shadow. On WM_INITDIALOG a dialog
// procedure swaps in groupProcInstance, which must exist by then, and keeps the former procedure
// in oldGroupProc for QWGROUPCTLPROC to forward to. Path input goes from the edit box through the
// shared workBuffer to CheckDirectory, and reaches ViewerSettings.defaultPath only when the
// directory could be entered.
FARPROC groupProcInstance;
FARPROC oldGroupProc;

namespace {

constexpr int kPathInputSize = 128;  // what the edit box is read with
constexpr int kShadowUnits = 3;      // the shadow is 3 dialog units wide and high

void SubclassGroupBox(HWND dlg) {
  oldGroupProc = static_cast<FARPROC>(
      SetWindowLong(GetDlgItem(dlg, kGroupBoxId), GWL_WNDPROC, groupProcInstance));
}

void SelectWholeText(HWND dlg) {
  SendDlgItemMessage(dlg, kPathEditId, EM_SETSEL, 0, kSelectAllCaretAtEnd);
}

BOOL SaveDefaultPath(HWND dlg) {
  GetDlgItemText(dlg, kPathEditId, workBuffer, kPathInputSize);
  if (CheckDirectory(workBuffer, dlg) == 0) return TRUE;
  // The path must leave workBuffer here, because the next LoadString overwrites that buffer with
  // the settings key name.
  CopyText(ViewerSettings.defaultPath, kSettingValueSize, workBuffer);
  LoadString(hInst, kStrDefaultPathKey, workBuffer, kDefaultPathKeySize);
  if (WritePrivateProfileString(kSettingsSection, workBuffer, ViewerSettings.defaultPath,
                                kSettingsFile) == 0) {
    ShowMessage(hwndMain, kMessageOk, kStrCannotWriteIni, nullptr);
  }
  return FALSE;  // the dialog stays open; the new path is in effect already
}

BOOL AcceptDefaultPath(HWND dlg) {
  GetDlgItemText(dlg, kPathEditId, workBuffer, kPathInputSize);
  if (CheckDirectory(workBuffer, dlg) == 0) {
    // A rejected path leaves the dialog open with the whole text selected, so typing replaces it.
    SetFocus(GetDlgItem(dlg, kPathEditId));
    SelectWholeText(dlg);
    return TRUE;
  }
  // OK keeps the path for this run only; Save is what writes it.
  CopyText(ViewerSettings.defaultPath, kSettingValueSize, workBuffer);
  EndDialog(dlg, 1);
  return FALSE;
}

BOOL InitDefaultPath(HWND dlg) {
  SubclassGroupBox(dlg);
  CentreDialog(dlg);
  SetDlgItemText(dlg, kPathEditId, ViewerSettings.defaultPath);
  SetFocus(GetDlgItem(dlg, kPathEditId));
  SelectWholeText(dlg);
  return FALSE;  // the focus has been set
}

// The old procedure paints the box first. The shadow lies outside the box's own window, so it is
// drawn on the parent's DC in the parent's client coordinates. With a box of (10,20)-(110,80) and
// dx = dy = 6, the right strip is (110,38)-(116,86) and the bottom strip (22,80)-(116,86); they
// share the corner.
LRESULT PaintGroupShadow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProc(oldGroupProc, hwnd, message, wParam, lParam);
  const HWND parent = GetParent(hwnd);
  const HDC dc = GetDC(parent);
  RECT box;
  GetWindowRect(hwnd, &box);
  ScreenRectToClient(parent, &box);
  RECT units = {0, 0, kShadowUnits, kShadowUnits};
  // Dialog units depend on the dialog's font, so the pixel size is worked out at each paint.
  MapDialogRect(parent, &units);
  const int dx = units.right;
  const int dy = units.bottom;
  const HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
  const RECT right = {box.right, box.top + 3 * dy, box.right + dx, box.bottom + dy};
  const RECT bottom = {box.left + 2 * dx, box.bottom, box.right + dx, box.bottom + dy};
  FillRect(dc, &right, brush);
  FillRect(dc, &bottom, brush);
  DeleteObject(brush);
  ReleaseDC(parent, dc);
  return result;
}

}  // namespace

BOOL CALLBACK ABOUTDLGPROC(HWND dlg, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SubclassGroupBox(dlg);
      CentreDialog(dlg);
      return TRUE;
    case WM_COMMAND:  // OK, Enter or Escape
      EndDialog(dlg, 1);
      return TRUE;
    default: return FALSE;
  }
}

BOOL CALLBACK STARTUPDLGPROC(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return InitDefaultPath(dlg);
    case WM_COMMAND:
      switch (wParam) {
        case kCmdSavePath: return SaveDefaultPath(dlg);
        case IDOK: return AcceptDefaultPath(dlg);
        // Cancel does not undo an earlier Save: that path is already in ViewerSettings.
        case IDCANCEL: EndDialog(dlg, 0); return FALSE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

LRESULT CALLBACK QWGROUPCTLPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: return PaintGroupShadow(hwnd, message, wParam, lParam);
    case WM_DESTROY:
      // Puts the old procedure back before forwarding, so messages after WM_DESTROY go straight to
      // it.
      SetWindowLong(hwnd, GWL_WNDPROC, oldGroupProc);
      return CallWindowProc(oldGroupProc, hwnd, message, wParam, lParam);
    default: return CallWindowProc(oldGroupProc, hwnd, message, wParam, lParam);
  }
}

void CentreDialog(HWND dlg) {
  RECT mainRect;
  GetWindowRect(hwndMain, &mainRect);
  const int m = mainRect.right - mainRect.left;
  const int c = mainRect.left + m / 2;
  RECT own;
  GetWindowRect(dlg, &own);
  const int d = own.right - own.left;
  if (d > m) return;
  // Only the left edge changes: a main window spanning 0 to 640 and a dialog 200 wide give 320 -
  // 100 = 220.
  MoveWindow(dlg, c - d / 2, own.top, d, own.bottom - own.top, FALSE);
}

int CheckDirectory(LPSTR path, HWND owner) {
  AnsiLower(path);
  char tested[kWorkBufferSize];
  // The separator is added to a copy, so the caller's "c:" stays as typed while "c:\" is tested
  // and shown in the message.
  CopyText(tested, kWorkBufferSize, path);
  // A bare drive ("c:") is tested as the root of that drive.
  if (lstrlen(tested) == 2) AppendText(tested, kWorkBufferSize, pathSeparator);
  if (DosChangeDir(tested) != 0) {
    ShowMessage(owner, kMessageOk, kStrNoDirectory, tested);
    return 0;
  }
  return 1;
}

void ScreenRectToClient(HWND hwnd, RECT* rect) {
  POINT topLeft = {rect->left, rect->top};
  POINT bottomRight = {rect->right, rect->bottom};
  ScreenToClient(hwnd, &topLeft);
  ScreenToClient(hwnd, &bottomRight);
  *rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

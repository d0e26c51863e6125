// The subclasses of the file dialogs' file-name box, directory list and drives box: each
// claims every key from the dialog manager and keeps its own rules for Tab, Shift+Tab,
// Enter and Esc.
#include "app/editsel.h"
#include "app/globals.h"
#include "filedlg/navigate.h"
#include "filedlg/pathlabel.h"

namespace {

// Virtual key codes of letters equal their capital ASCII codes, so Alt+C and Alt+O arrive in
// ComboSysKeyDown as these values.
constexpr int kKeyC = 0x43;
constexpr int kKeyO = 0x4F;

// One set for the Open and the Save dialog: only one of them is ever open.
struct Subclass {
  FARPROC instance;  // our procedure instance, made when the dialog initialises
  FARPROC previous;  // the control's procedure before the subclass
};
Subclass editSubclass;
Subclass listSubclass;
Subclass comboSubclass;

// The down bit is the sign bit of the key state, so a held key reads as negative; the toggle bit
// alone does not.
bool ShiftDown() {
  return GetKeyState(VK_SHIFT) < 0;
}

void FocusTo(HWND hwnd, int id) {
  SetFocus(GetDlgItem(GetParent(hwnd), id));
}

// Posted, not sent, so the key handler returns before the dialog acts: OK or Cancel may destroy
// the very control that is handling the key. The notification goes in the high word of lParam,
// where the dialog procedures read it.
void PostCommand(HWND hwnd, int id, WORD notification) {
  PostMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(id),
              MAKELPARAM(0, notification));
}

LRESULT Pass(const Subclass& s, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProc(s.previous, hwnd, message, wParam, lParam);
}

// Runs on WM_DESTROY. The old procedure is put back before our instance is freed, so the window
// never points at a freed one; s.previous stays set because Pass still needs it to deliver this
// last message.
LRESULT Remove(Subclass& s, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  s.instance = SetWindowLong(hwnd, GWL_WNDPROC, s.previous);
  FreeProcInstance(s.instance);
  s.instance = 0;
  return Pass(s, hwnd, message, wParam, lParam);
}

// WM_CHAR carries character codes, but 9, 13 and 27 are also the virtual key codes of Tab, Enter
// and Esc, so the same names serve.
bool SwallowedChar(WPARAM key) {
  return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE;
}

// s.instance must be made beforehand, since the control calls it from here on. A dialog without
// the control is left alone.
void Install(Subclass& s, HWND dlg, int id) {
  const HWND control = GetDlgItem(dlg, id);
  if (control == 0) return;
  s.previous = SetWindowLong(control, GWL_WNDPROC, s.instance);
}

LRESULT EditKeyDown(HWND hwnd, WPARAM key, UINT message, LPARAM lParam) {
  switch (key) {
    case VK_TAB:
      if (!ShiftDown()) {
        FocusTo(hwnd, kIdFileList);
      } else if (IsWindowEnabled(GetDlgItem(GetParent(hwnd), kIdDelay))) {
        FocusTo(hwnd, kIdDelay);
        PostMessage(GetDlgItem(GetParent(hwnd), kIdDelay), EM_SETSEL, 0, kSelectAllCaretAtStart);
      } else {
        FocusTo(hwnd, IDCANCEL);
      }
      return 1;
    case VK_RETURN: PostCommand(hwnd, IDOK, 0); return 1;
    default: return Pass(editSubclass, hwnd, message, key, lParam);
  }
}

LRESULT ListKeyDown(HWND hwnd, WPARAM key, UINT message, LPARAM lParam) {
  switch (key) {
    case VK_TAB: FocusTo(hwnd, ShiftDown() ? kIdFileList : kIdTypeBox); return 1;
    // Enter acts as a double click on the list, so it opens the selected directory instead of
    // pressing OK.
    case VK_RETURN: PostCommand(hwnd, kIdDirList, LBN_DBLCLK); return 1;
    default: return Pass(listSubclass, hwnd, message, key, lParam);
  }
}

// The Save dialog has no Set Default button: Tab from its drives box goes to OK, the control
// that follows the drives box in that dialog's order.
int AfterDriveBox(HWND hwnd) {
  return GetDlgItem(GetParent(hwnd), kIdSetDefault) != 0 ? kIdSetDefault : IDOK;
}

LRESULT ComboKeyDown(HWND hwnd, WPARAM key) {
  switch (key) {
    case VK_ESCAPE: PostCommand(hwnd, IDCANCEL, 0); return 1;
    case VK_TAB: FocusTo(hwnd, ShiftDown() ? kIdTypeBox : AfterDriveBox(hwnd)); return 1;
    case VK_RETURN:
      // CB_SETCURSEL sends no notification, so the arrow keys below only move the selection; the
      // drive is entered when Enter posts this one.
      PostCommand(hwnd, kIdDriveBox, CBN_SELCHANGE);
      SendMessage(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
      return 1;
    case VK_LEFT:
    case VK_UP: {
      const LRESULT cur = SendMessage(hwnd, CB_GETCURSEL, 0, 0);
      // The first item (0) and no selection (-1) both stay as they are.
      if (cur > 0) SendMessage(hwnd, CB_SETCURSEL, static_cast<WPARAM>(cur - 1), 0);
      return 1;
    }
    case VK_RIGHT:
    case VK_DOWN: {
      SendMessage(hwnd, CB_SHOWDROPDOWN, TRUE, 0);
      // Compared signed, so no selection (-1) moves to the first item.
      const auto count = static_cast<std::int32_t>(SendMessage(hwnd, CB_GETCOUNT, 0, 0));
      const auto cur = static_cast<std::int32_t>(SendMessage(hwnd, CB_GETCURSEL, 0, 0));
      // With 3 items, 2 is the last and stays; an empty list compares -1 with -1 and does nothing.
      if (cur < count - 1) SendMessage(hwnd, CB_SETCURSEL, static_cast<WPARAM>(cur + 1), 0);
      return 1;
    }
    default: return 1;  // every other key is swallowed
  }
}

LRESULT ComboSysKeyDown(HWND hwnd, WPARAM key, UINT message, LPARAM lParam) {
  switch (key) {
    case VK_F4:
      PostCommand(hwnd, IDCANCEL, 0);
      return Pass(comboSubclass, hwnd, message, key, lParam);
    case kKeyC: PostCommand(hwnd, IDCANCEL, 0); return 1;
    case kKeyO: PostCommand(hwnd, IDOK, 0); return 1;
    default: return Pass(comboSubclass, hwnd, message, key, lParam);
  }
}

LRESULT EditSetFocus(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The control takes the focus first; the posted selection then comes after its own focus
  // handling and is not undone by it.
  const LRESULT result = Pass(editSubclass, hwnd, message, wParam, lParam);
  PostMessage(hwnd, EM_SETSEL, 0, kSelectAllCaretAtStart);
  return result;
}

LRESULT ComboKillFocus(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The arrow keys may have dropped the list, and Tab leaves without closing it.
  SendMessage(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
  return Pass(comboSubclass, hwnd, message, wParam, lParam);
}

}  // namespace

// All three instances exist before the first control is hooked. Each is released by Remove when
// its control is destroyed, so this must run anew for every dialog.
void InstallSubclasses(HWND dlg) {
  editSubclass.instance = MakeProcInstance(&COMMDLGEDITBOXPROC, hInst);
  listSubclass.instance = MakeProcInstance(&COMMDLGLISTBOXPROC, hInst);
  comboSubclass.instance = MakeProcInstance(&COMMDLGDROPBOXPROC, hInst);
  Install(editSubclass, dlg, kIdFileName);
  Install(listSubclass, dlg, kIdDirList);
  Install(comboSubclass, dlg, kIdDriveBox);
}

LRESULT CALLBACK COMMDLGEDITBOXPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Makes the dialog manager hand over Tab, Enter and Esc as ordinary key messages; without it
    // EditKeyDown would not see them.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_DESTROY: return Remove(editSubclass, hwnd, message, wParam, lParam);
    case WM_SETFOCUS: return EditSetFocus(hwnd, message, wParam, lParam);
    case WM_KEYDOWN: return EditKeyDown(hwnd, wParam, message, lParam);
    case WM_CHAR: return SwallowedChar(wParam) ? 0 : Pass(editSubclass, hwnd, message, wParam, lParam);
    default: return Pass(editSubclass, hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK COMMDLGLISTBOXPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_DESTROY: return Remove(listSubclass, hwnd, message, wParam, lParam);
    case WM_KEYDOWN: return ListKeyDown(hwnd, wParam, message, lParam);
    case WM_CHAR: return SwallowedChar(wParam) ? 0 : Pass(listSubclass, hwnd, message, wParam, lParam);
    default: return Pass(listSubclass, hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK COMMDLGDROPBOXPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_DESTROY: return Remove(comboSubclass, hwnd, message, wParam, lParam);
    case WM_KILLFOCUS: return ComboKillFocus(hwnd, message, wParam, lParam);
    case WM_KEYDOWN: return ComboKeyDown(hwnd, wParam);
    case WM_SYSKEYDOWN: return ComboSysKeyDown(hwnd, wParam, message, lParam);
    // WM_CHAR is not filtered here, so characters still reach the drives box although ComboKeyDown
    // swallows their key-downs.
    default: return Pass(comboSubclass, hwnd, message, wParam, lParam);
  }
}

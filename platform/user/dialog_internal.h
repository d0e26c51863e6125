// The dialog manager and the standard controls as the rest of USER (and the tests) see them:
// dialogs from a template record, the modal loop, and what the controls share.
#pragma once

#include <string>
#include <string_view>

#include "win16/resdata.h"
#include "win16/windows.h"

namespace plat::user {

// The class names of the dialog manager's own windows.
constexpr const char* kDialogClass = "#32770";
// Controls of a class nobody registered are made of this class, so that a template with them
// still loads: a blank window with the control's border.
constexpr const char* kPlaceholderClass = "#placeholder";

// Registers the dialog class and the control classes; USER's Initialize calls it after it has
// forgotten every class.
void RegisterSystemClasses();

// Creates a dialog from a template record: the window (hidden; shown by the modal loop), its
// controls in template order with the template's font, then WM_INITDIALOG. `traceName` is the
// name the trace's window events carry ("" for none). Returns 0 when the window or a control
// cannot be made.
HWND CreateDialogFromTemplate(HINSTANCE inst, const res::DialogTemplate& tpl, HWND owner,
                              FARPROC dialogProc, LPARAM initParam, std::string_view traceName);
// DialogBox on a template record: the modal dialog from creation to its end. The trace's
// dialog events name `traceName`. Returns the EndDialog result, or -1 when it cannot be made.
int DialogBoxFromTemplate(HINSTANCE inst, const res::DialogTemplate& tpl, HWND owner,
                          FARPROC dialogProc, LPARAM initParam, std::string_view traceName);
// Runs the modal loop of a dialog already created: disables `owner` (a top-level window) while
// it runs, shows the dialog unless it ended during WM_INITDIALOG, pumps the queue through
// IsDialogMessage until EndDialog, then enables and activates the owner again and destroys the
// dialog. Returns the EndDialog result.
int RunModalDialog(HWND dlg, HWND owner);

// The message box as a modal dialog: returns the id of the button that ended it.
int RunMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT style);

// ---- What the controls share (controls/common.cpp) -------------------------------------------

// The class of a combo box's drop-down list: a list box (controls/listbox.cpp registers both
// classes with its procedure) in a popup window of its own.
constexpr const char* kComboListClass = "COMBOLBOX";
// LB_DIR (user/dlgdir.cpp): adds to the list box the names a directory listing of `spec` (a
// pattern, with or without a directory before it) shows for the DDL_ attributes `type`; the
// index of the last item added, LB_ERR when the directory does not exist or nothing was added,
// LB_ERRSPACE when the list filled up.
LRESULT AddDirectoryItems(HWND list, UINT type, LPCSTR spec);
// Whether the window is an open combo box's drop-down list (a popup that is never activated).
bool IsComboDropDown(HWND hwnd);

// The private message with which the dialog manager presses a button as a click would
// (a mnemonic, an arrow onto an automatic radio button).
constexpr UINT kButtonClick = WM_USER + 0x7F0;

// The dialog-unit base of a font: average width of the letters and the cell height.
SIZE FontBaseUnits(HFONT font);
// The character that "&X" in a text names, lower case, or 0.
char MnemonicOf(std::string_view text);
// Asks the control's parent for the background brush and colours (WM_CTLCOLOR) and sets the
// colours in dc; returns the brush to fill with. `owned` tells the caller to delete it.
HBRUSH ControlColors(HWND ctl, HDC dc, WORD kind, bool& owned);
// Sends the parent WM_COMMAND with the control's id and (control, code).
void NotifyParent(HWND ctl, WORD code);
// Fills a rectangle with a plain colour.
void FillColor(HDC dc, const RECT& r, COLORREF color);
// One-pixel lines along the edges of r.
void FrameColor(HDC dc, const RECT& r, COLORREF color);

}  // namespace plat::user

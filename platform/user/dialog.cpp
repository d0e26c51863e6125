// The dialog manager: dialogs from templates, the dialog class and its default handling,
// the modal loop, keyboard navigation (IsDialogMessage) and the dialog item calls.
//
// Dialog units: a template's places and sizes are in units of a quarter of the font's average
// letter width across and an eighth of its height down. A template that names a font gets
// that font at its point size (bold, as dialog text is drawn on this desktop); one that names
// none uses the system font. The template's rectangle is the client area; its place is
// relative to the owner's client area, moved as needed to lie on the screen.
//
// Focus and the default button: Enter presses the push button that has the focus, else the
// default button (DM_GETDEFID; the template's BS_DEFPUSHBUTTON at the start). While a push
// button has the focus it wears the default border; when the focus goes elsewhere the border
// goes back to the default button.

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/trace.h"
#include "user/controls/control_state.h"
#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

void RegisterStaticClass();
void RegisterButtonClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();

namespace {

constexpr int kHighestControlId = 0xFFFF;

struct DialogState {
  HFONT font = 0;          // the template's font, or 0 for the system font
  bool ownFont = false;    // created for this dialog and deleted with it
  SIZE units{8, 16};       // base units of the font
  bool modal = false;
  bool ended = false;
  int result = 0;
  int defId = 0;           // 0: none
  HWND savedFocus = 0;     // the control that had the focus when the dialog was deactivated
  std::string traceName;
};

ControlStates<DialogState>& States() {
  static ControlStates<DialogState> states;
  return states;
}

DialogState* StateOf(HWND dlg) { return Find(dlg) != nullptr ? States().Find(dlg) : nullptr; }

bool IsDialog(HWND hwnd) { return StateOf(hwnd) != nullptr; }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

std::vector<HWND> Controls(HWND dlg) {
  Window* w = Find(dlg);
  return w == nullptr ? std::vector<HWND>{} : w->children;
}

// A control the keyboard can reach: its own WS_VISIBLE set and WS_DISABLED clear (the dialog
// itself may still be hidden, as during WM_INITDIALOG).
bool Usable(HWND ctl) {
  DWORD style = StyleOf(ctl);
  return (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0;
}

LRESULT DialogCode(HWND ctl, MSG* msg = nullptr) {
  return SendMessage(ctl, WM_GETDLGCODE, 0, msg != nullptr ? PtrToLParam(msg) : 0);
}

bool IsPushButton(HWND ctl) {
  return (DialogCode(ctl) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The dialog's direct child that holds `hwnd` (a control, or a window inside one), or 0.
HWND ControlOf(HWND dlg, HWND hwnd) {
  for (Window* w = Find(hwnd); w != nullptr; w = Find(w->parent))
    if (w->parent == dlg) return w->self;
  return 0;
}

// The button that should wear the default border: the focused push button, else the default
// button. Changes only the buttons whose look is wrong.
void UpdateDefaultLook(HWND dlg) {
  DialogState* s = StateOf(dlg);
  if (s == nullptr) return;
  HWND focus = ControlOf(dlg, GetFocus());
  HWND wearer = focus != 0 && IsPushButton(focus) ? focus : 0;
  if (wearer == 0 && s->defId != 0) wearer = GetDlgItem(dlg, s->defId);
  for (HWND ctl : Controls(dlg)) {
    LRESULT code = DialogCode(ctl);
    if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) == 0) continue;
    bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (isDefault != (ctl == wearer))
      SendMessage(ctl, BM_SETSTYLE, ctl == wearer ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

// Moves the focus to a control as the keyboard does: an edit control's whole text is selected.
void FocusControl(HWND dlg, HWND ctl) {
  if (ctl == 0) return;
  if (DialogCode(ctl) & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  SetFocus(ctl);
  UpdateDefaultLook(dlg);
}

HWND FirstTabStop(HWND dlg) {
  for (HWND ctl : Controls(dlg))
    if ((StyleOf(ctl) & WS_TABSTOP) && Usable(ctl)) return ctl;
  return 0;
}

// The trace's dialog events name templates; message boxes have events of their own.
bool TracesDialog(std::string_view name) { return !name.empty() && name != "msgbox"; }

// ---- Mnemonics --------------------------------------------------------------------------------

// The first usable control after `from` (cyclically) whose text names `ch` as its mnemonic.
HWND FindMnemonic(HWND dlg, HWND from, char ch) {
  std::vector<HWND> ctls = Controls(dlg);
  if (ctls.empty()) return 0;
  std::size_t start = 0;
  auto at = std::find(ctls.begin(), ctls.end(), from);
  if (at != ctls.end()) start = static_cast<std::size_t>(at - ctls.begin()) + 1;
  for (std::size_t n = 0; n < ctls.size(); ++n) {
    HWND ctl = ctls[(start + n) % ctls.size()];
    Window* w = Find(ctl);
    if (w == nullptr || !w->Visible()) continue;
    if ((DialogCode(ctl) & DLGC_STATIC) && (w->style & 0x0F) == SS_NOPREFIX) continue;
    if (MnemonicOf(w->title) == ch) return ctl;
  }
  return 0;
}

// A mnemonic chooses its control: a static text or a group box passes to the next control
// that takes the focus, a button is pressed, anything else takes the focus.
bool DoMnemonic(HWND dlg, HWND focus, char ch) {
  HWND ctl = FindMnemonic(dlg, ControlOf(dlg, focus), ch);
  if (ctl == 0) return false;
  LRESULT code = DialogCode(ctl);
  if (code & DLGC_STATIC) {
    std::vector<HWND> ctls = Controls(dlg);
    auto at = std::find(ctls.begin(), ctls.end(), ctl);
    for (++at; at != ctls.end(); ++at) {
      if (!Usable(*at) || (DialogCode(*at) & DLGC_STATIC)) continue;
      FocusControl(dlg, *at);
      return true;
    }
    return true;
  }
  if (!IsWindowEnabled(ctl)) return true;
  if (code & DLGC_BUTTON) {
    FocusControl(dlg, ctl);
    SendMessage(ctl, kButtonClick, 0, 0);
    return true;
  }
  FocusControl(dlg, ctl);
  return true;
}

// ---- Keys ---------------------------------------------------------------------------------------

// Enter and Escape: the command of the button they stand for, sent as that button's click.
void PressCommand(HWND dlg, int id) {
  HWND button = GetDlgItem(dlg, id);
  if (button != 0 && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dlg, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(button, BN_CLICKED));
}

int EnterId(HWND dlg, HWND focus) {
  HWND ctl = ControlOf(dlg, focus);
  if (ctl != 0 && IsPushButton(ctl)) return GetDlgCtrlID(ctl);
  LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
  if (HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID) return LOWORD(static_cast<DWORD>(def));
  return IDOK;
}

bool DialogKey(HWND dlg, MSG* msg) {
  HWND focus = GetFocus();
  LRESULT code = focus != 0 ? DialogCode(focus, msg) : 0;
  if (code & DLGC_WANTALLKEYS) return false;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (msg->wParam) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      HWND next = GetNextDlgTabItem(dlg, ControlOf(dlg, focus), shift ? TRUE : FALSE);
      FocusControl(dlg, next);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
      HWND current = ControlOf(dlg, focus);
      if (current == 0) return true;
      HWND next = GetNextDlgGroupItem(dlg, current, back ? TRUE : FALSE);
      if (next == 0 || next == current) return true;
      FocusControl(dlg, next);
      // Arrows onto an automatic radio button check it.
      if ((DialogCode(next) & DLGC_RADIOBUTTON) && (StyleOf(next) & 0x0F) == BS_AUTORADIOBUTTON)
        SendMessage(next, kButtonClick, 0, 0);
      return true;
    }
    case VK_RETURN: PressCommand(dlg, EnterId(dlg, focus)); return true;
    case VK_ESCAPE: PressCommand(dlg, IDCANCEL); return true;
    default: return false;
  }
}

// ---- The dialog class --------------------------------------------------------------------------

LRESULT GetDefId(HWND dlg) {
  DialogState* s = StateOf(dlg);
  if (s == nullptr || s->defId == 0) return 0;
  return MAKELONG(static_cast<WORD>(s->defId), DC_HASDEFID);
}

LRESULT SetDefId(HWND dlg, WPARAM id) {
  DialogState* s = StateOf(dlg);
  if (s == nullptr) return FALSE;
  s->defId = id;
  UpdateDefaultLook(dlg);
  return TRUE;
}

LRESULT OnActivate(HWND dlg, WPARAM active) {
  DialogState* s = StateOf(dlg);
  if (s == nullptr) return 0;
  if (active == 0) {
    HWND ctl = ControlOf(dlg, GetFocus());
    if (ctl != 0) s->savedFocus = ctl;
    return 0;
  }
  HWND target = Find(s->savedFocus) != nullptr && Usable(s->savedFocus) ? s->savedFocus : 0;
  if (target == 0 && ControlOf(dlg, GetFocus()) != 0) return 0;
  if (target == 0) target = FirstTabStop(dlg);
  if (target != 0) FocusControl(dlg, target);
  return 0;
}

LRESULT OnNextControl(HWND dlg, WPARAM wp, LPARAM lp) {
  HWND target;
  if (LOWORD(static_cast<DWORD>(lp)) != 0) {
    target = wp;
  } else {
    target = GetNextDlgTabItem(dlg, ControlOf(dlg, GetFocus()), wp != 0 ? TRUE : FALSE);
  }
  if (ControlOf(dlg, target) == target) FocusControl(dlg, target);
  return 0;
}

LRESULT OnClose(HWND dlg) {
  PostMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(dlg, IDCANCEL), BN_CLICKED));
  return 0;
}

LRESULT OnNcDestroy(HWND dlg) {
  DialogState* s = States().Find(dlg);
  if (s == nullptr) return 0;
  HFONT font = s->ownFont ? s->font : 0;
  States().Destroy(dlg);
  if (font != 0) DeleteObject(font);
  return 0;
}

LRESULT OnCtlColor(HWND /*dlg*/, WPARAM dc) {
  // The same as a control finds with no answer: window text on the window colour. The brush
  // is made per call and handed back as the caller's (ControlColors deletes its own).
  SetBkColor(dc, SysColor(COLOR_WINDOW));
  SetTextColor(dc, SysColor(COLOR_WINDOWTEXT));
  return 0;
}

// What the dialog does with a message its procedure left alone.
LRESULT DefaultDialogMessage(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ACTIVATE: return OnActivate(dlg, wp);
    case WM_SETFOCUS: return OnActivate(dlg, TRUE);
    case WM_CLOSE: return OnClose(dlg);
    case WM_NCDESTROY: return OnNcDestroy(dlg);
    case WM_CTLCOLOR: return OnCtlColor(dlg, wp);
    case WM_NEXTDLGCTL: return OnNextControl(dlg, wp, lp);
    case DM_GETDEFID: return GetDefId(dlg);
    case DM_SETDEFID: return SetDefId(dlg, wp);
    case WM_GETFONT: return StateOf(dlg) != nullptr ? StateOf(dlg)->font : 0;
    default: return DefWindowProc(dlg, msg, wp, lp);
  }
}

// Messages whose answer is the dialog procedure's own return value rather than DWL_MSGRESULT.
bool ReturnsOwnValue(UINT msg) {
  return msg == WM_CTLCOLOR || msg == WM_INITDIALOG || msg == WM_QUERYDRAGICON;
}

// ---- Creation -----------------------------------------------------------------------------------

HFONT MakeTemplateFont(const res::DialogTemplate& tpl) {
  if (tpl.pointSize <= 0 || tpl.faceName == nullptr || tpl.faceName[0] == '\0') return 0;
  HDC screen = GetDC(0);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(0, screen);
  if (dpi <= 0) dpi = 96;
  int height = -((tpl.pointSize * dpi + 36) / 72);
  return CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                    VARIABLE_PITCH | FF_SWISS, tpl.faceName);
}

RECT DialogUnitsToPixels(SIZE units, int x, int y, int cx, int cy) {
  return RECT{x * units.cx / 4, y * units.cy / 8, (x + cx) * units.cx / 4, (y + cy) * units.cy / 8};
}

// The outer rectangle of the dialog on the screen.
RECT PlaceDialog(const res::DialogTemplate& tpl, SIZE units, HWND owner, DWORD style) {
  RECT client = DialogUnitsToPixels(units, tpl.x, tpl.y, tpl.cx, tpl.cy);
  RECT outer{0, 0, client.right - client.left, client.bottom - client.top};
  AdjustWindowRect(&outer, style, tpl.menu != nullptr && tpl.menu[0] != '\0');
  POINT origin{client.left, client.top};
  if (owner != 0 && (tpl.style & DS_ABSALIGN) == 0) ClientToScreen(owner, &origin);
  int w = outer.right - outer.left, h = outer.bottom - outer.top;
  int x = origin.x + outer.left, y = origin.y + outer.top;
  // The whole dialog stays on the screen where it can.
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  x = std::max(0, std::min(x, sw - w));
  y = std::max(0, std::min(y, sh - h));
  return RECT{x, y, x + w, y + h};
}

HWND CreateControl(HWND dlg, HINSTANCE inst, const res::DialogControl& c, SIZE units) {
  RECT r = DialogUnitsToPixels(units, c.x, c.y, c.cx, c.cy);
  const char* cls = c.className != nullptr ? c.className : "";
  if (!FindClass(cls)) cls = kPlaceholderClass;
  DWORD style = c.style | WS_CHILD;
  auto id = static_cast<HMENU>(static_cast<WORD>(c.id));
  return CreateWindow(cls, c.text != nullptr ? c.text : "", style, r.left, r.top,
                      r.right - r.left, r.bottom - r.top, dlg, id, inst, nullptr);
}

// ---- Classes -------------------------------------------------------------------------------

LRESULT PlaceholderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_GETDLGCODE: return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

void RegisterSystemClasses() {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefDlgProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  // The window colour of the fixed scheme is white: the stock brush serves every dialog.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kDialogClass;
  RegisterClass(&wc);
  WNDCLASS ph{};
  ph.lpfnWndProc = PlaceholderProc;
  ph.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  ph.lpszClassName = kPlaceholderClass;
  RegisterClass(&ph);
  RegisterStaticClass();
  RegisterButtonClass();
  RegisterEditClass();
  RegisterListBoxClass();
  RegisterComboBoxClass();
}

HWND CreateDialogFromTemplate(HINSTANCE inst, const res::DialogTemplate& tpl, HWND owner,
                              FARPROC dialogProc, LPARAM initParam, std::string_view traceName) {
  HWND ownerTop = TopLevelOf(owner);
  HFONT font = MakeTemplateFont(tpl);
  SIZE units = FontBaseUnits(font);
  DWORD style = (tpl.style & ~WS_VISIBLE) | WS_CLIPSIBLINGS;
  if ((style & WS_CHILD) == 0) style |= WS_POPUP;
  RECT place = PlaceDialog(tpl, units, ownerTop, style);
  HWND dlg = CreateWindow(kDialogClass, tpl.caption != nullptr ? tpl.caption : "", style,
                          place.left, place.top, place.right - place.left,
                          place.bottom - place.top, ownerTop, 0, inst, nullptr);
  if (dlg == 0) {
    if (font != 0) DeleteObject(font);
    return 0;
  }
  // The state is made once the window is: the dialog class's windows made otherwise (by
  // CreateWindow) have none and are not dialogs.
  DialogState& s = States().Create(dlg);
  s.font = font;
  s.ownFont = font != 0;
  s.units = units;
  s.traceName = std::string(traceName);
  if (Window* w = Find(dlg)) {
    w->traceName = s.traceName;
    TraceWindow(dlg);
  }
  SetWindowLong(dlg, DWL_DLGPROC, dialogProc);
  if (font != 0) SendMessage(dlg, WM_SETFONT, font, FALSE);
  for (int i = 0; i < tpl.controlCount; ++i) {
    const res::DialogControl& c = tpl.controls[i];
    HWND ctl = CreateControl(dlg, inst, c, units);
    if (ctl == 0) {
      DestroyWindow(dlg);
      return 0;
    }
    SendMessage(ctl, WM_SETFONT, font, FALSE);
    DialogState* st = StateOf(dlg);
    if (st != nullptr && st->defId == 0 && (DialogCode(ctl) & DLGC_DEFPUSHBUTTON))
      st->defId = c.id & kHighestControlId;
  }
  HWND first = FirstTabStop(dlg);
  LRESULT setFocus = SendMessage(dlg, WM_INITDIALOG, first, initParam);
  if (!IsWindow(dlg)) return 0;
  // TRUE: the dialog manager puts the focus on the first control that takes it. The focus
  // arrives when the dialog is shown and activated, unless the procedure set it already.
  if (setFocus != 0 && first != 0) {
    if (DialogState* st = StateOf(dlg)) st->savedFocus = first;
  } else if (DialogState* st = StateOf(dlg)) {
    st->savedFocus = ControlOf(dlg, GetFocus());
  }
  return dlg;
}

int RunModalDialog(HWND dlg, HWND owner) {
  DialogState* s = StateOf(dlg);
  if (s == nullptr) return -1;
  s->modal = true;
  HWND ownerTop = TopLevelOf(owner);
  bool disabledOwner = ownerTop != 0 && IsWindowEnabled(ownerTop);
  if (disabledOwner) EnableWindow(ownerTop, FALSE);
  if (!s->ended) {
    ShowWindow(dlg, SW_SHOW);
    if (DialogState* st = StateOf(dlg); st != nullptr && ControlOf(dlg, GetFocus()) == 0)
      OnActivate(dlg, TRUE);
    UpdateDefaultLook(dlg);
  }
  MSG msg;
  for (;;) {
    s = StateOf(dlg);
    if (s == nullptr || s->ended) break;
    if (!GetMessage(&msg, 0, 0, 0)) {
      // WM_QUIT ends the dialog and stays for the program's own loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!IsDialogMessage(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  s = StateOf(dlg);
  int result = s != nullptr ? s->result : -1;
  // The owner comes back before the dialog goes, so that it is the window activated.
  if (disabledOwner) EnableWindow(ownerTop, TRUE);
  if (IsWindow(dlg)) {
    ShowWindow(dlg, SW_HIDE);
    if (ownerTop != 0 && IsWindowVisible(ownerTop)) SetActiveWindow(ActivationTarget(ownerTop, dlg));
    DestroyWindow(dlg);
  }
  return result;
}

int DialogBoxFromTemplate(HINSTANCE inst, const res::DialogTemplate& tpl, HWND owner,
                          FARPROC dialogProc, LPARAM initParam, std::string_view traceName) {
  if (BatchMode()) return -1;
  HWND dlg = CreateDialogFromTemplate(inst, tpl, owner, dialogProc, initParam, traceName);
  if (dlg == 0) return -1;
  std::string name(traceName);
  if (TracesDialog(name)) trace::Event("dialog").Str("template", name).Str("event", "open");
  int result = RunModalDialog(dlg, owner);
  if (TracesDialog(name))
    trace::Event("dialog").Str("template", name).Str("event", "close").Int("result", result);
  return result;
}

}  // namespace plat::user

using namespace plat::user;

LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (Find(dlg) == nullptr) return 0;
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLong(dlg, DWL_DLGPROC));
  if (proc != nullptr) {
    SetWindowLong(dlg, DWL_MSGRESULT, 0);
    BOOL handled = proc(dlg, msg, wp, lp);
    if (Find(dlg) == nullptr) return handled;  // ended and destroyed inside its procedure
    if (handled) {
      if (ReturnsOwnValue(msg)) return handled;
      return static_cast<LRESULT>(GetWindowLong(dlg, DWL_MSGRESULT));
    }
    if (msg == WM_INITDIALOG) return FALSE;
  } else if (msg == WM_INITDIALOG) {
    return TRUE;
  }
  return DefaultDialogMessage(dlg, msg, wp, lp);
}

int DialogBox(HINSTANCE inst, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
  if (BatchMode() || templateName == nullptr) return -1;
  const plat::res::DialogTemplate* tpl =
      plat::res::FindDialog(plat::res::ResourceKey(templateName));
  if (tpl == nullptr) return -1;
  return DialogBoxFromTemplate(inst, *tpl, owner, dialogProc, 0, tpl->name);
}

void EndDialog(HWND dlg, int result) {
  DialogState* s = StateOf(dlg);
  if (s == nullptr) return;
  s->ended = true;
  s->result = result;
}

HWND GetDlgItem(HWND dlg, int id) {
  for (HWND ctl : Controls(dlg))
    if (Window* w = Find(ctl); w != nullptr && w->id == static_cast<WORD>(id)) return ctl;
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr && w->IsChild() ? w->id : 0;
}

UINT GetDlgItemText(HWND dlg, int id, LPSTR buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  HWND ctl = GetDlgItem(dlg, id);
  if (ctl == 0) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(SendMessage(ctl, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                       PtrToLParam(buffer)));
}

void SetDlgItemText(HWND dlg, int id, LPCSTR text) {
  HWND ctl = GetDlgItem(dlg, id);
  if (ctl != 0) SendMessage(ctl, WM_SETTEXT, 0, PtrToLParam(text != nullptr ? text : ""));
}

// Blanks may come before and after the digits; anything else in the text, or a value beyond
// the 16 bits (65535 unsigned, -32768..32767 signed), is not a number: the flag says FALSE and
// the result is 0. (A text such as "12s" is refused rather than read as 12, so that a typing
// slip is never taken for a value.)
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated != nullptr) *translated = FALSE;
  char text[32];
  GetDlgItemText(dlg, id, text, sizeof text);
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (isSigned && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > (isSigned ? 32768L : 65535L)) return 0;
  }
  while (*p == ' ') ++p;
  if (*p != '\0') return 0;
  if (isSigned && !negative && value > 32767) return 0;
  if (translated != nullptr) *translated = TRUE;
  if (negative) return static_cast<UINT>(static_cast<std::int16_t>(-value));
  return static_cast<UINT>(value);
}

void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  char text[16];
  if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<std::int16_t>(value)));
  else std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  SetDlgItemText(dlg, id, text);
}

void CheckDlgButton(HWND dlg, int id, UINT check) { SendDlgItemMessage(dlg, id, BM_SETCHECK, check, 0); }

UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND ctl = GetDlgItem(dlg, id);
  return ctl == 0 ? 0 : static_cast<UINT>(SendMessage(ctl, BM_GETCHECK, 0, 0));
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND ctl = GetDlgItem(dlg, id);
  return ctl == 0 ? 0 : SendMessage(ctl, msg, wp, lp);
}

void MapDialogRect(HWND dlg, RECT* rect) {
  if (rect == nullptr) return;
  SIZE units{8, 16};
  if (DialogState* s = StateOf(dlg)) units = s->units;
  rect->left = rect->left * units.cx / 4;
  rect->right = rect->right * units.cx / 4;
  rect->top = rect->top * units.cy / 8;
  rect->bottom = rect->bottom * units.cy / 8;
}

LONG GetDialogBaseUnits() {
  SIZE units = FontBaseUnits(0);
  return MAKELONG(static_cast<WORD>(units.cx), static_cast<WORD>(units.cy));
}

// The next (or previous) usable control with WS_TABSTOP after ctl, cyclically; ctl itself when
// there is no other, 0 when the dialog has none.
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> ctls = Controls(dlg);
  if (ctls.empty()) return 0;
  auto n = static_cast<std::ptrdiff_t>(ctls.size());
  auto at = std::find(ctls.begin(), ctls.end(), ctl);
  std::ptrdiff_t start = at == ctls.end() ? (previous ? 0 : n - 1) : at - ctls.begin();
  for (std::ptrdiff_t step = 1; step <= n; ++step) {
    std::ptrdiff_t i = previous ? start - step : start + step;
    HWND c = ctls[static_cast<std::size_t>(((i % n) + n) % n)];
    if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) return c;
  }
  return at == ctls.end() ? 0 : ctl;
}

// The next (or previous) usable control of ctl's group, cyclically within the group: a group
// starts at a control with WS_GROUP and runs up to the next one.
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> ctls = Controls(dlg);
  auto at = std::find(ctls.begin(), ctls.end(), ctl);
  if (at == ctls.end()) return 0;
  std::size_t index = static_cast<std::size_t>(at - ctls.begin());
  std::size_t first = index;
  while (first > 0 && (StyleOf(ctls[first]) & WS_GROUP) == 0) --first;
  std::size_t last = index + 1;
  while (last < ctls.size() && (StyleOf(ctls[last]) & WS_GROUP) == 0) ++last;
  std::size_t size = last - first;
  for (std::size_t step = 1; step < size; ++step) {
    std::size_t offset = (index - first + (previous ? size - step : step)) % size;
    HWND c = ctls[first + offset];
    if (Usable(c)) return c;
  }
  return ctl;
}

BOOL IsDialogMessage(HWND dlg, MSG* msg) {
  if (msg == nullptr || !IsDialog(dlg)) return FALSE;
  if (msg->hwnd != dlg && ControlOf(dlg, msg->hwnd) == 0) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN:
      if (DialogKey(dlg, msg)) return TRUE;
      break;
    case WM_CHAR: {
      HWND focus = GetFocus();
      LRESULT code = focus != 0 ? DialogCode(focus, msg) : 0;
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      auto ch = static_cast<char>(std::tolower(static_cast<unsigned char>(msg->wParam)));
      if (ch > ' ' && DoMnemonic(dlg, focus, ch)) return TRUE;
      break;
    }
    case WM_SYSCHAR: {
      auto ch = static_cast<char>(std::tolower(static_cast<unsigned char>(msg->wParam)));
      if (ch > ' ' && DoMnemonic(dlg, GetFocus(), ch)) return TRUE;
      break;
    }
    default: break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  if (IsDialog(dlg)) UpdateDefaultLook(dlg);
  return TRUE;
}

// The message box as a modal dialog: caption, icon, text and the buttons its style asks for,
// laid out in the system font and centred on the screen, as the message boxes of Windows 3.x
// are (the owner does not move them).
//
// Keys: Enter presses the default button (the first, or the one MB_DEFBUTTON2/3 names),
// Escape and the close command give Cancel when the box has a Cancel button and OK in a box
// with only OK; in the other boxes (Yes/No, Abort/Retry/Ignore) they do nothing. A button's
// mnemonic (the underlined letter) presses it, with or without Alt.

#include <vector>

#include "core/diagnostics.h"
#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 0x0014;
constexpr int kMaxButtons = 3;

struct ButtonSpec {
  int id;
  const char* text;
};

struct BoxLayout {
  std::vector<ButtonSpec> buttons;
  int defaultIndex = 0;
  int escapeId = 0;  // the result of Escape and Close, 0 when they do nothing
};

BoxLayout LayoutFor(UINT style) {
  BoxLayout b;
  switch (style & 0x000F) {
    case MB_OKCANCEL: b.buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; b.escapeId = IDCANCEL; break;
    case MB_ABORTRETRYIGNORE:
      b.buttons = {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
      break;
    case MB_YESNOCANCEL:
      b.buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
      b.escapeId = IDCANCEL;
      break;
    case MB_YESNO: b.buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}}; break;
    case MB_RETRYCANCEL: b.buttons = {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}; b.escapeId = IDCANCEL; break;
    default: b.buttons = {{IDOK, "OK"}}; b.escapeId = IDOK; break;
  }
  int def = (style & 0x0F00) >> 8;
  b.defaultIndex = def < static_cast<int>(b.buttons.size()) ? def : 0;
  return b;
}

// The predefined icon of a style, by its IDI_ number, or 0 for none.
int IconNumber(UINT style) {
  switch (style & 0x00F0) {
    case MB_ICONHAND: return 32513;
    case MB_ICONQUESTION: return 32514;
    case MB_ICONEXCLAMATION: return 32515;
    case MB_ICONASTERISK: return 32516;
    default: return 0;
  }
}

struct BoxRun {
  BoxLayout layout;
  std::string text;
  bool hasIcon = false;
};

int Width(HDC dc, const std::string& s) {
  return LOWORD(GetTextExtent(dc, s.c_str(), static_cast<int>(s.size())));
}

// Places the controls in pixels, then the box itself, centred on the screen.
void Arrange(HWND box, const BoxRun& run) {
  SIZE u = FontBaseUnits(0);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  int iconSize = GetSystemMetrics(SM_CXICON);
  int margin = u.cx * 2;
  // The text wraps at most at five eighths of the screen's width.
  RECT text{0, 0, std::max(u.cx * 8, screenW * 5 / 8), 0};
  DrawText(dc, run.text.c_str(), static_cast<int>(run.text.size()), &text,
           DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  int buttonW = u.cx * 10;  // 40 dialog units
  for (const ButtonSpec& b : run.layout.buttons) {
    std::string shown = b.text;
    shown.erase(std::remove(shown.begin(), shown.end(), '&'), shown.end());
    buttonW = std::max(buttonW, Width(dc, shown) + u.cx * 2);
  }
  // The caption is drawn in the system font beside the system menu box with 2 pixels either
  // side (see the non-client drawing); the box is made wide enough to show it whole.
  char caption[256] = {};
  GetWindowText(box, caption, static_cast<int>(sizeof caption));
  int captionRoom = caption[0] != '\0' ? Width(dc, caption) + GetSystemMetrics(SM_CXSIZE) + 5 : 0;
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  int buttonH = u.cy * 14 / 8;  // 14 dialog units
  int gap = u.cx * 2;
  int count = static_cast<int>(run.layout.buttons.size());
  int rowW = count * buttonW + (count - 1) * gap;

  int textW = text.right - text.left, textH = text.bottom - text.top;
  int textX = margin + (run.hasIcon ? iconSize + margin : 0);
  int top = u.cy;
  int bodyH = std::max(textH, run.hasIcon ? iconSize : 0);
  int clientW = std::max(textX + textW + margin, rowW + 2 * margin);
  if (captionRoom > clientW) {
    // Never wider than the screen: a caption longer than that is cut as any other.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLong(box, GWL_STYLE)), FALSE);
    clientW = std::max(clientW, std::min(captionRoom, screenW - (frame.right - frame.left)));
  }
  int rowY = top + bodyH + u.cy;
  int clientH = rowY + buttonH + u.cy * 3 / 4;
  // Without an icon the text is centred in the box, with one it stands beside the icon.
  if (!run.hasIcon) textX = (clientW - textW) / 2;
  int textY = top + (bodyH - textH) / 2;
  MoveWindow(GetDlgItem(box, kTextId), textX, textY, textW, textH, FALSE);
  if (run.hasIcon) MoveWindow(GetDlgItem(box, kIconId), margin, top + (bodyH - iconSize) / 2,
                              iconSize, iconSize, FALSE);
  int x = (clientW - rowW) / 2;
  for (const ButtonSpec& b : run.layout.buttons) {
    MoveWindow(GetDlgItem(box, b.id), x, rowY, buttonW, buttonH, FALSE);
    x += buttonW + gap;
  }
  RECT outer{0, 0, clientW, clientH};
  AdjustWindowRect(&outer, static_cast<DWORD>(GetWindowLong(box, GWL_STYLE)), FALSE);
  int w = outer.right - outer.left, h = outer.bottom - outer.top;
  MoveWindow(box, std::max(0, (screenW - w) / 2), std::max(0, (screenH - h) / 2), w, h, FALSE);
}

bool IsButtonOf(const BoxLayout& layout, int id) {
  for (const ButtonSpec& b : layout.buttons)
    if (b.id == id) return true;
  return false;
}

// The box's record, kept in its DWL_USER from WM_INITDIALOG on.
BoxRun* RunOf(HWND box) { return reinterpret_cast<BoxRun*>(GetWindowLong(box, DWL_USER)); }

BOOL MessageBoxProc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) SetWindowLong(box, DWL_USER, reinterpret_cast<LONG_PTR>(LParamToPtr(lp)));
  BoxRun* run = RunOf(box);
  if (run == nullptr) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      Arrange(box, *run);
      HWND def = GetDlgItem(box, run->layout.buttons[static_cast<std::size_t>(run->layout.defaultIndex)].id);
      SendMessage(box, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID(def)), 0);
      SetFocus(def);
      return FALSE;
    }
    case WM_COMMAND: {
      int id = wp;
      if (IsButtonOf(run->layout, id)) {
        EndDialog(box, id);
      } else if (id == IDCANCEL && run->layout.escapeId != 0) {
        EndDialog(box, run->layout.escapeId);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

int RunMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT style) {
  BoxRun run;
  run.layout = LayoutFor(style);
  run.text = text;
  int icon = IconNumber(style);
  run.hasIcon = icon != 0;
  // GCC 12 false positive: -Wrestrict on "text" + string (core/diagnostics.h)
  QW_GCC_WARNING_OFF("-Wrestrict")
  std::string iconName = "#" + std::to_string(icon);
  QW_GCC_WARNING_ON

  // The template: placed and sized by the procedure, in the system font.
  std::vector<res::DialogControl> controls;
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  controls.push_back(res::DialogControl{"static", text.c_str(), kTextId, 0, 0, 1, 1,
                                        kChild | SS_LEFT | SS_NOPREFIX |
                                            (run.hasIcon ? 0 : SS_CENTER)});
  if (run.hasIcon)
    controls.push_back(res::DialogControl{"static", iconName.c_str(), kIconId, 0, 0, 1, 1,
                                          kChild | SS_ICON});
  for (std::size_t i = 0; i < run.layout.buttons.size() && i < kMaxButtons; ++i) {
    const ButtonSpec& b = run.layout.buttons[i];
    DWORD kind = static_cast<int>(i) == run.layout.defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    controls.push_back(res::DialogControl{"button", b.text, b.id, 0, 0, 1, 1,
                                          kChild | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | kind});
  }
  res::DialogTemplate tpl{};
  tpl.name = "msgbox";
  tpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
  tpl.cx = 1;
  tpl.cy = 1;
  tpl.caption = caption.c_str();
  tpl.menu = "";
  tpl.className = "";
  tpl.faceName = "";
  tpl.controls = controls.data();
  tpl.controlCount = static_cast<int>(controls.size());

  HWND box = CreateDialogFromTemplate(0, tpl, owner, reinterpret_cast<FARPROC>(MessageBoxProc),
                                      PtrToLParam(&run), "msgbox");
  int result = box != 0 ? RunModalDialog(box, owner) : 0;
  return result < 0 ? 0 : result;
}

}  // namespace plat::user

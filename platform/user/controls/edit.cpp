// The single-line edit control ("EDIT").
//
// Styles:
//   ES_LEFT         the text from the left edge (single-line controls align left only)
//   ES_LOWERCASE    every character that enters the control is lowered (typed, replaced or
//                   set as the window text)
//   ES_UPPERCASE    the same, raised
//   ES_AUTOHSCROLL  the text scrolls sideways to keep the caret in view; without it, typing
//                   stops (with a beep) when the text fills the control
//   ES_PASSWORD     every character shown as '*'
//   ES_NOHIDESEL    the selection stays shown while the control has no focus
//   ES_READONLY     the text cannot be changed by typing
// The text is the window text. The selection runs from an anchor to the caret, both character
// positions; EM_SETSEL takes the start in lParam's low word and the end in its high word (an
// end past the text, 0x7FFF for instance, is its end; a start of 0xFFFF removes the selection).
// Changes send EN_UPDATE and EN_CHANGE to the parent, a refused insertion at the text limit
// EN_MAXTEXT, and the focus EN_SETFOCUS and EN_KILLFOCUS.


#include "user/controls/control_state.h"
#include "user/dialog_internal.h"
#include "user/wnd.h"

namespace plat::user {

namespace {

constexpr int kMargin = 2;                // pixels between the edge and the text
constexpr std::size_t kDefaultLimit = 30000;  // characters, until EM_LIMITTEXT
constexpr std::size_t kMaxLimit = 65535;      // EM_LIMITTEXT 0

struct EditState {
  HFONT font = 0;
  std::size_t anchor = 0;  // where the selection started
  std::size_t caret = 0;   // the selection's moving end, where the caret is
  int scroll = 0;          // pixels of text scrolled off to the left
  std::size_t limit = kDefaultLimit;
  bool focused = false;
  bool modified = false;
  bool selecting = false;  // the mouse button is held
};

ControlStates<EditState>& States() {
  static ControlStates<EditState> states;
  return states;
}

EditState* StateOf(HWND hwnd) { return States().Find(hwnd); }
DWORD StyleOf(HWND hwnd) { return ControlStyle(hwnd); }

std::string TextOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w == nullptr ? std::string() : w->title;
}

// The text as the control shows it.
std::string Shown(HWND hwnd) {
  std::string text = TextOf(hwnd);
  if (StyleOf(hwnd) & ES_PASSWORD) text.assign(text.size(), '*');
  return text;
}

// Keeps both ends of the selection inside the text (the text can change under the control
// through SetWindowText).
void Clamp(HWND hwnd, EditState& s) {
  std::size_t length = TextOf(hwnd).size();
  s.anchor = std::min(s.anchor, length);
  s.caret = std::min(s.caret, length);
}

std::size_t SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
std::size_t SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

std::string Convert(HWND hwnd, std::string text) {
  DWORD style = StyleOf(hwnd);
  if (style & ES_LOWERCASE) AnsiLower(text.data());
  else if (style & ES_UPPERCASE) AnsiUpper(text.data());
  return text;
}

// Pixel width of the shown text's first `count` characters, in the control's font.
int Extent(HWND hwnd, const std::string& shown, std::size_t count) {
  if (count == 0) return 0;
  HDC dc = CreateCompatibleDC(0);
  EditState* s = StateOf(hwnd);
  HGDIOBJ old = SelectObject(dc, s != nullptr && s->font != 0 ? s->font : GetStockObject(SYSTEM_FONT));
  int width = LOWORD(GetTextExtent(dc, shown.c_str(), static_cast<int>(std::min(count, shown.size()))));
  SelectObject(dc, old);
  DeleteDC(dc);
  return width;
}

int ClientWidth(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r.right - r.left;
}

// The character position nearest to client x.
std::size_t IndexAt(HWND hwnd, const EditState& s, int x) {
  std::string shown = Shown(hwnd);
  int target = x - kMargin + s.scroll;
  std::size_t best = 0;
  int bestDistance = std::abs(target);
  for (std::size_t i = 1; i <= shown.size(); ++i) {
    int d = std::abs(Extent(hwnd, shown, i) - target);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

void ScrollToCaret(HWND hwnd, EditState& s) {
  if ((StyleOf(hwnd) & ES_AUTOHSCROLL) == 0) {
    s.scroll = 0;
    return;
  }
  int x = Extent(hwnd, Shown(hwnd), s.caret);
  int visible = std::max(1, ClientWidth(hwnd) - 2 * kMargin);
  if (x < s.scroll) s.scroll = std::max(0, x - visible / 3);
  else if (x > s.scroll + visible - 1) s.scroll = x - visible + 1;
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

void Changed(HWND hwnd) {
  if (EditState* s = StateOf(hwnd)) s->modified = true;
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
}

// Puts `text` where the selection is. `limited`: typing and EM_REPLACESEL keep to the text
// limit (and, without ES_AUTOHSCROLL, to the width of the control). Returns whether the text
// changed.
bool ReplaceSelection(HWND hwnd, const std::string& input, bool limited) {
  EditState* s = StateOf(hwnd);
  Window* w = Find(hwnd);
  if (s == nullptr || w == nullptr) return false;
  Clamp(hwnd, *s);
  std::string insert = Convert(hwnd, input);
  std::string text = w->title;
  std::size_t start = SelStart(*s), end = SelEnd(*s);
  std::size_t kept = text.size() - (end - start);
  bool refused = false;
  if (limited && kept + insert.size() > s->limit) {
    insert.resize(s->limit > kept ? s->limit - kept : 0);
    refused = true;
  }
  std::string result = text.substr(0, start) + insert + text.substr(end);
  if (limited && (StyleOf(hwnd) & ES_AUTOHSCROLL) == 0) {
    // Without sideways scrolling the text must fit the control.
    int visible = ClientWidth(hwnd) - 2 * kMargin;
    while (!insert.empty()) {
      std::string shown = (StyleOf(hwnd) & ES_PASSWORD) ? std::string(result.size(), '*') : result;
      if (Extent(hwnd, shown, shown.size()) <= visible) break;
      insert.pop_back();
      result = text.substr(0, start) + insert + text.substr(end);
      refused = true;
    }
  }
  if (refused) {
    MessageBeep(0);
    NotifyParent(hwnd, EN_MAXTEXT);
    if (Find(hwnd) == nullptr) return false;
  }
  if (result == text) return false;
  w = Find(hwnd);
  s = StateOf(hwnd);
  if (w == nullptr || s == nullptr) return false;
  w->title = result;
  s->caret = s->anchor = start + insert.size();
  ScrollToCaret(hwnd, *s);
  Redraw(hwnd);
  Changed(hwnd);
  return true;
}

// ---- Painting ---------------------------------------------------------------------------------

LRESULT Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  EditState* s = StateOf(hwnd);
  if (s != nullptr) {
    Clamp(hwnd, *s);
    RECT client;
    GetClientRect(hwnd, &client);
    HGDIOBJ oldFont = s->font != 0 ? SelectObject(dc, s->font) : 0;
    bool owned = false;
    HBRUSH back = ControlColors(hwnd, dc, CTLCOLOR_EDIT, owned);
    FillRect(dc, &client, back);
    if (owned) DeleteObject(back);
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, SysColor(COLOR_GRAYTEXT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int y = std::max(0, (client.bottom - tm.tmHeight) / 2);
    int x0 = kMargin - s->scroll;
    std::string shown = Shown(hwnd);
    SetBkMode(dc, TRANSPARENT);
    if (!shown.empty()) TextOut(dc, x0, y, shown.c_str(), static_cast<int>(shown.size()));
    bool showSel = s->focused || (StyleOf(hwnd) & ES_NOHIDESEL) != 0;
    std::size_t a = SelStart(*s), b = SelEnd(*s);
    if (showSel && a < b) {
      int left = x0 + Extent(hwnd, shown, a), right = x0 + Extent(hwnd, shown, b);
      FillColor(dc, RECT{left, y, right, y + tm.tmHeight}, SysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, SysColor(COLOR_HIGHLIGHTTEXT));
      TextOut(dc, left, y, shown.c_str() + a, static_cast<int>(b - a));
    }
    if (s->focused) {
      int cx = x0 + Extent(hwnd, shown, s->caret);
      FillColor(dc, RECT{cx, y, cx + 1, y + tm.tmHeight}, SysColor(COLOR_WINDOWTEXT));
    }
    if (oldFont != 0) SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

// ---- Input ------------------------------------------------------------------------------------

void MoveCaret(HWND hwnd, EditState& s, std::size_t to, bool extend) {
  s.caret = to;
  if (!extend) s.anchor = to;
  ScrollToCaret(hwnd, s);
  Redraw(hwnd);
}

LRESULT OnKeyDown(HWND hwnd, WPARAM vk) {
  EditState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  Clamp(hwnd, *s);
  bool shift = GetKeyState(VK_SHIFT) < 0;
  std::size_t length = TextOf(hwnd).size();
  switch (vk) {
    case VK_LEFT:
      if (!shift && s->anchor != s->caret) MoveCaret(hwnd, *s, SelStart(*s), false);
      else MoveCaret(hwnd, *s, s->caret > 0 ? s->caret - 1 : 0, shift);
      break;
    case VK_RIGHT:
      if (!shift && s->anchor != s->caret) MoveCaret(hwnd, *s, SelEnd(*s), false);
      else MoveCaret(hwnd, *s, std::min(s->caret + 1, length), shift);
      break;
    case VK_HOME: MoveCaret(hwnd, *s, 0, shift); break;
    case VK_END: MoveCaret(hwnd, *s, length, shift); break;
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) break;
      if (s->anchor == s->caret && s->caret < length) s->caret += 1;
      ReplaceSelection(hwnd, "", false);
      break;
    default: break;
  }
  return 0;
}

LRESULT OnChar(HWND hwnd, WPARAM ch) {
  EditState* s = StateOf(hwnd);
  if (s == nullptr || (StyleOf(hwnd) & ES_READONLY)) return 0;
  Clamp(hwnd, *s);
  if (ch == 0x08) {
    if (s->anchor == s->caret && s->caret > 0) s->anchor = s->caret - 1;
    ReplaceSelection(hwnd, "", false);
    return 0;
  }
  if (ch < 0x20 || ch == 0x7F || ch > 0xFF) return 0;
  ReplaceSelection(hwnd, std::string(1, static_cast<char>(ch)), true);
  return 0;
}

int ClientX(LPARAM lp) { return static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lp))); }

LRESULT OnButtonDown(HWND hwnd, LPARAM lp) {
  SetFocus(hwnd);
  EditState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  Clamp(hwnd, *s);
  MoveCaret(hwnd, *s, IndexAt(hwnd, *s, ClientX(lp)), GetKeyState(VK_SHIFT) < 0);
  s->selecting = true;
  SetCapture(hwnd);
  return 0;
}

LRESULT OnMouseMove(HWND hwnd, LPARAM lp) {
  EditState* s = StateOf(hwnd);
  if (s == nullptr || !s->selecting) return 0;
  MoveCaret(hwnd, *s, IndexAt(hwnd, *s, ClientX(lp)), true);
  return 0;
}

LRESULT OnButtonUp(HWND hwnd) {
  EditState* s = StateOf(hwnd);
  if (s == nullptr || !s->selecting) return 0;
  s->selecting = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  return 0;
}

LRESULT OnFocus(HWND hwnd, bool gained) {
  EditState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  s->focused = gained;
  if (!gained && s->selecting) {
    s->selecting = false;
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  Redraw(hwnd);
  NotifyParent(hwnd, gained ? EN_SETFOCUS : EN_KILLFOCUS);
  return 0;
}

// ---- Messages ---------------------------------------------------------------------------------

LRESULT SetSel(HWND hwnd, LPARAM lp) {
  EditState* s = StateOf(hwnd);
  if (s == nullptr) return FALSE;
  std::size_t length = TextOf(hwnd).size();
  WORD start = LOWORD(static_cast<DWORD>(lp)), end = HIWORD(static_cast<DWORD>(lp));
  Clamp(hwnd, *s);
  if (start == 0xFFFF) {
    s->anchor = s->caret;
  } else {
    s->anchor = std::min<std::size_t>(start, length);
    s->caret = std::min<std::size_t>(end, length);
  }
  ScrollToCaret(hwnd, *s);
  Redraw(hwnd);
  return TRUE;
}

LRESULT GetSel(HWND hwnd) {
  EditState* s = StateOf(hwnd);
  if (s == nullptr) return 0;
  Clamp(hwnd, *s);
  return MAKELONG(static_cast<WORD>(SelStart(*s)), static_cast<WORD>(SelEnd(*s)));
}

LRESULT SetText(HWND hwnd, LPARAM lp) {
  const char* text = LParamTo<const char>(lp);
  std::string converted = Convert(hwnd, text != nullptr ? text : "");
  Window* w = Find(hwnd);
  EditState* s = StateOf(hwnd);
  if (w == nullptr || s == nullptr) return FALSE;
  w->title = converted;
  *s = EditState{s->font, 0, 0, 0, s->limit, s->focused, false, false};
  Redraw(hwnd);
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
  return TRUE;
}

LRESULT LimitText(HWND hwnd, WPARAM limit) {
  if (EditState* s = StateOf(hwnd)) s->limit = limit == 0 ? kMaxLimit : limit;
  return 0;
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: States().Create(hwnd); return DefWindowProc(hwnd, msg, wp, lp);
    case WM_CREATE:
      if (Window* w = Find(hwnd)) w->title = Convert(hwnd, w->title);
      return 0;
    case WM_NCDESTROY: States().Destroy(hwnd); return 0;
    case WM_PAINT: return Paint(hwnd);
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      if (EditState* s = StateOf(hwnd)) s->font = static_cast<HFONT>(wp);
      if (lp != 0) Redraw(hwnd);
      return 0;
    case WM_GETFONT: return StateOf(hwnd) != nullptr ? StateOf(hwnd)->font : 0;
    case WM_SETTEXT: return SetText(hwnd, lp);
    case WM_KEYDOWN: return OnKeyDown(hwnd, wp);
    case WM_CHAR: return OnChar(hwnd, wp);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd, lp);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, lp);
    case WM_LBUTTONUP: return OnButtonUp(hwnd);
    case WM_SETFOCUS: return OnFocus(hwnd, true);
    case WM_KILLFOCUS: return OnFocus(hwnd, false);
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_SETSEL: return SetSel(hwnd, lp);
    case EM_GETSEL: return GetSel(hwnd);
    case EM_LIMITTEXT: return LimitText(hwnd, wp);
    case EM_REPLACESEL: {
      const char* text = LParamTo<const char>(lp);
      ReplaceSelection(hwnd, text != nullptr ? text : "", true);
      return 0;
    }
    case EM_GETMODIFY: return StateOf(hwnd) != nullptr && StateOf(hwnd)->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      if (EditState* s = StateOf(hwnd)) s->modified = wp != 0;
      return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

}  // namespace

void RegisterEditClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = EditProc;
  wc.hCursor = LoadCursor(0, IDC_IBEAM);
  wc.lpszClassName = "EDIT";
  RegisterClass(&wc);
}

}  // namespace plat::user

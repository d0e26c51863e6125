// USER: window classes and windows, the message queue, painting, scroll bars, menus,
// accelerators, dialogs and controls, message boxes, clipboard, resources, help.
#pragma once

#include "win16/types.h"

// ---- Messages --------------------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
// Windows sends this while the window handle still works, and WM_NCDESTROY follows as the window's
// last message. Per-window memory that later messages may still use is best released at
// WM_NCDESTROY. A main window usually answers WM_DESTROY with PostQuitMessage so that its message
// loop ends.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
// wParam is one of the SIZE_ values below and lParam packs the new client width in its low word
// and height in its high word. A minimized window reports 0 by 0, so code that divides by the size
// has to handle zero.
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// Windows makes this message up while part of the window is invalid instead of storing it in the
// queue. A handler that skips both BeginPaint and ValidateRect leaves the area invalid and gets
// the message again without end.
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
// wParam is the device context to erase. A nonzero answer says the background is done; a zero
// answer leaves PAINTSTRUCT's fErase set, so the WM_PAINT code knows it still has to erase.
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
// For a window with a sizing frame this can arrive before WM_NCCREATE, so a handler must cope with
// per-window data that does not exist yet. lParam is a token for a MINMAXINFO, to be turned back
// into an address with LParamTo.
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
// DefWindowProc turns this into WM_MOVE and WM_SIZE. A window procedure that handles it without
// passing it on stops receiving those two.
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
// The FIRST and LAST names are bounds for the filter arguments of GetMessage and PeekMessage,
// which is why this one equals WM_KEYDOWN. The pair covers 0x0100 to 0x0108, both ends included.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
// Keys pressed with Alt held come here instead of WM_KEYDOWN. DefWindowProc builds menu access and
// Alt+F4 from them, so a handler should pass on those it does not use.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_KEYLAST = 0x0108;
// A dialog procedure that returns nonzero lets the dialog give the focus to its first suitable
// control. One that has called SetFocus itself returns FALSE to keep its choice.
constexpr UINT WM_INITDIALOG = 0x0110;
// WPARAM has 16 bits here, so it holds just the item or control number. lParam packs the control's
// handle in the low word and the notification code in the high word. A menu choice has lParam 0,
// so a high word of 0 alone does not prove a BN_CLICKED; the low word tells a button from a menu.
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
// wParam is the SB_ code. For the two thumb codes the low word of lParam is the position, and for
// a scroll bar control the high word is its handle.
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
// A single message serves every kind of control, with the CTLCOLOR_ number in lParam's high word
// to tell them apart. Its value lies outside the numeric order of the lines around it.
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_MOUSEFIRST = 0x0200;
// lParam packs the client position, x in the low word and y in the high word. Both are signed,
// while LOWORD and HIWORD give unsigned values: with the mouse captured 3 pixels left of the
// window, LOWORD gives 65533, and a cast to std::int16_t brings back -3.
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
// The range runs to 0x0209, three numbers past WM_RBUTTONDBLCLK, so a filter up to this bound also
// takes the middle button's messages, which have no names here.
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTEISCHANGING = 0x0310;
// Realizing a palette can itself cause this message to be sent. A handler compares wParam, the
// window that made the change, with its own handle and skips the work when they match, or it would
// loop.
constexpr UINT WM_PALETTECHANGED = 0x0311;
// The first number free for private use. The predefined controls count from it too, so a number
// has meaning only together with the class of the receiving window: WM_USER + 1 is BM_SETCHECK to
// a button, EM_SETSEL to an edit control and LB_ADDSTRING to a list box.
constexpr UINT WM_USER = 0x0400;

// ---- Window styles -------------------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// This is WS_BORDER and WS_DLGFRAME together (0x00800000 | 0x00400000). A test for a caption has
// to compare (style & WS_CAPTION) with WS_CAPTION, since a plain nonzero test is also true for a
// window with just a border.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The bits mean boxes on a
// window with a caption and keyboard order on a control in a dialog.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Comes to 0x00CF0000. WS_OVERLAPPED adds nothing because it is 0, so it cannot be tested for with
// a bit mask; an overlapped window is one with neither WS_POPUP nor WS_CHILD.
constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
// The low 16 bits of a style belong to the window's class, so the same bit is reused freely: 0x80
// is this frame on a dialog, SS_NOPREFIX on a static control and ES_AUTOHSCROLL on an edit
// control.
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFONT = 0x40;

constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_NOIDLEMSG = 0x100;

// ---- Control styles ------------------------------------------------------------------------------
// Static controls: the low four bits select the kind.
constexpr DWORD SS_LEFT = 0x00;
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_ICON = 0x03;
constexpr DWORD SS_BLACKRECT = 0x04;
constexpr DWORD SS_GRAYRECT = 0x05;
constexpr DWORD SS_WHITERECT = 0x06;
constexpr DWORD SS_BLACKFRAME = 0x07;
constexpr DWORD SS_GRAYFRAME = 0x08;
constexpr DWORD SS_WHITEFRAME = 0x09;
constexpr DWORD SS_SIMPLE = 0x0B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
// Lies above the four kind bits, so it can be combined with a kind: SS_CENTER | SS_NOPREFIX is
// 0x81, and masking with 0x0F gives SS_CENTER back.
constexpr DWORD SS_NOPREFIX = 0x80;
// Buttons: the low four bits select the kind.
constexpr DWORD BS_PUSHBUTTON = 0x00;
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
constexpr DWORD BS_CHECKBOX = 0x02;
// The kinds are numbers, not flags. This 3 has the bits of BS_DEFPUSHBUTTON and BS_CHECKBOX
// without being either, so compare the masked value for equality.
constexpr DWORD BS_AUTOCHECKBOX = 0x03;
constexpr DWORD BS_RADIOBUTTON = 0x04;
constexpr DWORD BS_3STATE = 0x05;
constexpr DWORD BS_AUTO3STATE = 0x06;
constexpr DWORD BS_GROUPBOX = 0x07;
constexpr DWORD BS_USERBUTTON = 0x08;
constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
constexpr DWORD BS_OWNERDRAW = 0x0B;
constexpr DWORD BS_LEFTTEXT = 0x20;
// Edit controls.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_OEMCONVERT = 0x0400;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
// List boxes.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_MULTICOLUMN = 0x0200;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
// Mixes list box bits with general window bits and comes to 0x00A00003. Removing the sorting from
// it takes & ~LBS_SORT, not a different base constant.
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;
// Combo boxes: the low two bits select the kind.
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
// Has both kind bits set, so a test with & CBS_DROPDOWN is true for this kind as well. Mask with 3
// and compare to tell the kinds apart.
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_OEMCONVERT = 0x0080;
constexpr DWORD CBS_SORT = 0x0100;
// The list box style of the same purpose is 0x0040, which on a combo box is CBS_AUTOHSCROLL. LBS_
// and CBS_ bits cannot be exchanged.
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;
// Scroll bar controls.
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;

// Works out to -32768, the value that the bit pattern 0x8000 has in a signed 16-bit int. The sign
// matters because coordinates are 32-bit ints here: a plain 0x8000 would be the position 32768 and
// would not compare equal.
constexpr int CW_USEDEFAULT = static_cast<int>(0x8000) * -1;

// ---- Window classes -------------------------------------------------------------------------------
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;
// Clear the whole record before filling it, because every field is read as a setting and leftover
// stack bytes would become handles or sizes. cbWndExtra reserves bytes in each window, reached
// through GetWindowLong and SetWindowLong at offsets from 0; cbClsExtra reserves bytes shared by
// the class.
struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE inst);
BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* out);
// Indexes of the built-in values are negative so that they cannot collide with offsets into the
// class's extra bytes, which start at 0. The same split holds for the GWL_ and GWW_ indexes of
// windows.
constexpr int GCW_HBRBACKGROUND = -10;
constexpr int GCW_HCURSOR = -12;
constexpr int GCW_HICON = -14;
WORD SetClassWord(HWND wnd, int index, WORD value);
WORD GetClassWord(HWND wnd, int index);

// A module's EXPORTS list: the window and dialog procedures Windows may call, by name. A class
// registered by one instance names its procedure by its exported name, so a later instance
// (another process here) finds its own copy of the same procedure.
struct EXPORTENTRY {
  LPCSTR name;
  // FARPROC is an integer type wide enough for an address, so a WNDPROC or DLGPROC needs a
  // reinterpret_cast to be stored here, and the compiler cannot check that the signature matches.
  FARPROC proc;
};
void SetModuleExports(const EXPORTENTRY* entries, int count);

// ---- Windows -----------------------------------------------------------------------------------------
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE inst, void* param);
// The window procedure runs inside this call for WM_DESTROY and WM_NCDESTROY, and child windows
// are destroyed too. Data belonging to the window may be gone by the time the call returns.
BOOL DestroyWindow(HWND wnd);
BOOL IsWindow(HWND wnd);
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
BOOL ShowWindow(HWND wnd, int cmdShow);  // previous visibility
BOOL IsWindowVisible(HWND wnd);
BOOL IsIconic(HWND wnd);
BOOL IsZoomed(HWND wnd);
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Needed after a frame style is changed through GWL_STYLE, since the frame is not recalculated
// otherwise. Together with SWP_NOSIZE, SWP_NOMOVE and SWP_NOZORDER (0x27 in all) it refreshes the
// frame and leaves the window where it is.
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr HWND HWND_TOP = 0;
BOOL SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND wnd, int x, int y, int width, int height, BOOL repaint);
void GetWindowRect(HWND wnd, RECT* rect);
// The result is in client coordinates, so left and top are 0 and right and bottom are the width
// and height. GetWindowRect answers in screen coordinates and includes the frame.
void GetClientRect(HWND wnd, RECT* rect);
// Takes the wanted client rectangle and grows it in place to the window rectangle. Starting from
// 0, 0 the left and top usually turn negative, so the size to pass on is right - left by bottom -
// top. The menu flag is separate because no style bit tells of a menu.
void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
void ClientToScreen(HWND wnd, POINT* pt);
void ScreenToClient(HWND wnd, POINT* pt);
void SetWindowText(HWND wnd, LPCSTR text);
int GetWindowText(HWND wnd, LPSTR buffer, int capacity);
// The length leaves out the terminator, whereas GetWindowText's capacity counts it. A buffer for
// the whole text needs this result plus 1.
int GetWindowTextLength(HWND wnd);
HWND GetParent(HWND wnd);
HWND GetDesktopWindow();
BOOL EnableWindow(HWND wnd, BOOL enable);  // previous disabled state
BOOL IsWindowEnabled(HWND wnd);
HWND SetFocus(HWND wnd);
HWND GetFocus();
HWND SetActiveWindow(HWND wnd);
HWND GetActiveWindow();
HWND SetCapture(HWND wnd);
void ReleaseCapture();
HWND GetCapture();
constexpr int GWL_WNDPROC = -4;
constexpr int GWW_HINSTANCE = -6;
constexpr int GWW_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int DWL_MSGRESULT = 0;
LONG_PTR GetWindowLong(HWND wnd, int index);
// Subclassing a window means storing the new procedure under GWL_WNDPROC and keeping the returned
// value, which has the type CallWindowProc takes. Messages the new procedure does not handle go
// through that saved value, or the control loses its own behaviour.
LONG_PTR SetWindowLong(HWND wnd, int index, LONG_PTR value);  // returns the previous value
WORD GetWindowWord(HWND wnd, int index);
LRESULT CallWindowProc(FARPROC proc, HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

// ---- Messages and the queue ------------------------------------------------------------------------
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
// Passing 0 for both first and last turns off the number filter. The usual loop offers each
// message to TranslateAccelerator or IsDialogMessage first, and calls TranslateMessage and
// DispatchMessage just for those neither has used.
BOOL GetMessage(MSG* msg, HWND wnd, UINT first, UINT last);  // 0 for WM_QUIT
// Unlike GetMessage, this returns nonzero for WM_QUIT as for other messages. A loop built on it
// has to check the message number itself or the program will not end.
BOOL PeekMessage(MSG* msg, HWND wnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Returns before the message is handled. If lParam is a token for an address, the data must
// outlive this call and the token must still be valid when the message is finally read; a local
// buffer suits SendMessage, which waits for the answer.
BOOL PostMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();

// ---- Painting ----------------------------------------------------------------------------------------
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};
// Marks the window's invalid area as painted, sends WM_ERASEBKGND if erasing is due and clips
// drawing to that area. It belongs in WM_PAINT handling, and each call needs a matching EndPaint
// with the same record.
HDC BeginPaint(HWND wnd, PAINTSTRUCT* ps);
void EndPaint(HWND wnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND wnd);  // 0 gives a context for the whole screen
// Needed once for each GetDC or GetWindowDC. A context from BeginPaint goes back through EndPaint
// instead.
int ReleaseDC(HWND wnd, HDC dc);
HDC GetWindowDC(HWND wnd);
// A null rect stands for the whole client area. Nothing is drawn yet: areas add up until the queue
// has no other work, and UpdateWindow forces the WM_PAINT at once.
void InvalidateRect(HWND wnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND wnd, const RECT* rect);
void UpdateWindow(HWND wnd);
void ScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip);
BOOL GetUpdateRect(HWND wnd, RECT* rect, BOOL erase);

// ---- Scroll bars -------------------------------------------------------------------------------------
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
constexpr WPARAM SB_LINEUP = 0;
// The horizontal names repeat the vertical values, so one switch can serve both bars, but listing
// both SB_LINEUP and SB_LINELEFT as cases would not compile.
constexpr WPARAM SB_LINELEFT = 0;
constexpr WPARAM SB_LINEDOWN = 1;
constexpr WPARAM SB_LINERIGHT = 1;
constexpr WPARAM SB_PAGEUP = 2;
constexpr WPARAM SB_PAGELEFT = 2;
constexpr WPARAM SB_PAGEDOWN = 3;
constexpr WPARAM SB_PAGERIGHT = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
// Arrives repeatedly while the thumb is dragged, with SB_THUMBPOSITION once on release. The bar
// does not keep the new position by itself; the handler has to call SetScrollPos or the thumb
// jumps back.
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_TOP = 6;
constexpr WPARAM SB_LEFT = 6;
constexpr WPARAM SB_BOTTOM = 7;
constexpr WPARAM SB_RIGHT = 7;
constexpr WPARAM SB_ENDSCROLL = 8;
int GetScrollPos(HWND wnd, int bar);
int SetScrollPos(HWND wnd, int bar, int pos, BOOL redraw);  // previous position
void GetScrollRange(HWND wnd, int bar, int* minPos, int* maxPos);
void SetScrollRange(HWND wnd, int bar, int minPos, int maxPos, BOOL redraw);
void ShowScrollBar(HWND wnd, int bar, BOOL show);

// ---- System metrics and colours ----------------------------------------------------------------------
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
int GetSystemMetrics(int index);
// The most milliseconds between the two presses of a double click.
UINT GetDoubleClickTime();

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
// The colour has red in the lowest byte, then green, then blue: 0x000000FF is pure red.
DWORD GetSysColor(int index);

// ---- Keyboard and mouse --------------------------------------------------------------------------------
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
// Key codes and characters overlap without agreeing: 0x2E is also the full stop and VK_LEFT's 0x25
// the percent sign. Compare VK_ values with WM_KEYDOWN's wParam, and characters with WM_CHAR's.
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
int GetKeyState(int virtualKey);  // negative while the key is down
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

// ---- System commands -------------------------------------------------------------------------------------
constexpr WPARAM SC_SIZE = 0xF000;
// Windows uses the low four bits of a system command itself, so mask wParam with 0xFFF0 before
// comparing. Dragging by the caption can give 0xF012, which masks to 0xF010, this command.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;

// WM_SIZE wParam
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Windows fills in its defaults before sending WM_GETMINMAXINFO, and the receiver changes the
// fields it cares about in the sender's own record. The track sizes limit dragging by the frame;
// the other two apply to the maximized window.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// ---- Menus and accelerators ------------------------------------------------------------------------------
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_SEPARATOR = 0x0800;
// Zero, and so the default when neither BY flag is given. A position passed without MF_BYPOSITION
// is looked up as a command number.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_END = 0x0080;
HMENU LoadMenu(HINSTANCE inst, LPCSTR name);
HMENU GetMenu(HWND wnd);
BOOL SetMenu(HWND wnd, HMENU menu);
BOOL DestroyMenu(HMENU menu);
// The -1 for a missing item counts as true, so the result cannot be tested as a plain yes or no.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags);  // previous state, or -1
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
void DrawMenuBar(HWND wnd);
HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name);
// Nonzero means the key was turned into a WM_COMMAND or WM_SYSCOMMAND. The message must then not
// be dispatched, or the key would act twice.
int TranslateAccelerator(HWND wnd, HACCEL accel, MSG* msg);
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// ---- Resources -----------------------------------------------------------------------------------------
// Loads string `id` into `buffer`: at most capacity - 1 characters, always terminated; a
// number without text gives an empty string. Returns the number of characters copied.
int LoadString(HINSTANCE inst, UINT id, LPSTR buffer, int capacity);
HICON LoadIcon(HINSTANCE inst, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
HCURSOR SetCursor(HCURSOR cursor);
// Puts a 16-bit number where a name is expected, giving a pointer value below 65536 that must not
// be read as text. The cast to WORD keeps the low 16 bits, so a larger number silently becomes
// another one: 65537 turns into 1.
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
// Icons and cursors reuse the same numbers, 32512 being both this and IDC_ARROW. The call,
// LoadIcon or LoadCursor, decides which is meant.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// ---- Text helpers --------------------------------------------------------------------------------------
// wsprintf with %s, %ls (both a char text here), %d, %u, %x, %c and %%; writes at most 1024
// characters including the terminator, as Windows does. Returns the characters written.
int wsprintf(LPSTR out, LPCSTR format, ...);
LPSTR AnsiLower(LPSTR text);  // lowers in place, returns text
LPSTR AnsiUpper(LPSTR text);
// Takes a const text but returns a writable pointer, so the compiler no longer objects to writing
// through the result, even when the text is a literal.
LPSTR AnsiNext(LPCSTR text);
LPSTR AnsiPrev(LPCSTR start, LPCSTR current);

// ---- Message boxes and beeps ---------------------------------------------------------------------------
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
// The style is made of separate fields: buttons in the low four bits, icon in the next four,
// default button in the next, then the modality. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is
// 0x0124. Each field holds one number, so two icons must not be combined: 0x10 | 0x20 is
// MB_ICONEXCLAMATION.
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
void MessageBeep(UINT type);

// ---- Dialogs ------------------------------------------------------------------------------------------
int DialogBox(HINSTANCE inst, LPCSTR templateName, HWND owner, FARPROC dialogProc);
void EndDialog(HWND dlg, int result);
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND wnd);
UINT GetDlgItemText(HWND dlg, int id, LPSTR buffer, int capacity);
void SetDlgItemText(HWND dlg, int id, LPCSTR text);
// A result of 0 can be a real zero or unreadable text, and translated tells which. The return type
// is unsigned and 16 bits wide even when isSigned is set: -5 comes back as 65531 and needs a cast
// to std::int16_t.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned);
void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
void CheckDlgButton(HWND dlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, int id);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);
// Converts dialog units in place: a horizontal unit is a quarter of the font's average character
// width and a vertical one an eighth of its height. With an 8 by 16 font, 40 by 40 units become 80
// by 80 pixels.
void MapDialogRect(HWND dlg, RECT* rect);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
// Handles Tab, arrows, Enter and Escape for a modeless dialog and also dispatches what belongs to
// it. After a nonzero result the loop must neither translate nor dispatch the message again.
BOOL IsDialogMessage(HWND dlg, MSG* msg);
LONG GetDialogBaseUnits();
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Dialog window longs (after the bytes of a window's own): the result of a message handled by
// the dialog procedure, the dialog procedure, and a value of the program's own.
constexpr int DWL_DLGPROC = 8;
constexpr int DWL_USER = 16;
// Three slots of 8 bytes at offsets 0, 8 and 16, each able to hold a 64-bit LONG_PTR such as the
// dialog procedure's address. A window class of the program's own that uses DefDlgProc must
// reserve at least this many bytes in cbWndExtra.
constexpr int DLGWINDOWEXTRA = 24;
// Moves the focus through the dialog, which also updates the default button's border; a bare
// SetFocus does not. With a nonzero low word in lParam, wParam is the control's handle, otherwise
// it chooses the next or previous control.
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
// Separates a real answer from 0, which means no default button. For button 1 the result is
// 0x534B0001, and LOWORD gives the 1.
constexpr UINT DC_HASDEFID = 0x534B;  // high word of DM_GETDEFID's result
// WM_GETDLGCODE results.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS. The dialog asks with the key message at hand, so a control can
// claim one particular key instead of all of them.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---- Control messages and notifications -------------------------------------------------------
// Buttons (the 3.x numbers, from WM_USER).
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
// The answer combines the BST_ values: the low two bits hold the check state, with pushed and
// focus above them. A checked, pushed button with the focus gives 0x000D, so mask with 3 before
// comparing with BST_CHECKED.
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;
constexpr UINT BST_PUSHED = 0x0004;
constexpr UINT BST_FOCUS = 0x0008;
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_DOUBLECLICKED = 5;
// Statics.
constexpr UINT STM_SETICON = WM_USER + 0;
constexpr UINT STM_GETICON = WM_USER + 1;
// Single-line edit controls: EM_SETSEL takes the start in lParam's low word and the end in
// its high word (an end of 0x7FFF or beyond the text means its end); EM_GETSEL returns them
// packed the same way.
constexpr UINT EM_GETSEL = WM_USER + 0;
// The end is the position after the last selected character: MAKELONG(2, 5) selects the three
// characters 2 to 4, and MAKELONG(0, 0x7FFF) the whole text.
constexpr UINT EM_SETSEL = WM_USER + 1;
constexpr UINT EM_GETRECT = WM_USER + 2;
constexpr UINT EM_REPLACESEL = WM_USER + 18;
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
constexpr UINT EM_GETMODIFY = WM_USER + 8;
constexpr UINT EM_SETMODIFY = WM_USER + 9;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
// Sent after the new text is shown, while EN_UPDATE comes before. Setting the text from the
// program raises it too, so a handler that rewrites the text needs a guard against calling itself.
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;

// List boxes (the 3.x numbers, from WM_USER). Items are counted from 0; LB_ERR is the answer
// to an index out of range or a text not found.
constexpr UINT LB_ADDSTRING = WM_USER + 1;
// wParam is the position, and -1 (0xFFFF in the 16-bit WPARAM) appends. The item goes exactly
// there even with LBS_SORT, which LB_ADDSTRING does obey.
constexpr UINT LB_INSERTSTRING = WM_USER + 2;
// Items behind the deleted one move down by one index. Removing several by index works from the
// highest to the lowest.
constexpr UINT LB_DELETESTRING = WM_USER + 3;
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_SETSEL = WM_USER + 6;
constexpr UINT LB_SETCURSEL = WM_USER + 7;
constexpr UINT LB_GETSEL = WM_USER + 8;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
// The message carries no capacity, so the buffer must already hold the item: ask LB_GETTEXTLEN
// first and add 1 for the terminator. lParam is the buffer's token.
constexpr UINT LB_GETTEXT = WM_USER + 10;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_SELECTSTRING = WM_USER + 13;
constexpr UINT LB_DIR = WM_USER + 14;
constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
// Matches items that begin with the text, whereas LB_FINDSTRINGEXACT wants the whole text. The
// search starts after the item in wParam and wraps around; -1 starts at the top.
constexpr UINT LB_FINDSTRING = WM_USER + 16;
constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
constexpr UINT LB_GETSELITEMS = WM_USER + 18;
constexpr UINT LB_SETTABSTOPS = WM_USER + 19;
constexpr UINT LB_GETHORIZONTALEXTENT = WM_USER + 20;
constexpr UINT LB_SETHORIZONTALEXTENT = WM_USER + 21;
constexpr UINT LB_SETCOLUMNWIDTH = WM_USER + 22;
constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
constexpr UINT LB_GETITEMRECT = WM_USER + 25;
constexpr UINT LB_GETITEMDATA = WM_USER + 26;
constexpr UINT LB_SETITEMDATA = WM_USER + 27;
constexpr UINT LB_SELITEMRANGE = WM_USER + 28;
constexpr UINT LB_SETCARETINDEX = WM_USER + 31;
constexpr UINT LB_GETCARETINDEX = WM_USER + 32;
constexpr UINT LB_SETITEMHEIGHT = WM_USER + 33;
constexpr UINT LB_GETITEMHEIGHT = WM_USER + 34;
constexpr UINT LB_FINDSTRINGEXACT = WM_USER + 35;
constexpr LRESULT LB_OKAY = 0;
// Keep the result in a signed type of at least 32 bits. Stored in a UINT it becomes 65535, which
// no longer equals -1, and the error would pass for an index.
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
// The cast gives 0xFFFE, the form in which the code arrives in the high word of WM_COMMAND's
// lParam. A plain -2 would not match what HIWORD returns.
constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
// The list box reports these codes to its parent if it has LBS_NOTIFY. Setting the selection with
// LB_SETCURSEL does not raise it, so the program updates dependent controls itself.
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;
// Combo boxes (the 3.x numbers, from WM_USER).
constexpr UINT CB_GETEDITSEL = WM_USER + 0;
constexpr UINT CB_LIMITTEXT = WM_USER + 1;
constexpr UINT CB_SETEDITSEL = WM_USER + 2;
// Combo boxes number the same operations differently from list boxes. LB_INSERTSTRING sent to a
// combo box would arrive as CB_SETEDITSEL.
constexpr UINT CB_ADDSTRING = WM_USER + 3;
constexpr UINT CB_DELETESTRING = WM_USER + 4;
constexpr UINT CB_DIR = WM_USER + 5;
constexpr UINT CB_GETCOUNT = WM_USER + 6;
constexpr UINT CB_GETCURSEL = WM_USER + 7;
constexpr UINT CB_GETLBTEXT = WM_USER + 8;
constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
constexpr UINT CB_INSERTSTRING = WM_USER + 10;
constexpr UINT CB_RESETCONTENT = WM_USER + 11;
constexpr UINT CB_FINDSTRING = WM_USER + 12;
constexpr UINT CB_SELECTSTRING = WM_USER + 13;
constexpr UINT CB_SETCURSEL = WM_USER + 14;
constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
constexpr UINT CB_GETITEMDATA = WM_USER + 16;
constexpr UINT CB_SETITEMDATA = WM_USER + 17;
constexpr UINT CB_GETDROPPEDCONTROLRECT = WM_USER + 18;
constexpr UINT CB_SETITEMHEIGHT = WM_USER + 19;
constexpr UINT CB_GETITEMHEIGHT = WM_USER + 20;
constexpr UINT CB_SETEXTENDEDUI = WM_USER + 21;
constexpr UINT CB_GETEXTENDEDUI = WM_USER + 22;
constexpr UINT CB_GETDROPPEDSTATE = WM_USER + 23;
constexpr UINT CB_FINDSTRINGEXACT = WM_USER + 24;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;
constexpr WORD CBN_ERRSPACE = static_cast<WORD>(-1);
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
// The codes also part from the list box ones here: 3 is LBN_SELCANCEL there. A WM_COMMAND handler
// has to know the control before reading the code.
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// ---- Directory listings in dialogs ---------------------------------------------------------------
// Attribute words of DlgDirList and DlgDirListComboBox.
constexpr UINT DDL_READWRITE = 0x0000;  // ordinary files (unless DDL_EXCLUSIVE)
constexpr UINT DDL_READONLY = 0x0001;   // ... and files that cannot be written
constexpr UINT DDL_HIDDEN = 0x0002;     // ... and hidden files (host names with a leading dot)
constexpr UINT DDL_SYSTEM = 0x0004;
constexpr UINT DDL_DIRECTORY = 0x0010;  // subdirectories as "[name]", and "[..]" below a root
constexpr UINT DDL_ARCHIVE = 0x0020;
constexpr UINT DDL_POSTMSGS = 0x2000;
constexpr UINT DDL_DRIVES = 0x4000;     // the drives as "[-x-]"
constexpr UINT DDL_EXCLUSIVE = 0x8000;  // only the kinds named, no ordinary files
// Fills list box listId (0: none) with the entries of pathSpec's directory matching its
// pattern, and sets the static staticId (0: none) to the new current directory. A
// directory or drive in pathSpec becomes current; pathSpec is rewritten to its pattern
// where the pattern fits the text pathSpec held.
// FALSE, nothing changed, when pathSpec names no reachable directory.
int DlgDirList(HWND dlg, LPSTR pathSpec, int listId, int staticId, UINT type);
// The same for a combo box.
int DlgDirListComboBox(HWND dlg, LPSTR pathSpec, int comboId, int staticId, UINT type);
// The selected item of a list made by DlgDirList, into out (capacity bytes): a drive as "x:",
// a directory as "name\", a file by its name. TRUE for a drive or a directory. An item that
// does not fit is not copied (out becomes empty).
BOOL DlgDirSelect(HWND dlg, LPSTR out, int listId, int capacity);
BOOL DlgDirSelectComboBox(HWND dlg, LPSTR out, int comboId, int capacity);

// WM_CTLCOLOR: wParam the control's DC, lParam MAKELONG(control, kind); the parent returns the
// brush for the control's background (0 for the default colours).
constexpr WORD CTLCOLOR_MSGBOX = 0;
constexpr WORD CTLCOLOR_EDIT = 1;
constexpr WORD CTLCOLOR_LISTBOX = 2;
constexpr WORD CTLCOLOR_BTN = 3;
constexpr WORD CTLCOLOR_DLG = 4;
constexpr WORD CTLCOLOR_SCROLLBAR = 5;
constexpr WORD CTLCOLOR_STATIC = 6;
// WM_NCHITTEST results that controls give.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
// ... and the non-client parts (also the wParam of the WM_NC mouse messages).
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTBORDER = 18;

// ---- Drawing text in a rectangle -----------------------------------------------------------------
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
// This and DT_BOTTOM take effect only together with DT_SINGLELINE; text of several lines starts at
// the top.
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
// Draws text in rect with the DC's font and colours: lines broken at line feeds (and, with
// DT_WORDBREAK, between words that would pass the right edge), "&X" underlining X unless
// DT_NOPREFIX ("&&" gives "&"). DT_CALCRECT draws nothing and sets rect's right and bottom to
// what the text needs. Returns the height of the text.
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
// Drawn by inverting, so a second call with the same rectangle removes it. Calls must stay paired,
// and a repaint in between upsets the count.
void DrawFocusRect(HDC dc, const RECT* rect);

// ---- Clipboard ---------------------------------------------------------------------------------------------
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
// Call it between OpenClipboard and CloseClipboard, after EmptyClipboard when replacing the
// contents. On success the clipboard owns the data, and the program must not free or change it.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The handle still belongs to the clipboard. Copy what is needed before CloseClipboard and do not
// free it.
HANDLE GetClipboardData(UINT format);
BOOL CloseClipboard();
BOOL IsClipboardFormatAvailable(UINT format);

// ---- Help ------------------------------------------------------------------------------------------------
constexpr UINT HELP_CONTEXT = 0x0001;
// Tells the help program that this window needs it no longer. A program that has opened help sends
// it before its main window goes away.
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
BOOL WinHelp(HWND wnd, LPCSTR helpFile, UINT command, DWORD data);

// ---- Addresses in messages -----------------------------------------------------------------------
// lParam keeps its 32-bit width, so a message that carries the address of a record or a text
// (WM_GETMINMAXINFO's MINMAXINFO, a string for LB_ADDSTRING, a buffer for LB_GETTEXT) carries a
// 32-bit token for that address instead: the sender makes it with PtrToLParam and the
// receiver gets the address back with LParamToPtr. A null address is the token 0. A token
// stays valid while at least 4096 later tokens have not been made.
LPARAM PtrToLParam(const void* address);
void* LParamToPtr(LPARAM token);
// Gives a receiver a typed address in one step. Nothing checks T against what the sender passed,
// so both sides must agree by message number. PtrToLParam accepts const data, but the result is
// writable unless T is const: use LParamTo<const char> for text that is just read.
template <typename T>
T* LParamTo(LPARAM token) {
  // The token 0 gives a null address and the cast keeps it null, so a caller whose message allows
  // no data has to test the result before using it.
  return static_cast<T*>(LParamToPtr(token));
}

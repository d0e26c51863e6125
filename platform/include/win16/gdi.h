// GDI: device contexts, bitmaps, palettes, brushes, fonts, blits, device-independent bitmaps
// and text.
#pragma once

#include "win16/types.h"

// ---- Colours -----------------------------------------------------------------------------------
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  // Red sits in the low byte, so RGB(255, 128, 0) is 0x000080FF. The top byte stays 0, which sets
  // a plain colour apart from the two palette forms below.
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
// The top byte 1 marks the low word as a palette index: PALETTEINDEX(5) is 0x01000005.
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }
// This and the next two mask out one byte and ignore the top one, so they read RGB and PALETTERGB
// values alike. On a PALETTEINDEX value they return pieces of the index, not a colour.
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// Compare the whole value before splitting it: the three getters above each give 255 for it, the
// same as for white.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// ---- Structures ----------------------------------------------------------------------------------
#pragma pack(push, 1)
struct BITMAP {  // the 14-byte record GetObject fills for a bitmap
  WORD bmType;
  WORD bmWidth;
  WORD bmHeight;
  WORD bmWidthBytes;
  BYTE bmPlanes;
  BYTE bmBitsPixel;
  DWORD bmBits;  // always 0 here
};
// Four WORDs, two BYTEs and a DWORD make 14. Without the pack(1) above, bmBits would move from
// offset 10 to 12 and the size would become 16.
static_assert(sizeof(BITMAP) == 14);

// Blue comes first here, but red comes first in PALETTEENTRY, so entries must be converted field
// by field: a raw copy would swap red and blue.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct RGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // In the DIB format, 0 stands for the full table at 8 bits or fewer: a biBitCount of 4 then
  // means 16 entries, or 64 bytes of RGBQUAD.
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
// This older header is 12 bytes, with unsigned 16-bit sides, and its colour table holds RGBTRIPLE
// entries. The leading size field, 12 against 40, tells it from BITMAPINFOHEADER.
struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The one entry stands for a table of variable length, so sizeof(BITMAPINFO), 44, is too small
  // for most palettes. A full 8-bit table needs 40 + 256 * 4 = 1064 bytes.
  RGBQUAD bmiColors[1];
};
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  // Counted from the start of the file: with a 40-byte header and 256 RGBQUADs, the pixels begin
  // at 14 + 40 + 1024 = 1078.
  DWORD bfOffBits;
};
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Variable length again: allocate 4 + 4 * palNumEntries bytes, which is 1028 for 256 colours.
  PALETTEENTRY palPalEntry[1];
};
#pragma pack(pop)

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
// The colour table then holds 16-bit indices into the palette selected in the DC, not RGBQUADs.
constexpr UINT DIB_PAL_COLORS = 1;

constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// ---- Raster operations, modes -------------------------------------------------------------------
constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 are the operation's truth table, with pattern 0xF0, source 0xCC and destination
// 0xAA. Here 0xCC | 0xAA gives 0xEE; SRCAND gives 0x88 and SRCINVERT 0x66 in the same way.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
// From here on the truth tables do not depend on the source, so these codes suit PatBlt, which
// takes no source DC.
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// ---- Stock objects -------------------------------------------------------------------------------
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;

// ---- Fonts ----------------------------------------------------------------------------------------
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OEM_CHARSET = 255;
// The pitch fills the low bits and the FF_ family the high four, so the two are ORed into one
// byte: FIXED_PITCH | FF_MODERN is 0x31.
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

// Declared after the pack(pop) and with the host's int, so it has natural alignment and is no byte
// image of a 16-bit record.
struct TEXTMETRIC {
  int tmHeight;
  int tmAscent;
  int tmDescent;
  int tmInternalLeading;
  int tmExternalLeading;
  int tmAveCharWidth;
  int tmMaxCharWidth;
  int tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int tmOverhang;
  int tmDigitizedAspectX;
  int tmDigitizedAspectY;
};

// ---- Device capabilities ------------------------------------------------------------------------
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
// A bit to test in the value returned for RASTERCAPS, not an index to pass to GetDeviceCaps.
constexpr int RC_PALETTE = 0x0100;

// ---- Device contexts -------------------------------------------------------------------------------
HDC CreateCompatibleDC(HDC dc);  // 0 means compatible with the screen
BOOL DeleteDC(HDC dc);
// Keep the object this returns and select it back before deleting the new one, since DeleteObject
// refuses an object that is still selected.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);  // refused while the object is selected into a DC
HGDIOBJ GetStockObject(int which);
int GetObject(HGDIOBJ obj, int size, void* out);
int GetDeviceCaps(HDC dc, int index);
// Negative coordinates need each half read back as a signed 16-bit value: an origin of (-1, 2)
// comes back as 0x0002FFFF.
DWORD SetWindowOrg(HDC dc, int x, int y);  // returns the previous origin (x low, y high)
DWORD GetWindowOrg(HDC dc);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);

// ---- Bitmaps and blits -----------------------------------------------------------------------------
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Platform extension, no Windows service: the bytes of a DIB's rows, each padded to 4 bytes,
// for a bit count, a width and a height; 0 when the 32 bits of biSizeImage cannot hold them
// (or a side is negative). The application sizes its DIBs through it, as GDI does.
DWORD DibBitsSize(UINT bitCount, LONG width, LONG height);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startLine, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startLine, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int srcX, int srcY,
                      UINT startLine, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage);

// ---- Palettes --------------------------------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* logPalette);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color);
HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL forceBackground);
// Works on the palette last put into the DC with SelectPalette, so select first, then realize,
// then draw.
UINT RealizePalette(HDC dc);  // number of system palette entries that changed
int UpdateColors(HDC dc);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);

// ---- Brushes, pens and filling -------------------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Sets the current position from which LineTo starts. LineTo then moves it to its own end point,
// so a chain of lines needs one MoveTo.
DWORD MoveTo(HDC dc, int x, int y);
BOOL LineTo(HDC dc, int x, int y);

// ---- Text --------------------------------------------------------------------------------------------
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                 BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF GetTextColor(HDC dc);
// OPAQUE fills the cells behind text with the SetBkColor colour; TRANSPARENT leaves what is
// already there.
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
// A result of 0x00100040 is 64 wide and 16 high. Each half has 16 bits, so a very long text can
// exceed what the width can hold.
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);  // width low word, height high word
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);

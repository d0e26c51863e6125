// DrawText and DrawFocusRect: text laid out in a rectangle, as the controls, the dialog
// manager and message boxes draw it.
//
// Layout: the text is cut into lines at line feeds (a carriage return before one is dropped);
// with DT_WORDBREAK a line is also broken before the word that would pass the right edge, and
// a word wider than the whole line is broken between characters. "&X" shows X underlined, "&&"
// shows one ampersand, unless DT_NOPREFIX.

#include <string>
#include <vector>

#include "user/wnd.h"

namespace {

struct Line {
  std::string text;     // the characters shown, prefixes removed
  int underline = -1;   // index in text of the underlined character, or -1
};

int Width(HDC dc, const std::string& s) {
  if (s.empty()) return 0;
  return LOWORD(GetTextExtent(dc, s.c_str(), static_cast<int>(s.size())));
}

// Removes the prefix marks of one line and finds the underlined character.
Line StripPrefix(const std::string& raw, bool prefix) {
  Line line;
  if (!prefix) {
    line.text = raw;
    return line;
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&' && i + 1 < raw.size()) {
      ++i;
      if (raw[i] != '&' && line.underline < 0) line.underline = static_cast<int>(line.text.size());
    } else if (raw[i] == '&') {
      continue;  // a lone mark at the end shows nothing
    }
    line.text += raw[i];
  }
  return line;
}

// Splits one paragraph (no line feeds) into lines no wider than `width`.
void Wrap(HDC dc, const std::string& para, int width, bool prefix, std::vector<Line>& out) {
  std::size_t start = 0;
  while (start < para.size() || start == 0) {
    std::size_t best = para.size();
    if (Width(dc, StripPrefix(para.substr(start), prefix).text) > width) {
      // The longest run of whole words that fits; else as many characters as fit (at least one).
      best = start;
      std::size_t pos = start;
      while (pos < para.size()) {
        std::size_t next = para.find(' ', pos);
        if (next == std::string::npos) next = para.size();
        if (Width(dc, StripPrefix(para.substr(start, next - start), prefix).text) > width) break;
        best = next;
        pos = next + 1;
      }
      if (best == start) {
        best = start + 1;
        while (best < para.size() &&
               Width(dc, StripPrefix(para.substr(start, best + 1 - start), prefix).text) <= width)
          ++best;
      }
    }
    out.push_back(StripPrefix(para.substr(start, best - start), prefix));
    start = best;
    while (start < para.size() && para[start] == ' ') ++start;  // blanks at a break vanish
    if (start >= para.size()) break;
  }
}

std::vector<Line> Layout(HDC dc, const std::string& text, int width, UINT format) {
  bool prefix = (format & DT_NOPREFIX) == 0;
  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    std::string flat;
    for (char c : text)
      if (c != '\n' && c != '\r') flat += c;
    lines.push_back(StripPrefix(flat, prefix));
    return lines;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (format & DT_WORDBREAK) {
      Wrap(dc, para, width, prefix, lines);
    } else {
      lines.push_back(StripPrefix(para, prefix));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
  if (dc == 0 || text == nullptr || rect == nullptr) return 0;
  std::string s = count < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(count));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int lineHeight = tm.tmHeight + tm.tmExternalLeading;
  int width = rect->right - rect->left;
  std::vector<Line> lines = Layout(dc, s, width, format);
  int total = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, Width(dc, l.text));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  COLORREF ink = GetTextColor(dc);
  for (const Line& l : lines) {
    int w = Width(dc, l.text);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    // Without DT_NOCLIP nothing is drawn below the rectangle.
    if ((format & DT_NOCLIP) == 0 && y >= rect->bottom) break;
    if (!l.text.empty()) TextOut(dc, x, y, l.text.c_str(), static_cast<int>(l.text.size()));
    if (l.underline >= 0) {
      int from = x + Width(dc, l.text.substr(0, static_cast<std::size_t>(l.underline)));
      int to = x + Width(dc, l.text.substr(0, static_cast<std::size_t>(l.underline) + 1));
      RECT bar{from, y + tm.tmAscent + 1, to, y + tm.tmAscent + 2};
      HBRUSH brush = CreateSolidBrush(ink);
      FillRect(dc, &bar, brush);
      DeleteObject(brush);
    }
    y += lineHeight;
  }
  return total;
}

// A dotted frame: every other pixel of the edge inverted, so that drawing it twice takes it
// away again.
void DrawFocusRect(HDC dc, const RECT* rect) {
  if (dc == 0 || rect == nullptr) return;
  const RECT& r = *rect;
  auto invert = [dc](int x, int y) {
    COLORREF c = GetPixel(dc, x, y);
    if (c == static_cast<COLORREF>(-1)) return;  // outside the DC
    SetPixel(dc, x, y, RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)));
  };
  for (int x = r.left; x < r.right; ++x) {
    if (((x - r.left) & 1) != 0) continue;
    invert(x, r.top);
    if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    if (((y - r.top) & 1) != 0) continue;
    invert(r.left, y);
    if (r.right - 1 > r.left) invert(r.right - 1, y);
  }
}

// The KERNEL string helpers on NUL-terminated single-byte texts. A null pointer is taken as
// the empty text (Windows would fault); copies into a null destination do nothing.
#include <cstring>

#include "win16/kernel.h"

namespace {

// Case folding for lstrcmpi: ASCII letters and the accented capitals of code page 1252
// (0xC0-0xDE except the multiplication sign 0xD7) compare as their lower-case forms.
unsigned char Fold(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  return c;
}

const char* OrEmpty(LPCSTR text) {
  return text == nullptr ? "" : text;
}

template <typename Map>
int Compare(LPCSTR a, LPCSTR b, Map map) {
  const auto* left = reinterpret_cast<const unsigned char*>(OrEmpty(a));
  const auto* right = reinterpret_cast<const unsigned char*>(OrEmpty(b));
  for (;; ++left, ++right) {
    unsigned char l = map(*left);
    unsigned char r = map(*right);
    if (l != r) return l < r ? -1 : 1;
    if (l == 0) return 0;
  }
}

}  // namespace

LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
  if (dest == nullptr) return nullptr;
  std::memmove(dest, OrEmpty(src), std::strlen(OrEmpty(src)) + 1);
  return dest;
}

LPSTR lstrcat(LPSTR dest, LPCSTR src) {
  if (dest == nullptr) return nullptr;
  std::size_t length = std::strlen(dest);
  std::memmove(dest + length, OrEmpty(src), std::strlen(OrEmpty(src)) + 1);
  return dest;
}

int lstrlen(LPCSTR text) {
  return static_cast<int>(std::strlen(OrEmpty(text)));
}

// Ordinal, byte by byte as unsigned values, and case-sensitive.
int lstrcmp(LPCSTR a, LPCSTR b) {
  return Compare(a, b, [](unsigned char c) { return c; });
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
  return Compare(a, b, Fold);
}

LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int capacity) {
  if (dest == nullptr || capacity <= 0) return dest;
  const char* text = OrEmpty(src);
  std::size_t count = 0;
  while (count + 1 < static_cast<std::size_t>(capacity) && text[count] != '\0') ++count;
  std::memmove(dest, text, count);
  dest[count] = '\0';
  return dest;
}

// Message boxes: every message is composed from the string table here.
#include "app/strings.h"

#include "app/globals.h"

namespace {

UINT StyleOfKind(int kind) {
  switch (kind) {
    case kMessageOk: return MB_OK | MB_ICONEXCLAMATION;
    case kMessageYesNo: return MB_YESNO | MB_ICONQUESTION;
    default: return MB_YESNOCANCEL | MB_ICONQUESTION;
  }
}

}  // namespace

int ShowMessage(HWND owner, int kind, UINT number, LPCSTR appended) {
  char text[kMessageSize];
  LoadString(hInst, number, text, kMessageSize);
  LoadString(hInst, kStrLongTitle, captionText, kCaptionTextSize);
  // Only the loaded text marks its line breaks; a '^' in an appended path is a character.
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == '^') *p = '\n';
  }
  // A path appended to a message may not fit the 256 bytes: the message is kept whole and
  // the path is cut at the end of the buffer.
  AppendText(text, kMessageSize, appended);
  return MessageBox(owner, text, captionText, StyleOfKind(kind));
}

void ConvertFilterString(LPSTR text) {
  const int length = lstrlen(text);
  for (int i = 0; i < length; ++i) {
    if (text[i] == '%') text[i] = '\0';
  }
}

// Name part and extension of a path.
#include "filedlg/pathname.h"

#include "app/globals.h"

void GetNamePart(LPSTR dest, int capacity, LPCSTR src) {
  const int length = lstrlen(src);
  if (length == 0 || src[length - 1] == pathSeparator[0]) {
    CopyText(dest, capacity, "");
    return;
  }
  int i = length - 1;
  int start = 0;  // where the component begins
  bool hasExtension = false;
  for (;;) {
    if (src[i] == driveSeparator[0]) {
      start = i + 1;
      break;
    }
    if (i == 0) {  // the whole of src; a dot in front is never an extension
      start = 0;
      break;
    }
    if (src[i] == extSeparator[0]) hasExtension = true;
    --i;
    if (src[i] == pathSeparator[0]) {
      start = i + 1;
      break;
    }
  }
  CopyText(dest, capacity, hasExtension ? src + start : "");
}

void GetExtension(LPSTR dest, int capacity, LPCSTR src) {
  const int length = lstrlen(src);
  if (length == 0 || src[length - 1] == extSeparator[0]) {
    CopyText(dest, capacity, "");
    return;
  }
  // The walk does not stop at a backslash: "c:\dir.x\pic" gives "x\pic".
  int i = length - 1;
  int start = 0;
  for (;;) {
    if (src[i] == listSeparator[0]) {
      start = i + 1;
      break;
    }
    if (i == 0) {
      start = 0;
      break;
    }
    --i;
    if (src[i] == extSeparator[0]) {
      start = i + 1;
      break;
    }
  }
  CopyText(dest, capacity, src + start);
}

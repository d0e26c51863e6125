// The process-wide records of the viewer, each defined here once, and the one bounded text
// copy every fixed buffer is filled through.
#include "app/globals.h"

ViewerFlagsRecord ViewerFlags;
ViewerSettingsRecord ViewerSettings;

HWND hwndMain;
HINSTANCE hInst;
std::int16_t instanceIndex;

char workBuffer[kWorkBufferSize];
char fileTitle[kFileTitleBufferSize];

char gifFilter[kFilterSize];
char bmpFilter[kFilterSize];
char openTitle[kTitleSize];
char saveTitle[kTitleSize];
char captionFormat[kCaptionFormatSize];
char gifSignature[kSignatureSize];
char pathSeparator[kSeparatorSize];
char driveSeparator[kSeparatorSize];
char listSeparator[kSeparatorSize];
char extSeparator[kSeparatorSize];
char captionText[kCaptionTextSize];

GifReaderRecord GifReader;
HGLOBAL hLineDib;
BITMAPINFOHEADER* lineDib;
BYTE* lineBits;
std::int16_t tableCapacity;
ImagePlacementRecord ImagePlacement;
FrameControlRecord FrameControl;
std::uint16_t imagesRead;

DisplaySurfacesRecord DisplaySurfaces;

char fileList[kFileListSize];
char currentFile[kPathSize];

FileDialogParamsRecord dlgParams;
FileDialogStateRecord FileDialogState;

namespace {

int TextLength(const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// Moves count characters; the ranges may overlap (a name taken out of its own path).
void MoveChars(char* dest, const char* src, int count) {
  if (dest < src) {
    for (int i = 0; i < count; ++i) dest[i] = src[i];
  } else if (dest > src) {
    for (int i = count - 1; i >= 0; --i) dest[i] = src[i];
  }
}

}  // namespace

void CopyText(char* dest, int capacity, const char* src) {
  if (dest == nullptr || capacity <= 0) return;
  if (src == nullptr) {
    dest[0] = '\0';
    return;
  }
  int count = TextLength(src);
  if (count > capacity - 1) count = capacity - 1;
  MoveChars(dest, src, count);
  dest[count] = '\0';
}

void AppendText(char* dest, int capacity, const char* src) {
  if (dest == nullptr || capacity <= 0) return;
  int used = 0;
  while (used < capacity && dest[used] != '\0') ++used;
  if (used >= capacity) {  // not terminated inside its buffer: cut it at the end
    dest[capacity - 1] = '\0';
    return;
  }
  CopyText(dest + used, capacity - used, src);
}

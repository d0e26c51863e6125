// The decoder's byte source: a 1024-byte buffer over the open GIF file. Each refill lets the
// message queue run, so the window repaints and Close and Next are seen while a picture is
// decoded; the reader turns the flags they set into results that end the decode.
#include <cstring>

#include "gif/gif.h"

DecodeStatus ReadGifByte() {
  // The abort is seen on every call; Next only at a refill, so a request lands within one
  // buffer of 1024 bytes (the pixel sink looks at it for every pixel).
  if (ViewerFlags.decoding == 0) return StatusAborted;
  if (GifReader.bytesInBuffer == 0) {
    if (GifReader.bytesLeftInFile == 0) return StatusEndOfFile;
    std::uint16_t n = kReadBufferSize;
    if (GifReader.bytesLeftInFile < n) n = static_cast<std::uint16_t>(GifReader.bytesLeftInFile);
    const UINT got = _lread(GifReader.fileHandle, GifReader.readBuffer, n);
    if (got == HFILE_ERROR) {
      GifReader.bytesInBuffer = 0;
      GifReader.bytesLeftInFile -= n;
      return StatusReadError;
    }
    // The length measured at open bounds every request, but the file may have been cut
    // since: it then ends where the read fell short, as a file of that length would, instead
    // of the buffer's stale bytes being decoded as its rest.
    GifReader.bytesInBuffer = static_cast<std::uint16_t>(got);
    GifReader.bytesLeftInFile = got < n ? 0 : GifReader.bytesLeftInFile - n;
    if (got == 0) return StatusEndOfFile;
    GifReader.bufferPos = 0;
    MSG msg;
    while (PeekViewMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // The refilled bytes stay in the buffer for whoever reads on.
    if (ViewerFlags.decoding == 0) return StatusAborted;
    if (ViewerFlags.nextRequested != 0) return StatusNext;
  }
  --GifReader.bytesInBuffer;
  return GifReader.readBuffer[GifReader.bufferPos++];
}

// The quit comes when the main window has been destroyed while a view runs inside one of its
// messages: the run cannot go on without its window, and the main loop must still see the
// quit to end the program.
BOOL PeekViewMessage(MSG* msg) {
  if (!PeekMessage(msg, 0, 0, 0, PM_REMOVE)) return FALSE;
  if (msg->message != WM_QUIT) return TRUE;
  PostQuitMessage(static_cast<int>(msg->wParam));
  ViewerFlags.quitRequested = 1;
  ViewerFlags.decoding = 0;
  return FALSE;
}

int SkipSubBlocks() {
  for (;;) {
    DecodeStatus size = ReadGifByte();
    if (size < 0) return 0;
    if (size == 0) return 1;
    for (int i = 0; i < size; ++i) {
      if (ReadGifByte() < 0) return 0;
    }
  }
}

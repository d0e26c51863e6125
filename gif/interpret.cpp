// The stream interpreter: decodes one whole GIF file into the main window and the picture.
// It reads the header, has the surfaces made, paints the background and walks the block
// stream (images, Graphic Control and Plain Text Extensions, other extensions, the trailer),
// honouring each frame's wait and disposal. It decides which failures the user is told
// about, and it always gives the decoding surfaces back before it returns.
#include "app/commands.h"
#include "app/strings.h"
#include "display/display.h"
#include "gif/gif.h"

namespace {

constexpr BYTE kImageSeparator = 0x2C;
constexpr BYTE kExtensionIntroducer = 0x21;
constexpr BYTE kTrailer = 0x3B;
constexpr BYTE kGraphicControlLabel = 0xF9;
constexpr BYTE kPlainTextLabel = 0x01;

constexpr int kGraphicControlSize = 4;
constexpr BYTE kDisposalBits = 0x1C;
constexpr int kDisposalShift = 2;
constexpr BYTE kUserInputFlag = 0x02;
constexpr BYTE kTransparentFlag = 0x01;
constexpr BYTE kWaitForEnter = 2;
constexpr BYTE kEnterPressed = 10;
constexpr std::uint16_t kLongDelay = 200;  // hundredths: a user-input wait beyond this beeps
constexpr DWORD kIdleStep = 100;           // how far a delay of 0 pushes its deadline

void ShowGifError() {
  ShowMessage(hwndMain, 0, kStrGifFileError, nullptr);
}

// When a block could not be read because the user closed the window or asked for the next
// picture, that command is the cause, not a damaged file: no error box, and the stream ends
// with the command's status. 0 when neither flag explains the failure.
DecodeStatus UserCommandStatus() {
  if (ViewerFlags.decoding == 0) return StatusAborted;
  if (ViewerFlags.nextRequested != 0) return StatusNext;
  return StatusDone;
}

void SelectIntoDecodeDCs(HPALETTE palette, HPALETTE* fromWindow) {
  DisplaySurfacesRecord& ds = DisplaySurfaces;
  SelectPalette(ds.hdcLine, palette, FALSE);
  SelectPalette(ds.hdcImage, palette, FALSE);
  *fromWindow = SelectPalette(ds.hdcWindow, palette, FALSE);
}

// With a global table: its palette in all three device contexts, and the whole picture in
// the background colour, in the image bitmap and in the window.
void PaintBackground() {
  DisplaySurfacesRecord& ds = DisplaySurfaces;
  if (ds.globalColorCount == 0) return;
  HPALETTE previous;
  SelectIntoDecodeDCs(ds.hpalGlobal, &previous);
  ds.hpalCurrent = ds.hpalGlobal;
  RealizePalette(ds.hdcImage);
  HBRUSH brush = CreateSolidBrush(PALETTEINDEX(backgroundIndex));
  HGDIOBJ kept = SelectObject(ds.hdcImage, brush);
  PatBlt(ds.hdcImage, 0, 0, ds.screenWidth, ds.screenHeight, PATCOPY);
  SelectObject(ds.hdcImage, kept);
  DeleteObject(brush);
  RealizePalette(ds.hdcWindow);
  BitBlt(ds.hdcWindow, 0, 0, ds.screenWidth, ds.screenHeight, ds.hdcImage, 0, 0, SRCCOPY);
}

// The image's palette into the three device contexts. The palette the window's context gives
// back is the previous image's local palette (deselected from all three by then) or the
// context's default palette, and is deleted unless it is the global one.
void SelectImagePalette() {
  DisplaySurfacesRecord& ds = DisplaySurfaces;
  HPALETTE previous;
  if (ImagePlacement.localColorCount != 0) {
    // A local palette that could not be made leaves the default palette, so the previous
    // local palette is still deselected and deleted.
    HPALETTE palette =
        ds.hpalLocal ? ds.hpalLocal : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    SelectIntoDecodeDCs(palette, &previous);
    if (previous != ds.hpalGlobal && previous != palette) DeleteObject(previous);
    ds.hpalCurrent = palette;
    SetLineDibColorCount(ImagePlacement.localColorCount);
    RealizePalette(ds.hdcWindow);
  } else if (ds.globalColorCount != 0) {
    SelectIntoDecodeDCs(ds.hpalGlobal, &previous);
    if (previous != ds.hpalGlobal) {
      DeleteObject(previous);
      if (previous == ds.hpalLocal) ds.hpalLocal = 0;
    }
    ds.hpalCurrent = ds.hpalGlobal;
    SetLineDibColorCount(ds.globalColorCount);
    RealizePalette(ds.hdcWindow);
  }
}

// The frame's wait and disposal, then a fresh FrameControl. false when the window was closed
// during the wait: the stream ends at once, without the disposal.
bool EndFrame() {
  if (FrameControl.userInput != 0 || FrameControl.delay != 0) {
    if (WaitAfterFrame() == StatusAborted) return false;
  }
  if (FrameControl.disposal == 2) {
    FillAreaWithBackground();
  } else if (FrameControl.disposal == 3) {
    RestoreUnderArea();
  }
  FrameControl = FrameControlRecord{};
  return true;
}

// One image block after its separator. false when the stream ends with it.
bool InterpretImage(DecodeStatus* result) {
  if (!ReadImageDescriptor()) {
    DecodeStatus user = UserCommandStatus();
    if (user == StatusDone) ShowGifError();
    *result = user != StatusDone ? user : StatusReadError;
    return false;
  }
  if (imagesRead != 0xFFFF) ++imagesRead;
  SelectImagePalette();
  const ImagePlacementRecord& ip = ImagePlacement;
  if (FrameControl.disposal == 2 || FrameControl.disposal == 3) {
    DisplaySurfaces.areaRect =
        RECT{ip.imageLeft, ip.imageTop, ip.imageLeft + ip.imageWidth, ip.imageTop + ip.imageHeight};
    if (FrameControl.disposal == 3) SaveUnderArea();
  }
  SetUpImagePlacement();
  DecodeStatus status = imageDecoder();
  *result = status;
  if (status >= StatusReadError && status <= StatusEndOfFile) ShowGifError();
  if (!EndFrame()) return false;
  return status == StatusDone;
}

// One extension after its introducer. false when the stream ends with it.
bool InterpretExtension(DecodeStatus* result) {
  DecodeStatus label = ReadGifByte();
  if (label < 0) return false;
  if (label == kGraphicControlLabel || label == kPlainTextLabel) {
    int ok = label == kGraphicControlLabel ? ReadGraphicControl() : DrawPlainText();
    if (!ok) {
      DecodeStatus user = UserCommandStatus();
      if (user == StatusDone) {
        ShowGifError();
      } else {
        *result = user;
      }
      return false;
    }
    return label == kPlainTextLabel ? EndFrame() : true;
  }
  // Comments, application extensions and any other label are skipped.
  return SkipSubBlocks() == 1;
}

}  // namespace

DecodeStatus InterpretGifStream() {
  ViewerFlags.nextRequested = 0;
  imagesRead = 0;
  // On these two failures everything is given back. The decode surfaces (the LineDib among
  // them) are released explicitly: ReleaseAllSurfaces leaves them alone once a Close has
  // cleared decoding.
  if (!ReadScreenHeader()) {
    DecodeStatus user = UserCommandStatus();
    if (user == StatusDone) ShowGifError();
    ReleaseDecodeSurfaces();
    ReleaseAllSurfaces();
    return user != StatusDone ? user : StatusReadError;
  }
  if (!CreateSurfaces()) {
    ShowMessage(hwndMain, 0, kStrNoMemoryDisplay, nullptr);
    ReleaseDecodeSurfaces();
    ReleaseAllSurfaces();
    return StatusReadError;
  }
  FrameControl = FrameControlRecord{};
  DecodeStatus result = StatusDone;
  PaintBackground();
  bool more = true;
  while (more) {
    // A failed read between blocks only ends the stream; it is not the result.
    DecodeStatus block = ReadGifByte();
    if (block < 0) break;
    switch (block) {
      case kImageSeparator: more = InterpretImage(&result); break;
      case kExtensionIntroducer: more = InterpretExtension(&result); break;
      case kTrailer: {
        // Only a stream that reaches its trailer can be saved or copied.
        HMENU menu = GetMenu(hwndMain);
        EnableMenuItem(menu, kCmdSaveAs, MF_ENABLED);
        EnableMenuItem(menu, kCmdCopy, MF_ENABLED);
        DrawMenuBar(hwndMain);
        more = false;
        break;
      }
      // Any other byte ends the stream quietly; the picture stays.
      default: more = false; break;
    }
  }
  ReleaseDecodeSurfaces();
  return result;
}

int ReadGraphicControl() {
  if (ReadGifByte() != kGraphicControlSize) return 0;
  BYTE f[5];  // packed fields, delay low and high, transparent index, terminator
  for (BYTE& b : f) {
    DecodeStatus r = ReadGifByte();
    if (r < 0) return 0;
    b = static_cast<BYTE>(r);
  }
  FrameControl.disposal = static_cast<BYTE>((f[0] & kDisposalBits) >> kDisposalShift);
  FrameControl.userInput = (f[0] & kUserInputFlag) ? kWaitForEnter : 0;
  FrameControl.transparent = (f[0] & kTransparentFlag) ? 1 : 0;
  FrameControl.delay = static_cast<std::uint16_t>(f[1] | (f[2] << 8));
  FrameControl.transparentIndex = f[3];
  // The fields are set even when the terminator is wrong.
  return f[4] == 0 ? 1 : 0;
}

DecodeStatus WaitAfterFrame() {
  if (FrameControl.userInput != 0 && (FrameControl.delay == 0 || FrameControl.delay > kLongDelay))
    MessageBeep(0);
  DWORD deadline = GetTickCount() + 10u * FrameControl.delay;
  for (;;) {
    MSG msg;
    if (PeekViewMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (ViewerFlags.decoding == 0) return StatusAborted;
    if (FrameControl.userInput == kEnterPressed) return StatusDone;
    // Without a delay the wait lasts until Enter or until the window is closed.
    if (FrameControl.delay == 0) deadline = GetTickCount() + kIdleStep;
    // The deadline is compared through the signed difference of the two 32-bit counts, so
    // the wait stays right when the tick count passes 0x7FFFFFFF or wraps.
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) return StatusDone;
  }
}

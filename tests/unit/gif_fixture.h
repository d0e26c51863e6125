// Shared set-up of the GIF decoder's unit tests: a fresh headless platform per test with C:
// in a temporary directory, a hidden main window whose procedure does what the viewer's
// does during a decode (Enter ends a user-input wait, Close aborts, 209 asks for Next), and
// helpers that open a fixture for the byte source and read the picture back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/globals.h"
#include "display/display.h"
#include "gif/gif.h"
#include "support/gifwriter.h"
#include "support/reference.h"
#include "support/run.h"
#include "win16/platform.h"
#include "win16/windows.h"

namespace giftest {

constexpr UINT kNextCommand = 209;

inline LRESULT TestWindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN:
      if (wp == VK_RETURN && FrameControl.userInput != 0) FrameControl.userInput = 10;
      return 0;
    case WM_COMMAND:
      if (wp == kNextCommand) ViewerFlags.nextRequested = 1;
      return 0;
    case WM_CLOSE:
      if (ViewerFlags.decoding) {
        ViewerFlags.quitRequested = 1;
        ViewerFlags.decoding = 0;
      }
      return 0;
  }
  return DefWindowProc(wnd, msg, wp, lp);
}

// 0xRRGGBB of a COLORREF and of a test colour.
inline std::uint32_t ToRgb(COLORREF c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
inline std::uint32_t ToRgb(const qwtest::Rgb& c) {
  return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

class GifFixture : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }

  void TearDown() override {
    if (hwndMain != 0) DestroyWindow(hwndMain);
    hwndMain = 0;
    plat::ClearFaults();
    plat::Shutdown();
  }

  // A fresh platform. The script's long final wait keeps the headless backend from closing
  // the window once the script is used up; tests that need input put it before the wait.
  void Restart(const std::string& script = "", int depth = 24) {
    if (hwndMain != 0) {
      DestroyWindow(hwndMain);
      hwndMain = 0;
      plat::Shutdown();
    }
    std::string scriptPath = dir_.File("input.txt");
    qwtest::WriteBytes(scriptPath, Bytes(script + "\nwait 3600000\n"));
    plat::Config config;
    config.backend = plat::BackendKind::Headless;
    config.depth = depth;
    config.drives['C'] = dir_.path();
    config.windowsDir = dir_.path();
    config.scriptPath = scriptPath;
    config.tracePath = dir_.File("trace.jsonl");
    config.takeInstanceLock = false;
    plat::Initialize(config);
    ViewerFlags = ViewerFlagsRecord{};
    FrameControl = FrameControlRecord{};
    DisplaySurfaces = DisplaySurfacesRecord{};
    hLineDib = 0;
    CopyText(gifSignature, kSignatureSize, "GIF87a");
    hInst = 1;  // any instance: the resources are the module's own
    WNDCLASS wc{};
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "giftest";
    wc.lpszMenuName = "VIEWER";  // the viewer's own menu, for the items a decode changes
    RegisterClass(&wc);
    hwndMain = CreateWindow("giftest", "gif test", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0, 0, hInst,
                            nullptr);
    ASSERT_NE(hwndMain, 0);
  }

  static std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }

  // Writes the bytes as C:\T.GIF and sets the byte source up on it, as the viewer does.
  void OpenBytes(const std::vector<std::uint8_t>& bytes) {
    CloseFile();
    path_ = dir_.File("t.gif");
    ASSERT_TRUE(qwtest::WriteBytes(path_, bytes));
    OFSTRUCT ofs{};
    HFILE file = OpenFile("C:\\T.GIF", &ofs, OF_READ);
    ASSERT_NE(file, -1);
    GifReader.fileHandle = file;
    GifReader.bytesLeftInFile = static_cast<std::uint32_t>(DosFileLength(file));
    GifReader.bytesInBuffer = 0;
    GifReader.bufferPos = 0;
    ViewerFlags.decoding = 1;
    fileSize_ = bytes.size();
  }
  void Open(const qwtest::GifWriter& gif) { OpenBytes(gif.Bytes()); }
  void CloseFile() {
    if (GifReader.fileHandle > 0 && fileSize_ != kNoFile) _lclose(GifReader.fileHandle);
    fileSize_ = kNoFile;
  }
  // Bytes of the file the reader has handed out so far.
  std::size_t Consumed() const {
    return fileSize_ - GifReader.bytesLeftInFile - GifReader.bytesInBuffer;
  }
  const std::string& GifPath() const { return path_; }

  // The whole stream through the interpreter, then everything released as the viewer does
  // when the next file comes; checks that nothing the decode made is left alive.
  DecodeStatus RunStream(const qwtest::GifWriter& gif) {
    auto before = plat::LiveObjectCounts();
    Open(gif);
    DecodeStatus status = InterpretGifStream();
    picture_ = ReadPicture();
    CloseFile();
    ReleaseAllSurfaces();
    EXPECT_EQ(plat::LiveObjectCounts(), before) << "objects left alive by the decode";
    return status;
  }
  // The picture of the last RunStream, 0xRRGGBB per pixel.
  const qwtest::Picture& Picture() const { return picture_; }

  // Reads hbmImage (while it exists) into a picture.
  static qwtest::Picture ReadPicture() {
    qwtest::Picture p;
    if (DisplaySurfaces.hbmImage == 0) return p;
    p.width = DisplaySurfaces.screenWidth;
    p.height = DisplaySurfaces.screenHeight;
    p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, 0);
    HDC dc = DisplaySurfaces.hdcImage;
    HDC own = 0;
    HGDIOBJ kept = 0;
    if (dc == 0) {
      own = dc = CreateCompatibleDC(0);
      kept = SelectObject(dc, DisplaySurfaces.hbmImage);
    }
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) p.Set(x, y, ToRgb(GetPixel(dc, x, y)));
    if (own != 0) {
      SelectObject(own, kept);
      DeleteDC(own);
    }
    return p;
  }

  // Runs the stream and compares the picture with giflib's composition of the same file.
  void ExpectMatchesGiflib(const qwtest::GifWriter& gif, DecodeStatus expected = StatusDone) {
    EXPECT_EQ(RunStream(gif), expected);
    qwtest::Composite ref = qwtest::ComposeWithGiflib(GifPath());
    ASSERT_TRUE(ref.comparable) << ref.whyNotComparable;
    EXPECT_EQ(qwtest::DescribeDifference(ref.picture, picture_), "");
  }

  // The message boxes shown so far (their texts), from the trace.
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& e : qwtest::ReadTrace(dir_.File("trace.jsonl")))
      if (e.Ev() == "msgbox") texts.push_back(e.Str("text"));
    return texts;
  }
  // Whether Save As BMP (201) and Copy (202) are both enabled on the main window's menu.
  static bool SaveAndCopyEnabled() {
    HMENU menu = GetMenu(hwndMain);
    return menu != 0 && (GetMenuState(menu, 201, MF_BYCOMMAND) & MF_GRAYED) == 0 &&
           (GetMenuState(menu, 202, MF_BYCOMMAND) & MF_GRAYED) == 0;
  }
  int TraceCount(const std::string& ev) const {
    int n = 0;
    for (const auto& e : qwtest::ReadTrace(dir_.File("trace.jsonl"))) n += e.Ev() == ev;
    return n;
  }

  // Surfaces made by hand, for driving the LZW decoder and the sink directly: reads the
  // header of the open file, makes the picture and line bitmaps, selects the global palette
  // and fills the picture with `fill`.
  void BeginScreen(COLORREF fill = RGB(1, 2, 3)) {
    ASSERT_EQ(ReadScreenHeader(), 1);
    DisplaySurfacesRecord& ds = DisplaySurfaces;
    ds.hdcWindow = GetDC(hwndMain);
    ds.hbmImage = CreateCompatibleBitmap(ds.hdcWindow, ds.screenWidth, ds.screenHeight);
    ds.hbmLine = CreateCompatibleBitmap(ds.hdcWindow, ds.screenWidth, 1);
    ds.hdcLine = CreateCompatibleDC(0);
    ds.hdcImage = CreateCompatibleDC(0);
    imageKept_ = SelectObject(ds.hdcImage, ds.hbmImage);
    if (ds.hpalGlobal != 0) {
      for (HDC dc : {ds.hdcLine, ds.hdcImage, ds.hdcWindow})
        SelectPalette(dc, ds.hpalGlobal, FALSE);
      RealizePalette(ds.hdcImage);
      ds.hpalCurrent = ds.hpalGlobal;
    }
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ kept = SelectObject(ds.hdcImage, brush);
    PatBlt(ds.hdcImage, 0, 0, ds.screenWidth, ds.screenHeight, PATCOPY);
    SelectObject(ds.hdcImage, kept);
    DeleteObject(brush);
  }
  // Reads the next block byte (must be an image separator) and the descriptor, and sets the
  // placement up: DecodeImageData or PutPixel may follow.
  void BeginImage() {
    ASSERT_EQ(ReadGifByte(), 0x2C);
    ASSERT_EQ(ReadImageDescriptor(), 1);
    SetUpImagePlacement();
  }
  void EndScreen() {
    DisplaySurfacesRecord& ds = DisplaySurfaces;
    HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    for (HDC dc : {ds.hdcLine, ds.hdcImage, ds.hdcWindow}) SelectPalette(dc, stock, FALSE);
    SelectObject(ds.hdcImage, imageKept_);
    DeleteDC(ds.hdcLine);
    DeleteDC(ds.hdcImage);
    ReleaseDC(hwndMain, ds.hdcWindow);
    DeleteObject(ds.hbmLine);
    DeleteObject(ds.hbmImage);
    if (ds.hpalGlobal) DeleteObject(ds.hpalGlobal);
    if (ds.hpalLocal) DeleteObject(ds.hpalLocal);
    if (hLineDib) {
      GlobalUnlock(hLineDib);
      GlobalFree(hLineDib);
    }
    hLineDib = 0;
    ds = DisplaySurfacesRecord{};
  }
  std::uint32_t ImagePixel(int x, int y) const {
    return ToRgb(GetPixel(DisplaySurfaces.hdcImage, x, y));
  }
  // What the pixel sink leaves: the picture, the line buffer and the placement, for tests
  // that compare two ways of decoding the same image.
  struct SinkState {
    std::vector<std::uint32_t> picture;
    std::vector<BYTE> line;
    int curX, curY, pass, runStart, packCount, rowsDone;
    bool operator==(const SinkState&) const = default;
  };
  SinkState CaptureSink() const {
    SinkState state{};
    for (int y = 0; y < DisplaySurfaces.screenHeight; ++y)
      for (int x = 0; x < DisplaySurfaces.screenWidth; ++x)
        state.picture.push_back(ImagePixel(x, y));
    const ImagePlacementRecord& ip = ImagePlacement;
    state.line.assign(lineBits, ip.lineEnd);
    state.curX = ip.curX;
    state.curY = ip.curY;
    state.pass = ip.pass;
    state.runStart = ip.runStart;
    state.packCount = ip.packCount;
    state.rowsDone = ip.rowsDone;
    return state;
  }

  qwtest::TempDir dir_;

 private:
  static constexpr std::size_t kNoFile = ~std::size_t{0};
  std::string path_;
  std::size_t fileSize_ = kNoFile;
  qwtest::Picture picture_;
  HGDIOBJ imageKept_ = 0;
};

// A logical screen of the given size with a global table of `colours` test colours.
inline qwtest::ScreenDesc Screen(std::uint16_t w, std::uint16_t h, int colours,
                                 std::uint8_t background = 0) {
  qwtest::ScreenDesc s;
  s.width = w;
  s.height = h;
  s.globalTable = qwtest::TestPalette(colours);
  s.backgroundIndex = background;
  return s;
}

// Deterministic pseudo-random numbers: next(n) is below n.
struct Lcg {
  std::uint32_t seed;
  std::uint32_t operator()(std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  }
};

// Deterministic pseudo-random indices below `colours`.
inline std::vector<std::uint8_t> RandomIndices(std::size_t n, int colours, std::uint32_t seed = 7) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>((seed >> 16) % static_cast<std::uint32_t>(colours));
  }
  return v;
}

}  // namespace giftest

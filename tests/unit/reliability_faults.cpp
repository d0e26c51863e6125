// Failing resources on the viewing path: every allocation and creation that the decode and
// the export check fails once in turn (and, in a second pass, from some call on), and the
// viewer must show the message its error path names, go on where a failure is harmless, and
// give back everything it made.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/globals.h"
#include "app_fixture.h"
#include "core/budget.h"
#include "display/display.h"
#include "export/export.h"
#include "gif/gif.h"
#include "kernel/memory_internal.h"
#include "support/gifwriter.h"
#include "viewer/viewer.h"
#include "win16/platform.h"

namespace {

using apptest::AppTest;
using apptest::BootOptions;
using plat::Fault;
using namespace qwtest;

constexpr char kGifError[] = "Gif File error! ";
constexpr char kNoMemory[] = "Not Enough Free Global Memory to Display! ";
constexpr char kPicturePath[] = "C:\\pic.gif";

// One file that reaches every checked creation of the decode: a global table, an image with
// a local table and disposal 3 (its saved area), and a plain text with disposal 3 (the font
// and a second saved area).
std::vector<uint8_t> EveryCreationFile() {
  GifWriter gif;
  gif.Screen({.width = 12, .height = 8, .globalTable = TestPalette(16), .backgroundIndex = 2});
  ImageDesc image;
  image.left = 2;
  image.top = 1;
  image.width = 5;
  image.height = 4;
  image.localTable = TestPalette(4, 7);
  image.pixels = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  gif.Control({.disposal = 3}).Image(image);
  gif.Control({.disposal = 3});
  gif.PlainText({.left = 0,
                 .top = 0,
                 .width = 8,
                 .height = 8,
                 .cellWidth = 4,
                 .cellHeight = 8,
                 .text = "ab"});
  return gif.Trailer().Bytes();
}

// What one viewing of the file left behind.
struct Outcome {
  DecodeStatus viewed = 0;  // ViewFile's result
  bool picture = false;     // hbmImage survived the decode
  bool complete = false;    // the trailer enabled Save As
  bool dib = false;         // MakePackedDib gave a block
  std::vector<uint8_t> dibBytes;  // and what it holds
  int dibLocks = 0;         // lock count of that block (must be 0)
  std::vector<std::string> messages;
  std::map<std::string, int> leftAfterDecode;  // live objects besides the picture's two
  int leftAfterRelease = 0;                    // live objects after ReleaseAllSurfaces
};

class FaultTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    BootOptions options;
    options.batchOutput = "C:\\out.bmp";  // message boxes answer at once, Enter ends waits
    Boot(options);
    baseline_ = plat::LiveObjectCounts();
    // Batch mode also writes every message to standard error; the trace has them.
    std::fflush(stderr);
    savedStderr_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(null);
  }

  void TearDown() override {
    std::fflush(stderr);
    ::dup2(savedStderr_, 2);
    ::close(savedStderr_);
    AppTest::TearDown();
  }

  // Texts of the message boxes shown since the last call, read from the trace's new lines
  // only (the trace grows with every viewing).
  std::vector<std::string> NewMessages() {
    std::ifstream in(tracePath_, std::ios::binary);
    in.seekg(traceRead_);
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
      traceRead_ += static_cast<std::streamoff>(line.size() + 1);
      const auto event = ParseTraceLine(line);
      if (event && event->Ev() == "msgbox") texts.push_back(event->Str("text"));
    }
    return texts;
  }

  void Put(const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteBytes(HostPath(kPicturePath), bytes));
  }

  // Views the file as the batch conversion does, makes the packed DIB, then releases all.
  Outcome View() {
    Outcome o;
    lstrcpy(currentFile, kPicturePath);
    o.viewed = ViewFile();
    o.picture = DisplaySurfaces.hbmImage != 0;
    o.complete = o.picture && !Grayed(kCmdSaveAs);
    std::map<std::string, int> live = plat::LiveObjectCounts();
    if (DisplaySurfaces.hbmImage != 0) --live["bitmaps"];
    if (DisplaySurfaces.hpalGlobal != 0) --live["palettes"];
    for (const auto& [kind, count] : live) {
      if (count != baseline_[kind]) o.leftAfterDecode[kind] = count - baseline_[kind];
    }
    if (const HGLOBAL dib = MakePackedDib(); dib != 0) {
      o.dib = true;
      o.dibLocks = plat::kernel::LockCount(dib);
      const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
      o.dibBytes.assign(bytes, bytes + GlobalSize(dib));
      GlobalUnlock(dib);
      GlobalFree(dib);
    }
    ReleaseAllSurfaces();
    o.messages = NewMessages();
    int baselineTotal = 0;
    for (const auto& [kind, count] : baseline_) baselineTotal += count;
    o.leftAfterRelease = plat::TotalLeaks() - baselineTotal;
    plat::ClearFaults();
    return o;
  }

  static constexpr Fault kDecodeFaults[] = {Fault::GlobalAlloc,
                                            Fault::GlobalReAlloc,
                                            Fault::LocalAlloc,
                                            Fault::CreatePalette,
                                            Fault::CreateCompatibleBitmap,
                                            Fault::CreateCompatibleDC,
                                            Fault::CreateFont,
                                            Fault::LRead};

  std::map<std::string, int> baseline_;  // the main window and its kin
  int savedStderr_ = -1;
  std::streamoff traceRead_ = 0;  // bytes of the trace already read
};

std::string Describe(const Outcome& o) {
  std::string text = "viewed " + std::to_string(o.viewed) + ", messages:";
  for (const std::string& m : o.messages) text += " [" + m + "]";
  text += ", left after decode:";
  for (const auto& [kind, count] : o.leftAfterDecode)
    text += " " + kind + "=" + std::to_string(count);
  return text;
}

TEST_F(FaultTest, EachCheckedCreationFailsOnceInTurn) {
  Put(EveryCreationFile());
  const Outcome clean = View();
  ASSERT_EQ(clean.viewed, StatusOk) << Describe(clean);
  ASSERT_TRUE(clean.complete && clean.dib) << Describe(clean);
  ASSERT_TRUE(clean.messages.empty()) << Describe(clean);

  enum Then { Shown, Broken, Refused };  // picture complete / cut short / none at all
  struct Case {
    const char* what;
    Fault fault;
    int nth;
    const char* message;  // nullptr: none
    DecodeStatus viewed;
    Then then;
    bool dib;
  };
  const Case cases[] = {
      {"LineDib block", Fault::GlobalAlloc, 1, kGifError, StatusReadError, Refused, false},
      {"LZW code table", Fault::GlobalAlloc, 2, kGifError, StatusNoMemory, Broken, true},
      {"packed DIB block", Fault::GlobalAlloc, 3, nullptr, StatusOk, Shown, false},
      {"packed DIB growth", Fault::GlobalAlloc, 4, nullptr, StatusOk, Shown, false},
      {"packed DIB growth", Fault::GlobalReAlloc, 1, nullptr, StatusOk, Shown, false},
      {"global LOGPALETTE", Fault::LocalAlloc, 1, nullptr, StatusOk, Shown, true},
      {"local LOGPALETTE", Fault::LocalAlloc, 2, nullptr, StatusOk, Shown, true},
      {"global palette", Fault::CreatePalette, 1, nullptr, StatusOk, Shown, true},
      {"local palette", Fault::CreatePalette, 2, nullptr, StatusOk, Shown, true},
      {"image bitmap", Fault::CreateCompatibleBitmap, 1, kNoMemory, StatusReadError, Refused,
       false},
      {"line bitmap", Fault::CreateCompatibleBitmap, 2, kNoMemory, StatusReadError, Refused, false},
      {"image's saved area", Fault::CreateCompatibleBitmap, 3, nullptr, StatusOk, Shown, true},
      {"text's saved area", Fault::CreateCompatibleBitmap, 4, nullptr, StatusOk, Shown, true},
      {"line DC", Fault::CreateCompatibleDC, 1, kNoMemory, StatusReadError, Refused, false},
      {"image DC", Fault::CreateCompatibleDC, 2, kNoMemory, StatusReadError, Refused, false},
      {"text font", Fault::CreateFont, 1, nullptr, StatusOk, Shown, true},
      {"first read", Fault::LRead, 1, kGifError, StatusReadError, Refused, false},
  };

  // The table names every call the clean run made, so no checked creation goes untested.
  std::map<Fault, int> lastNth;
  for (const Case& c : cases) lastNth[c.fault] = std::max(lastNth[c.fault], c.nth);
  for (Fault fault : kDecodeFaults) {
    const int before = plat::CallCount(fault);
    View();
    EXPECT_EQ(plat::CallCount(fault) - before, lastNth[fault]) << static_cast<int>(fault);
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::FailNth(c.fault, c.nth);
    const Outcome o = View();
    const std::vector<std::string> expected =
        c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(o.messages, expected) << Describe(o);
    EXPECT_EQ(o.viewed, c.viewed) << Describe(o);
    EXPECT_EQ(o.picture, c.then != Refused) << Describe(o);
    EXPECT_EQ(o.complete, c.then == Shown) << Describe(o);
    EXPECT_EQ(o.dib, c.dib) << Describe(o);
    EXPECT_EQ(o.dibLocks, 0);
    EXPECT_TRUE(o.leftAfterDecode.empty()) << Describe(o);
    EXPECT_EQ(o.leftAfterRelease, 0) << Describe(o);
  }
}

// Files of real encoders, every call of every checked operation failing once, and then every
// call from that one on: each run ends with one of the decode's own messages or none, and
// leaves nothing alive.
TEST_F(FaultTest, RealFilesReleaseEverythingWhicheverCallFails) {
  for (const char* name :
       {"im_anim_local.gif", "gs_transparent_prev.gif", "im_interlaced.gif", "im_dispose_bg.gif"}) {
    Put(ReadBytes(FixturePath(name)));
    for (Fault fault : kDecodeFaults) {
      const int before = plat::CallCount(fault);
      const Outcome clean = View();
      ASSERT_EQ(clean.viewed, StatusOk) << name << " " << Describe(clean);
      const int calls = plat::CallCount(fault) - before;
      for (bool persistent : {false, true}) {
        for (int n = 1; n <= calls; ++n) {
          SCOPED_TRACE(std::string(name) + " fault " + std::to_string(static_cast<int>(fault)) +
                       (persistent ? " from call " : " at call ") + std::to_string(n));
          if (persistent) {
            plat::FailFrom(fault, n);
          } else {
            plat::FailNth(fault, n);
          }
          const Outcome o = View();
          ASSERT_LE(o.messages.size(), 1u) << Describe(o);
          if (!o.messages.empty()) {
            EXPECT_TRUE(o.messages[0] == kGifError || o.messages[0] == kNoMemory) << Describe(o);
            EXPECT_NE(o.viewed, StatusOk) << Describe(o);
          }
          EXPECT_EQ(o.dibLocks, 0);
          EXPECT_TRUE(o.leftAfterDecode.empty()) << Describe(o);
          EXPECT_EQ(o.leftAfterRelease, 0) << Describe(o);
        }
      }
    }
  }
}

// Where a cut file ends decides what the viewer says: inside the header or the logical screen
// 1507 and no picture; at a block boundary nothing (the stream just ends, without the
// trailer); inside an image descriptor 1507 and -4; inside image data 1507 and -1; inside a
// Graphic Control or Plain Text Extension 1507; inside any other extension nothing. The
// blocks are found by walking the file independently of the decoder.
// (The writer's file has a comment, an application extension and a plain text as well.)
struct Block {
  std::size_t start, end;  // the introducer byte and one past the block
  uint8_t kind;            // 0x2C, 0x3B, or the label of an extension
  std::size_t dataStart;   // images: the minimum code size byte
};

std::size_t TableBytes(uint8_t packed) {
  return (packed & 0x80) ? 3u * (2u << (packed & 7)) : 0u;
}

std::size_t SkipChain(const std::vector<uint8_t>& b, std::size_t p) {
  while (b.at(p) != 0) p += b[p] + 1u;
  return p + 1;
}

std::vector<Block> WalkBlocks(const std::vector<uint8_t>& b, std::size_t* screenEnd) {
  std::size_t p = 13 + TableBytes(b.at(10));
  *screenEnd = p;
  std::vector<Block> blocks;
  while (p < b.size()) {
    Block block{p, p + 1, b[p], 0};
    if (b[p] == 0x2C) {
      block.dataStart = p + 10 + TableBytes(b.at(p + 9));
      block.end = SkipChain(b, block.dataStart + 1);
    } else if (b[p] == 0x21) {
      block.kind = b.at(p + 1);
      block.end = SkipChain(b, block.kind == 0x01 ? p + 15 : p + 2);
    }
    blocks.push_back(block);
    p = block.end;
  }
  return blocks;
}

TEST_F(FaultTest, EveryCutOfAFileEndsWithTheMessageItsPlaceNames) {
  GifWriter mixed;
  mixed.Screen({.width = 40, .height = 20, .globalTable = TestPalette(16)});
  mixed.Comment("two blocks of comment", {6, 255});
  mixed.Application("NETSCAPE", "2.0", {1, 0, 0});
  ImageDesc image;
  image.width = 40;
  image.height = 20;
  for (int i = 0; i < 800; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 5 % 16));
  mixed.Control({.delay = 1}).Image(image);
  mixed.PlainText({.left = 0,
                   .top = 0,
                   .width = 32,
                   .height = 16,
                   .cellWidth = 8,
                   .cellHeight = 8,
                   .text = "cut text",
                   .subBlockSizes = {3}});
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"writer", mixed.Trailer().Bytes()},
      {"im_anim_local.gif", ReadBytes(FixturePath("im_anim_local.gif"))},
      {"gs_transparent_prev.gif", ReadBytes(FixturePath("gs_transparent_prev.gif"))}};

  for (const auto& [name, whole] : files) {
    std::size_t screenEnd = 0;
    const std::vector<Block> blocks = WalkBlocks(whole, &screenEnd);
    ASSERT_EQ(blocks.back().kind, 0x3B) << name;
    // What is said changes only at the edges of the places above: every cut near one, and
    // every 29th byte between them.
    std::vector<std::size_t> edges = {0, screenEnd};
    for (const Block& b : blocks) edges.insert(edges.end(), {b.start, b.start + 2, b.dataStart});
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      const bool nearEdge = std::any_of(
          edges.begin(), edges.end(), [&](std::size_t e) { return cut + 3 >= e && cut <= e + 3; });
      if (nearEdge || cut % 29 == 0) cuts.push_back(cut);
    }
    for (std::size_t cut : cuts) {
      SCOPED_TRACE(name + " cut to " + std::to_string(cut) + " bytes");
      bool error = true;
      DecodeStatus viewed = StatusOk;
      if (cut < screenEnd) {
        viewed = StatusReadError;
      } else {
        const Block& b = *std::find_if(blocks.begin(), blocks.end(),
                                       [&](const Block& x) { return cut < x.end; });
        if (cut == b.start || (b.kind != 0x2C && cut == b.start + 1)) {
          error = false;  // the block's first byte or an extension's label is missing
        } else if (b.kind == 0x2C) {
          viewed = cut < b.dataStart ? StatusReadError : StatusEndOfFile;
        } else {
          error = b.kind == 0xF9 || b.kind == 0x01;
        }
      }
      Put(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
      const Outcome o = View();
      EXPECT_EQ(o.messages,
                error ? std::vector<std::string>{kGifError} : std::vector<std::string>{})
          << Describe(o);
      EXPECT_EQ(o.viewed, viewed) << Describe(o);
      EXPECT_EQ(o.picture, cut >= screenEnd);
      EXPECT_FALSE(o.complete);
      EXPECT_EQ(o.leftAfterRelease, 0) << Describe(o);
      if (HasFailure()) return;
    }
  }
}

constexpr UINT kCutMessage = WM_USER + 19;
std::string g_cutPath;
off_t g_cutLength = 0;

LRESULT CutterProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == kCutMessage) {
    EXPECT_EQ(::truncate(g_cutPath.c_str(), g_cutLength), 0);
  }
  return DefWindowProc(window, message, wp, lp);
}

// The file is cut after its length was measured at open, by a message that the first
// refill's pump dispatches (so the file layer has read ahead its first 16 KiB). The decode must
// then end as that of the file cut before the run does, with its message and its picture, instead
// of taking the buffer's stale bytes for the rest of the file.
TEST_F(FaultTest, AFileCutWhileItIsReadEndsAsTheFileCutBeforeTheRun) {
  GifWriter gif;
  gif.Screen({.width = 256, .height = 128, .globalTable = TestPalette(16)});
  ImageDesc image;
  image.width = 256;
  image.height = 128;
  uint32_t seed = 12345;
  for (int i = 0; i < 256 * 128; ++i) {
    seed = seed * 1103515245u + 12345u;
    image.pixels.push_back(static_cast<uint8_t>((seed >> 16) % 16));
  }
  const std::vector<uint8_t> whole = gif.Image(image).Trailer().Bytes();
  ASSERT_GT(whole.size(), 20000u);

  WNDCLASS wc = {};
  wc.lpfnWndProc = CutterProc;
  wc.hInstance = hInst;
  wc.lpszClassName = "cutter";
  ASSERT_NE(RegisterClass(&wc), 0);
  const HWND cutter = CreateWindow("cutter", "", 0, 0, 0, 10, 10, 0, 0, hInst, nullptr);
  ASSERT_NE(cutter, 0);
  g_cutPath = HostPath(kPicturePath);

  for (std::size_t cut :
       {std::size_t{16384}, std::size_t{16900}, std::size_t{19999}, whole.size() - 1}) {
    SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
    Put(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    const Outcome before = View();
    ASSERT_TRUE(before.dib);
    Put(whole);
    g_cutLength = static_cast<off_t>(cut);
    PostMessage(cutter, kCutMessage, 0, 0);
    const Outcome during = View();
    EXPECT_EQ(during.messages, before.messages) << Describe(during);
    EXPECT_EQ(during.viewed, before.viewed) << Describe(during);
    EXPECT_FALSE(during.complete);
    EXPECT_TRUE(during.dibBytes == before.dibBytes) << "the pictures differ";
    EXPECT_EQ(during.leftAfterRelease, before.leftAfterRelease);  // the cutter window alone
  }
  DestroyWindow(cutter);
}

// The BMP writer: a write that falls short or writes nothing, of the header or of the DIB,
// shows 1502 with the path, closes the file and keeps the bytes written before it.
TEST_F(FaultTest, FailingBmpWritesShowTheDiskMessage) {
  Put(EveryCreationFile());
  struct Case {
    Fault fault;
    int nth;
    std::uintmax_t size;  // bytes left in the file
  };
  const Case cases[] = {{Fault::LWrite, 1, 0}, {Fault::LWrite, 2, 14}, {Fault::ShortWrite, 1, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.fault)) + " at write " + std::to_string(c.nth));
    lstrcpy(currentFile, kPicturePath);
    ASSERT_EQ(ViewFile(), StatusOk);
    NewMessages();
    lstrcpy(workBuffer, "C:\\out.bmp");
    OFSTRUCT info;
    const HFILE file = OpenFile(workBuffer, &info, OF_CREATE);
    ASSERT_NE(file, -1);
    plat::FailNth(c.fault, c.nth);
    EXPECT_EQ(SaveAsBmp(file), 0);
    plat::ClearFaults();
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"Not enough disk space to save C:\\out.bmp"});
    EXPECT_EQ(std::filesystem::file_size(HostPath("C:\\out.bmp")), c.size);
    ReleaseAllSurfaces();
    EXPECT_EQ(plat::LiveObjectCounts()["files"], 0);
    EXPECT_EQ(plat::LiveObjectCounts()["global"], 0);
  }
}

// A host that has no memory for a bitmap's pixels (an address-space or cgroup limit; the
// sanitizer build cannot run under one) fails that creation as the budget does: the image's
// and the line's bitmaps give the decode's memory message, the saved areas of the disposal
// and the text are left out, Copy's CF_BITMAP is left out, and every reservation in the
// budget is given back. No exception leaves the API.
TEST_F(FaultTest, ABitmapTheHostCannotGiveFailsItsCreation) {
  Put(EveryCreationFile());
  const std::size_t inUse = plat::budget::InUse();
  const struct {
    const char* what;
    int nth;
    const char* message;  // nullptr: none
    bool complete;
  } cases[] = {
      {"image bitmap", 1, kNoMemory, false},
      {"line bitmap", 2, kNoMemory, false},
      {"image's saved area", 3, nullptr, true},
      {"text's saved area", 4, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plat::FailNth(Fault::BitmapMemory, c.nth);
    const Outcome o = View();
    const std::vector<std::string> expected =
        c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(o.messages, expected) << Describe(o);
    EXPECT_EQ(o.complete, c.complete) << Describe(o);
    EXPECT_TRUE(o.leftAfterDecode.empty()) << Describe(o);
    EXPECT_EQ(o.leftAfterRelease, 0) << Describe(o);
    EXPECT_EQ(plat::budget::InUse(), inUse);
  }

  lstrcpy(currentFile, kPicturePath);
  ASSERT_EQ(ViewFile(), StatusOk);
  plat::FailNth(Fault::BitmapMemory, 1);  // CopyBitmap's copy
  CopyToClipboard();
  ASSERT_TRUE(OpenClipboard(hwndMain));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
  EmptyClipboard();
  CloseClipboard();
  ReleaseAllSurfaces();
  EXPECT_EQ(plat::budget::InUse(), inUse);
}

}  // namespace

// Failing resources on the viewing path: every allocation and creation that the decode and
// the export check fails once in turn (and, in a second pass, from some call on), and the
// viewer must show the message its error path names, go on where a failure is harmless, and
// give back everything it made.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/globals.h"
#include "app_fixture.h"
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
  }

  void Put(const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteBytes(HostPath(kPicturePath), bytes));
  }

  // Views the file as the batch conversion does, makes the packed DIB, then releases all.
  Outcome View() {
    const std::size_t messagesBefore = MessageTexts().size();
    Outcome o;
    lstrcpy(currentFile, kPicturePath);
    testing::internal::CaptureStderr();  // batch mode writes each message there too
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
      GlobalFree(dib);
    }
    ReleaseAllSurfaces();
    testing::internal::GetCapturedStderr();
    int baselineTotal = 0;
    for (const auto& [kind, count] : baseline_) baselineTotal += count;
    o.leftAfterRelease = plat::TotalLeaks() - baselineTotal;
    std::vector<std::string> all = MessageTexts();
    o.messages.assign(all.begin() + static_cast<std::ptrdiff_t>(messagesBefore), all.end());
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
    const std::size_t before = MessageTexts().size();
    lstrcpy(workBuffer, "C:\\out.bmp");
    OFSTRUCT info;
    const HFILE file = OpenFile(workBuffer, &info, OF_CREATE);
    ASSERT_NE(file, -1);
    plat::FailNth(c.fault, c.nth);
    EXPECT_EQ(SaveAsBmp(file), 0);
    plat::ClearFaults();
    const std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), before + 1);
    EXPECT_EQ(texts.back(), "Not enough disk space to save C:\\out.bmp");
    EXPECT_EQ(std::filesystem::file_size(HostPath("C:\\out.bmp")), c.size);
    ReleaseAllSurfaces();
    EXPECT_EQ(plat::LiveObjectCounts()["files"], 0);
    EXPECT_EQ(plat::LiveObjectCounts()["global"], 0);
  }
}

}  // namespace

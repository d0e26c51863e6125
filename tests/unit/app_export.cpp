// The packed DIB, the clipboard copy and the BMP file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "display/display.h"
#include "export/export.h"
#include "app_fixture.h"
#include "support/child.h"
#include "support/gifwriter.h"

namespace {

using apptest::AppTest;
using apptest::BootOptions;

// Up to 8 bits the count is 2 to the power of the bit count, unless biClrUsed names a smaller
// table, as with 100 here. At 16 and 24 bits there is no table. An entry takes 4 bytes after an
// info header and 3 after a core header, so 256 entries make 1024 or 768 bytes.
TEST(AppDibColorTable, CountAndSizeByHeaderKind) {
  struct Case {
    bool core;
    int bitCount;
    DWORD clrUsed;
    int count;
    int size;
  };
  const Case cases[] = {
      {false, 1, 0, 2, 8},     {false, 4, 0, 16, 64},   {false, 8, 0, 256, 1024},
      {false, 24, 0, 0, 0},    {false, 16, 0, 0, 0},    {false, 8, 100, 100, 400},
      {true, 1, 0, 2, 6},      {true, 4, 0, 16, 48},    {true, 8, 0, 256, 768},
      {true, 24, 0, 0, 0},
  };
  for (const Case& c : cases) {
    BITMAPINFOHEADER info = {};
    BITMAPCOREHEADER core = {};
    const void* header = nullptr;
    // The functions get an untyped pointer, so the size in the first field, 12 or 40, is what
    // tells the two headers apart.
    if (c.core) {
      core.bcSize = 12;
      core.bcBitCount = static_cast<WORD>(c.bitCount);
      header = &core;
    } else {
      info.biSize = 40;
      info.biBitCount = static_cast<WORD>(c.bitCount);
      info.biClrUsed = c.clrUsed;
      header = &info;
    }
    EXPECT_EQ(DibColorCount(header), c.count) << c.core << " " << c.bitCount;
    EXPECT_EQ(DibColorTableSize(header), c.size) << c.core << " " << c.bitCount;
  }
}

TEST(AppDibImageSize, RowsArePaddedToFourBytes) {
  EXPECT_EQ(DibImageSize(4, 13, 10), 80u);   // 7 bytes a row become 8
  EXPECT_EQ(DibImageSize(24, 3, 2), 24u);    // 9 become 12
  // 33 bits need 5 bytes, which become 8.
  EXPECT_EQ(DibImageSize(1, 33, 1), 8u);
  // 320 is already a multiple of four, so nothing is added to the 320 * 200 bytes.
  EXPECT_EQ(DibImageSize(8, 320, 200), 64000u);
}

class AppExportTest : public AppTest {
 protected:
  // A picture of the given size drawn in colour stripes, as a decode leaves it: hbmImage
  // selected nowhere, and the global palette.
  void MakePicture(int width, int height) {
    MakePictureBy(width, height, [&](HDC dc) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, y == height - 1 ? kBottom : kOther);
      }
    });
  }
  // The same, drawn by paint(dc) into the bitmap selected there.
  template <typename Paint>
  void MakePictureBy(int width, int height, Paint paint) {
    DisplaySurfaces.screenWidth = static_cast<std::uint16_t>(width);
    DisplaySurfaces.screenHeight = static_cast<std::uint16_t>(height);
    const HDC screen = GetDC(0);
    DisplaySurfaces.hbmImage = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(0, screen);
    ASSERT_NE(DisplaySurfaces.hbmImage, 0);
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, DisplaySurfaces.hbmImage);
    paint(dc);
    SelectObject(dc, old);
    DeleteDC(dc);

    struct {
      WORD version, count;
      PALETTEENTRY entries[2];
    } pal = {0x300, 2, {{0xFF, 0x20, 0x10, 0}, {0x20, 0x40, 0x80, 0}}};
    DisplaySurfaces.hpalGlobal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&pal));
  }
  std::vector<std::uint8_t> SaveTo(const std::string& dosPath, int* result) {
    CopyText(workBuffer, kWorkBufferSize, dosPath.c_str());
    OFSTRUCT info;
    const HFILE file = OpenFile(workBuffer, &info, OF_CREATE);
    EXPECT_NE(file, -1);
    *result = SaveAsBmp(file);
    return qwtest::ReadBytes(HostPath(dosPath));
  }
  // The names in the root of C:.
  std::vector<std::string> NamesOnC() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static DWORD Dword(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
  }
  static constexpr COLORREF kBottom = RGB(0xFF, 0x20, 0x10);
  static constexpr COLORREF kOther = RGB(0x20, 0x40, 0x80);
};

TEST_F(AppExportTest, NoPictureGivesNoDib) { EXPECT_EQ(MakePackedDib(), 0); }

TEST_F(AppExportTest, PackedDibOfATrueColourDisplay) {
  MakePicture(13, 10);
  const HGLOBAL dib = MakePackedDib();
  ASSERT_NE(dib, 0);
  const auto* block = static_cast<const BYTE*>(GlobalLock(dib));
  const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(block);
  EXPECT_EQ(info->biSize, 40u);
  EXPECT_EQ(info->biWidth, 13);
  EXPECT_EQ(info->biHeight, 10);
  EXPECT_EQ(info->biPlanes, 1);
  EXPECT_EQ(info->biBitCount, 24);
  EXPECT_EQ(info->biCompression, BI_RGB);
  EXPECT_EQ(info->biSizeImage, 40u * 10);  // 39 bytes a row padded to 40
  // At least, not exactly: the memory manager may round the block up. 40 bytes are the header and
  // 400 the ten padded rows; a 24-bit DIB has no colour table.
  EXPECT_GE(GlobalSize(dib), 40u + 400u);
  // Rows are bottom-up: the first pixel of the bits is the picture's bottom-left one.
  const BYTE* bits = block + 40;
  // A pixel is stored blue, green, red, so the bottom row starts with 0x10, 0x20, 0xFF. Byte 42 is
  // the red of the first pixel one row up, 0x20 in the other colour.
  EXPECT_EQ(bits[0], GetBValue(kBottom));
  EXPECT_EQ(bits[1], GetGValue(kBottom));
  EXPECT_EQ(bits[2], GetRValue(kBottom));
  EXPECT_EQ(bits[40 + 2], GetRValue(kOther));
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST_F(AppExportTest, SixteenBitDisplayGivesMessageAndNoDib) {
  BootOptions options;
  options.depth = 16;
  // Boots again with the wanted depth, and before MakePicture, because the bitmap takes its format
  // from the screen.
  Boot(options);
  MakePicture(4, 4);
  EXPECT_EQ(MakePackedDib(), 0);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"Video Driver uses more than 256 colors -\ncannot create bitmap"});
}

TEST_F(AppExportTest, PaletteDisplayHasAFullColourTable) {
  BootOptions options;
  options.depth = 8;
  Boot(options);
  MakePicture(320, 200);
  int result = 0;
  const auto bytes = SaveTo("C:\\pal.bmp", &result);
  ASSERT_EQ(result, 1);
  ASSERT_GE(bytes.size(), 1078u);
  // The table has 256 entries although the picture uses two colours and its palette holds two.
  EXPECT_EQ(Dword(bytes, 10), 1078u);  // 14 + 40 + 256 entries of 4 bytes
  EXPECT_EQ(Dword(bytes, 2), bytes.size());
}

TEST_F(AppExportTest, BmpFileOfATrueColourDisplay) {
  MakePicture(13, 10);
  int result = 0;
  const auto bytes = SaveTo("C:\\out.bmp", &result);
  EXPECT_EQ(result, 1);
  // 54 bytes are the 14 of the file header and the 40 of the info header; the bits follow
  // directly.
  ASSERT_GE(bytes.size(), 54u + 400u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(Dword(bytes, 10), 54u);
  // The memory manager rounds blocks to 32 bytes and the whole block is written, so the
  // file is 14 bytes longer than a multiple of 32, and bfSize says so.
  EXPECT_EQ(Dword(bytes, 2), bytes.size());
  // The DIB needs 440 bytes, which round up to 448, so the file would be 462 bytes long.
  EXPECT_EQ((bytes.size() - 14) % 32, 0u);
  EXPECT_EQ(Dword(bytes, 6), 0u);  // both reserved words
  EXPECT_TRUE(MessageTexts().empty());
}

// A BMP of several bands of rows is the file header and then the packed DIB's block byte for
// byte, at true colour and on a palette display, with rows that differ from band to band.
TEST_F(AppExportTest, ABmpOfManyBandsIsTheFileHeaderAndThePackedDib) {
  for (int depth : {24, 8}) {
    SCOPED_TRACE(depth);
    BootOptions options;
    options.depth = depth;
    Boot(options);
    constexpr int kW = 1500, kH = 700;  // at 24 bits 4500 bytes a row, 3 MB in all
    MakePictureBy(kW, kH, [&](HDC dc) {
      for (int y = 0; y < kH; ++y) {
        const HBRUSH brush = CreateSolidBrush(y % 7 == 0 || y == kH - 1 ? kBottom : kOther);
        const RECT r = {0, y, kW - y % 5, y + 1};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
      }
    });

    int result = 0;
    const auto bytes = SaveTo("C:\\bands.bmp", &result);
    ASSERT_EQ(result, 1);
    const HGLOBAL dib = MakePackedDib();
    ASSERT_NE(dib, 0);
    const auto* block = static_cast<const BYTE*>(GlobalLock(dib));
    const std::vector<std::uint8_t> want(block, block + GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalFree(dib);
    ASSERT_EQ(bytes.size(), 14 + want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin() + 14));
    EXPECT_EQ(Dword(bytes, 2), bytes.size());
    EXPECT_TRUE(MessageTexts().empty());
  }
}

TEST_F(AppExportTest, ShortWriteShowsTheDiskMessageWithThePath) {
  MakePicture(13, 10);
  for (int failingWrite : {1, 2}) {  // the file header, then the DIB
    // Armed anew for each run, so that one run fails at its first write and the next at its
    // second. Each gives one message, which makes two at the end.
    plat::FailNth(plat::Fault::ShortWrite, failingWrite);
    int result = -1;
    SaveTo("C:\\full.bmp", &result);
    EXPECT_EQ(result, 0) << failingWrite;
  }
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Not enough disk space to save C:\\full.bmp",
                                                      "Not enough disk space to save C:\\full.bmp"}));
}

TEST_F(AppExportTest, NoPictureLeavesAnEmptyFileAndNoMessage) {
  int result = -1;
  // SaveTo creates the file before SaveAsBmp finds that there is no picture, so an empty file
  // remains. WriteBmpFile, tested below, leaves an existing file alone in that case.
  const auto bytes = SaveTo("C:\\empty.bmp", &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(std::filesystem::exists(HostPath("C:\\empty.bmp")));
  EXPECT_TRUE(MessageTexts().empty());
}

// What a safe write leaves in C:\ after trying to replace old.bmp.
struct SafeWriteCase {
  const char* what;
  bool picture;
  int depth;
  plat::Fault fault;  // Fault::Count: none
  // Counted from 1; 0 goes with Fault::Count, where nothing is armed.
  int failingCall;
  int result;
  const char* message;  // "" for none
};

TEST_F(AppExportTest, SafeWriteReplacesTheFileOnlyWithAWholeBmp) {
  const std::string path = "C:\\old.bmp";
  const SafeWriteCase cases[] = {
      {"whole", true, 24, plat::Fault::Count, 0, 1, ""},
      {"header write short", true, 24, plat::Fault::ShortWrite, 1, 0,
       "Not enough disk space to save C:\\old.bmp"},
      {"dib write fails", true, 24, plat::Fault::LWrite, 2, 0,
       "Not enough disk space to save C:\\old.bmp"},
      {"no picture", false, 24, plat::Fault::Count, 0, 0, ""},
      {"16-bit display", true, 16, plat::Fault::Count, 0, 0,
       "Video Driver uses more than 256 colors -\ncannot create bitmap"},
      {"no file can be made", true, 24, plat::Fault::OpenFile, 2, 0,
       "Unable to Create File C:\\old.bmp"},
  };
  for (const SafeWriteCase& c : cases) {
    BootOptions options;
    options.depth = c.depth;
    Boot(options);
    if (c.picture) MakePicture(13, 10);
    qwtest::WriteBytes(HostPath(path), {'o', 'l', 'd'});
    if (c.fault != plat::Fault::Count) plat::FailNth(c.fault, c.failingCall);
    CopyText(workBuffer, kWorkBufferSize, path.c_str());
    EXPECT_EQ(WriteBmpFile(workBuffer), c.result) << c.what;
    plat::ClearFaults();

    const auto bytes = qwtest::ReadBytes(HostPath(path));
    if (c.result == 1) {
      ASSERT_GE(bytes.size(), 54u) << c.what;
      EXPECT_EQ(bytes[0], 'B');
      EXPECT_EQ(Dword(bytes, 2), bytes.size()) << c.what;
    } else {
      EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'o', 'l', 'd'})) << c.what;
    }
    // The temporary file is gone whatever happened: only old.bmp is left.
    EXPECT_EQ(NamesOnC(), std::vector<std::string>{"old.bmp"}) << c.what;
    const auto texts = MessageTexts();
    EXPECT_EQ(texts, c.message[0] == '\0' ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.message})
        << c.what;
  }
}

// A disk that fills while the BMP is written (here a file-size limit) fails the save, whether
// the write that hands the file layer's held bytes over meets it or only the close: the old
// file stays, the temporary one goes, and the disk message names the file.
TEST_F(AppExportTest, ADiskThatFillsFailsTheSaveAtTheWriteOrAtTheClose) {
  const struct {
    const char* name;
    int width, height;
    rlim_t limit;
    int writes;  // the _lwrite calls made: the save stops at the one that failed
  } cases[] = {
      // The limit leaves room for the run's trace, which the messages are read from.
      // 120 KB of pixels: the first 32 KB piece goes to the host with the header, below the
      // limit; the second meets it, and the save stops there.
      {"in a write", 200, 200, 40000, 3},
      // About 20 KB in one piece: the host is given the bytes up to their last 4 KB boundary
      // (16384, below the limit), and the rest is held until the close, which meets it.
      {"at the close", 82, 82, 20000, 2},
  };
  const std::string path = "C:\\old.bmp";
  for (const auto& c : cases) {
    Boot(BootOptions{});
    MakePicture(c.width, c.height);
    qwtest::WriteBytes(HostPath(path), {'o', 'l', 'd'});
    // The exit status names the first step that went otherwise.
    const int failedStep = qwtest::RunWithFileSizeLimit(c.limit, [&] {
      CopyText(workBuffer, kWorkBufferSize, path.c_str());
      const int before = plat::CallCount(plat::Fault::LWrite);
      if (WriteBmpFile(workBuffer) != 0) return 1;
      if (plat::CallCount(plat::Fault::LWrite) - before != c.writes) return 2;
      return MessageTexts() == std::vector<std::string>{"Not enough disk space to save C:\\old.bmp"}
                 ? 0
                 : 3;
    });
    EXPECT_EQ(failedStep, 0) << c.name;
    EXPECT_EQ(qwtest::ReadBytes(HostPath(path)), (std::vector<std::uint8_t>{'o', 'l', 'd'}))
        << c.name;
    EXPECT_EQ(NamesOnC(), std::vector<std::string>{"old.bmp"}) << c.name;
  }
}

TEST_F(AppExportTest, SafeWriteOverADirectoryOrIntoAMissingOneCannotCreateTheFile) {
  MakePicture(13, 10);
  std::filesystem::create_directory(HostPath("C:\\taken.bmp"));
  for (const char* path : {"C:\\taken.bmp", "C:\\missing\\out.bmp"}) {
    CopyText(workBuffer, kWorkBufferSize, path);
    EXPECT_EQ(WriteBmpFile(workBuffer), 0) << path;
  }
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Unable to Create File C:\\taken.bmp",
                                                      "Unable to Create File C:\\missing\\out.bmp"}));
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("C:\\taken.bmp")));
  EXPECT_EQ(NamesOnC(), std::vector<std::string>{"taken.bmp"});
}

// A target this user may not write (checked as nobody: root may write every file) is refused
// as a file that cannot be created, before anything is written, and stays as it was.
TEST_F(AppExportTest, SafeWriteRefusesATargetThisUserMayNotWrite) {
  if (!qwtest::CanActAsAnotherUser()) GTEST_SKIP() << qwtest::kNeedsRoot;
  MakePicture(13, 10);
  for (const std::string& dir : {temp_.path(), drive_}) ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(tracePath_.c_str(), 0666), 0);
  struct Case {
    const char* path;
    mode_t mode;
    bool nobodyOwns;
  };
  const Case cases[] = {{"C:\\readonly.bmp", 0444, true}, {"C:\\theirs.bmp", 0644, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string host = HostPath(c.path);
    qwtest::WriteBytes(host, {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(host.c_str(), c.mode), 0);
    if (c.nobodyOwns) {
      ASSERT_EQ(::chown(host.c_str(), qwtest::kNobody, qwtest::kNobody), 0);
    }
    const std::string expected = std::string("Unable to Create File ") + c.path;
    const std::size_t shownBefore = MessageTexts().size();
    const int status = qwtest::RunInChild(
        [&] {
          CopyText(workBuffer, kWorkBufferSize, c.path);
          if (WriteBmpFile(workBuffer) != 0) return 1;
          const auto texts = MessageTexts();
          return texts.size() == shownBefore + 1 && texts.back() == expected ? 0 : 2;
        },
        true);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: not the message";
    EXPECT_EQ(qwtest::ReadBytes(host), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  }
  EXPECT_EQ(NamesOnC(), (std::vector<std::string>{"readonly.bmp", "theirs.bmp"}));
}

// A FIFO with a reader is written as a stream when devices are asked for (the batch OUT), and
// refused otherwise (the Save dialog); one nobody reads is refused either way; none of them is
// ever replaced by a file.
TEST_F(AppExportTest, ADeviceIsStreamedOnlyWhenAskedAndNeverReplaced) {
  MakePicture(13, 10);
  const std::string fifo = HostPath("C:\\pipe.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    bool reader;
    BOOL toDevice;
    int result;
  };
  const Case cases[] = {{true, TRUE, 1}, {true, FALSE, 0}, {false, TRUE, 0}, {false, FALSE, 0}};
  qwtest::HangGuard guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reader) + " " + std::to_string(c.toDevice));
    const int reader = c.reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    ASSERT_EQ(reader >= 0, c.reader);
    const std::size_t shownBefore = MessageTexts().size();
    CopyText(workBuffer, kWorkBufferSize, "C:\\pipe.bmp");
    EXPECT_EQ(WriteBmpFile(workBuffer, c.toDevice), c.result);
    const auto texts = MessageTexts();
    if (c.result == 1) {
      EXPECT_EQ(texts.size(), shownBefore);
      std::vector<std::uint8_t> bytes(4096);
      const ssize_t got = ::read(reader, bytes.data(), bytes.size());
      ASSERT_GE(got, 54);
      bytes.resize(static_cast<std::size_t>(got));
      EXPECT_EQ(bytes[0], 'B');
      EXPECT_EQ(Dword(bytes, 2), bytes.size()) << "the whole BMP reached the reader";
    } else {
      ASSERT_EQ(texts.size(), shownBefore + 1);
      EXPECT_EQ(texts.back(), "Unable to Create File C:\\pipe.bmp");
      if (c.reader) {
        char byte = 0;
        EXPECT_LE(::read(reader, &byte, 1), 0) << "a refused save wrote to the pipe";
      }
    }
    if (reader >= 0) ::close(reader);
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(NamesOnC(), std::vector<std::string>{"pipe.bmp"});
  }
}

// A signal while the BMP is written removes the temporary file and ends the program by that
// signal; the file it was to replace stays as it was.
TEST_F(AppExportTest, ASignalDuringASaveLeavesNoTemporaryFile) {
  MakePicture(13, 10);
  qwtest::WriteBytes(HostPath("C:\\old.bmp"), {'o', 'l', 'd'});
  const int status = qwtest::RunInChild([&] {
    plat::FailNth(plat::Fault::SignalInSave, 2);  // inside the write of the DIB
    CopyText(workBuffer, kWorkBufferSize, "C:\\old.bmp");
    WriteBmpFile(workBuffer);
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(NamesOnC(), std::vector<std::string>{"old.bmp"});
  EXPECT_EQ(qwtest::ReadBytes(HostPath("C:\\old.bmp")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST_F(AppExportTest, WriteHugeWritesInPiecesOf32768) {
  struct Case {
    DWORD count;
    int writes;
  };
  // 32769 bytes are one full piece and one byte. 100000 are three pieces, 98304 bytes, and a last
  // one of 1696. A count of 0 still makes one write call.
  const Case cases[] = {{32768, 1}, {32769, 2}, {65536, 2}, {100000, 4}, {0, 1}};
  std::vector<BYTE> data(100000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  for (const Case& c : cases) {
    OFSTRUCT info;
    // OF_CREATE empties the file, so the case with no bytes does not find the 100000 of the case
    // before it.
    const HFILE file = OpenFile("C:\\huge.bin", &info, OF_CREATE);
    ASSERT_NE(file, -1);
    // The counter keeps running through the test, so the calls of one case are a difference.
    const int before = plat::CallCount(plat::Fault::LWrite);
    EXPECT_EQ(WriteHuge(file, data.data(), c.count), c.count);
    EXPECT_EQ(plat::CallCount(plat::Fault::LWrite) - before, c.writes) << c.count;
    _lclose(file);
    const auto written = qwtest::ReadBytes(HostPath("C:\\huge.bin"));
    EXPECT_EQ(written, std::vector<std::uint8_t>(data.begin(), data.begin() + c.count));
  }
}

TEST_F(AppExportTest, WriteHugeStopsAtTheFirstShortWrite) {
  // 65546 bytes would take three pieces. The second is cut short, so the third must not be tried,
  // and the result is 0 and not the number of bytes already written.
  std::vector<BYTE> data(65536 + 10);
  OFSTRUCT info;
  const HFILE file = OpenFile("C:\\huge.bin", &info, OF_CREATE);
  ASSERT_NE(file, -1);
  plat::FailNth(plat::Fault::ShortWrite, 2);
  const int before = plat::CallCount(plat::Fault::LWrite);
  EXPECT_EQ(WriteHuge(file, data.data(), static_cast<DWORD>(data.size())), 0u);
  EXPECT_EQ(plat::CallCount(plat::Fault::LWrite) - before, 2);
  _lclose(file);
}

TEST_F(AppExportTest, ClipboardGetsBitmapDibAndPalette) {
  MakePicture(8, 8);
  CopyToClipboard();
  ASSERT_TRUE(OpenClipboard(hwndMain));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
  const HPALETTE copy = GetClipboardData(CF_PALETTE);
  // The clipboard must hold a palette of its own, because the viewer deletes hpalGlobal along with
  // the picture. Entry 1 shows that the colours were copied too.
  EXPECT_NE(copy, DisplaySurfaces.hpalGlobal);
  PALETTEENTRY entry = {};
  EXPECT_EQ(GetPaletteEntries(copy, 1, 1, &entry), 1u);
  EXPECT_EQ(entry.peBlue, 0x80);
  CloseClipboard();
  // The copies outlive the picture.
  DeleteObject(DisplaySurfaces.hbmImage);
  DeleteObject(DisplaySurfaces.hpalGlobal);
  // Clears the handles deleted just above, so that later cleanup does not delete them a second
  // time.
  DisplaySurfaces = {};
  ASSERT_TRUE(OpenClipboard(hwndMain));
  const HGLOBAL dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, 0);
  const auto* info = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
  EXPECT_EQ(info->biWidth, 8);
  GlobalUnlock(dib);
  CloseClipboard();
}

// A Copy with no picture to export (it was deleted for the next file) leaves the clipboard
// as it was: the user keeps the earlier copy.
TEST_F(AppExportTest, CopyWithoutAPictureKeepsWhatTheClipboardHeld) {
  MakePicture(13, 10);
  CopyToClipboard();
  ReleaseAllSurfaces();
  // The second copy has to find that there is no picture before it empties the clipboard, or the
  // three formats of the first would be lost.
  CopyToClipboard();
  ASSERT_TRUE(OpenClipboard(hwndMain));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
  CloseClipboard();
}

TEST_F(AppExportTest, ClipboardWithoutAGlobalTableOffersNoPalette) {
  MakePicture(8, 8);
  DeleteObject(DisplaySurfaces.hpalGlobal);
  // The handle is set to 0 after the delete, since 0 is how CopyToClipboard knows that there is no
  // global palette. The bitmap and the DIB are still offered.
  DisplaySurfaces.hpalGlobal = 0;
  CopyToClipboard();
  ASSERT_TRUE(OpenClipboard(hwndMain));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_PALETTE));
  CloseClipboard();
}

// A picture whose 24-bit DIB is more than 32 bits can count (65535 x 21846: 4 GiB and 128
// KiB, which wrapped to 128 KiB): no packed DIB, no BMP, no temporary file, the old file
// kept; Copy offers what can still be made and never a CF_DIB. The viewer says nothing (no
// packed DIB is as much memory as there is); a batch run says why, naming the size. The
// picture's bitmap is a byte a pixel and is only made, never drawn: the budget refuses its
// copy for CF_BITMAP, which would have to touch every pixel.
class AppHugeExportTest : public AppExportTest {
 protected:
  void MakeHugePicture(bool batch) {
    BootOptions options;
    options.memoryBudget = std::size_t{2} << 30;
    if (batch) options.batchOutput = "C:\\out.bmp";
    Boot(options);
    const HDC screen = GetDC(0);
    DisplaySurfaces.hbmImage = CreateCompatibleBitmap(screen, 65535, 21846);
    ReleaseDC(0, screen);
    ASSERT_NE(DisplaySurfaces.hbmImage, 0);
    struct {
      WORD version, count;
      PALETTEENTRY entries[2];
    } pal = {0x300, 2, {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}}};
    DisplaySurfaces.hpalGlobal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&pal));
  }
};

TEST_F(AppHugeExportTest, SaveAsWritesNothingAndKeepsTheOldFile) {
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "viewer");
    MakeHugePicture(batch);
    qwtest::WriteBytes(HostPath("C:\\old.bmp"), {'o', 'l', 'd'});
    CopyText(workBuffer, kWorkBufferSize, "C:\\old.bmp");
    EXPECT_EQ(WriteBmpFile(workBuffer), 0);
    EXPECT_EQ(qwtest::ReadBytes(HostPath("C:\\old.bmp")),
              (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(NamesOnC(), std::vector<std::string>{"old.bmp"});
    EXPECT_EQ(MakePackedDib(), 0);
    const std::vector<std::string> said =
        batch ? std::vector<std::string>{"the picture of 65535x21846 pixels is too large for a "
                                         "BMP file"}
              : std::vector<std::string>{};
    EXPECT_EQ(MessageTexts(), said);
    ReleaseAllSurfaces();
  }
}

TEST_F(AppHugeExportTest, CopyOffersThePaletteAndNoDib) {
  MakeHugePicture(false);
  CopyToClipboard();
  ASSERT_TRUE(OpenClipboard(hwndMain));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));  // the budget has no room for a copy
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
  CloseClipboard();
  EXPECT_TRUE(MessageTexts().empty());
  ReleaseAllSurfaces();
}

}  // namespace

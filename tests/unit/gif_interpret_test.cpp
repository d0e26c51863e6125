// The stream interpreter: results and messages for every way a stream ends, the blocks it
// skips, disposal, plain text, and the waits after a frame on the virtual clock.
#include "gif_fixture.h"

namespace giftest {
namespace {

using InterpretTest = GifFixture;
using qwtest::ControlExt;
using qwtest::GifWriter;
using qwtest::ImageDesc;

// MessageTexts is compared with this as a whole string, so the trailing space matters.
const std::string kGifError = "Gif File error! ";

// Builds an image whose indices depend on `seed` alone, so a test can make the same pixels again
// to check them. It has no local table: `colours` must not exceed the size of the table the image
// will be shown with.
ImageDesc Img(std::uint16_t left, std::uint16_t top, std::uint16_t w, std::uint16_t h,
              std::uint32_t seed, int colours = 16) {
  ImageDesc img;
  img.left = left;
  img.top = top;
  img.width = w;
  img.height = h;
  img.pixels = RandomIndices(std::size_t{w} * h, colours, seed);
  return img;
}

// Disposal 2 restores the background and 3 the previous picture. The delay is in hundredths of a
// second, so 250 means 2500 ms.
ControlExt Gce(int disposal, std::uint16_t delay = 0, bool userInput = false) {
  ControlExt c;
  c.disposal = disposal;
  c.delay = delay;
  c.userInput = userInput;
  return c;
}

TEST_F(InterpretTest, HeaderScreenAndTrailerPaintTheBackground) {
  EXPECT_EQ(RunStream(GifWriter().Screen(Screen(6, 5, 16, 9)).Trailer()), StatusDone);
  const std::uint32_t background = ToRgb(qwtest::TestPalette(16)[9]);
  // No image was drawn, so each pixel has to show entry 9 of the global table.
  for (std::uint32_t rgb : Picture().pixels) ASSERT_EQ(rgb, background);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_TRUE(SaveAndCopyEnabled());
}

TEST_F(InterpretTest, ResultsAndMessagesOfEveryEnding) {
  const auto image = Img(0, 0, 8, 8, 1);
  auto badCodeSize = image;
  // The raw bytes are the minimum code size 10, a sub-block of length 1 with one data byte, and
  // the 0 that ends the data.
  badCodeSize.rawData = std::vector<std::uint8_t>{10, 1, 0, 0};
  auto overflow = image;
  overflow.lzw.minCodeSize = 2;
  // With a minimum code size of 2 the literals are 0 to 3, clear is 4 and end is 5, so table
  // strings start at 6. Codes 7 and 6 arrive here before anything has defined them.
  overflow.lzw.codes = {qwtest::kClearCode, 7, 6, 7, 6, qwtest::kEndCode};
  ControlExt wrongSize = Gce(0);
  // A control block has a size of 4 and a plain text block one of 12; the 5 here and the 11 below
  // are both wrong.
  wrongSize.blockSize = 5;
  qwtest::PlainTextExt wrongText;
  wrongText.blockSize = 11;
  const auto withImage = GifWriter().Screen(Screen(8, 8, 16)).Image(image);
  // This is the offset of the first byte after the image, from which the cuts below are counted. A
  // cut at +6 leaves the separator and five of nine descriptor bytes. A cut at +20 passes the 10
  // bytes of separator and descriptor and falls in the image data.
  const std::size_t imageEnd = withImage.Bytes().size();
  // The status and the message box are checked apart because they do not go together: a control
  // block of the wrong size shows the box yet returns StatusDone. The builder's methods change the
  // writer they are called on, so each case starts from a copy of `withImage`.
  const struct {
    const char* what;
    GifWriter gif;
    DecodeStatus result;
    bool gifError;
  } cases[] = {
      {"wrong version", GifWriter("88a").Screen(Screen(8, 8, 16)).Trailer(), StatusReadError, true},
      {"header cut short", GifWriter().Screen(Screen(8, 8, 16)).TruncateAt(10), StatusReadError,
       true},
      {"byte 0 where a block starts", GifWriter(withImage).Raw({0x00}).Image(image).Trailer(),
       StatusDone, false},
      {"file ends between blocks", GifWriter(withImage), StatusDone, false},
      {"control block of size 5", GifWriter(withImage).Control(wrongSize).Image(image).Trailer(),
       StatusDone, true},
      {"plain text block of size 11", GifWriter(withImage).PlainText(wrongText).Trailer(),
       StatusDone, true},
      {"comment cut short",
       GifWriter(withImage).Comment(std::string(300, 'c')).TruncateAt(imageEnd + 100), StatusDone,
       false},
      {"descriptor cut short", GifWriter(withImage).Image(image).TruncateAt(imageEnd + 6),
       StatusReadError, true},
      {"image data cut short", GifWriter(withImage).Image(image).TruncateAt(imageEnd + 20),
       StatusEndOfFile, true},
      {"minimum code size 10", GifWriter().Screen(Screen(8, 8, 16)).Image(badCodeSize).Trailer(),
       StatusNoMemory, true},
      {"string stack overflow", GifWriter().Screen(Screen(8, 8, 16)).Image(overflow).Trailer(),
       StatusTableOverflow, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh platform per case keeps the messages and menu state of one case out of the checks of
    // the next.
    Restart();
    EXPECT_EQ(RunStream(c.gif), c.result);
    // Comparing the whole list also fails when the same error is reported twice.
    EXPECT_EQ(MessageTexts(),
              c.gifError ? std::vector<std::string>{kGifError} : std::vector<std::string>{});
    // Only a stream that reaches its trailer can be saved or copied.
    EXPECT_FALSE(SaveAndCopyEnabled());
  }
}

TEST_F(InterpretTest, SurfacesThatCannotBeMadeAreReported) {
  // The fault is set after SetUp has made the window, so it hits the first compatible bitmap that
  // the decode asks for. RunStream still checks that whatever was made before the failure is
  // released.
  plat::FailNth(plat::Fault::CreateCompatibleBitmap, 1);
  EXPECT_EQ(RunStream(GifWriter().Screen(Screen(8, 8, 16)).Image(Img(0, 0, 8, 8, 1)).Trailer()),
            StatusReadError);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Not Enough Free Global Memory to Display! "});
}

TEST_F(InterpretTest, SkippedExtensionsAndSeveralImagesMatchGiflib) {
  // The comment is split into sub-blocks of uneven sizes, including the smallest and the largest
  // possible, so skipping has to follow the length bytes. The application block asks for endless
  // looping, yet the stream is expected to be played once and to end at its trailer.
  ExpectMatchesGiflib(GifWriter()
                          .Screen(Screen(20, 12, 16, 3))
                          .Comment(std::string(600, 'x'), {1, 255, 7})
                          .Image(Img(2, 1, 10, 6, 1))
                          .Application("NETSCAPE", "2.0", {1, 0, 0})
                          .Image(Img(8, 5, 12, 7, 2))
                          .Trailer());
}

TEST_F(InterpretTest, DisposalToBackgroundAndToPreviousMatchGiflib) {
  auto interlaced = Img(4, 2, 9, 7, 5);
  interlaced.interlace = true;
  // A control block applies to the one image after it, so the last image, which has none, must not
  // inherit disposal 3. The interlaced image overlaps the area just cleared to the background, and
  // restoring it has to bring that cleared area back, not the first image.
  ExpectMatchesGiflib(GifWriter()
                          .Screen(Screen(24, 16, 16, 6))
                          .Image(Img(0, 0, 24, 16, 1))
                          .Control(Gce(2))
                          .Image(Img(2, 2, 8, 5, 2))
                          .Control(Gce(3))
                          .Image(interlaced)
                          .Control(Gce(3))
                          .Image(Img(10, 8, 14, 8, 4))
                          .Image(Img(20, 0, 4, 4, 6))
                          .Trailer());
}

TEST_F(InterpretTest, ImagesReachingPastTheScreenAreClippedAtEveryDepth) {
  for (int colours : {256, 16, 2}) {
    SCOPED_TRACE(colours);
    Restart();
    // Rows 6 to 14 are addressed on a screen of 10, so image rows 0 to 3 are visible. Interlacing
    // sends row 8 second and row 3 seventh: a row below the screen comes before visible ones, and
    // decoding cannot stop at the first clipped row.
    auto interlaced = Img(1, 6, 5, 9, 3, colours);
    interlaced.interlace = true;
    // The first image loses the last five of its nine columns. The second is 25 pixels wide, more
    // than the whole 10-pixel screen line, so the excess has to be dropped without shifting the
    // next row.
    ExpectMatchesGiflib(GifWriter()
                            .Screen(Screen(10, 10, colours))
                            .Image(Img(6, 3, 9, 4, 1, colours))
                            .Image(Img(0, 0, 25, 2, 2, colours))
                            .Image(interlaced)
                            .Trailer());
  }
}

TEST_F(InterpretTest, TransparencyOverEarlierImagesMatchesGiflib) {
  for (int colours : {256, 16, 2}) {
    SCOPED_TRACE(colours);
    Restart();
    ControlExt t = Gce(0);
    t.transparent = true;
    // Index 3 does not exist in a 2-colour table, hence 1 there. For the larger tables the upper
    // image uses indices below 5, so that the transparent index is likely to turn up among its 60
    // pixels; among 256 values it could easily be absent.
    t.transparentIndex = colours == 2 ? 1 : 3;
    ExpectMatchesGiflib(GifWriter()
                            .Screen(Screen(16, 8, colours, 1))
                            .Image(Img(0, 0, 16, 8, 1, colours))
                            .Control(t)
                            .Image(Img(3, 1, 10, 6, 2, colours > 4 ? 5 : colours))
                            .Trailer());
  }
}

TEST_F(InterpretTest, LocalTablesLargerThanTheScreensShowTheirColours) {
  // Local tables smaller and larger than the screen's: a 2-colour screen has a 1-bit LineDib
  // that a 256-colour local table must not overflow, and whose colours it must still show.
  {
    // The last image has no local table and comes after the line has been made deeper, so it also
    // checks the return to the 2-colour global table.
    auto big = Img(0, 0, 16, 16, 1, 256);
    big.localTable = qwtest::TestPalette(256, 9);
    auto small = Img(4, 4, 8, 8, 2, 4);
    small.localTable = qwtest::TestPalette(4, 3);
    ExpectMatchesGiflib(GifWriter()
                            .Screen(Screen(16, 16, 2))
                            .Image(big)
                            .Image(small)
                            .Image(Img(12, 0, 4, 4, 3, 2))
                            .Trailer());
  }
}

// Local tables of every size after one another: each image shows the colours of its own
// table, whatever the sizes of the tables before it, also when a table is larger than the
// one the line was made for but still fits it. Exact at 24 bits; at 8 bits the palette
// device may shift a colour, but never to black.
TEST_F(InterpretTest, LocalTablesThatGrowShrinkAndGrowShowTheirOwnColours) {
  // An image of rows `top`.. `top + 2` in all `colours` colours of a local table (none: 0).
  const auto band = [](std::uint16_t top, int colours, std::uint32_t seed, int local = -1) {
    // `seed` picks both the pixels and the table, so bands with different seeds have different
    // colours for the same index. A negative `local` means a table of exactly `colours` entries.
    auto img = Img(0, top, 24, 3, seed, colours);
    if (local != 0) img.localTable = qwtest::TestPalette(local < 0 ? colours : local, seed);
    return img;
  };
  GifWriter noGlobal;
  qwtest::ScreenDesc sized;
  sized.width = 24;
  sized.height = 6;
  // Four colours already give a 4-bit line with room for 16. The 16-colour local table therefore
  // fits without a new line, although it has more colours than the line was made for.
  sized.sizeField = 1;  // a 4-colour line, no global table
  noGlobal.Screen(sized).Image(band(0, 16, 3)).Image(band(3, 4, 4)).Trailer();
  qwtest::ControlExt transparent;
  transparent.transparent = true;
  transparent.transparentIndex = 0;
  auto under = band(0, 16, 5);
  auto over = band(0, 16, 6, 0);
  // `over` is built without a table and given this one because its own seed would have produced
  // other colours.
  over.localTable = under.localTable;  // the colour shown beneath is one of this table's
  const struct {
    const char* what;
    GifWriter gif;
  } cases[] = {
      {"global 8, locals 16, 4, 16, then the global table",
       GifWriter().Screen(Screen(24, 12, 8)).Image(band(0, 16, 1)).Image(band(3, 4, 2))
           .Image(band(6, 16, 3)).Image(band(9, 8, 4, 0)).Trailer()},
      {"global 8, locals 64 and 128",
       GifWriter().Screen(Screen(24, 6, 8)).Image(band(0, 64, 5)).Image(band(3, 128, 6))
           .Trailer()},
      {"global 32, local 256", GifWriter().Screen(Screen(24, 3, 32)).Image(band(0, 256, 7))
                                   .Trailer()},
      {"global 2, locals 64, 4, 256, then the global table",
       GifWriter().Screen(Screen(24, 12, 2)).Image(band(0, 64, 8)).Image(band(3, 4, 9))
           .Image(band(6, 256, 10)).Image(band(9, 2, 11, 0)).Trailer()},
      {"no global table, a 4-colour line, locals 16 and 4", noGlobal},
      {"global 4, transparent pixels over a 16-colour local image",
       GifWriter().Screen(Screen(24, 3, 4)).Image(under).Control(transparent).Image(over)
           .Trailer()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same stream runs twice: at 24 bits the picture must equal the reference, while at 8 bits
    // a colour may be approximated, and the test looks just for pixels that turned black.
    Restart("", 24);
    ExpectMatchesGiflib(c.gif);
    Restart("", 8);
    EXPECT_EQ(RunStream(c.gif), StatusDone);
    // GifPath still names the file that RunStream has just written, so the reference is composed
    // from the same bytes.
    const qwtest::Composite ref = qwtest::ComposeWithGiflib(GifPath());
    // The loop below indexes both pictures with one counter, so their sizes must agree first.
    ASSERT_EQ(ref.picture.pixels.size(), Picture().pixels.size());
    int falseBlack = 0;
    for (std::size_t i = 0; i < ref.picture.pixels.size(); ++i)
      falseBlack += Picture().pixels[i] == 0 && ref.picture.pixels[i] != 0;
    EXPECT_EQ(falseBlack, 0);
  }
}

// The background index 5 has to be looked up in the global table even while the local palette,
// made from another seed, is the current one. The trailer follows the image directly, so the
// disposal must also take place when no further image comes.
TEST_F(InterpretTest, DisposalToBackgroundUsesTheGlobalColourUnderALocalPalette) {
  auto local = Img(2, 2, 6, 4, 2, 16);
  local.localTable = qwtest::TestPalette(16, 77);
  const auto gif = GifWriter()
                       .Screen(Screen(12, 10, 16, 5))
                       .Image(Img(0, 0, 12, 10, 1))
                       .Control(Gce(2))
                       .Image(local)
                       .Trailer();
  ExpectMatchesGiflib(gif);
  // On a palette device the colour is exact too: every pixel of the area.
  Restart("", 8);
  ASSERT_EQ(RunStream(gif), StatusDone);
  const std::uint32_t background = ToRgb(qwtest::TestPalette(16)[5]);
  // These bounds are the local image's area: 6 columns from 2 and 4 rows from 2.
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 8; ++x) EXPECT_EQ(Picture().At(x, y), background) << x << "," << y;
}

TEST_F(InterpretTest, PlainTextStaysInItsGridAndWrapsByWholeCells) {
  // Ten characters in a grid 40 wide with 8 x 16 cells: five to a line, two lines.
  qwtest::PlainTextExt text;
  text.left = 4;
  text.top = 4;
  text.width = 40;
  text.height = 32;
  text.cellWidth = 8;
  text.cellHeight = 16;
  text.foreground = 1;
  text.background = 2;
  text.text = "HHHHHHHHHH";
  // The text arrives in small sub-blocks, so a line of five characters has to be put together
  // across their borders.
  text.subBlockSizes = {3};
  ASSERT_EQ(RunStream(GifWriter().Screen(Screen(64, 64, 16, 7)).PlainText(text).Trailer()),
            StatusDone);
  const auto palette = qwtest::TestPalette(16);
  const std::uint32_t bg = ToRgb(palette[2]), screen = ToRgb(palette[7]);
  int inkLine1 = 0, inkLine2 = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t rgb = Picture().At(x, y);
      // The grid spans 4 to 4 + 40 across and 4 to 4 + 32 down. Pixels outside it must keep the
      // screen's background colour, which a third line or a sixth character would spoil.
      const bool inGrid = x >= 4 && x < 44 && y >= 4 && y < 36;
      if (!inGrid) {
        ASSERT_EQ(rgb, screen) << x << "," << y;
        continue;
      }
      // The first text line covers rows 4 to 19 and the second rows 20 to 35. Ink is whatever
      // differs from the cell background, so the check does not depend on the shapes of the font.
      if (rgb != bg) (y < 20 ? inkLine1 : inkLine2)++;
    }
  }
  EXPECT_GT(inkLine1, 0);
  EXPECT_GT(inkLine2, 0);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(InterpretTest, PlainTextWithoutCellWidthIsSkipped) {
  qwtest::PlainTextExt text;
  text.width = 40;
  text.height = 16;
  // The grid width divided by the cell width gives the characters per line, so 0 leaves no usable
  // layout.
  text.cellWidth = 0;
  text.text = "never drawn";
  EXPECT_EQ(
      RunStream(
          GifWriter().Screen(Screen(8, 8, 16)).PlainText(text).Image(Img(0, 0, 8, 8, 4)).Trailer()),
      StatusDone);
  EXPECT_TRUE(MessageTexts().empty());
  // Pixel (7, 7) is index 7 * 8 + 7 = 63, the last of the image. It is right if the skipped text
  // block was consumed to its end and the image after it decoded in full.
  EXPECT_EQ(Picture().At(7, 7), ToRgb(qwtest::TestPalette(16)[RandomIndices(64, 16, 4)[63]]));
}

TEST_F(InterpretTest, WaitsFollowTheDelayAndTheUserInputFlag) {
  // A delay of 250 with user input runs out after 2500 ms if no key comes, and Enter at 400 ms
  // cuts it short. A delay of 0 with user input waits for the key alone. The beep depends on the
  // delay as well as on the flag: 150 with user input is expected to stay silent.
  const struct {
    std::uint16_t delay;
    bool userInput;
    bool beep;
    const char* script;
    DWORD wait;  // virtual milliseconds
  } cases[] = {
      {250, true, true, "", 2500},
      {100, false, false, "", 1000},
      {150, true, false, "", 1500},
      {0, true, true, "wait 700\nkey RETURN", 700},
      {250, true, true, "wait 400\nkey RETURN", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.delay << " " << c.userInput << " " << c.script);
    Restart(c.script);
    // The clock is read after Restart, so setting up the platform does not count towards the wait.
    const DWORD start = GetTickCount();
    EXPECT_EQ(RunStream(GifWriter()
                            .Screen(Screen(4, 4, 16))
                            .Control(Gce(0, c.delay, c.userInput))
                            .Image(Img(0, 0, 4, 4, 1))
                            .Trailer()),
              StatusDone);
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, c.wait);
    // The 50 ms leave room for the polling of the wait and for the decode itself.
    EXPECT_LE(elapsed, c.wait + 50);
    EXPECT_EQ(TraceCount("beep"), c.beep ? 1 : 0);
  }
}

TEST_F(InterpretTest, CloseDuringTheWaitEndsTheStreamWithoutDisposal) {
  Restart("wait 300\nclose");
  const auto image = Img(0, 0, 6, 6, 3);
  EXPECT_EQ(RunStream(GifWriter()
                          .Screen(Screen(6, 6, 16, 2))
                          .Control(Gce(2, 0, true))
                          .Image(image)
                          .Image(Img(0, 0, 6, 6, 4))
                          .Trailer()),
            StatusDone);
  EXPECT_EQ(ViewerFlags.quitRequested, 1);
  // The first image is still shown: neither disposed of nor followed by the second.
  const auto palette = qwtest::TestPalette(16);
  for (int i = 0; i < 36; ++i)
    ASSERT_EQ(Picture().At(i % 6, i / 6), ToRgb(palette[image.pixels[i]])) << i;
}

TEST_F(InterpretTest, CloseOrNextInsideABlockEndsTheStreamWithoutAnErrorBox) {
  // The block starts 4 bytes before the byte source's second refill, at which the command
  // arrives: the block cannot be read, and the command, not the file, is the cause.
  const std::string padding(952, 'p');  // header, table and this comment fill 1020 bytes
  qwtest::PlainTextExt text;
  text.width = 8;
  text.height = 8;
  text.text = "x";
  const struct {
    const char* what;
    const char* script;
    GifWriter gif;
    DecodeStatus result;
  } cases[] = {
      {"close in a control block", "wait 2\nclose",
       GifWriter().Screen(Screen(8, 8, 16)).Comment(padding).Control(Gce(0)), StatusAborted},
      {"next in a plain text", "wait 2\ncommand 209",
       GifWriter().Screen(Screen(8, 8, 16)).Comment(padding).PlainText(text), StatusNext},
      {"next in a descriptor", "wait 2\ncommand 209",
       GifWriter().Screen(Screen(8, 8, 16)).Comment(padding).Image(Img(0, 0, 8, 8, 1)), StatusNext},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart(c.script);
    GifWriter gif = c.gif;
    // The long comment makes the file larger than 2048 bytes, so the second refill is a full one
    // and the subtraction below cannot wrap.
    gif.Comment(std::string(2000, 'q')).Trailer();
    const std::size_t size = gif.Bytes().size();
    EXPECT_EQ(RunStream(gif), c.result);
    // Two refills of 1024 bytes must have been taken from the file. If the buffer size or the
    // timing changes, this fails and shows that the command no longer arrives inside the block.
    EXPECT_EQ(GifReader.bytesLeftInFile, size - 2048) << "the command came at another refill";
    EXPECT_TRUE(MessageTexts().empty());
  }
}

TEST_F(InterpretTest, NextDuringTheImageDataEndsItWithoutAMessage) {
  // The command arrives at the byte source's second refill, inside the image's data.
  Restart("wait 2\ncommand 209");
  // The image data starts at 13 + 768 + 10 = 791, and 10000 random 8-bit indices hardly compress,
  // so the data is still running at byte 1024, where the second refill begins. Unlike data cut
  // short by the end of the file, this ending shows no box.
  EXPECT_EQ(
      RunStream(
          GifWriter().Screen(Screen(100, 100, 256)).Image(Img(0, 0, 100, 100, 8, 256)).Trailer()),
      StatusNext);
  EXPECT_TRUE(MessageTexts().empty());
}

}  // namespace
}  // namespace giftest

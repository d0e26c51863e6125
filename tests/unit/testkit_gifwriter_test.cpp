// The test kit's own checks: the GIF writer's files decode in giflib to the indices they were
// built from, its code streams follow the policies asked for, and the reference compositor
// and the BMP reader do what the end-to-end tests rely on.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/gifwriter.h"
#include "support/reference.h"
#include "support/run.h"

namespace qwtest {
namespace {

// Puts red in bits 16 to 23, green in 8 to 15 and blue in the low byte, so {0x11, 0x22, 0x33}
// gives 0x112233. The top byte stays zero, which lets the result be compared directly with the
// pixels of a composed picture.
uint32_t Pack(const Rgb& c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

// Reads the code stream of the first image of a writer-made file the way a decoder does,
// counting what the policy tests look at.
struct CodeStats {
  // Every code read counts here, the clear and end codes included.
  int codes = 0;
  // A leading clear counts too, so a stream that only clears at its start has 1.
  int clears = 0;
  bool startsWithClear = false;
  // Stays false when the bits run out before an end code.
  bool endSeen = false;
  int codesWhileFull = 0;  // data codes read while all 4096 entries were defined
};
// Follows only the code width and the number of defined entries, without building any strings,
// which is enough to read each code at the right width. The input must be laid out as
// EncodeImageData returns it: the minimum code size, then sub-blocks, then a zero length.
CodeStats ScanCodes(const std::vector<uint8_t>& imageData) {
  CodeStats st;
  const int m = imageData[0];
  std::vector<uint8_t> data;
  // The sub-blocks are joined first because a code may straddle two of them. With {2, 2, 0x44,
  // 0x0A, 0} the length at index 1 copies two bytes and moves on to index 4, where the zero ends
  // the walk.
  for (std::size_t i = 1; i < imageData.size() && imageData[i] != 0; i += imageData[i] + 1u)
    data.insert(data.end(), imageData.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                imageData.begin() + static_cast<std::ptrdiff_t>(i) + 1 + imageData[i]);
  // Values below this are single indices; this one clears, the next one ends the stream. For a
  // minimum code size of 2 that is 4 and 5, so the first free entry is 6 and codes start 3 bits
  // wide.
  const int clear = 1 << m;
  int width = m + 1, next = clear + 2;
  bool first = true;
  std::size_t bit = 0;
  // Fewer bits left than one code needs can only be padding or a cut stream, so reading stops
  // there without touching data past its end.
  while (bit + static_cast<std::size_t>(width) <= data.size() * 8) {
    // Bits arrive lowest first and run on across bytes. In 0x44 0x0A with 3-bit codes, the third
    // code takes bits 6 and 7 of the first byte and bit 0 of the second, giving 1.
    int code = 0;
    for (int k = 0; k < width; ++k, ++bit)
      code |= ((data[bit / 8] >> (bit % 8)) & 1) << k;
    if (st.codes++ == 0) st.startsWithClear = code == clear;
    // Tested before this code changes the table. A clear sent at the moment the table is full is
    // left out, so an encoder that clears when full still scores zero.
    if (next == 4096 && code != clear) ++st.codesWhileFull;
    if (code == clear) {
      ++st.clears;
      // Width and next entry must go back together, since the codes after a clear are sent at the
      // starting width again.
      width = m + 1;
      next = clear + 2;
      first = true;
    } else if (code == clear + 1) {
      st.endSeen = true;
      break;
    } else if (first) {
      // The first code after a clear has no predecessor to extend, so it defines no entry. The
      // flag also starts true, which covers streams that send no leading clear.
      first = false;
    } else if (next < 4096 && ++next == (1 << width) && width < 12) {
      // The width grows once the next free entry no longer fits. With a minimum code size of 2,
      // the third data code takes the next entry from 7 to 8, and the following code is read with
      // 4 bits. At 4096 entries the width stays at 12.
      ++width;
    }
  }
  return st;
}

// The cases below fill these fields by position, so reordering or inserting a field means changing
// every case.
struct RoundTrip {
  // Also becomes the suffix of the generated test's name, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  // Goes to the palette, the noise and the encoder alike, so the pixel indices and the table
  // agree.
  int colours;
  int width, height;
  bool interlace;
  LzwOptions lzw;
  // Both bounds are inclusive and count a leading clear; 0 and 0 demand a stream without any.
  int minClears, maxClears;  // clear codes expected in the stream
  bool keepsFullTable;       // codes are read while the table is full
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class WriterRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Checks each policy twice: giflib must give back the exact indices, and the code stream must show
// the clears and table use asked for. The first check alone would pass for an encoder that ignored
// the policy, since any valid stream decodes to the same pixels.
TEST_P(WriterRoundTrip, GiflibDecodesTheIndicesWritten) {
  const RoundTrip& c = GetParam();
  TempDir dir;
  ImageDesc image;
  image.width = static_cast<uint16_t>(c.width);
  image.height = static_cast<uint16_t>(c.height);
  image.interlace = c.interlace;
  image.pixels = Noise(static_cast<std::size_t>(c.width) * c.height, c.colours, 7);
  image.lzw = c.lzw;
  const std::string path = dir.File("rt.gif");
  ASSERT_TRUE(GifWriter("89a")
                  .Screen({.width = image.width, .height = image.height,
                           .globalTable = TestPalette(c.colours)})
                  .Image(image)
                  .Trailer()
                  .WriteFile(path));
  const DecodedFile decoded = DecodeWithGiflib(path);
  // These two checks are fatal because the next line indexes the first image.
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.images.size(), 1u);
  EXPECT_EQ(decoded.images[0].indices, image.pixels);

  // Encodes the same image again to get the bare stream, which saves finding the image data inside
  // the file.
  const CodeStats st = ScanCodes(EncodeImageData(image, c.colours));
  EXPECT_TRUE(st.endSeen);
  EXPECT_EQ(st.startsWithClear, c.lzw.clearAtStart);
  EXPECT_GE(st.clears, c.minClears);
  EXPECT_LE(st.clears, c.maxClears);
  EXPECT_EQ(st.codesWhileFull > 0, c.keepsFullTable);
}

// Returns its argument unchanged. The parameter type tells the compiler what a braced list such as
// {.clearEvery = 5} builds, and fields left out keep their defaults.
LzwOptions Opts(LzwOptions o) { return o; }

// Image sizes matter to the expected results. The 256-colour cases have 12000 pixels against 4096
// - 258 = 3838 free entries, enough to fill the table; the small ones, such as 9 x 9 = 81 pixels,
// cannot fill it.
INSTANTIATE_TEST_SUITE_P(
    Policies, WriterRoundTrip,
    ::testing::Values(
        RoundTrip{"ClearWhenFull", 256, 120, 100, false, {}, 2, 100, false},
        RoundTrip{"KeepFullTable", 256, 120, 100, false,
                  Opts({.whenFull = LzwOptions::WhenFull::Keep}), 1, 1, true},
        RoundTrip{"NoClearAtAll", 256, 120, 100, false,
                  Opts({.whenFull = LzwOptions::WhenFull::Keep, .clearAtStart = false}), 0, 0,
                  true},
        RoundTrip{"NoLeadingClear", 4, 9, 9, false, Opts({.clearAtStart = false}), 0, 0, false},
        RoundTrip{"ClearEvery5", 4, 16, 8, false, Opts({.clearEvery = 5}), 5, 40, false},
        RoundTrip{"SubBlocksOf1", 16, 17, 13, false, Opts({.subBlockSizes = {1}}), 1, 1, false},
        RoundTrip{"SubBlocksOf7", 16, 17, 13, false, Opts({.subBlockSizes = {7}}), 1, 1, false},
        RoundTrip{"SubBlocksMixed", 16, 17, 13, false, Opts({.subBlockSizes = {3, 255, 1}}), 1,
                  1, false},
        RoundTrip{"Interlaced", 8, 5, 11, true, {}, 1, 1, false},
        RoundTrip{"MinCode8Of2Colours", 2, 10, 10, false, Opts({.minCodeSize = 8}), 1, 1, false},
        RoundTrip{"MinCode2", 4, 40, 40, false, Opts({.minCodeSize = 2}), 1, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GifWriter, ExplicitCodesAreSentAtTheDecodersWidth) {
  ImageDesc image;
  image.width = 2;
  // The two named codes are resolved from the minimum code size, here to 4 and 5. The expected
  // bytes open with that size and a sub-block length of 2, and close with the zero length.
  image.lzw = {.minCodeSize = 2, .codes = {kClearCode, 0, 1, kEndCode}};
  // 3-bit codes 4, 0, 1, 5 packed from the least significant bit: 0x44 0x0A.
  EXPECT_EQ(EncodeImageData(image, 4), (std::vector<uint8_t>{2, 2, 0x44, 0x0A, 0}));

  // With M = 2 the second entry (nextFree reaching 8) widens the codes to 4 bits, so code 6
  // (0, 1) after it only decodes when sent with 4 bits.
  image.width = 6;
  // Code 0 defines nothing, 1 defines entry 6 as (0, 1) and 2 defines entry 7, so 3, 6 and the end
  // code go out wider. Code 6 yields two pixels, which is how five data codes fill a width of 6.
  image.lzw.codes = {kClearCode, 0, 1, 2, 3, 6, kEndCode};
  TempDir dir;
  const std::string path = dir.File("e.gif");
  ASSERT_TRUE(GifWriter("87a")
                  .Screen({.width = 6, .height = 1, .globalTable = TestPalette(4)})
                  .Image(image)
                  .Trailer()
                  .WriteFile(path));
  const DecodedFile decoded = DecodeWithGiflib(path);
  ASSERT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.images.at(0).indices, (std::vector<uint8_t>{0, 1, 2, 3, 0, 1}));
}

TEST(GifWriter, DescriptorFieldsLandWhereTheFormatPutsThem) {
  GifWriter w("87a");
  // The two bytes of the width differ, so a swapped byte order would show.
  w.Screen({.width = 0x0102, .height = 3, .sizeField = 5, .colorResolution = 2, .sortFlag = true,
            .backgroundIndex = 9, .aspect = 49});
  std::vector<uint8_t> b = w.Bytes();
  ASSERT_EQ(b.size(), 13u);  // a size field without the table flag writes no table
  EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF87a");
  EXPECT_EQ(b[6], 0x02);
  EXPECT_EQ(b[7], 0x01);
  // 2 << 4 is 0x20, the sort flag adds 0x08 and the size field 0x05; bit 7 stays clear.
  EXPECT_EQ(b[10], 0x2D);  // no table, resolution 2, sorted, size field 5
  EXPECT_EQ(b[11], 9);
  EXPECT_EQ(b[12], 49);

  // A table of 5 colours is written as 8 entries, a declared size field cuts or pads it.
  EXPECT_EQ(GifWriter().Screen({.globalTable = TestPalette(5)}).Bytes().size(), 13u + 24);
  // A size field of n declares 2 << n entries, so 0 leaves 2 of the 5 colours, or 6 bytes.
  EXPECT_EQ(GifWriter().Screen({.globalTable = TestPalette(5), .sizeField = 0}).Bytes().size(),
            13u + 6);
  const std::vector<uint8_t> img =
      GifWriter()
          .Image({.left = 3, .top = 4, .width = 1, .height = 1, .localTable = TestPalette(2),
                  .interlace = true, .pixels = {1}})
          .Bytes();
  // Without a Screen call the image block directly follows the 6-byte signature. Left, top, width
  // and height take two bytes each from offset 7, which puts the flags at 15.
  EXPECT_EQ(img[6], 0x2C);
  EXPECT_EQ(img[7], 3);
  EXPECT_EQ(img[9], 4);
  EXPECT_EQ(img[15], 0xC0);  // local table, interlaced, 2 entries
  EXPECT_EQ(GifWriter().TruncateAt(4).Bytes(), (std::vector<uint8_t>{'G', 'I', 'F', '8'}));
}

TEST(GifWriter, ExtensionsReadBackThroughGiflib) {
  TempDir dir;
  const std::string path = dir.File("ext.gif");
  ASSERT_TRUE(GifWriter()
                  .Screen({.width = 4, .height = 4, .globalTable = TestPalette(4)})
                  .Comment(std::string(300, 'c'), {7})
                  .Application("NETSCAPE", "2.0", {1, 0, 0})
                  .Control({.disposal = 3, .userInput = true, .transparent = true, .delay = 250,
                            .transparentIndex = 2})
                  .PlainText({.left = 1, .top = 2, .width = 16, .height = 8, .cellWidth = 8,
                              .cellHeight = 8, .foreground = 3, .background = 1, .text = "Hi"})
                  .Trailer()
                  .WriteFile(path));
  GraphicsControlBlock gcb{};
  bool sawControl = false, sawText = false;
  std::size_t commentBytes = 0;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  // The record-level interface sees every extension in order.
  ASSERT_NE(gif, nullptr);
  GifRecordType record;
  // The record type is looked at only after a successful read, and the loop ends at the first
  // record that is not an extension.
  while (DGifGetRecordType(gif, &record) == GIF_OK && record == EXTENSION_RECORD_TYPE) {
    int label = 0;
    GifByteType* block = nullptr;
    ASSERT_EQ(DGifGetExtension(gif, &label, &block), GIF_OK);
    if (label == GRAPHICS_EXT_FUNC_CODE) {
      ASSERT_EQ(DGifExtensionToGCB(block[0], block + 1, &gcb), GIF_OK);
      sawControl = true;
    }
    if (label == PLAINTEXT_EXT_FUNC_CODE) {
      // giflib puts the block's length in byte 0, so each field sits one byte later than in the
      // block itself: left at 1, top at 3, width at 5.
      ASSERT_EQ(block[0], 12);
      EXPECT_EQ(block[1], 1);
      EXPECT_EQ(block[3], 2);
      EXPECT_EQ(block[5], 16);
      EXPECT_EQ(block[9], 8);
      EXPECT_EQ(block[11], 3);
      EXPECT_EQ(block[12], 1);
    }
    bool firstData = true;
    while (block) {
      // DGifGetExtension has already delivered the first block, so it must be counted before the
      // next one is fetched. The block pointer becomes null at the terminator.
      if (label == COMMENT_EXT_FUNC_CODE) commentBytes += block[0];
      ASSERT_EQ(DGifGetExtensionNext(gif, &block), GIF_OK);
      // For plain text the first block is the 12-byte grid description, so the characters arrive
      // with the first block fetched here.
      if (block && label == PLAINTEXT_EXT_FUNC_CODE && firstData) {
        EXPECT_EQ(std::string(block + 1, block + 1 + block[0]), "Hi");
        sawText = true;
        firstData = false;
      }
    }
  }
  // Shows that the loop stopped at the trailer and not at a read error or an image.
  EXPECT_EQ(record, TERMINATE_RECORD_TYPE);
  DGifCloseFile(gif, &error);
  EXPECT_EQ(commentBytes, 300u);
  // The checks inside the loop run only if their extension turns up; these flags make a missing
  // one fail.
  ASSERT_TRUE(sawControl);
  ASSERT_TRUE(sawText);
  EXPECT_EQ(gcb.DisposalMode, 3);
  EXPECT_TRUE(gcb.UserInputFlag);
  EXPECT_EQ(gcb.DelayTime, 250);
  EXPECT_EQ(gcb.TransparentColor, 2);

  // A malformed control extension keeps its declared size and a body of that length.
  const std::vector<uint8_t> bad = GifWriter().Control({.blockSize = 5}).Bytes();
  // After the size byte come five zero bytes of body and one zero that ends the extension.
  EXPECT_EQ(bad, (std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0x21, 0xF9, 5, 0, 0, 0, 0,
                                       0, 0}));
}

TEST(GifWriter, DataAfterTheEndCodeIsSkippedByGiflib) {
  TempDir dir;
  const std::string path = dir.File("after.gif");
  const std::vector<Rgb> pal = TestPalette(4);
  ASSERT_TRUE(GifWriter()
                  .Screen({.width = 4, .height = 2, .globalTable = pal})
                  .Image({.width = 4, .height = 1, .pixels = {0, 1, 2, 3},
                          .lzw = {.afterEnd = {0xAA, 0x55, 0x12}}})
                  .Image({.top = 1, .width = 4, .height = 1, .pixels = {3, 3, 2, 1}})
                  .Trailer()
                  .WriteFile(path));
  const DecodedFile decoded = DecodeWithGiflib(path);
  ASSERT_EQ(decoded.error, "");
  ASSERT_EQ(decoded.images.size(), 2u);
  // The second image is the evidence: if the surplus bytes were not consumed with the first one's
  // sub-blocks, parsing would resume in the wrong place.
  EXPECT_EQ(decoded.images[1].indices, (std::vector<uint8_t>{3, 3, 2, 1}));
}

// The reference compositor's own rules, checked at single pixels against the palettes.
TEST(Reference, ComposesBackgroundPlacementTransparencyAndDisposal) {
  TempDir dir;
  const std::vector<Rgb> global = TestPalette(4, 1);
  const std::vector<Rgb> local = TestPalette(8, 2);
  const std::string path = dir.File("c.gif");
  ASSERT_TRUE(GifWriter()
                  .Screen({.width = 10, .height = 6, .globalTable = global, .backgroundIndex = 2})
                  // Opaque 3x2 image at (1,1), then disposal 3 restores it away.
                  .Control({.disposal = 3})
                  .Image({.left = 1, .top = 1, .width = 3, .height = 2,
                          .pixels = {0, 0, 0, 0, 0, 0}})
                  // Local table, transparent index 5, then disposal 2 (global background).
                  .Control({.disposal = 2, .transparent = true, .transparentIndex = 5})
                  .Image({.left = 6, .top = 0, .width = 2, .height = 1, .localTable = local,
                          .pixels = {7, 5}})
                  // Partly outside the screen, index beyond the global table's 4 colours.
                  .Control({.transparent = true, .transparentIndex = 1})
                  .Image({.left = 8, .top = 4, .width = 4, .height = 4,
                          .pixels = {3, 1, 3, 3, 0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 0, 0},
                          .lzw = {.minCodeSize = 3}})
                  .Trailer()
                  .WriteFile(path));
  const Composite c = ComposeWithGiflib(path);
  ASSERT_EQ(c.error, "");
  ASSERT_TRUE(c.reachedTrailer);
  ASSERT_TRUE(c.comparable) << c.whyNotComparable;
  const uint32_t bg = Pack(global[2]);
  EXPECT_EQ(c.picture.width, 10);
  EXPECT_EQ(c.picture.At(0, 0), bg);
  // This pixel lies inside the first image, which painted it with index 0.
  EXPECT_EQ(c.picture.At(2, 1), bg);  // restored by disposal 3
  EXPECT_EQ(c.picture.At(6, 0), bg);  // disposal 2 fills with the global background
  // Only the top left 2 x 2 pixels of the 4 x 4 image at (8, 4) fall on the 10 x 6 screen. Its
  // rows are 4 long, so (8, 5) below reads pixel 4, which is index 0.
  EXPECT_EQ(c.picture.At(8, 4), Pack(global[3]));
  EXPECT_EQ(c.picture.At(9, 4), bg);  // transparent
  EXPECT_EQ(c.picture.At(8, 5), Pack(global[0]));

  // The same frames without disposal keep what they drew; a local table larger than the
  // global one gives its own colours; index 9 of a 4-colour table is black.
  const std::string kept = dir.File("k.gif");
  // The second image sets a minimum code size of 4 because index 9 does not fit the 2 bits a
  // 4-colour table would need.
  ASSERT_TRUE(GifWriter()
                  .Screen({.width = 4, .height = 1, .globalTable = global})
                  .Image({.width = 2, .height = 1, .localTable = local, .pixels = {7, 6}})
                  .Image({.left = 2, .width = 2, .height = 1, .pixels = {9, 1},
                          .lzw = {.minCodeSize = 4}})
                  .Trailer()
                  .WriteFile(kept));
  const Composite k = ComposeWithGiflib(kept);
  ASSERT_TRUE(k.comparable);
  EXPECT_EQ(k.picture.At(0, 0), Pack(local[7]));
  EXPECT_EQ(k.picture.At(1, 0), Pack(local[6]));
  EXPECT_EQ(k.picture.At(2, 0), 0u);
  EXPECT_EQ(k.picture.At(3, 0), Pack(global[1]));
}

TEST(Reference, MarksWhatItCannotCompose) {
  TempDir dir;
  const std::string noTable = dir.File("n.gif");
  ASSERT_TRUE(GifWriter()
                  .Screen({.width = 2, .height = 1})
                  .Image({.width = 2, .height = 1, .pixels = {0, 1}})
                  .Trailer()
                  .WriteFile(noTable));
  // With neither a global nor a local table there are no colours to compare.
  EXPECT_FALSE(ComposeWithGiflib(noTable).comparable);

  const std::string text = dir.File("t.gif");
  ASSERT_TRUE(GifWriter()
                  .Screen({.width = 20, .height = 10, .globalTable = TestPalette(2)})
                  .PlainText({.left = 2, .top = 1, .width = 16, .height = 8, .text = "ab"})
                  .Trailer()
                  .WriteFile(text));
  const Composite t = ComposeWithGiflib(text);
  EXPECT_FALSE(t.comparable);
  // The text's rectangle is recorded even though the picture cannot be compared. Its right and
  // bottom edges are exclusive: 2 + 16 = 18 and 1 + 8 = 9.
  ASSERT_EQ(t.textGrids.size(), 1u);
  EXPECT_EQ(t.textGrids[0].right, 18);
  EXPECT_EQ(t.textGrids[0].bottom, 9);

  const std::string cut = dir.File("cut.gif");
  // The header, 16-colour table and image descriptor take 13 + 48 + 10 = 71 bytes, so a cut at 200
  // falls in the pixel data.
  ASSERT_TRUE(GifWriter()
                  .Screen({.width = 30, .height = 30, .globalTable = TestPalette(16)})
                  .Image({.width = 30, .height = 30, .pixels = Noise(900, 16, 3)})
                  .TruncateAt(200)
                  .WriteFile(cut));
  const Composite c = ComposeWithGiflib(cut);
  EXPECT_FALSE(c.reachedTrailer);
  EXPECT_NE(c.error, "");
}

// Builds a 24-bit BMP from w * h pixels given as 0xRRGGBB, top row first. The padding is zero
// bytes after the last row, and the size field includes it.
std::vector<uint8_t> BmpBytes(int w, int h, std::size_t padding, const std::vector<uint32_t>& px) {
  // Rows are rounded up to a multiple of 4 bytes: 3 pixels take 9 bytes and are stored in 12.
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  const std::size_t size = 54 + stride * static_cast<std::size_t>(h) + padding;
  std::vector<uint8_t> b(size, 0);
  // Writes little-endian, as BMP headers require, whatever the host's byte order.
  auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(size));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  // A positive height marks the rows as stored bottom-up, which the pixel loop has to match.
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = px[static_cast<std::size_t>(y * w + x)];
      // The top row goes last: in a 3 x 2 picture row 0 starts at 54 + 12 = 66 and row 1 at 54.
      const std::size_t at = 54 + stride * static_cast<std::size_t>(h - 1 - y) + x * 3u;
      b[at] = c & 0xFF;
      b[at + 1] = (c >> 8) & 0xFF;
      b[at + 2] = (c >> 16) & 0xFF;
    }
  return b;
}

TEST(Reference, ReadsBottomUpBmpAndChecksItsHeader) {
  TempDir dir;
  const std::vector<uint32_t> px{0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
  const std::string path = dir.File("p.bmp");
  ASSERT_TRUE(WriteBytes(path, BmpBytes(3, 2, 31, px)));  // rows padded, block rounded up
  std::string why;
  const auto bmp = ReadBmp24(path, &why);
  ASSERT_TRUE(bmp) << why;
  EXPECT_EQ(bmp->offBits, 54u);
  EXPECT_EQ(bmp->picture.pixels, px);

  std::vector<uint8_t> wrongSize = BmpBytes(3, 2, 0, px);
  // Changes the declared size from 78 to 79 while the file keeps its 78 bytes. Each bad file
  // starts from a fresh valid one, so only one field can cause the refusal.
  wrongSize[2] ^= 1;
  ASSERT_TRUE(WriteBytes(path, wrongSize));
  EXPECT_FALSE(ReadBmp24(path));
  std::vector<uint8_t> wrongType = BmpBytes(3, 2, 0, px);
  wrongType[0] = 'X';
  ASSERT_TRUE(WriteBytes(path, wrongType));
  EXPECT_FALSE(ReadBmp24(path));
  std::vector<uint8_t> offBeyond = BmpBytes(3, 2, 0, px);
  // From offset 60 the 24 bytes of pixels would end at 84, past the file's 78.
  offBeyond[10] = 60;
  ASSERT_TRUE(WriteBytes(path, offBeyond));
  EXPECT_FALSE(ReadBmp24(path));
}

}  // namespace
}  // namespace qwtest

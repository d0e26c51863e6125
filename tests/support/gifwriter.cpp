/*
 * Turns descriptions of GIF parts into bytes, well formed or deliberately bad. Calls on the writer
 * append to one body buffer in the order they are made, and nothing checks that order, so a test
 * has to ask for the screen, extensions, images and trailer in the sequence it wants. Pixels pass
 * through optional row reordering, LZW coding and splitting into sub-blocks before they join the
 * body. The signature is put in front, and any truncation applied, only when the bytes are
 * requested.
 */
#include "support/gifwriter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <unordered_map>

namespace qwtest {

namespace {

// LZW codes in a GIF are at most 12 bits wide, which gives 2^12 codes. The encoder and the decoder
// model both stop adding entries at this limit.
constexpr int kMaxCodes = 4096;

void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// The size field N of a table with `count` entries: the smallest N with 2^(N+1) >= count.
int SizeFieldFor(std::size_t count) {
  // Five colours step through 2 and 4 to 8 entries, so the field is 2. It stops at 7, or 256
  // entries, the most that three bits can express.
  int n = 0;
  while ((std::size_t{2} << n) < count && n < 7) ++n;
  return n;
}

// Writes a colour table of 2^(field+1) entries: the given colours, padded with black or cut.
void PutTable(std::vector<uint8_t>& out, const std::vector<Rgb>& table, int field) {
  const std::size_t entries = std::size_t{2} << field;
  for (std::size_t i = 0; i < entries; ++i) {
    const Rgb c = i < table.size() ? table[i] : Rgb{};
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
}

// Least-significant-bit-first packing of variable-width codes.
class BitSink {
 public:
  // Fewer than 8 bits stay pending between calls, so a 12-bit code fits easily in the accumulator.
  // The code must fit in `width` bits, since higher bits would mix with the next code. Codes 4, 1
  // and 5 at 3 bits each give the bytes 4C 01.
  void Put(int code, int width) {
    acc_ |= static_cast<uint32_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  // The last partial byte goes out with zero bits on top. The buffer is moved out, so this is
  // called once, after the last code.
  std::vector<uint8_t> Finish() {
    if (bits_ > 0) out_.push_back(static_cast<uint8_t>(acc_ & 0xFF));
    acc_ = 0;
    bits_ = 0;
    return std::move(out_);
  }

 private:
  std::vector<uint8_t> out_;
  uint32_t acc_ = 0;
  int bits_ = 0;
};

// What a decoder knows of the table: how many entries it has and hence how wide the next
// code is. Every code is sent at the width this model gives, so encoder and decoder agree.
// A stream that does not start with a clear code starts with the same fresh table.
class DecoderModel {
 public:
  explicit DecoderModel(int minCodeSize) : minCodeSize_(minCodeSize), clear_(1 << minCodeSize) {
    Reset();
  }
  int width() const { return width_; }
  void After(int code) {
    if (code == clear_) {
      Reset();
      return;
    }
    // The end code adds no entry, so the width stays as it was for codes that follow it in an
    // explicit list.
    if (code == clear_ + 1) return;
    if (first_) {  // the first code after a clear defines no entry
      first_ = false;
      return;
    }
    if (next_ < kMaxCodes) {
      ++next_;
      // The width grows as soon as the next free code no longer fits. With minimum size 2, entries
      // start at 6: the second and third codes after a clear bring the count to 8, so the fourth
      // is sent at 4 bits.
      if (next_ == (1 << width_) && width_ < 12) ++width_;
    }
  }

 private:
  void Reset() {
    next_ = clear_ + 2;
    width_ = minCodeSize_ + 1;
    first_ = true;
  }
  int minCodeSize_;
  int clear_;
  int next_ = 0;
  int width_ = 0;
  bool first_ = true;
};

}  // namespace

// Unsigned arithmetic wraps, which makes the sequence repeatable. The value comes from bits 16 and
// up because the low bits of such a generator repeat quickly. `colours` must be 1 to 256: zero
// would divide by zero, and larger values would not fit a byte.
std::vector<uint8_t> Noise(std::size_t n, int colours, uint32_t seed) {
  std::vector<uint8_t> out(n);
  uint32_t s = seed;
  for (auto& p : out) {
    s = s * 1103515245u + 12345u;
    p = static_cast<uint8_t>((s >> 16) % static_cast<uint32_t>(colours));
  }
  return out;
}

std::vector<Rgb> TestPalette(int n, uint32_t seed) {
  std::vector<Rgb> colours;
  std::set<uint32_t> seen;
  uint32_t state = seed * 2654435761u + 12345u;
  while (static_cast<int>(colours.size()) < n) {
    state = state * 1664525u + 1013904223u;
    const uint32_t rgb = (state >> 8) & 0xFFFFFF;
    // A repeated colour is skipped and another drawn, so entries stay distinct. As black is never
    // returned, padding added by PutTable cannot be mistaken for a palette colour.
    if (rgb == 0 || !seen.insert(rgb).second) continue;  // black stays free for "no colour"
    colours.push_back(Rgb{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                          static_cast<uint8_t>(rgb)});
  }
  return colours;
}

// Greedy LZW: the longest run already in the table is extended pixel by pixel, and its code is
// sent when the next pixel breaks it. At minimum size 2, pixels 1 1 1 1 become clear 4, then 1, 6,
// 1 and end 5, where 6 stands for the pair 1 1. The size comes from the argument;
// options.minCodeSize is not read here.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize,
                               const LzwOptions& options) {
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  BitSink sink;
  DecoderModel model(minCodeSize);
  auto emit = [&](int code) {
    // The width is read before the model is updated, because a code is sent at the width in force
    // before the decoder has processed it.
    sink.Put(code, model.width());
    model.After(code);
  };

  if (!options.codes.empty()) {
    // The model follows explicit codes too, so their widths change as in an encoded stream.
    // clearAtStart, clearEvery and endCode have no effect here, but afterEnd is still appended.
    for (int code : options.codes) {
      emit(code == kClearCode ? clear : code == kEndCode ? end : code);
    }
  } else {
    std::unordered_map<uint32_t, int> table;  // (prefix code << 8 | byte) -> code
    int nextCode = clear + 2;
    int sinceClear = 0;
    auto restart = [&] {
      emit(clear);
      table.clear();
      nextCode = clear + 2;
      sinceClear = 0;
    };
    if (options.clearAtStart) emit(clear);
    if (!indices.empty()) {
      // Masking keeps an index below the clear code, so a pixel can't be taken for a control code.
      // At minimum size 2, index 5 is sent as 1.
      const int mask = clear - 1;
      int prefix = indices[0] & mask;
      for (std::size_t i = 1; i < indices.size(); ++i) {
        const int c = indices[i] & mask;
        const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | static_cast<uint32_t>(c);
        if (auto it = table.find(key); it != table.end()) {
          prefix = it->second;
          continue;
        }
        emit(prefix);
        ++sinceClear;
        if (options.clearEvery > 0 && sinceClear >= options.clearEvery) {
          // A restart drops the entry that would have been added here. No pixel is lost, since the
          // one that broke the run becomes the next prefix below.
          restart();
        } else if (nextCode < kMaxCodes) {
          table.emplace(key, nextCode++);
        } else if (options.whenFull == LzwOptions::WhenFull::Clear) {
          restart();
        }  // WhenFull::Keep: the table stays as it is and the codes stay 12 bits wide
        prefix = c;
      }
      // The loop sends a run only when it is broken, so the last one is still pending here.
      emit(prefix);
    }
    if (options.endCode) emit(end);
  }
  std::vector<uint8_t> out = sink.Finish();
  out.insert(out.end(), options.afterEnd.begin(), options.afterEnd.end());
  return out;
}

std::vector<uint8_t> PackSubBlocks(const std::vector<uint8_t>& data, const std::vector<int>& sizes,
                                   bool terminator) {
  std::vector<uint8_t> out;
  std::size_t pos = 0;
  std::size_t turn = 0;
  while (pos < data.size()) {
    int size = sizes.empty() ? 255 : sizes[turn++ % sizes.size()];
    // A size of 0 would read as the terminator and never advance `pos`, and a length byte can't
    // hold more than 255. Ten bytes with sizes {3, 4} are split into 3, 4 and 3.
    size = std::clamp(size, 1, 255);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), data.size() - pos);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  }
  if (terminator) out.push_back(0);
  return out;
}

// Four passes cover each row exactly once: multiples of 8, then 4 plus multiples of 8, then 2 plus
// multiples of 4, then the odd rows. A height of 10 gives 0 8, 4, 2 6, 1 3 5 7 9.
std::vector<int> InterlaceRowOrder(int height) {
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  std::vector<int> rows;
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  }
  return rows;
}

std::vector<uint8_t> EncodeImageData(const ImageDesc& image, int colourCount) {
  if (image.rawData) return *image.rawData;
  int minCodeSize = image.lzw.minCodeSize;
  if (minCodeSize == 0) {
    int needed = std::max(colourCount, 2);
    // The largest pixel can raise the size beyond the table's. Image passes 2 when there is no
    // local table, so with only a global table the pixels alone decide: a highest index of 9 needs
    // 10 values and gives size 4.
    for (uint8_t p : image.pixels) needed = std::max(needed, p + 1);
    minCodeSize = 2;
    while ((1 << minCodeSize) < needed) ++minCodeSize;
  }
  std::vector<uint8_t> pixels = image.pixels;
  const std::size_t area = std::size_t{image.width} * image.height;
  // With fewer pixels than the area, the copy would read past the end, so they are sent in the
  // given order. Pixels beyond the area keep their place after the reordered rows.
  if (image.interlace && image.width > 0 && pixels.size() >= area) {
    std::size_t at = 0;
    for (int row : InterlaceRowOrder(image.height)) {
      const auto from = image.pixels.begin() + static_cast<std::ptrdiff_t>(row) * image.width;
      std::copy(from, from + image.width, pixels.begin() + static_cast<std::ptrdiff_t>(at));
      at += image.width;
    }
  }
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(minCodeSize));
  const std::vector<uint8_t> codes = LzwEncode(pixels, minCodeSize, image.lzw);
  const std::vector<uint8_t> blocks =
      PackSubBlocks(codes, image.lzw.subBlockSizes, image.lzw.terminator);
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

GifWriter& GifWriter::Screen(const ScreenDesc& s) {
  Put16(body_, s.width);
  Put16(body_, s.height);
  const bool hasTable = !s.globalTable.empty();
  // An explicit field wins over the table's size, and PutTable then pads or cuts to match it, so
  // the table's length agrees with the packed byte. Four colours give field 1 and, with the other
  // defaults, a packed byte of F1.
  const int field = s.sizeField >= 0 ? (s.sizeField & 7) : hasTable ? SizeFieldFor(s.globalTable.size()) : 0;
  body_.push_back(static_cast<uint8_t>((hasTable ? 0x80 : 0) | ((s.colorResolution & 7) << 4) |
                                       (s.sortFlag ? 0x08 : 0) | field));
  body_.push_back(s.backgroundIndex);
  body_.push_back(s.aspect);
  if (hasTable) PutTable(body_, s.globalTable, field);
  return *this;
}

GifWriter& GifWriter::Image(const ImageDesc& image) {
  body_.push_back(0x2C);
  Put16(body_, image.left);
  Put16(body_, image.top);
  Put16(body_, image.width);
  Put16(body_, image.height);
  const bool hasTable = !image.localTable.empty();
  const int field = image.sizeField >= 0 ? (image.sizeField & 7)
                    : hasTable           ? SizeFieldFor(image.localTable.size())
                                         : 0;
  body_.push_back(static_cast<uint8_t>((hasTable ? 0x80 : 0) | (image.interlace ? 0x40 : 0) |
                                       (image.sortFlag ? 0x20 : 0) | field));
  int colours = 2;
  if (hasTable) {
    PutTable(body_, image.localTable, field);
    // Counts the entries as written, padding included: five colours are stored as 8 and lead to a
    // minimum code size of 3.
    colours = 2 << field;
  }
  const std::vector<uint8_t> data = EncodeImageData(image, colours);
  body_.insert(body_.end(), data.begin(), data.end());
  return *this;
}

GifWriter& GifWriter::Control(const ControlExt& c) {
  body_.push_back(0x21);
  body_.push_back(0xF9);
  body_.push_back(static_cast<uint8_t>(c.blockSize));
  // Built apart from the body so that resizing to blockSize affects these fields alone. Disposal 2
  // with transparency makes the first byte 09.
  std::vector<uint8_t> fields;
  fields.push_back(static_cast<uint8_t>(((c.reservedBits & 7) << 5) | ((c.disposal & 7) << 2) |
                                        (c.userInput ? 2 : 0) | (c.transparent ? 1 : 0)));
  Put16(fields, c.delay);
  fields.push_back(c.transparentIndex);
  fields.resize(static_cast<std::size_t>(std::max(c.blockSize, 0)), 0);
  body_.insert(body_.end(), fields.begin(), fields.end());
  body_.push_back(0);
  return *this;
}

GifWriter& GifWriter::Comment(const std::string& text, std::vector<int> subBlockSizes) {
  body_.push_back(0x21);
  body_.push_back(0xFE);
  const std::vector<uint8_t> blocks =
      PackSubBlocks(std::vector<uint8_t>(text.begin(), text.end()), subBlockSizes);
  body_.insert(body_.end(), blocks.begin(), blocks.end());
  return *this;
}

GifWriter& GifWriter::Application(const std::string& identifier8, const std::string& auth3,
                                  const std::vector<uint8_t>& data) {
  body_.push_back(0x21);
  body_.push_back(0xFF);
  body_.push_back(11);
  std::string head = identifier8;
  // Both strings are padded with spaces or cut, so that they fill exactly the 11 bytes announced
  // above.
  head.resize(8, ' ');
  std::string auth = auth3;
  auth.resize(3, ' ');
  body_.insert(body_.end(), head.begin(), head.end());
  body_.insert(body_.end(), auth.begin(), auth.end());
  const std::vector<uint8_t> blocks = PackSubBlocks(data, {255});
  body_.insert(body_.end(), blocks.begin(), blocks.end());
  return *this;
}

GifWriter& GifWriter::PlainText(const PlainTextExt& t) {
  body_.push_back(0x21);
  body_.push_back(0x01);
  body_.push_back(static_cast<uint8_t>(t.blockSize));
  std::vector<uint8_t> fields;
  Put16(fields, t.left);
  Put16(fields, t.top);
  Put16(fields, t.width);
  Put16(fields, t.height);
  fields.push_back(t.cellWidth);
  fields.push_back(t.cellHeight);
  fields.push_back(t.foreground);
  fields.push_back(t.background);
  // The fields take 12 bytes, four 16-bit values and four single bytes, so only a different
  // blockSize pads or cuts them.
  fields.resize(static_cast<std::size_t>(std::max(t.blockSize, 0)), 0);
  body_.insert(body_.end(), fields.begin(), fields.end());
  const std::vector<uint8_t> blocks =
      PackSubBlocks(std::vector<uint8_t>(t.text.begin(), t.text.end()), t.subBlockSizes);
  body_.insert(body_.end(), blocks.begin(), blocks.end());
  return *this;
}

GifWriter& GifWriter::Raw(const std::vector<uint8_t>& bytes) {
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Appends the byte without closing the writer, so later calls can still put data behind it.
GifWriter& GifWriter::Trailer() {
  body_.push_back(0x3B);
  return *this;
}

// The count starts at the signature, not at the body. Only the limit is stored, so blocks added
// afterwards are cut too, and a limit beyond the end changes nothing.
GifWriter& GifWriter::TruncateAt(std::size_t n) {
  truncateAt_ = n;
  return *this;
}

std::vector<uint8_t> GifWriter::Bytes() const {
  const std::string signature = "GIF" + version_;
  std::vector<uint8_t> out(signature.begin(), signature.end());
  out.insert(out.end(), body_.begin(), body_.end());
  if (truncateAt_ && *truncateAt_ < out.size()) out.resize(*truncateAt_);
  return out;
}

bool GifWriter::WriteFile(const std::string& path) const { return WriteBytes(path, Bytes()); }

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// An empty result means either an empty file or one that could not be opened. Stream buffer
// iterators are used because they don't skip whitespace bytes.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The image keeps its default 1 by 1 size whatever the screen's, and its pixel uses the second
// palette colour. The result is 35 bytes long.
std::vector<uint8_t> OnePixelOnAScreenOf(uint16_t width, uint16_t height) {
  GifWriter gif;
  gif.Screen({.width = width, .height = height, .globalTable = TestPalette(2)});
  ImageDesc image;
  image.pixels = {1};
  return gif.Image(image).Trailer().Bytes();
}

}  // namespace qwtest

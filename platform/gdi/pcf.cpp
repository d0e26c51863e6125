// The PCF reader. The file starts with a table of contents (little-endian): "\1fcp", the
// number of tables, then per table its type, format, size and offset. Each table starts with
// its own format word (little-endian); its low byte says how the rest is stored:
//   bits 0-1  glyph row padding: 1, 2, 4 or 8 bytes
//   bit 2     byte order of the table's numbers (and of the bitmaps' scan units): 1 = MSB first
//   bit 3     bit order of the bitmaps: 1 = most significant bit leftmost
//   bits 4-5  bitmap scan unit: 1, 2, 4 or 8 bytes
// and its high bits which variant of the table it is (compressed metrics, ink bounds).
//
// What FreeType's PCF driver makes of these files, and this reader does the same:
// - ascent and descent are the accelerators' font ascent and descent (the BDF accelerators
//   when the file has them, clamped to 0x7FFF), the widest advance their max bounds' width;
// - the pixel size is PIXEL_SIZE, or else POINT_SIZE at RESOLUTION_Y;
// - bold when WEIGHT_NAME starts with B, italic when SLANT starts with O or I;
// - a glyph whose right bearing is left of its left bearing, or whose height is negative, is
//   empty;
// - a character outside the encodings table, or whose cell has no glyph (or one past the
//   last), shows the default character: the encodings table's (the font's DEFAULT_CHAR), the
//   table's first cell when that lies outside it, and the first glyph when its cell has none;
// - glyph rows are padded as the format says; bits are reversed in every byte when the bit
//   order is LSB first, and bytes swapped in units of 2 or 4 when the byte order differs
//   from the bit order (units of 1 and 8 are left as they are, as the X server does).
// Where a damaged file would have the driver guess (a bitmap offset past the data, more
// than 65534 glyphs, a property count past the table), the file is refused instead.
#include "gdi/pcf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace plat::gdi::pcf {

namespace {

// Table types.
constexpr std::uint32_t kProperties = 1u << 0;
constexpr std::uint32_t kAccelerators = 1u << 1;
constexpr std::uint32_t kMetrics = 1u << 2;
constexpr std::uint32_t kBitmaps = 1u << 3;
constexpr std::uint32_t kBdfEncodings = 1u << 5;
constexpr std::uint32_t kBdfAccelerators = 1u << 8;

// Format words.
constexpr std::uint32_t kVariantMask = 0xFFFFFF00u;
constexpr std::uint32_t kDefaultFormat = 0x000u;
constexpr std::uint32_t kAccelWithInkBounds = 0x100u;
constexpr std::uint32_t kCompressedMetrics = 0x100u;
bool IsVariant(std::uint32_t format, std::uint32_t variant) {
  return (format & kVariantMask) == variant;
}
bool MsbBytes(std::uint32_t format) {
  return (format >> 2) & 1u;
}
bool MsbBits(std::uint32_t format) {
  return (format >> 3) & 1u;
}
unsigned RowPad(std::uint32_t format) {
  return 1u << (format & 3u);
}
unsigned ScanUnit(std::uint32_t format) {
  return 1u << ((format >> 4) & 3u);
}

// The bytes of one glyph row of `width` pixels, padded as the format says.
std::size_t RowBytes(int width, std::uint32_t format) {
  std::size_t pad = RowPad(format);
  return (std::size_t(width) + 8 * pad - 1) / (8 * pad) * pad;
}

constexpr std::size_t kMaxTables = 64;
constexpr std::size_t kMaxGlyphs = 65534;         // 0xFFFF marks a missing glyph
constexpr std::size_t kPropertiesSearched = 256;  // as the engine: later ones are never found

// Reads numbers from a span of bytes in a table's byte order. A read past the end gives 0
// and leaves the cursor failed, so a parse checks ok() once after a group of reads.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> bytes, bool msb) : bytes_(bytes), msb_(msb) {}

  bool ok() const { return ok_; }
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  std::size_t Pos() const { return pos_; }

  std::uint32_t Unsigned(std::size_t size) {
    if (!ok_ || size > Remaining()) {
      ok_ = false;
      return 0;
    }
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i) {
      std::uint32_t byte = bytes_[pos_ + (msb_ ? i : size - 1 - i)];
      v = v << 8 | byte;
    }
    pos_ += size;
    return v;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
  std::uint32_t U32() { return Unsigned(4); }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }
  void Skip(std::size_t n) {
    if (!ok_ || n > Remaining()) {
      ok_ = false;
      return;
    }
    pos_ += n;
  }
  // The next n bytes; empty and failed when fewer are left.
  std::span<const std::uint8_t> Take(std::size_t n) {
    if (!ok_ || n > Remaining()) {
      ok_ = false;
      return {};
    }
    auto piece = bytes_.subspan(pos_, n);
    pos_ += n;
    return piece;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool msb_;
  bool ok_ = true;
};

struct Table {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> bytes;  // clipped to the file
};

struct Property {
  std::string_view name;
  bool isString = false;
  std::string_view text;   // a string property's value
  std::int32_t value = 0;  // an integer property's value
};

// One metrics record: the five values of a glyph box.
struct Metric {
  std::int16_t left = 0, right = 0, advance = 0, ascent = 0, descent = 0;
};

Metric ReadMetric(Cursor& in, bool compressed) {
  Metric m;
  if (compressed) {
    m.left = static_cast<std::int16_t>(in.U8() - 0x80);
    m.right = static_cast<std::int16_t>(in.U8() - 0x80);
    m.advance = static_cast<std::int16_t>(in.U8() - 0x80);
    m.ascent = static_cast<std::int16_t>(in.U8() - 0x80);
    m.descent = static_cast<std::int16_t>(in.U8() - 0x80);
  } else {
    m.left = in.S16();
    m.right = in.S16();
    m.advance = in.S16();
    m.ascent = in.S16();
    m.descent = in.S16();
    in.U16();  // attributes
  }
  return m;
}

// A string up to its terminating zero, or to the end of the string block.
std::string_view StringAt(std::span<const std::uint8_t> strings, std::size_t offset) {
  const char* start = reinterpret_cast<const char*>(strings.data()) + offset;
  std::size_t n = strings.size() - offset;
  const void* end = std::memchr(start, 0, n);
  return {start, end ? std::size_t(static_cast<const char*>(end) - start) : n};
}

bool StartsWithOneOf(std::string_view text, std::string_view letters) {
  return !text.empty() && letters.find(text[0]) != std::string_view::npos;
}

// a, in any case, is b (lower case).
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// |v| of a 16-bit property value, 0x7FFF when the value is larger than 16 bits can hold.
int Magnitude16(std::int32_t v) {
  if (v > 0x7FFF || v < -0x7FFF) return 0x7FFF;
  int s = static_cast<std::int16_t>(v);
  return s < 0 ? -s : s;
}

// a * b / c rounded to nearest, for non-negative operands.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  return c > 0 ? (a * b + c / 2) / c : 0;
}

}  // namespace

class Parser {
 public:
  explicit Parser(std::span<const std::uint8_t> file) : file_(file) {}

  std::optional<Strike> Parse() {
    if (!ReadContents() || !ReadProperties() || !ReadAccelerators() || !ReadMetrics() ||
        !ReadBitmaps() || !ReadEncodings())
      return std::nullopt;
    return std::move(s_);
  }

 private:
  // The first table of a type in the file; null when there is none.
  const Table* Find(std::uint32_t type) const {
    const Table* first = nullptr;
    for (const Table& t : tables_)
      if (t.type == type && (!first || t.bytes.data() < first->bytes.data())) first = &t;
    return first;
  }

  // A table's format word (always little-endian) and a cursor on what follows it.
  static bool Open(const Table& t, std::uint32_t& format, std::optional<Cursor>& in) {
    Cursor head(t.bytes, false);
    format = head.U32();
    if (!head.ok()) return false;
    in.emplace(t.bytes.subspan(4), MsbBytes(format));
    return true;
  }

  bool ReadContents() {
    Cursor in(file_, false);
    std::uint32_t magic = in.U32();
    std::uint32_t count = in.U32();
    if (!in.ok() || magic != 0x70636601u || count == 0 || count > kMaxTables) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      Table t;
      t.type = in.U32();
      in.U32();  // format: each table repeats it
      std::uint32_t size = in.U32();
      std::uint32_t offset = in.U32();
      if (!in.ok() || offset > file_.size()) return false;
      // The last table may be shorter than its entry says (the compiler writes the
      // accelerators' size as 100): it ends with the file.
      t.bytes = file_.subspan(offset, std::min<std::size_t>(size, file_.size() - offset));
      tables_.push_back(t);
    }
    return true;
  }

  bool ReadProperties() {
    const Table* t = Find(kProperties);
    std::uint32_t format;
    std::optional<Cursor> in;
    if (!t || !Open(*t, format, in) || !IsVariant(format, kDefaultFormat)) return false;
    std::uint32_t count = in->U32();
    constexpr std::size_t kRecord = 9;  // name offset, string flag, value
    if (!in->ok() || count > in->Remaining() / kRecord) return false;
    struct Raw {
      std::int32_t name;
      bool isString;
      std::int32_t value;
    };
    std::vector<Raw> raw(std::min<std::size_t>(count, kPropertiesSearched));
    for (std::uint32_t i = 0; i < count; ++i) {
      Raw r{in->S32(), in->U8() != 0, in->S32()};
      if (i < raw.size()) raw[i] = r;
    }
    if (count & 3) in->Skip(4 - (count & 3));
    std::uint32_t stringSize = in->U32();
    std::span<const std::uint8_t> strings = in->Take(stringSize);
    if (!in->ok()) return false;
    for (const Raw& r : raw) {
      if (r.name < 0 || std::uint32_t(r.name) > stringSize) return false;
      Property p;
      p.name = StringAt(strings, std::size_t(r.name));
      p.isString = r.isString;
      if (r.isString) {
        if (r.value < 0 || std::uint32_t(r.value) > stringSize) return false;
        p.text = StringAt(strings, std::size_t(r.value));
      } else {
        p.value = r.value;
      }
      properties_.push_back(p);
    }
    return Interpret();
  }

  const Property* Prop(std::string_view name) const {
    for (const Property& p : properties_)
      if (p.name == name) return &p;
    return nullptr;
  }

  // Style, pixel size and character set from the properties.
  bool Interpret() {
    const Property* slant = Prop("SLANT");
    s_.italic_ = slant && slant->isString && StartsWithOneOf(slant->text, "OoIi");
    const Property* weight = Prop("WEIGHT_NAME");
    s_.bold_ = weight && weight->isString && StartsWithOneOf(weight->text, "Bb");

    auto integer = [&](std::string_view name) -> std::optional<std::int32_t> {
      const Property* p = Prop(name);
      if (!p || p->isString) return std::nullopt;
      return p->value;
    };
    int pixels = 0;
    if (auto v = integer("PIXEL_SIZE")) pixels = Magnitude16(*v);
    if (pixels == 0) {
      // POINT_SIZE is in decipoints of 1/72.27 inch; the size is kept in 1/64 pixel.
      std::int64_t size64 = 0;
      if (auto v = integer("POINT_SIZE")) {
        std::int64_t points = *v < 0 ? -std::int64_t(*v) : *v;
        size64 = points > 0x504C2 ? 0x7FFF : MulDiv(points, 64 * 7200, 72270);
      }
      if (auto v = integer("RESOLUTION_Y"); v && Magnitude16(*v))
        size64 = MulDiv(size64, Magnitude16(*v), 72);
      pixels = int(size64 >> 6);
    }
    s_.pixelSize_ = pixels;

    // Text is Unicode; a strike in another character set would draw the wrong characters.
    const Property* registry = Prop("CHARSET_REGISTRY");
    const Property* encoding = Prop("CHARSET_ENCODING");
    if (!registry || !registry->isString || !encoding || !encoding->isString) return false;
    std::string_view reg = registry->text, enc = encoding->text;
    if (reg.size() < 3 || !EqualsNoCase(reg.substr(0, 3), "iso")) return false;
    reg.remove_prefix(3);
    return reg == "10646" || (reg == "8859" && enc == "1") || (reg == "646.1991" && enc == "IRV");
  }

  bool ReadAccelerators() {
    const Table* t = Find(kBdfAccelerators);
    if (!t) t = Find(kAccelerators);
    std::uint32_t format;
    std::optional<Cursor> in;
    if (!t || !Open(*t, format, in)) return false;
    if (!IsVariant(format, kDefaultFormat) && !IsVariant(format, kAccelWithInkBounds)) return false;
    in->Skip(8);  // flags and padding
    std::int32_t ascent = in->S32();
    std::int32_t descent = in->S32();
    in->S32();               // max overlap
    ReadMetric(*in, false);  // min bounds
    Metric maxBounds = ReadMetric(*in, false);
    if (!in->ok()) return false;
    s_.ascent_ = std::clamp(ascent, -0x7FFF, 0x7FFF);
    s_.descent_ = std::clamp(descent, -0x7FFF, 0x7FFF);
    s_.maxAdvance_ = maxBounds.advance;
    return true;
  }

  bool ReadMetrics() {
    const Table* t = Find(kMetrics);
    std::uint32_t format;
    std::optional<Cursor> in;
    if (!t || !Open(*t, format, in)) return false;
    bool compressed = IsVariant(format, kCompressedMetrics);
    if (!compressed && !IsVariant(format, kDefaultFormat)) return false;
    std::size_t count = compressed ? in->U16() : in->U32();
    std::size_t record = compressed ? 5 : 12;
    if (!in->ok() || count == 0 || count > kMaxGlyphs || count > in->Remaining() / record)
      return false;
    s_.boxes_.resize(count);
    for (Strike::Box& box : s_.boxes_) {
      Metric m = ReadMetric(*in, compressed);
      if (m.right < m.left || m.ascent < -m.descent) m = Metric{};  // an empty glyph
      if (m.right - m.left > kMaxGlyphSide || m.ascent + m.descent > kMaxGlyphSide) return false;
      box.left = m.left;
      box.right = m.right;
      box.advance = m.advance;
      box.ascent = m.ascent;
      box.descent = m.descent;
    }
    return in->ok();
  }

  bool ReadBitmaps() {
    const Table* t = Find(kBitmaps);
    std::uint32_t format;
    std::optional<Cursor> in;
    if (!t || !Open(*t, format, in) || !IsVariant(format, kDefaultFormat)) return false;
    std::uint32_t count = in->U32();
    if (!in->ok() || count != s_.boxes_.size() || count > in->Remaining() / 4) return false;
    std::vector<std::uint32_t> offsets(count);
    for (std::uint32_t& offset : offsets) offset = in->U32();
    std::uint32_t sizes[4];
    for (std::uint32_t& size : sizes) size = in->U32();
    std::span<const std::uint8_t> data = in->Take(sizes[format & 3u]);
    if (!in->ok()) return false;
    for (std::size_t i = 0; i < count; ++i) {
      Strike::Box& box = s_.boxes_[i];
      std::size_t bytes =
          RowBytes(box.right - box.left, format) * std::size_t(box.ascent + box.descent);
      if (offsets[i] > data.size() || bytes > data.size() - offsets[i]) return false;
      box.bits = offsets[i];
    }
    s_.bitmapFormat_ = format;
    s_.bits_.assign(data.begin(), data.end());
    return true;
  }

  bool ReadEncodings() {
    const Table* t = Find(kBdfEncodings);
    std::uint32_t format;
    std::optional<Cursor> in;
    if (!t || !Open(*t, format, in) || !IsVariant(format, kDefaultFormat)) return false;
    unsigned firstCol = in->U16(), lastCol = in->U16();
    unsigned firstRow = in->U16(), lastRow = in->U16();
    unsigned defaultChar = in->U16();
    if (!in->ok() || firstCol > lastCol || lastCol > 0xFF || firstRow > lastRow || lastRow > 0xFF)
      return false;
    std::size_t columns = lastCol - firstCol + 1;
    std::size_t cells = columns * (lastRow - firstRow + 1);
    if (cells > in->Remaining() / 2) return false;
    s_.cells_.resize(cells);
    for (std::uint16_t& cell : s_.cells_) {
      cell = in->U16();
      if (cell >= s_.boxes_.size()) cell = Strike::kNoGlyph;
    }
    if (!in->ok()) return false;
    s_.firstCol_ = firstCol;
    s_.lastCol_ = lastCol;
    s_.firstRow_ = firstRow;
    s_.lastRow_ = lastRow;
    // A default character outside the table is the table's first cell; one without a glyph
    // is the font's first glyph.
    unsigned row = defaultChar >> 8, col = defaultChar & 0xFF;
    if (row < firstRow || row > lastRow || col < firstCol || col > lastCol) {
      row = firstRow;
      col = firstCol;
    }
    std::uint16_t glyph = s_.cells_[(row - firstRow) * columns + (col - firstCol)];
    s_.defaultGlyph_ = glyph == Strike::kNoGlyph ? 0 : glyph;
    return true;
  }

  std::span<const std::uint8_t> file_;
  std::vector<Table> tables_;
  std::vector<Property> properties_;  // views into file_
  Strike s_;
};

std::optional<Strike> Strike::Read(std::span<const std::uint8_t> file) {
  return Parser(file).Parse();
}

namespace {

// The whole content of a file, inflated when it is gzipped; false when it cannot be read or
// is larger than any strike.
bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // A gzip file ends with its content's length (modulo 4 GiB): reserving it once keeps the
  // buffer from growing by doubling. It is only a hint; the data decide.
  std::size_t hint = std::size_t(info.st_size);
  unsigned char head[2], tail[4];
  if (info.st_size >= 18 && ::pread(fd, head, 2, 0) == 2 && head[0] == 0x1F && head[1] == 0x8B &&
      ::pread(fd, tail, 4, info.st_size - 4) == 4)
    hint = std::size_t(tail[0]) | std::size_t(tail[1]) << 8 | std::size_t(tail[2]) << 16 |
           std::size_t(tail[3]) << 24;
  out.reserve(std::min(hint, kMaxFileBytes));
  gzFile in = gzdopen(fd, "rb");  // reads a file that is not gzipped as it is
  if (in == nullptr) {
    ::close(fd);
    return false;
  }
  unsigned char piece[16384];
  int got;
  while ((got = gzread(in, piece, sizeof piece)) > 0) {
    if (out.size() + std::size_t(got) > kMaxFileBytes) break;
    out.insert(out.end(), piece, piece + got);
  }
  bool ok = got == 0;
  gzclose(in);  // closes fd
  return ok;
}

}  // namespace

std::optional<Strike> Strike::Load(const std::string& path) {
  std::vector<std::uint8_t> file;
  if (!ReadWhole(path, file)) return std::nullopt;
  return Read(file);
}

std::size_t Strike::GlyphOf(std::uint32_t codepoint) const {
  std::uint32_t row = codepoint >> 8, col = codepoint & 0xFF;
  if (row < firstRow_ || row > lastRow_ || col < firstCol_ || col > lastCol_) return defaultGlyph_;
  std::uint16_t glyph = cells_[(row - firstRow_) * (lastCol_ - firstCol_ + 1) + (col - firstCol_)];
  return glyph == kNoGlyph ? defaultGlyph_ : glyph;
}

void Strike::Render(std::size_t index, Glyph& glyph) const {
  if (index >= boxes_.size()) return;
  const Box& box = boxes_[index];
  glyph.left = box.left;
  glyph.top = box.ascent;
  glyph.width = box.right - box.left;
  glyph.height = box.ascent + box.descent;
  glyph.advance = box.advance;
  std::size_t pitch = RowBytes(glyph.width, bitmapFormat_);
  // The glyph's rows as stored (checked to lie inside bits_ when read), put in MSB-first
  // order the way the format word says.
  std::vector<std::uint8_t> rows(bits_.begin() + box.bits,
                                 bits_.begin() + box.bits + pitch * std::size_t(glyph.height));
  if (!MsbBits(bitmapFormat_))
    for (std::uint8_t& b : rows) {
      b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
      b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
      b = std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
    }
  unsigned unit = ScanUnit(bitmapFormat_);
  if (MsbBytes(bitmapFormat_) != MsbBits(bitmapFormat_) && (unit == 2 || unit == 4))
    for (std::size_t i = 0; i + unit <= rows.size(); i += unit)
      std::reverse(rows.begin() + std::ptrdiff_t(i), rows.begin() + std::ptrdiff_t(i + unit));
  glyph.pixels.assign(std::size_t(glyph.width) * std::size_t(glyph.height), 0);
  for (int y = 0; y < glyph.height; ++y) {
    const std::uint8_t* row = rows.data() + std::size_t(y) * pitch;
    for (int x = 0; x < glyph.width; ++x)
      glyph.pixels[std::size_t(y) * glyph.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

}  // namespace plat::gdi::pcf

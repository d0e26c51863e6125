// Fonts: the font files the platform renders with, the mapping of a CreateFont request to
// one of them at a size, and the faces with their glyph caches. Every file is named in the
// table below, so text looks and measures the same on every machine. FreeType reads both
// kinds: the X11 bitmap strikes (its PCF driver, gzipped as installed, inflated by libdeflate)
// and the outline fonts.
#include "gdi/font.h"

#include <fcntl.h>
#include <ft2build.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gdi/objects.h"
#include "win16/platform.h"
#include FT_FREETYPE_H

namespace plat::gdi {

namespace {

// The FreeType library, shared by every face opened from it.
struct Library {
  FT_Library lib = nullptr;
  Library() {
    if (FT_Init_FreeType(&lib)) lib = nullptr;
  }
  ~Library() {
    if (lib) FT_Done_FreeType(lib);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
};

// The library, made on the first call; null when FreeType cannot start (no memory).
std::shared_ptr<Library> TheLibrary() {
  static std::shared_ptr<Library> library;
  if (!library) library = std::make_shared<Library>();
  return library->lib ? library : nullptr;
}

// A font file read through plain reads instead of a memory map: FreeType keeps the tables it
// loads, and nothing else of the file takes memory (a mapped file brings in the pages
// around each one touched).
struct FileStream : FT_StreamRec {
  int fd = -1;
};

unsigned long ReadFileStream(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                             unsigned long count) {
  auto* file = static_cast<FileStream*>(stream);
  if (count == 0) return offset <= stream->size ? 0 : 1;  // a seek: 0 when it is possible
  unsigned long done = 0;
  while (done < count) {
    ssize_t got = ::pread(file->fd, buffer + done, count - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<unsigned long>(got);
  }
  return done;
}

void CloseFileStream(FT_Stream stream) {
  std::unique_ptr<FileStream> file(static_cast<FileStream*>(stream));  // FreeType is done with it
  ::close(file->fd);
}

// Font files opened so far (both files of a strike count), for the tests.
std::size_t g_openedFiles = 0;

// The largest strike file inflated; the installed ones are below 100 KB.
constexpr std::size_t kMaxStrikeBytes = std::size_t{4} << 20;

// A file's bytes held in memory for a face opened from them.
struct HeldBytes {
  std::unique_ptr<unsigned char[]> data;
  std::size_t size = 0;
};

// The whole of a file of at most `limit` bytes; nothing when it cannot be read or is larger.
std::optional<HeldBytes> ReadWhole(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info;
  std::optional<HeldBytes> whole;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::size_t(info.st_size) <= limit) {
    HeldBytes file{std::make_unique_for_overwrite<unsigned char[]>(std::size_t(info.st_size)),
                   std::size_t(info.st_size)};
    std::size_t done = 0;
    while (done < file.size) {
      const ssize_t got = ::read(fd, file.data.get() + done, file.size - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += std::size_t(got);
    }
    if (done == file.size) whole = std::move(file);
  }
  ::close(fd);
  return whole;
}

// The whole content of a gzipped file, inflated at once into a buffer of the size its trailer
// gives; nothing when it cannot be read, is not gzip, is damaged (libdeflate checks the
// length and the CRC) or inflates to more than the limit. (libdeflate inflates a whole buffer
// in half zlib's instructions, and a strike is read at every start of the program.)
std::optional<HeldBytes> Inflated(const std::string& path) {
  // The trailer's last 4 bytes are the content's length modulo 2^32: exact within the limit.
  constexpr std::size_t kGzipTrailer = 8;
  std::optional<HeldBytes> packed = ReadWhole(path, kMaxStrikeBytes);
  if (!packed || packed->size < kGzipTrailer) return std::nullopt;
  const unsigned char* length = packed->data.get() + packed->size - 4;
  const std::size_t size = std::size_t(length[0]) | std::size_t(length[1]) << 8 |
                           std::size_t(length[2]) << 16 | std::size_t(length[3]) << 24;
  if (size == 0 || size > kMaxStrikeBytes) return std::nullopt;
  HeldBytes out{std::make_unique_for_overwrite<unsigned char[]>(size), size};
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (inflater == nullptr) return std::nullopt;
  std::size_t made = 0;
  const libdeflate_result result = libdeflate_gzip_decompress(
      inflater, packed->data.get(), packed->size, out.data.get(), out.size, &made);
  libdeflate_free_decompressor(inflater);
  if (result != LIBDEFLATE_SUCCESS || made != size) return std::nullopt;
  return out;
}

// The face of a file, or null. A gzipped file (a bitmap strike as X11 installs it) is
// inflated whole into `held`, which must outlive the face: FreeType streams a compressed file
// of over 40 KB and starts inflating it again from the beginning at each backward seek, which
// its PCF driver makes for every table, several times the file's inflation on every start.
FT_Face OpenFace(const Library& library, const std::string& path, HeldBytes* held = nullptr) {
  if (held != nullptr && path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) {
    std::optional<HeldBytes> content = Inflated(path);
    if (!content) return nullptr;
    *held = std::move(*content);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library.lib, held->data.get(), FT_Long(held->size), 0, &face))
      return nullptr;
    ++g_openedFiles;
    return face;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  auto file = std::make_unique<FileStream>();
  FT_StreamRec& rec = *file;
  rec = FT_StreamRec{};
  file->fd = fd;
  rec.size = static_cast<unsigned long>(info.st_size);
  rec.read = ReadFileStream;
  rec.close = CloseFileStream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = file.release();  // closed (and freed) by FreeType through CloseFileStream
  FT_Face face = nullptr;
  // FreeType closes the stream itself when the open fails.
  if (FT_Open_Face(library.lib, &args, 0, &face)) return nullptr;
  ++g_openedFiles;
  return face;
}

// A face with the bytes it was opened from when it was opened from memory; both go together.
class OwnedFace {
 public:
  OwnedFace() = default;
  OwnedFace(FT_Face face, HeldBytes bytes) : bytes_(std::move(bytes)), face_(face) {}
  ~OwnedFace() {
    if (face_ != nullptr) FT_Done_Face(face_);
  }
  OwnedFace(OwnedFace&& other) noexcept
      : bytes_(std::move(other.bytes_)), face_(std::exchange(other.face_, nullptr)) {}
  OwnedFace& operator=(OwnedFace&& other) noexcept {
    if (this != &other) {
      if (face_ != nullptr) FT_Done_Face(face_);
      bytes_ = std::move(other.bytes_);
      face_ = std::exchange(other.face_, nullptr);
    }
    return *this;
  }
  FT_Face get() const { return face_; }

 private:
  HeldBytes bytes_;  // a face opened from memory: the file, for its life
  FT_Face face_ = nullptr;
};

// The strike of a file at its one size; nothing when the file cannot be opened or holds no
// strike.
std::optional<OwnedFace> OpenStrike(const Library& library, const std::string& path) {
  HeldBytes bytes;
  FT_Face face = OpenFace(library, path, &bytes);
  if (!face) return std::nullopt;
  OwnedFace strike(face, std::move(bytes));
  if (FT_IS_SCALABLE(face) || face->num_fixed_sizes < 1 || FT_Select_Size(face, 0) != 0)
    return std::nullopt;
  return strike;
}

// Renders a character of a face the way text draws it: on/off pixels. A character the face
// lacks shows glyph 0: the outline font's missing-glyph box, or the strike's default
// character (which FreeType's PCF driver puts at index 0).
bool RenderFrom(FT_Face face, std::uint32_t codepoint, Glyph& g) {
  FT_UInt index = FT_Get_Char_Index(face, codepoint);
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  g.advance = int((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = int(bm.width);
  g.height = int(bm.rows);
  g.pixels.assign(std::size_t(g.width) * g.height, 0);
  const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
  std::uint8_t* out = g.pixels.data();
  for (int y = 0; y < g.height; ++y, out += g.width) {
    const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
    if (mono) {
      // A byte of the row at a time, its bits from the high one down.
      for (int x0 = 0; x0 < g.width; x0 += 8) {
        const unsigned bits = row[x0 >> 3];
        if (bits == 0) continue;  // the pixels are 0 already
        const int n = std::min(8, g.width - x0);
        for (int b = 0; b < n; ++b) out[x0 + b] = std::uint8_t((bits >> (7 - b)) & 1);
      }
    } else {
      for (int x = 0; x < g.width; ++x) out[x] = row[x] >= 128 ? 1 : 0;
    }
  }
  return true;
}

// The largest advance of a face at its size, in pixels.
int MaxAdvanceOf(FT_Face face) {
  return int(face->size->metrics.max_advance >> 6);
}

// A face at one size: an outline font scaled, or a bitmap strike as it is. A strike may come
// in two files: X11 installs each Helvetica strike whole (ISO 10646, some 750 glyphs) and as
// its ISO 8859-1 subset (some 190 glyphs in a third of the bytes), whose glyphs and metrics are
// those of the whole one (tests/unit/gdi_strike_test.cpp compares them); only the widest
// advance differs, the whole strike's being that of a character outside the subset. Such a
// face draws from the subset and opens the whole file the first time a character the subset
// lacks is drawn (its glyph or the default character) or the widest advance is asked for
// (GetTextMetrics): Latin-1 text measured and drawn, as every start does for the caption and
// the menu bar, costs the subset alone: 0.3 M instructions where the whole file takes 1.1 M.
class FaceSource final : public GlyphSource {
 public:
  // `wholePath` empty: the face is the whole font.
  FaceSource(std::shared_ptr<Library> library, OwnedFace face, std::string wholePath = {})
      : library_(std::move(library)), face_(std::move(face)), wholePath_(std::move(wholePath)) {}

  bool Render(std::uint32_t codepoint, Glyph& g) override {
    if (!wholePath_.empty() && FT_Get_Char_Index(face_.get(), codepoint) == 0) {
      if (FT_Face whole = Whole()) return RenderFrom(whole, codepoint, g);
    }
    return RenderFrom(face_.get(), codepoint, g);
  }

  int MaxAdvance() override {
    FT_Face whole = Whole();
    return MaxAdvanceOf(whole != nullptr ? whole : face_.get());
  }

 private:
  // The whole strike, opened on the first call; null for a whole face, or when its file
  // cannot be opened (left to us: the subset then stands for it, a missing glyph showing the
  // subset's default character and the widest advance being the subset's).
  FT_Face Whole() {
    if (wholePath_.empty()) return nullptr;
    if (whole_.get() == nullptr && !wholeFailed_) {
      std::optional<OwnedFace> whole = OpenStrike(*library_, wholePath_);
      if (whole) {
        whole_ = std::move(*whole);
      } else {
        wholeFailed_ = true;
      }
    }
    return whole_.get();
  }

  std::shared_ptr<Library> library_;  // outlives the faces
  OwnedFace face_;
  std::string wholePath_;
  OwnedFace whole_;
  bool wholeFailed_ = false;
};

// The outline files, relative to the font directory (Debian's fonts-dejavu-core).
enum class File {
  Mono,
  MonoBold,
  Sans,
  SansBold,
};
const char* const kOutlineFiles[] = {
    "truetype/dejavu/DejaVuSansMono.ttf",
    "truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "truetype/dejavu/DejaVuSans.ttf",
    "truetype/dejavu/DejaVuSans-Bold.ttf",
};

// Faces already opened at a size, shared by every font object that asks for them.
std::map<std::string, std::shared_ptr<FontFace>>& FaceCache() {
  static std::map<std::string, std::shared_ptr<FontFace>> cache;
  return cache;
}

// Faces that no font object uses any more stay for reuse, but only this many: a program that
// asks for many sizes (every plain-text block of a GIF names its own cell) would otherwise
// keep every face and its rendered glyphs for the rest of its run.
constexpr std::size_t kUnusedFacesKept = 8;

// Makes room for one more face: drops the unused faces beyond the ones kept.
void TrimFaceCache() {
  auto& cache = FaceCache();
  std::size_t unused = 0;
  for (auto it = cache.begin(); it != cache.end();) {
    if (it->second.use_count() == 1 && ++unused >= kUnusedFacesKept) {
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

enum class Family { Mono, Sans, Helv, System };

Family FamilyOf(const FontRequest& r) {
  std::string face = Lower(r.faceName);
  if (face == "system") return Family::System;
  if (face == "helv" || face == "ms sans serif" || face == "helvetica" || face == "arial" ||
      face == "ms shell dlg")
    return Family::Helv;
  if (face == "courier" || face == "courier new" || face == "terminal" || face == "fixedsys" ||
      face == "dejavu sans mono")
    return Family::Mono;
  int pitch = r.pitchAndFamily & 0x03;
  int family = r.pitchAndFamily & 0xF0;
  if (pitch == FIXED_PITCH || family == FF_MODERN) return Family::Mono;
  // No face and no stated pitch: the fixed cell, which is what a cell-sized request wants.
  if (face.empty() && pitch != VARIABLE_PITCH) return Family::Mono;
  return Family::Sans;
}

class FaceBuilder {
 public:
  explicit FaceBuilder(const FontRequest& r) : r_(r) {}

  std::shared_ptr<FontFace> Build() {
    bool bold = r_.weight >= 600;
    switch (FamilyOf(r_)) {
      case Family::System:
        // The Windows 3.1 VGA system font: bold, proportional, a 16-pixel cell.
        if (auto f = Bitmap(true, false, 14)) return f;
        return Outline(File::SansBold, 16, 0, false);
      case Family::Helv:
        if (auto f = Bitmap(bold, r_.italic, PickStrike())) return f;
        return Outline(bold ? File::SansBold : File::Sans, CellHeight(), r_.width, false);
      case Family::Sans:
        return Outline(bold ? File::SansBold : File::Sans, CellHeight(), r_.width, false);
      case Family::Mono:
        return Outline(bold ? File::MonoBold : File::Mono, CellHeight(), r_.width, true);
    }
    return Empty(CellHeight());
  }

 private:
  // A request's height: positive is the cell, negative the character (em) height, 0 the
  // default 16-pixel cell.
  int CellHeight() const {
    if (r_.height > 0) return r_.height;
    if (r_.height < 0) return std::max(1, int(std::lround(-double(r_.height) * 2384.0 / 2048.0)));
    return 16;
  }

  // The largest strike that does not exceed the request (the smallest if all do); height 0
  // gives the 10-pixel strike of the classic 8-point dialog font.
  int PickStrike() const {
    int em = kHelvStrikes[0].em;
    for (const HelvStrike& s : kHelvStrikes) {
      bool fits = r_.height > 0 ? s.cell <= r_.height : s.em <= (r_.height < 0 ? -r_.height : 10);
      if (fits) em = s.em;
    }
    return em;
  }

  std::shared_ptr<FontFace> Cached(const std::string& key) {
    auto it = FaceCache().find(key);
    return it == FaceCache().end() ? nullptr : it->second;
  }

  // A Helvetica strike: from its ISO 8859-1 subset with the whole file behind it where the
  // subset is installed, else from the whole file alone.
  std::shared_ptr<FontFace> Bitmap(bool bold, bool italic, int em) {
    const std::string file = HelvFile(bold, italic, em);
    std::string key = "bitmap:" + file;
    if (auto f = Cached(key)) return f;
    std::shared_ptr<Library> library = TheLibrary();
    if (!library) return nullptr;
    const std::string whole = FontDirectory() + "/" + file;
    std::string behind = whole;
    std::optional<OwnedFace> strike =
        OpenStrike(*library, FontDirectory() + "/" + HelvLatin1File(bold, italic, em));
    if (!strike) {
      strike = OpenStrike(*library, whole);
      behind.clear();
    }
    if (!strike) return nullptr;
    FT_Face face = strike->get();
    const FT_Size_Metrics& m = face->size->metrics;
    auto f = std::make_shared<FontFace>();
    f->ascent = int(m.ascender >> 6);
    f->descent = int(-m.descender >> 6);
    f->height = f->ascent + f->descent;
    const int pixelSize = int((face->available_sizes[0].y_ppem + 32) >> 6);
    f->internalLeading = std::max(0, f->height - pixelSize);
    f->weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
    f->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    f->maxWidth = FontFace::kMaxWidthFromSource;
    f->pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    f->source = std::make_unique<FaceSource>(std::move(library), std::move(*strike), behind);
    f->aveWidth = f->Get('x').advance;
    TrimFaceCache();
    FaceCache()[key] = f;
    return f;
  }

  std::shared_ptr<FontFace> Outline(File file, int cell, int width, bool fixed) {
    std::string key = "outline:" + std::to_string(int(file)) + ":" + std::to_string(cell) + "x" +
                      std::to_string(width);
    if (auto f = Cached(key)) return f;
    std::shared_ptr<Library> library = TheLibrary();
    if (!library) return Empty(cell);
    auto open = [&](File which) {
      return OpenFace(*library, FontDirectory() + "/" + kOutlineFiles[int(which)]);
    };
    FT_Face face = open(file);
    if (!face && file != File::Mono) face = open(File::Mono);
    if (!face || !FT_IS_SCALABLE(face)) {
      if (face) FT_Done_Face(face);
      return Empty(cell);
    }
    double units = face->units_per_EM;
    double asc = face->ascender, desc = -double(face->descender);
    double emY = cell * units / (asc + desc);
    // The advance that sets the cell width: 'M' of the fixed face, 'x' of a proportional.
    FT_Load_Char(face, fixed ? 'M' : 'x', FT_LOAD_NO_SCALE);
    double advUnits = std::max<double>(1, double(face->glyph->advance.x));
    int natural = std::max(1, int(std::lround(emY * advUnits / units)));
    double emX = width > 0 ? emY * width / natural : emY;
    FT_Set_Char_Size(face, FT_F26Dot6(std::lround(emX * 64)), FT_F26Dot6(std::lround(emY * 64)), 72,
                     72);
    auto f = std::make_shared<FontFace>();
    f->source = std::make_unique<FaceSource>(std::move(library), OwnedFace(face, {}));
    f->height = cell;
    f->ascent = std::min(cell, int(std::lround(cell * asc / (asc + desc))));
    f->descent = cell - f->ascent;
    f->internalLeading = std::max(0, cell - int(std::lround(emY)));
    f->weight = (file == File::MonoBold || file == File::SansBold) ? FW_BOLD : FW_NORMAL;
    if (fixed) {
      f->cellWidth = width > 0 ? width : natural;
      f->aveWidth = f->maxWidth = f->cellWidth;
      f->pitchAndFamily = FIXED_PITCH | FF_MODERN;
    } else {
      f->aveWidth = f->Get('x').advance;
      f->maxWidth = std::max(f->aveWidth, int(face->size->metrics.max_advance >> 6));
      f->pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    }
    TrimFaceCache();
    FaceCache()[key] = f;
    return f;
  }

  // No font file could be opened: text keeps its metrics but draws nothing.
  static std::shared_ptr<FontFace> Empty(int cell) {
    auto f = std::make_shared<FontFace>();
    f->height = cell;
    f->ascent = cell - cell / 5;
    f->descent = cell / 5;
    f->aveWidth = f->maxWidth = f->cellWidth = std::max(1, cell / 2);
    f->pitchAndFamily = FIXED_PITCH | FF_MODERN;
    return f;
  }

  const FontRequest& r_;
};

}  // namespace

namespace {

std::string HelvName(bool bold, bool italic, int em, const char* suffix) {
  std::string style = bold ? (italic ? "BO" : "B") : (italic ? "O" : "R");
  char size[8];
  std::snprintf(size, sizeof size, "%02d", em);
  return "X11/75dpi/helv" + style + size + suffix;
}

}  // namespace

std::string HelvFile(bool bold, bool italic, int em) {
  return HelvName(bold, italic, em, ".pcf.gz");
}

std::string HelvLatin1File(bool bold, bool italic, int em) {
  return HelvName(bold, italic, em, "-ISO8859-1.pcf.gz");
}

std::string FontDirectory() {
  return QW_FONT_DIR;
}

const Glyph& FontFace::Get(std::uint32_t codepoint) {
  auto it = glyphs.find(codepoint);
  if (it != glyphs.end()) return it->second;
  Glyph g;
  g.advance = cellWidth ? cellWidth : aveWidth;
  if (source && source->Render(codepoint, g) && cellWidth) g.advance = cellWidth;
  return glyphs.emplace(codepoint, std::move(g)).first->second;
}

std::unique_ptr<FontObj> MakeFont(const FontRequest& request) {
  auto font = std::make_unique<FontObj>();
  font->request = request;
  return font;
}

FontFace& FaceOf(FontObj& font) {
  if (!font.face) font.face = FaceBuilder(font.request).Build();
  return *font.face;
}

std::size_t CachedFaceCount() {
  return FaceCache().size();
}

std::size_t OpenedFontFiles() {
  return g_openedFiles;
}

int FontFace::MaxWidth() {
  if (maxWidth == kMaxWidthFromSource) maxWidth = source ? source->MaxAdvance() : 0;
  return maxWidth;
}

void ResetFonts() {
  FaceCache().clear();
}

}  // namespace plat::gdi

HFONT CreateFont(int height, int width, int /*escapement*/, int /*orientation*/, int weight,
                 BYTE italic, BYTE /*underline*/, BYTE /*strikeOut*/, BYTE charSet,
                 BYTE /*outPrecision*/, BYTE /*clipPrecision*/, BYTE /*quality*/,
                 BYTE pitchAndFamily, LPCSTR faceName) {
  using namespace plat;
  if (ShouldFail(Fault::CreateFont)) return 0;
  gdi::FontRequest request;
  request.height = height;
  request.width = std::max(0, width);
  request.weight = weight;
  request.italic = italic != 0;
  request.charSet = charSet;
  request.pitchAndFamily = pitchAndFamily;
  if (faceName) request.faceName.assign(faceName, strnlen(faceName, 32));
  return Handles().Add(Kind::Font, gdi::MakeFont(request));
}

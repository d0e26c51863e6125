// The LZW decoder: turns one image's table-based data (the minimum code size byte and the
// data sub-blocks) into pixel indices for PutPixel. Codes are cut from a 64-byte window that
// is topped up across sub-block boundaries; the code table is one 16 KB block per image whose
// spare byte per entry doubles as the output stack.
#include <array>
#include <bit>
#include <cstring>

#include "gif/scanline.h"

LzwStateRecord LzwState;

namespace {

constexpr int kMinCodeSizeLow = 2;
constexpr int kMinCodeSizeHigh = 9;
constexpr int kMaxCodeSize = 12;
// At 12 bits, codeLimit is the table's size: nextFree below codeLimit always names a free entry.
static_assert((1 << kMaxCodeSize) == kCodeTableSize);
// A code is at most 12 bits and starts at most 7 bits into its first byte, so it never needs
// more than three bytes: the window is topped up once fewer than three remain ahead.
constexpr int kTopUpIndex = kCodeWindowSize - 3;
constexpr std::uint16_t codeMask[kMaxCodeSize + 1] = {0,   1,   3,   7,    15,   31,  63,
                                                      127, 255, 511, 1023, 2047, 4095};

// Moves the unread bytes to the front of the window and fills it from the sub-blocks.
DecodeStatus TopUpCodeWindow(int byteIndex, int bitOffset) {
  LzwStateRecord& s = LzwState;
  int filled = kCodeWindowSize - byteIndex;
  if (filled > 0) std::memmove(s.codeWindow, s.codeWindow + byteIndex, filled);
  while (filled < kCodeWindowSize) {
    if (s.blockBytesLeft == 0) {
      DecodeStatus size = ReadGifByte();
      if (size < 0) return size;
      if (size == 0) {
        s.dataEnded = 1;
        break;
      }
      s.blockBytesLeft = size;
    }
    // What the reader already holds of the sub-block is taken at once; a byte that needs a
    // refill comes through ReadGifByte.
    int want = kCodeWindowSize - filled;
    if (want > s.blockBytesLeft) want = s.blockBytesLeft;
    int got = TakeBufferedGifBytes(s.codeWindow + filled, want);
    if (got > 0) {
      filled += got;
      s.blockBytesLeft = static_cast<std::int16_t>(s.blockBytesLeft - got);
      continue;
    }
    DecodeStatus b = ReadGifByte();
    if (b < 0) return b;
    s.codeWindow[filled++] = static_cast<BYTE>(b);
    --s.blockBytesLeft;
  }
  s.windowBits = static_cast<std::int16_t>(filled * 8);
  s.bitPos = static_cast<std::int16_t>(bitOffset);
  return StatusDone;
}

// After the end code: data an encoder left behind it in the sub-blocks still belongs to the
// image, so it is consumed up to and including the terminator, and the interpreter reads
// the next block where it starts. Running into the end of the file here does not spoil the
// finished image (the interpreter meets the end at its next read); other failures count.
DecodeStatus SkipTrailingImageData() {
  LzwStateRecord& s = LzwState;
  DecodeStatus r = StatusDone;
  if (!s.dataEnded) {
    for (;;) {
      while (s.blockBytesLeft > 0) {
        r = ReadGifByte();
        if (r < 0) break;
        --s.blockBytesLeft;
      }
      if (r < 0) break;
      r = ReadGifByte();
      if (r <= 0) break;
      s.blockBytesLeft = r;
    }
  }
  s.dataEnded = 0;
  s.blockBytesLeft = 0;
  if (r == StatusEndOfFile || r > 0) r = StatusDone;
  return r;
}

// The part of LzwState and ImagePlacement that changes with every code, held in registers
// by the decoding loop. It is written back before anything else runs (a window top-up,
// whose refills let messages run; a pixel that is not the common case; the row end) and
// when the decode ends, and read again after, so both records always read as if the loop
// had worked on them directly.
struct LoopState {
  int bitPos;
  int windowBits;
  int codeSize;
  std::uint32_t mask;  // the low codeSize bits
  int lastStart;       // windowBits - codeSize: a code starting later runs past the data
  int codeLimit;
  int nextFree;
  int oldCode;
  int firstChar;
  // The line buffer: where the next pixel goes, where it stood when ImagePlacement was last
  // brought up to date, and how many pixels may be stored there as plain bytes before
  // PutPixel has to see one (the end of the line buffer, the row's last pixel).
  BYTE* out;
  BYTE* synced;
  int plainRoom;
  // With transparency at 8 bits: a byte is plain when (byte == key) == keyPlain (see
  // PlainPixel): while a run is pending every byte but the transparent one, else only it.
  int key;
  bool keyPlain;
};

LoopState LoadLoopState() {
  const LzwStateRecord& s = LzwState;
  const ImagePlacementRecord& ip = ImagePlacement;
  LoopState c{s.bitPos,
              s.windowBits,
              s.codeSize,
              codeMask[s.codeSize],
              s.windowBits - s.codeSize,
              s.codeLimit,
              s.nextFree,
              s.oldCode,
              s.firstChar,
              ip.writePos,
              ip.writePos,
              0,
              FrameControl.transparentIndex,
              ip.runStart < 0};
  if (ip.plainBytes && ip.writePos != nullptr) {
    long room = ip.lineEnd - ip.writePos;
    if (room > ip.rowPixelsLeft - 1) room = ip.rowPixelsLeft - 1;
    if (room > 0) c.plainRoom = static_cast<int>(room);
  }
  return c;
}

void StoreLoopState(LoopState& c) {
  LzwStateRecord& s = LzwState;
  s.bitPos = static_cast<std::int16_t>(c.bitPos);
  s.windowBits = static_cast<std::int16_t>(c.windowBits);
  s.codeSize = static_cast<std::int16_t>(c.codeSize);
  s.codeLimit = static_cast<std::int16_t>(c.codeLimit);
  s.nextFree = static_cast<std::int16_t>(c.nextFree);
  s.oldCode = static_cast<std::int16_t>(c.oldCode);
  s.firstChar = static_cast<std::int16_t>(c.firstChar);
  // Each plain byte stored was one PutPixel: one column on, one pixel fewer in the row.
  ImagePlacementRecord& ip = ImagePlacement;
  const auto stored = static_cast<int>(c.out - c.synced);
  if (stored > 0) {
    ip.writePos = c.out;
    ip.curX = static_cast<std::uint16_t>(ip.curX + stored);
    ip.rowPixelsLeft = static_cast<std::uint16_t>(ip.rowPixelsLeft - stored);
    c.synced = c.out;
  }
}

// ReadCode's work, inlined into the decoding loop (it runs once per code). While three bytes
// or more lie ahead in the window, a code is two shifts and a mask.
[[gnu::always_inline]] inline int NextCode(LoopState& c) {
  int byteIndex = c.bitPos >> 3;
  const int bitOffset = c.bitPos & 7;
  if (byteIndex >= kTopUpIndex) [[unlikely]] {
    if (!LzwState.dataEnded) {
      StoreLoopState(c);
      DecodeStatus r = TopUpCodeWindow(byteIndex, bitOffset);
      c = LoadLoopState();
      if (r < 0) return r;
      byteIndex = 0;
    }
  }
  // Image data whose end code is missing before its terminator: the codes run past what was
  // fetched. The image ends there as a file that ends too soon, and nothing outside the
  // window is read.
  if (c.bitPos > c.lastStart) [[unlikely]]
    return StatusEndOfFile;
  c.bitPos += c.codeSize;
  // The window's bytes in order are the code bits from the lowest up (little-endian).
  static_assert(std::endian::native == std::endian::little);
  std::uint32_t bits;
  std::memcpy(&bits, LzwState.codeWindow + byteIndex, sizeof bits);
  return static_cast<int>((bits >> bitOffset) & c.mask);
}

template <bool kKeyed>
[[gnu::always_inline]] inline bool Plain(const LoopState& c, BYTE byte) {
  if constexpr (kKeyed) return (byte == c.key) == c.keyPlain;
  static_cast<void>(c);
  static_cast<void>(byte);
  return true;
}

// Puts the `depth` characters on the stack (last character first), as PutPixel would one by
// one: the common case right here into the line buffer, still looking at both flags before
// each pixel; anything else through PutStackedPixels with the records brought up to date.
template <bool kKeyed>
[[gnu::always_inline]] inline DecodeStatus PutString(LoopState& c, const CodeTableEntry* table,
                                                     int depth) {
  if (depth <= c.plainRoom) [[likely]] {
    // The flags change only while messages run (at a refill, never while a string is
    // stored), so one look before the string stands for the look before each of its pixels.
    if (DecodeStopped()) [[unlikely]]
      return StopStatus();
    BYTE* out = c.out;
    const CodeTableEntry* next = table + depth;
    for (int i = 0; i < depth; ++i) {
      const BYTE v = (next - 1)->stackByte;
      if (!Plain<kKeyed>(c, v)) [[unlikely]] {
        // A pixel that starts or ends an opaque run: it and the rest go the long way.
        c.out = out;
        c.plainRoom -= i;
        StoreLoopState(c);
        DecodeStatus r = PutStackedPixels(table, depth - i);
        c = LoadLoopState();
        return r;
      }
      *out++ = v;
      --next;
    }
    c.out = out;
    c.plainRoom -= depth;
    return StatusDone;
  }
  StoreLoopState(c);
  DecodeStatus r = PutStackedPixels(table, depth);
  c = LoadLoopState();
  return r;
}

// The first code of a fresh table (at the start of the data and after each clear code) is
// put straight out, without a lookup and without checking that it is a root; clear codes
// before it only reset the table again. 1 to go on, 0 at the end code, or a negative status.
[[gnu::always_inline]] inline DecodeStatus PutFirstCode(LoopState& c, int minCodeSize) {
  const LzwStateRecord& s = LzwState;
  for (;;) {
    int code = NextCode(c);
    if (code < 0) return static_cast<DecodeStatus>(code);
    if (code == s.endCode) return 0;
    if (code == s.clearCode) {
      StoreLoopState(c);
      ResetCodeSize(minCodeSize);
      c = LoadLoopState();
      continue;
    }
    c.oldCode = code;
    c.firstChar = code;
    StoreLoopState(c);
    DecodeStatus r = PutPixel(code);
    c = LoadLoopState();
    return r != 0 ? r : 1;
  }
}

// The string of a code that is not a root, written last character first straight into the
// line when it fits before the row's last pixel, without the stack: the same characters in
// the same places as the stack and PutString would put them. False, with nothing taken for
// done, when it does not fit or the walk does not end at a root exactly where the string's
// recorded length says (a table made inconsistent by a code beyond it): the stack then
// decodes it. The caller looks at the flags first: they cannot change while a string is
// stored.
[[gnu::always_inline]] inline bool PutStringDirect(LoopState& c, const CodeTableEntry* table,
                                                   const std::uint16_t* lengths, int code,
                                                   int firstFree) {
  const bool beyond = code >= c.nextFree;
  int walk = beyond ? c.oldCode : code;
  const int depth = lengths[walk] + (beyond ? 1 : 0);
  if (depth > c.plainRoom || depth >= kMaxStackDepth) return false;
  BYTE* const start = c.out;
  BYTE* p = start + depth;
  if (beyond) *--p = static_cast<BYTE>(c.firstChar);
  while (walk >= firstFree && p > start + 1) {
    const CodeTableEntry& entry = table[walk];
    *--p = entry.suffix;
    walk = entry.prefix;
  }
  if (walk >= firstFree || p != start + 1) return false;
  *start = static_cast<BYTE>(walk);
  c.firstChar = walk;
  c.out = start + depth;
  c.plainRoom -= depth;
  return true;
}

// Specialised on transparency at 8 bits so that opaque images pay nothing for its test.
template <bool kKeyed>
DecodeStatus DecodeWithTable(CodeTableEntry* table) {
  LzwStateRecord& s = LzwState;
  DecodeStatus m = ReadGifByte();
  if (m < 0) return m;
  if (m < kMinCodeSizeLow || m > kMinCodeSizeHigh) return StatusNoMemory;
  ResetCodeSize(m);
  s.bitPos = kCodeWindowSize * 8;  // byte index 64: the first ReadCode fills the whole window
  s.blockBytesLeft = 0;
  s.dataEnded = 0;
  s.windowBits = 0;
  // Fixed for the image: a clear code resets the table to the same minimum code size.
  const int clearCode = s.clearCode;
  const int firstFree = s.firstFree;
  // The length of each entry's string, kept beside the table so that a string that fits in
  // the row can be written backwards straight into the line. Only a guide: the walk checks
  // that the string ends where its length says (see PutStringDirect).
  std::array<std::uint16_t, kCodeTableSize> lengths;
  lengths.fill(1);
  LoopState c = LoadLoopState();
  // Data that does not begin with a clear code starts with the fresh table that ResetCodeSize
  // has just made, exactly as after a clear code: its first code is put directly, so an
  // oldCode left over from the previous image never becomes a table entry.
  DecodeStatus result = PutFirstCode(c, m);
  while (result > 0) {
    int code = NextCode(c);
    if (code < 0) [[unlikely]] {
      result = static_cast<DecodeStatus>(code);
      break;
    }
    // The clear code and the end code, in one test.
    if (static_cast<unsigned>(code - clearCode) <= 1u) [[unlikely]] {
      if (code != clearCode) {
        result = 0;
        break;
      }
      StoreLoopState(c);
      ResetCodeSize(m);
      c = LoadLoopState();
      result = PutFirstCode(c, m);
      continue;
    }
    const int incoming = code;
    if (code < clearCode && c.plainRoom > 0 && Plain<kKeyed>(c, static_cast<BYTE>(code))) {
      // A root code in the middle of a row (most codes of a picture with little repetition):
      // its string is the one character, put straight into the line, the flags still looked
      // at first, as PutPixel would.
      if (DecodeStopped()) [[unlikely]] {
        result = StopStatus();
        break;
      }
      *c.out++ = static_cast<BYTE>(code);
      --c.plainRoom;
      c.firstChar = code;
    } else if (!kKeyed && !DecodeStopped() &&
               PutStringDirect(c, table, lengths.data(), code, firstFree)) {
      // Stored; with the flags set, PutString below says so before anything is stored.
    } else {
      int depth = 0;
      // A code not yet in the table names the string being defined by this very code (or is
      // beyond the table): the previous string plus its own first character.
      if (code >= c.nextFree) {
        table[depth++].stackByte = static_cast<BYTE>(c.firstChar);
        code = c.oldCode;
      }
      while (code >= firstFree) {
        if (depth >= kMaxStackDepth) [[unlikely]]
          break;
        const CodeTableEntry& entry = table[code];
        table[depth++].stackByte = entry.suffix;
        code = entry.prefix;
      }
      if (depth >= kMaxStackDepth) [[unlikely]] {
        result = StatusTableOverflow;
        break;
      }
      c.firstChar = code;
      table[depth++].stackByte = static_cast<BYTE>(code);
      // The stack holds the string last character first.
      DecodeStatus r = PutString<kKeyed>(c, table, depth);
      if (r != 0) [[unlikely]] {
        result = r;
        break;
      }
    }
    // A full table is no error: an encoder may go on with 12-bit codes without a clear
    // code. No entry is added then, and decoding goes on. (Below 12 bits the table grows
    // before nextFree reaches codeLimit; at 12 bits codeLimit is the table's size.)
    if (c.nextFree < c.codeLimit) {
      lengths[static_cast<std::size_t>(c.nextFree)] =
          static_cast<std::uint16_t>(lengths[static_cast<std::size_t>(c.oldCode)] + 1u);
      table[c.nextFree].prefix = static_cast<std::uint16_t>(c.oldCode);
      table[c.nextFree].suffix = static_cast<BYTE>(c.firstChar);
      if (++c.nextFree == c.codeLimit && c.codeSize < kMaxCodeSize) {
        ++c.codeSize;
        c.codeLimit *= 2;
        c.mask = c.mask * 2 + 1;
        --c.lastStart;
      }
    }
    c.oldCode = incoming;
  }
  StoreLoopState(c);
  return result == 0 ? SkipTrailingImageData() : result;
}

}  // namespace

void ResetCodeSize(int minCodeSize) {
  LzwStateRecord& s = LzwState;
  s.clearCode = static_cast<std::int16_t>(1 << minCodeSize);
  s.endCode = static_cast<std::int16_t>(s.clearCode + 1);
  s.firstFree = static_cast<std::int16_t>(s.clearCode + 2);
  s.nextFree = s.firstFree;
  s.codeSize = static_cast<std::int16_t>(minCodeSize + 1);
  s.codeLimit = static_cast<std::int16_t>(1 << (minCodeSize + 1));
}

int ReadCode() {
  LoopState c = LoadLoopState();
  int code = NextCode(c);
  StoreLoopState(c);
  return code;
}

DecodeStatus DecodeImageData() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DISCARDABLE,
                              kCodeTableSize * sizeof(CodeTableEntry));
  if (block == 0) return StatusNoMemory;
  auto* table = static_cast<CodeTableEntry*>(GlobalLock(block));
  if (table == nullptr) {
    GlobalFree(block);
    return StatusNoMemory;
  }
  const bool keyed = FrameControl.transparent && ImagePlacement.depth == 8;
  LzwState.status = keyed ? DecodeWithTable<true>(table) : DecodeWithTable<false>(table);
  GlobalUnlock(block);
  GlobalFree(block);
  return LzwState.status;
}

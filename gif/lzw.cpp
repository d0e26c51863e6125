// The LZW decoder: turns one image's table-based data (the minimum code size byte and the
// data sub-blocks) into pixel indices. Codes are cut from a 64-byte window that is topped up
// across sub-block boundaries; the code table is one 16 KB block per image whose spare byte
// per entry doubles as the output stack.
//
// Two decoders read the same window; the fast one keeps its entries in chunks of its own and
// writes them into the reference one's table only when that one takes over:
// - DecodeImageData, ReadCode and ResetCodeSize are the reference decoder, one code and one
//   pixel (PutPixel) at a time. They are the reference the fast decoder is checked against
//   (the LZW tests run both; fuzz/lzw_diff_fuzzer.cpp compares every pixel of both), and the
//   fast decoder hands them the rare stretch of data whose table is unsound (below).
// - DecodeImageStrings, the one the stream interpreter runs, copies whole strings into a flat
//   span of pixels that PutPixels places into the line. Each entry keeps its prefix, its
//   length and the last one to eight characters of its string in one word (the characters
//   from the last multiple of eight on, the suffix the last of them), with the entry whose
//   string ends just before them: a string of any length goes out eight bytes a store, from
//   its end.
//   Such entries are sound only while every string is one this table defined: from a clear
//   code (or the start) on, while each code names a root, an entry, or the entry being
//   defined.
//
// Where this decoder departs from a plain reading of the format's rules, and why (both
// decoders here follow these departures):
// clang-format off
// | case                          | a plain reading                | here, and why                |
// |-------------------------------|--------------------------------|------------------------------|
// | a full table and no clear     | ends the image with -3 after   | goes on at 12 bits adding no |
// | code (a deferred clear code)  | the first further code         | entry until a clear comes:   |
// |                               |                                | encoders write such files    |
// | data without a first clear    | oldCode and firstChar of the   | starts with a fresh table    |
// | code                          | previous image go on           | and puts its first code      |
// |                               |                                | directly: no stale entry     |
// |                               |                                | spoils it                    |
// | data after the end code       | left in the stream, where the  | consumed with the image up   |
// |                               | interpreter ends at the first  | to its terminator, so the    |
// |                               | byte it does not know          | next block is read           |
// | codes past the fetched data   | left open                      | end the image with -1, as a  |
// | (no end code before the       |                                | file cut short; nothing past |
// | terminator)                   |                                | the window is read           |
// | codes past the table (above   | previous string plus its first | as read plainly; the fast    |
// | nextFree), and a first code   | character / put as a pixel and | decoder hands the data up to |
// | after a clear that is no root | made oldCode: later strings    | the next clear code to the   |
// |                               | follow chains as they stand, a | reference one                |
// |                               | cycle overflows with -3        |                              |
// clang-format on
#include <algorithm>
#include <bit>
#include <iterator>

#include "gif/gif.h"

LzwStateRecord LzwState;
ImageDecoder imageDecoder = DecodeImageStrings;

namespace {

constexpr int kMinCodeSizeLow = 2;
constexpr int kMinCodeSizeHigh = 9;
constexpr int kMaxCodeSize = 12;
// At 12 bits, codeLimit is the table's size: nextFree below codeLimit always names a free entry.
static_assert((1 << kMaxCodeSize) == kCodeTableSize);
// A code is at most 12 bits and starts at most 7 bits into its first byte, so it never needs
// more than three bytes: the window is topped up once fewer than three remain ahead.
constexpr int kTopUpIndex = kCodeWindowSize - 3;
// Bytes a top-up takes from the reader at most: the window's data bytes, a size byte before
// each (sub-blocks of one byte) and the terminator. With as many buffered, it cannot refill.
constexpr int kTopUpReaderBytes = 2 * kCodeWindowSize + 1;
// The window's bytes past its 64, which a top-up may write past the data it counts.
constexpr int kWindowSpare = static_cast<int>(sizeof LzwState.codeWindow) - kCodeWindowSize;

// TopUpCodeWindow past its common case: the unread bytes moved one at a time, and the
// sub-blocks read piece by piece, their size bytes and the terminator included.
[[gnu::noinline]] DecodeStatus TopUpCodeWindowSlowly(int byteIndex, int bitOffset) {
  LzwStateRecord& s = LzwState;
  int filled = kCodeWindowSize - byteIndex;
  for (int i = 0; i < filled; ++i) s.codeWindow[i] = s.codeWindow[byteIndex + i];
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
    // Mostly the whole window's worth lies in the sub-block and the buffer: one copy of a
    // fixed size then (the bytes it takes past `want` land in the window's spare bytes and
    // are not counted; nothing reads them as data).
    if (filled <= kWindowSpare && want == kCodeWindowSize - filled &&
        GifReader.bytesInBuffer >= kCodeWindowSize && ViewerFlags.decoding != 0) {
      std::memcpy(s.codeWindow + filled, GifReader.readBuffer + GifReader.bufferPos,
                  kCodeWindowSize);
      GifReader.bufferPos = static_cast<std::uint16_t>(GifReader.bufferPos + want);
      GifReader.bytesInBuffer = static_cast<std::uint16_t>(GifReader.bytesInBuffer - want);
      s.blockBytesLeft = static_cast<std::int16_t>(s.blockBytesLeft - want);
      filled = kCodeWindowSize;
      break;
    }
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

// Moves the unread bytes to the front of the window and fills it from the sub-blocks.
// Mostly at most three bytes are unread and the rest of the window lies in the reader's
// buffer, in the current sub-block or reaching into the next one past its size byte: then
// the bytes are copied in one or two pieces, the same bytes as the piece by piece way takes
// (what a copy of a fixed size writes past the counted bytes lands in the window's spare
// bytes or is written over).
DecodeStatus TopUpCodeWindow(int byteIndex, int bitOffset) {
  LzwStateRecord& s = LzwState;
  const int filled = kCodeWindowSize - byteIndex;
  const int want = byteIndex;
  // A whole window's worth and the size byte of a next sub-block: nothing refills the buffer.
  if (filled > kWindowSpare || GifReader.bytesInBuffer < kCodeWindowSize + 1 ||
      ViewerFlags.decoding == 0) {
    return TopUpCodeWindowSlowly(byteIndex, bitOffset);
  }
  const BYTE* from = GifReader.readBuffer + GifReader.bufferPos;
  const int first = s.blockBytesLeft < want ? s.blockBytesLeft : want;
  int taken = want;
  int blockLeft = s.blockBytesLeft - want;
  if (first < want) {
    // The next sub-block must hold the rest: the terminator or a short one go the slow way.
    const int size = from[first];
    if (size < want - first) return TopUpCodeWindowSlowly(byteIndex, bitOffset);
    taken = want + 1;
    blockLeft = size - (want - first);
  }
  static_assert(kCodeWindowSize + kWindowSpare <= sizeof LzwState.codeWindow);
  std::memcpy(s.codeWindow, s.codeWindow + byteIndex, kWindowSpare);
  std::memcpy(s.codeWindow + filled, from, kCodeWindowSize);
  if (first < want) {
    std::memcpy(s.codeWindow + filled + first, from + first + 1,
                static_cast<std::size_t>(want - first));
  }
  GifReader.bufferPos = static_cast<std::uint16_t>(GifReader.bufferPos + taken);
  GifReader.bytesInBuffer = static_cast<std::uint16_t>(GifReader.bytesInBuffer - taken);
  s.blockBytesLeft = static_cast<std::int16_t>(blockLeft);
  s.windowBits = kCodeWindowSize * 8;
  s.bitPos = static_cast<std::int16_t>(bitOffset);
  return StatusDone;
}

// The last bitPos from which a code of `codeSize` bits is cut with no further look: before
// the top-up point, and inside the fetched data.
int LastPlainStart(int windowBits, int codeSize) {
  const int beforeTopUp = kTopUpIndex * 8 - 1;
  const int inData = windowBits - codeSize;
  return beforeTopUp < inData ? beforeTopUp : inData;
}

// The code at bitPos, which the caller knows to lie inside the window's fetched data.
int CutCode(int bitPos, int codeSize) {
  static_assert(std::endian::native == std::endian::little);
  std::uint32_t bits;
  std::memcpy(&bits, LzwState.codeWindow + (bitPos >> 3), sizeof bits);
  return static_cast<int>((bits >> (bitPos & 7)) & ((1u << codeSize) - 1u));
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

// Both decoders: the code table for one image, its minimum code size and a fresh window;
// then `decode` with the table, and the data after the end code. The status.
DecodeStatus DecodeWithTable(DecodeStatus (*decode)(CodeTableEntry* table)) {
  // One spare entry past the table: the fast decoder writes the entry a full table cannot
  // take there rather than test for a full table at every code. No code names it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DISCARDABLE,
                              (kCodeTableSize + 1) * sizeof(CodeTableEntry));
  if (block == 0) return StatusNoMemory;
  auto* table = static_cast<CodeTableEntry*>(GlobalLock(block));
  if (table == nullptr) {
    GlobalFree(block);
    return StatusNoMemory;
  }
  LzwStateRecord& s = LzwState;
  DecodeStatus r = ReadGifByte();
  if (r >= 0 && (r < kMinCodeSizeLow || r > kMinCodeSizeHigh)) r = StatusNoMemory;
  if (r >= 0) {
    s.minCodeSize = r;
    ResetCodeSize(r);
    s.bitPos = kCodeWindowSize * 8;  // byte index 64: the first ReadCode fills the window
    s.windowBits = 0;
    s.blockBytesLeft = 0;
    s.dataEnded = 0;
    r = decode(table);
    if (r == 0) r = SkipTrailingImageData();
  }
  GlobalUnlock(block);
  GlobalFree(block);
  s.status = r;
  return r;
}

// ---- The reference decoder -------------------------------------------------------------------

// The first code of a fresh table (at the start of the data and after each clear code) is
// put straight out, without a lookup and without checking that it is a root; clear codes
// before it only reset the table again. 1 to go on, 0 at the end code, or a negative status.
DecodeStatus PutFirstCode() {
  LzwStateRecord& s = LzwState;
  for (;;) {
    const int code = ReadCode();
    if (code < 0) return static_cast<DecodeStatus>(code);
    if (code == s.endCode) return 0;
    if (code == s.clearCode) {
      ResetCodeSize(s.minCodeSize);
      continue;
    }
    s.oldCode = static_cast<std::int16_t>(code);
    s.firstChar = static_cast<std::int16_t>(code);
    const DecodeStatus r = PutPixel(code);
    return r != 0 ? r : 1;
  }
}

// One code that is neither clear nor end: its string unwound on the stack from the table as
// it stands, put first character first, and the entry it completes added. 0 or a status.
DecodeStatus ExpandCode(CodeTableEntry* table, int code) {
  LzwStateRecord& s = LzwState;
  int depth = 0;
  auto push = [&](int c) {
    if (depth >= kMaxStackDepth) return false;
    table[depth++].stackByte = static_cast<BYTE>(c);
    return true;
  };
  int walk = code;
  // The string being defined by this very code, or a code beyond the table: the previous
  // string plus its own first character.
  if (code >= s.nextFree) {
    push(s.firstChar);
    walk = s.oldCode;
  }
  for (; walk >= s.firstFree; walk = table[walk].prefix)
    if (!push(table[walk].suffix)) return StatusTableOverflow;
  s.firstChar = static_cast<std::int16_t>(walk);
  if (!push(walk)) return StatusTableOverflow;
  while (depth > 0) {
    const DecodeStatus r = PutPixel(table[--depth].stackByte);
    if (r != 0) return r;
  }
  // A full table takes no entry (see the table above).
  if (s.nextFree < kCodeTableSize) {
    table[s.nextFree].prefix = static_cast<std::uint16_t>(s.oldCode);
    table[s.nextFree].suffix = static_cast<BYTE>(s.firstChar);
    ++s.nextFree;
    if (s.nextFree == s.codeLimit && s.codeSize < kMaxCodeSize) {
      ++s.codeSize;
      s.codeLimit = static_cast<std::int16_t>(s.codeLimit * 2);
    }
  }
  s.oldCode = static_cast<std::int16_t>(code);
  return StatusDone;
}

// The reference loop from the current state, up to the end code (0) or a status; with
// `untilClear`, it stops right after a clear code has reset the table (1).
DecodeStatus RunCodes(CodeTableEntry* table, bool untilClear) {
  LzwStateRecord& s = LzwState;
  for (;;) {
    const int code = ReadCode();
    if (code < 0) return static_cast<DecodeStatus>(code);
    if (code == s.endCode) return 0;
    DecodeStatus r;
    if (code == s.clearCode) {
      ResetCodeSize(s.minCodeSize);
      if (untilClear) return 1;
      r = PutFirstCode();
      if (r > 0) continue;
    } else {
      r = ExpandCode(table, code);
      if (r == 0) continue;
    }
    return r;
  }
}

DecodeStatus DecodeCodes(CodeTableEntry* table) {
  const DecodeStatus r = PutFirstCode();
  return r > 0 ? RunCodes(table, false) : r;
}

// ---- The fast decoder ------------------------------------------------------------------------

// Beside the code table, for each entry: its string's characters from the last multiple of
// eight on (one to eight of them, the rest of the word zero), little-endian; and in one word
// its string's length less one (low half) and the entry whose string is the part before
// those characters (high half; meaningless for a string of eight characters or fewer,
// which no walk reads). The clear and end codes, and the loop's kNoCode, have the length
// kUndefined, which no string reaches: entries are defined from clearCode + 2 on, and the
// codes from nextFree on are told apart by comparison, whatever is left in their slots.
constexpr std::uint32_t kUndefined = 0xFFFF;
constexpr int kNoCode = kCodeTableSize + 1;  // "no code: a status ends the decode"
struct StringChunks {
  std::uint32_t lengthHead[kNoCode + 1];   // length less one | head << 16
  std::uint64_t tail[kCodeTableSize + 1];  // and the spare entry of a full table
  // The entry's prefix, for the reference decoder's table: that table is brought up to
  // date from here only when the reference decoder takes over (SyncTable), not at every
  // code. Its suffix is the last character of the tail.
  std::uint16_t prefix[kCodeTableSize + 1];
};
StringChunks chunks;
constexpr std::uint32_t Length1(std::uint32_t lengthHead) {
  return lengthHead & 0xFFFFu;
}

// The span of pixels the strings are copied into: flushed to PutPixels once it holds a row's
// worth or more, before a refill lets messages run, and at the end. Its fill is looked at
// where the window is topped up, at most every kCodesPerLook codes (a window of data, three
// bits a code or more), so it has room past kSpanFull
// for that many of the longest strings, and the up to seven bytes a store writes past one.
constexpr int kSpanFull = 8192;
constexpr int kLongestString = kCodeTableSize;
constexpr int kCodesPerLook = kCodeWindowSize * 8 / 3 + 1;
BYTE span[kSpanFull + kCodesPerLook * kLongestString + 8];

// Hands the span's pixels, up to `out`, to PutPixels.
DecodeStatus FlushSpan(const BYTE* out) {
  return PutPixels(span, static_cast<int>(out - span));
}

// Tops the window up for the fast decoder, from LzwState; the span up to `out` is flushed
// first when the top-up may refill the reader, which lets messages run. `flushed` tells.
DecodeStatus TopUpForStrings(const BYTE* out, bool* flushed) {
  const LzwStateRecord& s = LzwState;
  *flushed = GifReader.bytesInBuffer < kTopUpReaderBytes;
  if (*flushed) {
    const DecodeStatus r = FlushSpan(out);
    if (r != 0) return r;
  }
  [[maybe_unused]] const std::uint32_t unread = GifReader.bytesLeftInFile;
  const DecodeStatus r = TopUpCodeWindow(s.bitPos >> 3, s.bitPos & 7);
  // Without a refill no message ran, and the span could stay.
  QW_GIF_ASSERT(*flushed || GifReader.bytesLeftInFile == unread);
  return r;
}

// The data from the current code on, with the table unsound, up to the next clear code, in
// the reference decoder, after the span up to `out` was flushed; `code` is the code that
// made the table unsound when it is yet to be expanded (or -1). 1 when a clear code gave a
// fresh table, else 0 at the end code or a status.
DecodeStatus HandOver(CodeTableEntry* table, int code, const BYTE* out) {
  DecodeStatus r = FlushSpan(out);
  if (r == 0 && code >= 0) r = ExpandCode(table, code);
  if (r == 0) r = RunCodes(table, true);
  return r;
}

// Copies the long string (more than eight characters) of a defined code to the span at
// `out`: its last word first, then the words before it along the heads, eight bytes a store
// from its end. Its first word is left for the caller to store. That word.
[[gnu::always_inline]] inline std::uint64_t CopyLongString(BYTE* out, std::size_t code,
                                                           std::uint32_t lengthHead) {
  BYTE* at = out + (Length1(lengthHead) & ~7u);
  std::uint64_t word = chunks.tail[code];
  do {
    std::memcpy(at, &word, 8);
    at -= 8;
    code = lengthHead >> 16;
    lengthHead = chunks.lengthHead[code];
    word = chunks.tail[code];
  } while (at != out);
  return word;
}

// Makes entry `slot` the string of `prev` plus `first` in the chunks.
[[gnu::always_inline]] inline void AddEntry(std::size_t slot, std::size_t prev, BYTE first) {
  const std::uint32_t lengthHead = chunks.lengthHead[prev] + 1u;
  QW_GIF_ASSERT(Length1(lengthHead) < kLongestString);
  const unsigned at = 8u * (lengthHead & 7u);
  // The bytes of prev's word past its characters are zero, and stay so.
  if (at != 0) {
    chunks.tail[slot] = chunks.tail[prev] | (std::uint64_t{first} << at);
    chunks.lengthHead[slot] = lengthHead;
  } else {
    chunks.tail[slot] = first;
    chunks.lengthHead[slot] = Length1(lengthHead) | static_cast<std::uint32_t>(prev << 16);
  }
  chunks.prefix[slot] = static_cast<std::uint16_t>(prev);
}

// Writes the entries from `firstFree` up to `written` into the reference decoder's table,
// as the chunks hold them: the fast decoder's entries since the table was last brought up
// to date. Entries above were last written by the reference decoder or brought up to date
// before, and stand as they are: it reads them as they stand for codes past the table.
void SyncTable(CodeTableEntry* table, std::size_t firstFree, std::size_t written) {
  if (written > std::size_t{kCodeTableSize}) written = kCodeTableSize;
  for (std::size_t e = firstFree; e < written; ++e) {
    const unsigned last = Length1(chunks.lengthHead[e]) & 7u;
    table[e].prefix = chunks.prefix[e];
    table[e].suffix = static_cast<BYTE>(chunks.tail[e] >> (8u * last));
  }
}

// The first character of a defined code's string.
BYTE FirstCharacter(std::size_t code) {
  while (Length1(chunks.lengthHead[code]) >= 8) code = chunks.lengthHead[code] >> 16;
  return static_cast<BYTE>(chunks.tail[code]);
}

using Code = std::size_t;

// The fast decoder's loop state, a local of DecodeStrings that its inline routines keep in
// registers: LzwState holds it while anything else runs, stored before a top-up or a
// hand-over and loaded after. firstChar is worked out from oldCode's chunk only where the
// records need it. Codes and entries are full-width unsigned (Code): no sign or zero
// extension where they index.
struct StringLoop {
  CodeTableEntry* table;
  int minCodeSize;
  Code clearCode;
  int bitPos, codeSize;
  int lastPlain;  // the last bitPos from which a code is cut without a further look
  Code mask;      // of a code of codeSize bits
  Code nextFree, oldCode;
  Code written = 0;       // the entries below were made here since SyncTable last ran
  BYTE* out;              // the end of the span's pixels
  DecodeStatus failure;   // what ended the decode when NextCode gives kNoCode
  bool fastLast = false;  // the last string was put here, not by the reference decoder
};

[[gnu::always_inline]] inline void LoadLoop(StringLoop& f) {
  const LzwStateRecord& s = LzwState;
  f.bitPos = s.bitPos;
  f.codeSize = s.codeSize;
  f.mask = (1u << f.codeSize) - 1u;
  f.nextFree = static_cast<Code>(s.nextFree);
  f.oldCode = static_cast<Code>(s.oldCode);
  f.lastPlain = LastPlainStart(s.windowBits, f.codeSize);
}

[[gnu::always_inline]] inline void StoreLoop(const StringLoop& f) {
  LzwStateRecord& s = LzwState;
  s.bitPos = static_cast<std::int16_t>(f.bitPos);
  s.codeSize = static_cast<std::int16_t>(f.codeSize);
  s.codeLimit = static_cast<std::int16_t>(f.mask + 1u);
  s.nextFree = static_cast<std::int16_t>(f.nextFree);
  s.oldCode = static_cast<std::int16_t>(f.oldCode);
}

// A clear code: the table starts afresh at the image's minimum code size.
[[gnu::always_inline]] inline void FreshTable(StringLoop& f) {
  if (f.written < f.nextFree) f.written = f.nextFree;
  f.codeSize = f.minCodeSize + 1;
  f.mask = (2u << f.minCodeSize) - 1u;
  f.nextFree = f.clearCode + 2u;
  f.lastPlain = LastPlainStart(LzwState.windowBits, f.codeSize);
}

// The next code, or kNoCode with `failure` set: two shifts and a mask while the code lies
// before the top-up point and inside the fetched data (one test). The span's fill is looked
// at where that test fails: at most every kCodesPerLook codes.
[[gnu::always_inline]] inline Code NextCode(StringLoop& f) {
  const LzwStateRecord& s = LzwState;
  if (f.bitPos > f.lastPlain) [[unlikely]] {
    if (f.out >= span + kSpanFull) {
      f.failure = FlushSpan(f.out);
      f.out = span;
      if (f.failure != 0) return Code{kNoCode};
    }
    if ((f.bitPos >> 3) >= kTopUpIndex && !s.dataEnded) {
      StoreLoop(f);
      bool flushed;
      f.failure = TopUpForStrings(f.out, &flushed);
      if (flushed) f.out = span;
      f.bitPos = s.bitPos;
      f.lastPlain = LastPlainStart(s.windowBits, f.codeSize);
      if (f.failure < 0) return Code{kNoCode};
    }
    // Codes past the fetched data end the image (see the table above).
    if (f.bitPos > s.windowBits - f.codeSize) {
      f.failure = StatusEndOfFile;
      return Code{kNoCode};
    }
  }
  std::uint32_t bits;
  std::memcpy(&bits, s.codeWindow + (static_cast<unsigned>(f.bitPos) >> 3), sizeof bits);
  const Code code = (bits >> (f.bitPos & 7)) & f.mask;
  f.bitPos += f.codeSize;
  return code;
}

// The reference decoder takes the data over up to the next clear code, with `code` yet to
// expand (or -1), once the table is unsound; `firstChar` is that of oldCode's string. As
// HandOver answers; after a clear code the loop's table is fresh, as the reference one is.
[[gnu::always_inline]] inline DecodeStatus HandOverLoop(StringLoop& f, int code, int firstChar) {
  f.fastLast = false;
  SyncTable(f.table, f.clearCode + 2u, f.written > f.nextFree ? f.written : f.nextFree);
  f.written = 0;
  StoreLoop(f);
  LzwState.firstChar = static_cast<std::int16_t>(firstChar);
  const DecodeStatus r = HandOver(f.table, code, f.out);
  f.out = span;
  LoadLoop(f);
  if (r == 1) FreshTable(f);
  return r;
}

// The codes of a sound table after its first, up to a clear code (1, the table reset), the
// end code (0), a status, or what the reference decoder answers once the table is unsound.
[[gnu::always_inline]] inline DecodeStatus DecodeSoundTable(StringLoop& f) {
  for (;;) {
    const Code code = NextCode(f);
    const std::size_t index = code;
    std::uint32_t lengthHead = chunks.lengthHead[index];
    if (code >= f.nextFree) [[unlikely]] {
      if (code == kNoCode) return f.failure;
      if (code != f.nextFree) {  // past the table
        return HandOverLoop(f, static_cast<int>(code), FirstCharacter(f.oldCode));
      }
      // The code being defined: the previous string plus its own first character. Its entry
      // is made first, so that it is put like any other; making it again below writes the
      // same.
      AddEntry(index, f.oldCode, FirstCharacter(f.oldCode));
      lengthHead = chunks.lengthHead[index];
    }
    std::uint64_t word = chunks.tail[index];
    const std::uint32_t length1 = Length1(lengthHead);
    if (length1 >= 8) [[unlikely]] {
      if (length1 == kUndefined) {
        if (code != f.clearCode) return DecodeStatus{0};  // the end code
        FreshTable(f);
        return DecodeStatus{1};
      }
      word = CopyLongString(f.out, index, lengthHead);
    }
    std::memcpy(f.out, &word, 8);
    f.out += length1 + 1;
    QW_GIF_ASSERT(f.out <= span + sizeof span - 8);
    // A full table takes no entry (see the table above): it goes to the spare entry.
    AddEntry(f.nextFree, f.oldCode, static_cast<BYTE>(word));
    ++f.nextFree;
    if (f.nextFree > f.mask) [[unlikely]] {
      if (f.codeSize < kMaxCodeSize) {
        ++f.codeSize;
        f.mask = f.mask * 2u + 1u;
        f.lastPlain = LastPlainStart(LzwState.windowBits, f.codeSize);
      } else {
        f.nextFree = kCodeTableSize;
      }
    }
    f.oldCode = code;
  }
}

DecodeStatus DecodeStrings(CodeTableEntry* table) {
  StringLoop f{};
  f.table = table;
  f.minCodeSize = LzwState.minCodeSize;
  f.clearCode = 1u << f.minCodeSize;
  // The roots are fixed for the image; entries are made as they are added.
  for (Code root = 0; root < f.clearCode; ++root) {
    chunks.tail[root] = static_cast<BYTE>(root);
    chunks.lengthHead[root] = 0;
  }
  for (Code code : {f.clearCode, f.clearCode + 1, Code{kNoCode}})
    chunks.lengthHead[code] = kUndefined;
  LoadLoop(f);
  f.out = span;
  DecodeStatus r = 1;
  while (r == 1) {
    // The first code of a fresh table is put directly, root or not.
    const Code code = NextCode(f);
    if (code == kNoCode || code == f.clearCode + 1) {
      r = code == kNoCode ? f.failure : 0;
    } else if (code == f.clearCode) {
      FreshTable(f);
    } else {
      *f.out++ = static_cast<BYTE>(code);
      f.oldCode = code;
      f.fastLast = code < f.clearCode;
      r = f.fastLast ? DecodeSoundTable(f) : HandOverLoop(f, -1, static_cast<int>(code));
    }
  }
  StoreLoop(f);
  // The records as the reference decoder leaves them: firstChar is that of oldCode's
  // string, unless the reference decoder put the last string (and set it).
  if (f.fastLast) LzwState.firstChar = FirstCharacter(f.oldCode);
  // The pixels decoded before the end are put before it is told; a stop they meet comes
  // first, as it would have in PutPixel.
  const DecodeStatus put = FlushSpan(f.out);
  return put != 0 ? put : r;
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
  LzwStateRecord& s = LzwState;
  const int byteIndex = s.bitPos >> 3;
  if (byteIndex >= kTopUpIndex && !s.dataEnded) {
    const DecodeStatus r = TopUpCodeWindow(byteIndex, s.bitPos & 7);
    if (r < 0) return r;
  }
  // Codes past the fetched data end the image (see the table above).
  if (s.bitPos > s.windowBits - s.codeSize) return StatusEndOfFile;
  const int code = CutCode(s.bitPos, s.codeSize);
  s.bitPos = static_cast<std::int16_t>(s.bitPos + s.codeSize);
  return code;
}

DecodeStatus DecodeImageData() {
  return DecodeWithTable(DecodeCodes);
}

DecodeStatus DecodeImageStrings() {
  return DecodeWithTable(DecodeStrings);
}

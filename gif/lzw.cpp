// The LZW decoder: turns one image's table-based data (the minimum code size byte and the
// data sub-blocks) into pixel indices. Codes are cut from a 64-byte window that is topped up
// across sub-block boundaries; the code table is one 16 KB block per image whose spare byte
// per entry doubles as the output stack.
//
// Two decoders read the same window and keep the same table:
// - DecodeImageData, ReadCode and ResetCodeSize are the described decoder, one code and one
//   pixel (PutPixel) at a time. They are the reference the fast decoder is checked against
//   (the LZW tests run both; fuzz/lzw_diff_fuzzer.cpp compares every pixel of both), and the
//   fast decoder hands them the rare stretch of data whose table is unsound (below).
// - DecodeImageStrings, the one the stream interpreter runs, copies whole strings into a flat
//   span of pixels that PutPixels places into the line. Each entry keeps, besides its prefix
//   and suffix, its length and the last one to eight characters of its string in one word
//   (the characters from the last multiple of eight on), with the entry whose string ends
//   just before them: a string of any length goes out eight bytes a store, from its end.
//   Such entries are sound only while every string is one this table defined: from a clear
//   code (or the start) on, while each code names a root, an entry, or the entry being
//   defined.
//
// Where this decoder departs from the format's rules as the described decoder keeps them,
// and why (both decoders follow these rules):
// | case                                | the described decoder          | here, and why |
// |-------------------------------------|--------------------------------|--------------------------|
// | a full table without a clear code   | ends the image with -3 after   | goes on at 12 bits, no |
// | (the encoder defers its clear code) | the first further code         | entry added, until a |
// |                                     |                                | clear: encoders do this,
// | |                                     |                                | and their files are
// valid| | data without a first clear code     | the previous image's oldCode   | starts with a
// fresh      | |                                     | and firstChar go on            | table, its
// first code    | |                                     |                                | put
// directly: a stale    | |                                     |                                |
// entry would spoil it     | | data after the end code             | left in the stream; the |
// consumed with the image, | |                                     | interpreter ends at the first
// | up to its terminator:    | |                                     | byte it does not know | the
// next block is read   | | codes past the fetched data (no end | left open                      |
// the image ends with -1,  | | code before the terminator)         | | as a file cut short;     |
// |                                     |                                | nothing outside the | |
// |                                | window is read           | | codes past the table (above |
// previous string plus its first | kept as described; the   | | nextFree), and a first code after a
// | character / put as a pixel and | fast decoder hands the   | | clear that is no root | made
// oldCode: later strings    | data up to the next clear| |                                     |
// follow chains as they stand,   | to the described one     | | | a cycle overflows with -3      |
// |
#include <bit>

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

// Moves the unread bytes to the front of the window and fills it from the sub-blocks.
DecodeStatus TopUpCodeWindow(int byteIndex, int bitOffset) {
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
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DISCARDABLE,
                              kCodeTableSize * sizeof(CodeTableEntry));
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

// ---- The described decoder -------------------------------------------------------------------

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

// The described loop from the current state, up to the end code (0) or a status; with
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

// Beside the code table, for each entry: its string's length less one, and its string's
// characters from the last multiple of eight on (one to eight of them, the rest of the word
// undefined), little-endian; and the entry whose string is the part before those.
struct StringChunks {
  std::uint64_t tail[kCodeTableSize];
  std::uint16_t head[kCodeTableSize];
  std::uint16_t lengthLess1[kCodeTableSize];
};
StringChunks chunks;

// The span of pixels the strings are copied into: flushed to PutPixels once it holds a row's
// worth or more, before a refill lets messages run, and at the end. Room past kSpanFull for
// the longest string and the up to seven bytes its first store writes past its end.
constexpr int kSpanFull = 8192;
constexpr int kLongestString = kCodeTableSize;
BYTE span[kSpanFull + kLongestString + 8];

// The fast decoder's state between refills, in registers; LzwState holds it while anything
// else runs: loaded at the start and after each top-up and each hand-over, stored before.
struct FastState {
  int bitPos, codeSize, lastPlain, nextFree, oldCode, firstChar;
  BYTE* out;
};

FastState LoadFast(BYTE* out) {
  const LzwStateRecord& s = LzwState;
  return {s.bitPos,    s.codeSize, LastPlainStart(s.windowBits, s.codeSize), s.nextFree, s.oldCode,
          s.firstChar, out};
}

void StoreFast(const FastState& f) {
  LzwStateRecord& s = LzwState;
  s.bitPos = static_cast<std::int16_t>(f.bitPos);
  s.codeSize = static_cast<std::int16_t>(f.codeSize);
  s.codeLimit = static_cast<std::int16_t>(1 << f.codeSize);
  s.nextFree = static_cast<std::int16_t>(f.nextFree);
  s.oldCode = static_cast<std::int16_t>(f.oldCode);
  s.firstChar = static_cast<std::int16_t>(f.firstChar);
}

// Hands the span's pixels to PutPixels and empties it.
DecodeStatus FlushSpan(FastState& f) {
  const int count = static_cast<int>(f.out - span);
  f.out = span;
  return PutPixels(span, count);
}

// The next code when the fast test failed: tops the window up (with the span flushed first
// when the top-up may refill the reader, which lets messages run), or ends the image when the
// codes run past the data. The code, or a negative status.
int RefillAndCut(FastState& f) {
  const int byteIndex = f.bitPos >> 3;
  if (byteIndex >= kTopUpIndex && !LzwState.dataEnded) {
    StoreFast(f);
    const bool mayRefill = GifReader.bytesInBuffer < kTopUpReaderBytes;
    if (mayRefill) {
      const DecodeStatus r = FlushSpan(f);
      if (r != 0) return r;
    }
    [[maybe_unused]] const std::uint32_t unread = GifReader.bytesLeftInFile;
    const DecodeStatus r = TopUpCodeWindow(byteIndex, f.bitPos & 7);
    // Without a refill no message ran, and the span could stay.
    QW_GIF_ASSERT(mayRefill || GifReader.bytesLeftInFile == unread);
    f = LoadFast(f.out);
    if (r < 0) return r;
  }
  if (f.bitPos > LzwState.windowBits - f.codeSize) return StatusEndOfFile;
  const int code = CutCode(f.bitPos, f.codeSize);
  f.bitPos += f.codeSize;
  return code;
}

// The data from the current code on, with the table unsound, up to the next clear code, in
// the described decoder; `code` is the code that made it so when it is yet to be expanded
// (or -1). 1 when a clear code gave a fresh table, else 0 at the end code or a status.
DecodeStatus HandOver(FastState& f, CodeTableEntry* table, int code) {
  StoreFast(f);
  DecodeStatus r = FlushSpan(f);
  if (r == 0 && code >= 0) r = ExpandCode(table, code);
  if (r == 0) r = RunCodes(table, true);
  f = LoadFast(f.out);
  return r;
}

// Adds the entry nextFree: the string of oldCode plus `first`, in the code table and its
// chunks; the code width grows when nextFree reaches its limit.
void AddEntry(FastState& f, CodeTableEntry* table, BYTE first) {
  const auto slot = static_cast<unsigned>(f.nextFree);
  const auto prev = static_cast<unsigned>(f.oldCode);
  table[slot].prefix = static_cast<std::uint16_t>(prev);
  table[slot].suffix = first;
  const unsigned length1 = chunks.lengthLess1[prev] + 1u;
  QW_GIF_ASSERT(length1 < kLongestString);
  chunks.lengthLess1[slot] = static_cast<std::uint16_t>(length1);
  const unsigned at = 8u * (length1 & 7u);
  if (at != 0) {
    chunks.head[slot] = chunks.head[prev];
    chunks.tail[slot] =
        (chunks.tail[prev] & ~(std::uint64_t{0xFF} << at)) | (std::uint64_t{first} << at);
  } else {
    chunks.head[slot] = static_cast<std::uint16_t>(prev);
    chunks.tail[slot] = first;
  }
  ++f.nextFree;
  if (f.nextFree == (1 << f.codeSize) && f.codeSize < kMaxCodeSize) {
    ++f.codeSize;
    f.lastPlain = LastPlainStart(LzwState.windowBits, f.codeSize);
  }
}

// Copies the string of `code` (an entry or a root of a sound table) to the span, eight bytes
// a store from its end; the new end of the span. `first` gets its first character.
BYTE* CopyString(BYTE* out, unsigned code, BYTE* first) {
  const unsigned length1 = chunks.lengthLess1[code];
  BYTE* at = out + (length1 & ~7u);
  for (unsigned steps = length1 >> 3;; --steps) {
    std::memcpy(at, &chunks.tail[code], 8);
    if (steps == 0) break;
    at -= 8;
    code = chunks.head[code];
  }
  *first = static_cast<BYTE>(chunks.tail[code]);
  return out + length1 + 1;
}

// The next code, or a negative status: two shifts and a mask while the code lies before
// the top-up point and inside the fetched data (one test).
[[gnu::always_inline]] inline int NextCode(FastState& f) {
  if (f.bitPos <= f.lastPlain) [[likely]] {
    const int code = CutCode(f.bitPos, f.codeSize);
    f.bitPos += f.codeSize;
    return code;
  }
  return RefillAndCut(f);
}

// The codes of one sound table, from the code after its first on, to the next clear code
// (1), the end code (0), a code that makes it unsound (handed over) or a status.
DecodeStatus DecodeSoundTable(FastState& f, CodeTableEntry* table, int clearCode) {
  for (;;) {
    const int code = NextCode(f);
    if (code < 0) [[unlikely]]
      return static_cast<DecodeStatus>(code);
    if (static_cast<unsigned>(code - clearCode) <= 1u) [[unlikely]]
      return code == clearCode ? 1 : 0;
    if (code > f.nextFree) [[unlikely]]
      return HandOver(f, table, code);
    // The code being defined names the previous string plus its own first character.
    const bool defining = code == f.nextFree;
    BYTE first;
    f.out = CopyString(f.out, static_cast<unsigned>(defining ? f.oldCode : code), &first);
    if (defining) *f.out++ = first;
    QW_GIF_ASSERT(f.out <= span + sizeof span - 8);
    if (f.nextFree < kCodeTableSize) AddEntry(f, table, first);
    f.oldCode = code;
    f.firstChar = first;
    if (f.out >= span + kSpanFull) [[unlikely]] {
      const DecodeStatus r = FlushSpan(f);
      if (r != 0) return r;
    }
  }
}

// A clear code: the table of the fast state starts afresh at the image's minimum code size.
void ResetFast(FastState& f, int minCodeSize) {
  f.codeSize = minCodeSize + 1;
  f.nextFree = (1 << minCodeSize) + 2;
  f.lastPlain = LastPlainStart(LzwState.windowBits, f.codeSize);
}

DecodeStatus DecodeStrings(CodeTableEntry* table) {
  const int m = LzwState.minCodeSize;
  const int clearCode = 1 << m;
  // The roots are fixed for the image; entries are made as they are added.
  for (int root = 0; root < clearCode; ++root) {
    chunks.tail[root] = static_cast<BYTE>(root);
    chunks.lengthLess1[root] = 0;
  }
  FastState f = LoadFast(span);
  DecodeStatus r;
  for (;;) {
    // The first code of a fresh table is put directly, root or not.
    const int code = NextCode(f);
    if (code < 0 || code == clearCode + 1) {
      r = code < 0 ? static_cast<DecodeStatus>(code) : 0;
      break;
    }
    if (code == clearCode) {
      ResetFast(f, m);
      continue;
    }
    *f.out++ = static_cast<BYTE>(code);
    f.oldCode = code;
    f.firstChar = code;
    if (code < clearCode) {
      r = DecodeSoundTable(f, table, clearCode);
      if (r == 1) ResetFast(f, m);
    } else {
      r = HandOver(f, table, -1);  // the described decoder has reset the table at the clear
    }
    if (r != 1) break;
  }
  StoreFast(f);
  // The pixels decoded before the end are put before it is told; a stop they meet comes
  // first, as it would have in PutPixel.
  const DecodeStatus put = FlushSpan(f);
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

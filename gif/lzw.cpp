// The LZW decoder: turns one image's table-based data (the minimum code size byte and the
// data sub-blocks) into pixel indices for PutPixel. Codes are cut from a 64-byte window that
// is topped up across sub-block boundaries; the code table is one 16 KB block per image whose
// spare byte per entry doubles as the output stack. Beside it, each entry's string length and
// first eight characters let most strings go into the line with one store.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "gif/scanline.h"

LzwStateRecord LzwState;

namespace {

constexpr int kMinCodeSizeLow = 2;
constexpr int kMinCodeSizeHigh = 9;
constexpr int kMaxCodeSize = 12;
// The characters of a string held in its head word (StringHeads).
constexpr int kHeadBytes = 8;
// At 12 bits, codeLimit is the table's size: nextFree below codeLimit always names a free entry.
static_assert((1 << kMaxCodeSize) == kCodeTableSize);
// A code is at most 12 bits and starts at most 7 bits into its first byte, so it never needs
// more than three bytes: the window is topped up once fewer than three remain ahead.
constexpr int kTopUpIndex = kCodeWindowSize - 3;

// Moves the unread bytes to the front of the window and fills it from the sub-blocks.
DecodeStatus TopUpCodeWindow(int byteIndex, int bitOffset) {
  LzwStateRecord& s = LzwState;
  // At most three bytes: moved one by one rather than through a library call.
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
// had worked on them directly. (windowBits changes only at a top-up and is read from
// LzwState where it is needed.) With transparency at 8 bits the loop stores every pixel as
// a plain byte, and the write-back does the runs' work for the bytes stored since the last
// one (SettleStoredPixels): as nothing else runs in between, the runs are drawn in the same
// order, with the same line buffer contents they show, as pixel by pixel.
struct LoopState {
  int bitPos;
  int codeSize;
  // The last bitPos from which a code is cut with no further look: before the point where
  // the window is topped up, and where the code still lies inside the fetched data.
  int lastPlainStart;
  // codeLimit - 1: the mask of a code of codeSize bits (16 bits wide, so that a code cut with
  // it is known to be no negative status).
  std::uint16_t codeMask;
  int nextFree;
  int oldCode;
  int firstChar;
  // The line buffer: where the next pixel goes, where it stood when ImagePlacement was last
  // brought up to date, and how many pixels may be stored there as plain bytes before
  // PutPixel has to see one (the end of the line buffer, the row's last pixel), less the
  // eight bytes of a string head: what a string put with its head's store may take (see
  // PutStringDirect), one comparison with its length.
  BYTE* out;
  BYTE* synced;
  // When decoding was cleared or Next was given, plainRoom is kStoppedRoom: no string fits,
  // so every string goes the long way, through PutStackedPixels, which looks at the flags and
  // stops. The flags change only while messages run, which is only inside calls after which
  // the state is loaded again, so the look taken at the load stands until the next one.
  int plainRoom;  // the room less kHeadBytes
  // Transparency at 8 bits: the bytes stored are settled at the write-back.
  bool settle;
};
constexpr int kStoppedRoom = -(1 << 24);

constexpr int LastPlainStart(int windowBits, int codeSize) {
  return std::min(kTopUpIndex * 8 - 1, windowBits - codeSize);
}

[[gnu::always_inline]] inline LoopState LoadLoopState() {
  const LzwStateRecord& s = LzwState;
  const ImagePlacementRecord& ip = ImagePlacement;
  LoopState c{s.bitPos,
              s.codeSize,
              LastPlainStart(s.windowBits, s.codeSize),
              static_cast<std::uint16_t>(s.codeLimit - 1),
              s.nextFree,
              s.oldCode,
              s.firstChar,
              ip.writePos,
              ip.writePos,
              -kHeadBytes,
              ip.plainBytes && FrameControl.transparent};
  if (ip.plainBytes && ip.writePos != nullptr) {
    long room = ip.lineEnd - ip.writePos;
    if (room > ip.rowPixelsLeft - 1) room = ip.rowPixelsLeft - 1;
    if (room > 0) c.plainRoom = static_cast<int>(room) - kHeadBytes;
  }
  if (DecodeStopped()) c.plainRoom = kStoppedRoom;
  return c;
}

[[gnu::always_inline]] inline void StoreLoopState(LoopState& c) {
  LzwStateRecord& s = LzwState;
  s.bitPos = static_cast<std::int16_t>(c.bitPos);
  s.codeSize = static_cast<std::int16_t>(c.codeSize);
  s.codeLimit = static_cast<std::int16_t>(c.codeMask + 1);
  s.nextFree = static_cast<std::int16_t>(c.nextFree);
  s.oldCode = static_cast<std::int16_t>(c.oldCode);
  s.firstChar = static_cast<std::int16_t>(c.firstChar);
  // Each plain byte stored was one PutPixel: one column on, one pixel fewer in the row.
  ImagePlacementRecord& ip = ImagePlacement;
  const auto stored = static_cast<int>(c.out - c.synced);
  if (stored > 0) {
    if (c.settle) SettleStoredPixels(c.synced, stored);
    ip.writePos = c.out;
    ip.curX = static_cast<std::uint16_t>(ip.curX + stored);
    ip.rowPixelsLeft = static_cast<std::uint16_t>(ip.rowPixelsLeft - stored);
    c.synced = c.out;
  }
}

// The code at bitPos, which lies inside the window's fetched data, and bitPos past it.
[[gnu::always_inline]] inline int CutCode(LoopState& c, const BYTE* window) {
  const unsigned byteIndex = static_cast<unsigned>(c.bitPos) >> 3;
  const unsigned bitOffset = static_cast<unsigned>(c.bitPos) & 7u;
  c.bitPos += c.codeSize;
  // The window's bytes in order are the code bits from the lowest up (little-endian).
  static_assert(std::endian::native == std::endian::little);
  std::uint32_t bits;
  std::memcpy(&bits, window + byteIndex, sizeof bits);
  // codeLimit is 2^codeSize, also at 12 bits: one less is the code's mask.
  return static_cast<int>((bits >> bitOffset) & c.codeMask);
}

// ReadCode's work, inlined into the decoding loop (it runs once per code). While three bytes
// or more lie ahead in the window and the code lies inside the fetched data (one test), a
// code is two shifts and a mask.
// With `mirror`, a copy of the window kept in the caller's frame, the codes are cut from it
// and it is brought up to date after a top-up.
[[gnu::always_inline]] inline int NextCode(LoopState& c, BYTE* mirror = nullptr) {
  const BYTE* window = mirror != nullptr ? mirror : LzwState.codeWindow;
  if (c.bitPos <= c.lastPlainStart) [[likely]]
    return CutCode(c, window);
  const int byteIndex = c.bitPos >> 3;
  if (byteIndex >= kTopUpIndex && !LzwState.dataEnded) {
    StoreLoopState(c);
    DecodeStatus r = TopUpCodeWindow(byteIndex, c.bitPos & 7);
    c = LoadLoopState();
    if (r < 0) return r;
    if (mirror != nullptr) std::memcpy(mirror, LzwState.codeWindow, sizeof LzwState.codeWindow);
  }
  // Image data whose end code is missing before its terminator: the codes run past what was
  // fetched. The image ends there as a file that ends too soon, and nothing outside the
  // window is read.
  if (c.bitPos > LzwState.windowBits - c.codeSize) [[unlikely]]
    return StatusEndOfFile;
  return CutCode(c, window);
}

// Puts the `depth` characters on the stack (last character first), as PutPixel would one by
// one: the common case right here into the line buffer as plain bytes; anything else through
// PutStackedPixels with the records brought up to date.
[[gnu::always_inline]] inline DecodeStatus PutString(LoopState& c, const CodeTableEntry* table,
                                                     int depth) {
  // Room means the flags were clear at the last load (see plainRoom), and they change only
  // while messages run: that look stands for the look before each of the string's pixels.
  if (depth <= c.plainRoom + kHeadBytes) [[likely]] {
    BYTE* out = c.out;
    const CodeTableEntry* next = table + depth;
    for (int i = 0; i < depth; ++i) *out++ = (--next)->stackByte;
    c.out = out;
    c.plainRoom -= depth;
    return StatusDone;
  }
  StoreLoopState(c);
  DecodeStatus r = PutStackedPixels(table, depth);
  c = LoadLoopState();
  return r;
}

// A clear code: the table starts afresh at the image's minimum code size, in the records,
// which the loop state is brought up to date with before and read again from after.
[[gnu::always_inline]] inline void ResetTable(LoopState& c, int minCodeSize) {
  StoreLoopState(c);
  ResetCodeSize(minCodeSize);
  c = LoadLoopState();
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
      ResetTable(c, minCodeSize);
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

// The table's growth after an entry was added: the code width grows when nextFree reaches
// the limit, up to 12 bits; a full table (nextFree at the limit of 12 bits) stays as it is.
// One test in the common case, where nextFree stays below the limit. True once the table is
// full.
[[gnu::always_inline]] inline bool NextFreeEntry(LoopState& c) {
  if (c.nextFree < c.codeMask) [[likely]] {
    ++c.nextFree;
    return false;
  }
  if (c.nextFree <= c.codeMask) {
    ++c.nextFree;
    if (c.codeSize < kMaxCodeSize) {
      ++c.codeSize;
      c.codeMask = static_cast<std::uint16_t>(c.codeMask * 2 + 1);
      c.lastPlainStart = LastPlainStart(LzwState.windowBits, c.codeSize);
    }
  }
  return c.nextFree == kCodeTableSize;
}

// Unwinds a string onto the stack (last character first) from entry `code` of the table,
// following its chain as it stands until a root; `depth` characters are there already. A
// chain longer than the stack is a table overflow. The depth, or -1.
int StackString(CodeTableEntry* table, int code, int depth, int firstFree) {
  while (code >= firstFree) {
    if (depth >= kMaxStackDepth) [[unlikely]]
      return -1;
    const CodeTableEntry& entry = table[code];
    table[depth++].stackByte = entry.suffix;
    code = entry.prefix;
  }
  if (depth >= kMaxStackDepth) [[unlikely]]
    return -1;
  table[depth++].stackByte = static_cast<BYTE>(code);
  return depth;
}

// Decoding with a table that is not consistent (see DecodeWithTable), from the code `code`
// that made it so (or -1 when that was the first code after a clear), up to the next clear
// code: every string is unwound on the stack, following its chain as it stands, whatever
// an earlier table left in the entries it runs through (even a cycle, which overflows the
// stack). After the clear code it puts the fresh table's first code and answers as
// PutFirstCode does; else 0 at the end code or a negative status. It works on the records,
// which the caller brings up to date before and reads again after, so that the decoding
// loop's state stays in registers.
DecodeStatus DecodeUntilClear(CodeTableEntry* table, int code, int minCodeSize) {
  const LzwStateRecord& s = LzwState;
  const int clearCode = s.clearCode;
  const int firstFree = s.firstFree;
  LoopState c = LoadLoopState();
  DecodeStatus result;
  for (;;) {
    if (code >= 0) {
      // A code not yet in the table names the string being defined by this very code (or
      // is beyond the table): the previous string plus its own first character.
      int depth = 0;
      int walk = code;
      if (code >= c.nextFree) {
        table[depth++].stackByte = static_cast<BYTE>(c.firstChar);
        walk = c.oldCode;
      }
      depth = StackString(table, walk, depth, firstFree);
      if (depth < 0) {
        result = StatusTableOverflow;
        break;
      }
      c.firstChar = table[depth - 1].stackByte;
      result = PutString(c, table, depth);
      if (result != 0) break;
      // A full table is no error (see DecodeWithTable): no entry is added then.
      if (c.nextFree <= c.codeMask) {
        table[c.nextFree].prefix = static_cast<std::uint16_t>(c.oldCode);
        table[c.nextFree].suffix = static_cast<BYTE>(c.firstChar);
        static_cast<void>(NextFreeEntry(c));
      }
      c.oldCode = code;
    }
    code = NextCode(c);
    if (code < 0) {
      result = static_cast<DecodeStatus>(code);
      break;
    }
    if (static_cast<unsigned>(code - clearCode) <= 1u) {
      result = 0;
      if (code != clearCode) break;
      ResetTable(c, minCodeSize);
      result = PutFirstCode(c, minCodeSize);
      break;
    }
  }
  StoreLoopState(c);
  return result;
}

// Beside the table, for each entry: the length of its string and its first eight characters
// as one little-endian word (zero past the length), so that a short string is one load and
// one store into the line, and a longer one walks its chain only past the first eight.
struct StringHeads {
  std::array<std::uint64_t, kCodeTableSize> head;
  std::array<std::uint16_t, kCodeTableSize> length;
};
// Longer than any room in a line (plainRoom is below the line's width, at most 65535).
constexpr std::uint16_t kNoLineLength = 0xFFFF;

// The characters of a consistent table's string of `length` past its first eight, from its
// chain, last first, ending at `end`. (A call of its own, so that the decoding loop keeps only
// the line's new position.) The chain spells exactly `length` characters, so this walk stays
// on entries the table defined.
[[gnu::noinline]] void PutStringTail(const CodeTableEntry* table, int code, BYTE* end,
                                     unsigned length) {
  BYTE* const stop = end - length + kHeadBytes;
  BYTE* p = end;
  int walk = code;
  do {
    const CodeTableEntry& entry = table[walk];
    *--p = entry.suffix;
    walk = entry.prefix;
  } while (p > stop);
}

// The string of a code of a consistent table, given by its head word and length, written
// straight into the line: the head in one eight-byte store, then the characters past the
// first eight from the chain, last first. Only when the string and eight bytes more fit in
// the room left (before the row's last pixel and inside the line buffer; plainRoom holds
// it less the eight, so that this is one comparison of the length), so the
// head's bytes past a short string land where no pixel of this row has been placed yet, and
// the next strings of the row are stored over them before the row is drawn. (Eight more
// rather than the larger of the two: one test; the few strings at a row's end that this
// leaves out go through the stack.)
// Room means the flags were clear (see plainRoom). 0 when put, or kNotDirect: nothing was
// done.
constexpr DecodeStatus kNotDirect = 1;
[[gnu::always_inline]] inline DecodeStatus PutStringDirect(LoopState& c,
                                                           const CodeTableEntry* table, int code,
                                                           std::uint64_t head, unsigned length) {
  if (static_cast<int>(length) > c.plainRoom) [[unlikely]]
    return kNotDirect;
  std::memcpy(c.out, &head, kHeadBytes);
  c.out += length;
  c.plainRoom -= static_cast<int>(length);
  if (length > static_cast<unsigned>(kHeadBytes)) [[unlikely]]
    PutStringTail(table, code, c.out, length);
  return StatusDone;
}

// The string of a code of a consistent table that PutStringDirect does not take: unwound on
// the stack and put by PutString.
DecodeStatus PutStackedString(LoopState& c, CodeTableEntry* table, int code, BYTE first) {
  // The decoding loop keeps firstChar in the head words; the records get it here.
  c.firstChar = first;
  const int depth = StackString(table, code, 0, LzwState.firstFree);
  if (depth < 0) [[unlikely]]
    return StatusTableOverflow;
  return PutString(c, table, depth);
}

DecodeStatus DecodeWithTable(CodeTableEntry* table) {
  LzwStateRecord& s = LzwState;
  const DecodeStatus sizeByte = ReadGifByte();
  if (sizeByte < 0) return sizeByte;
  if (sizeByte < kMinCodeSizeLow || sizeByte > kMinCodeSizeHigh) return StatusNoMemory;
  const int m = sizeByte;  // a word, not the 16-bit status: it stays in a register or slot
  ResetCodeSize(m);
  s.bitPos = kCodeWindowSize * 8;  // byte index 64: the first ReadCode fills the whole window
  s.blockBytesLeft = 0;
  s.dataEnded = 0;
  s.windowBits = 0;
  // Fixed for the image: a clear code resets the table to the same minimum code size.
  const int clearCode = s.clearCode;
  // The heads of the roots are fixed; those of the entries are made as they are added. The
  // clear code and the end code have a length no line holds, so that the decoding loop
  // meets them only where a string does not go straight into the line. Zeroed first: the
  // loop reads the slot of the entry being defined before it has been written (and then
  // uses what it computes instead).
  StringHeads strings{};
  BYTE window[sizeof LzwState.codeWindow];
  for (int root = 0; root < clearCode; ++root) {
    strings.head[static_cast<std::size_t>(root)] = static_cast<BYTE>(root);
    strings.length[static_cast<std::size_t>(root)] = 1;
  }
  for (int code : {clearCode, clearCode + 1}) {
    strings.head[static_cast<std::size_t>(code)] = 0;
    strings.length[static_cast<std::size_t>(code)] = kNoLineLength;
  }
  LoopState c = LoadLoopState();
  // Data that does not begin with a clear code starts with the fresh table that ResetCodeSize
  // has just made, exactly as after a clear code: its first code is put directly, so an
  // oldCode left over from the previous image never becomes a table entry.
  int result = PutFirstCode(c, m);  // a word: no 16-bit copy of it kept through the loop
  while (result > 0) {
    // The table is consistent from a clear code on while every code names a root or an
    // entry it defined (or the one being defined): every entry below nextFree then has the
    // head and length its chain spells. A first code that is no root, or a code beyond
    // nextFree, makes entries whose chains run through what an earlier table left.
    if (c.oldCode >= clearCode) [[unlikely]] {
      StoreLoopState(c);
      result = DecodeUntilClear(table, -1, m);
      c = LoadLoopState();
      continue;
    }
    // The previous string's head and length, for the entry the next code adds.
    std::uint64_t prevHead = strings.head[static_cast<std::size_t>(c.oldCode)];
    unsigned prevLength = strings.length[static_cast<std::size_t>(c.oldCode)];
    // The loop of a consistent table, one code a turn; it ends at a clear code, the end
    // code, a code that makes the table inconsistent, or a status. It cuts its codes from a
    // copy of the window in this frame, addressed like the heads beside it. The previous
    // code is kept where it belongs, as the prefix of the entry the next code adds: each
    // turn writes it there for the next, and c.oldCode is brought up to date from there
    // where the loop's state leaves it (one register fewer for the loop).
    std::memcpy(window, LzwState.codeWindow, sizeof window);
    table[c.nextFree].prefix = static_cast<std::uint16_t>(c.oldCode);
    const auto previousCode = [&] { return int{table[c.nextFree].prefix}; };
    for (;;) {
      const int code = NextCode(c, window);
      if (code < 0) [[unlikely]] {
        c.oldCode = previousCode();
        c.firstChar = static_cast<BYTE>(prevHead);
        result = static_cast<DecodeStatus>(code);
        break;
      }
      if (code > c.nextFree) [[unlikely]] {
        c.oldCode = previousCode();
        c.firstChar = static_cast<BYTE>(prevHead);
        StoreLoopState(c);
        result = DecodeUntilClear(table, code, m);
        c = LoadLoopState();
        break;
      }
      // The new entry is the previous string plus this string's first character; for the
      // code being defined by this very code, that is the previous string's own first one.
      // (Unsigned indices and lengths: no sign extension for the addressing.)
      const auto index = static_cast<unsigned>(code);
      const bool defining = code == c.nextFree;
      const std::uint64_t known = strings.head[index];
      const unsigned knownLength = strings.length[index];
      const auto first = static_cast<BYTE>(defining ? prevHead : known);
      std::uint64_t added = prevHead;
      if (prevLength < static_cast<unsigned>(kHeadBytes))
        added |= static_cast<std::uint64_t>(first) << (8 * prevLength);
      const std::uint64_t head = defining ? added : known;
      const unsigned length = defining ? prevLength + 1 : knownLength;
      // The entry is written before its string is put, where that string's walk finds it;
      // nextFree moves on once the string is out, so until then the entry is as free as
      // before. This loop always has a free entry: it hands a table that fills up to
      // DecodeUntilClear (see below).
      const auto slot = static_cast<unsigned>(c.nextFree);
      strings.head[slot] = added;
      strings.length[slot] = static_cast<std::uint16_t>(prevLength + 1);
      table[slot].suffix = first;
      DecodeStatus r = PutStringDirect(c, table, code, head, length);
      if (r == kNotDirect) [[unlikely]] {
        c.oldCode = previousCode();
        // The clear code and the end code come here too, by their length.
        if (static_cast<unsigned>(code - clearCode) <= 1u) {
          if (code != clearCode) {
            c.firstChar = static_cast<BYTE>(prevHead);
            result = 0;
            break;
          }
          ResetTable(c, m);
          result = PutFirstCode(c, m);
          break;
        }
        r = PutStackedString(c, table, code, first);
      }
      if (r != 0) [[unlikely]] {
        c.oldCode = previousCode();
        result = r;
        break;
      }
      const bool full = NextFreeEntry(c);
      if (full) [[unlikely]] {
        c.oldCode = code;
        // A full table is no error: an encoder may go on with 12-bit codes without a clear
        // code. No entry is added then, and the strings of what follows, up to the next clear
        // code, are unwound from their chains, which the table left whole.
        c.firstChar = static_cast<BYTE>(head);
        StoreLoopState(c);
        result = DecodeUntilClear(table, -1, m);
        c = LoadLoopState();
        break;
      }
      table[c.nextFree].prefix = static_cast<std::uint16_t>(code);
      prevHead = head;
      prevLength = length;
    }
  }
  StoreLoopState(c);
  return result == 0 ? SkipTrailingImageData() : static_cast<DecodeStatus>(result);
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
  LzwState.status = DecodeWithTable(table);
  GlobalUnlock(block);
  GlobalFree(block);
  return LzwState.status;
}

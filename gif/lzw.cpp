// The LZW decoder: turns one image's table-based data (the minimum code size byte and the
// data sub-blocks) into pixel indices for PutPixel. Codes are cut from a 64-byte window that
// is topped up across sub-block boundaries; the code table is one 16 KB block per image whose
// spare byte per entry doubles as the output stack.
#include <cstring>

#include "gif/scanline.h"

LzwStateRecord LzwState;

namespace {

constexpr int kMinCodeSizeLow = 2;
constexpr int kMinCodeSizeHigh = 9;
constexpr int kMaxCodeSize = 12;
constexpr int kLastTableCode = kCodeTableSize - 1;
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

// ReadCode's work, inlined into the decoding loop (it runs once per code).
[[gnu::always_inline]] inline int NextCode() {
  LzwStateRecord& s = LzwState;
  int byteIndex = s.bitPos >> 3;
  int bitOffset = s.bitPos & 7;
  if (byteIndex >= kTopUpIndex && !s.dataEnded) {
    DecodeStatus r = TopUpCodeWindow(byteIndex, bitOffset);
    if (r < 0) return r;
    byteIndex = 0;
  }
  // Image data whose end code is missing before its terminator: the codes run past what was
  // fetched. The image ends there as a file that ends too soon, and nothing outside the
  // window is read.
  if (s.bitPos + s.codeSize > s.windowBits) return StatusEndOfFile;
  s.bitPos = static_cast<std::int16_t>(s.bitPos + s.codeSize);
  const BYTE* w = s.codeWindow + byteIndex;
  std::uint32_t bits =
      w[0] | (static_cast<std::uint32_t>(w[1]) << 8) | (static_cast<std::uint32_t>(w[2]) << 16);
  return static_cast<int>((bits >> bitOffset) & codeMask[s.codeSize]);
}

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
  // Data that does not begin with a clear code starts with the fresh table that ResetCodeSize
  // has just made, exactly as after a clear code: its first code is put directly, so an
  // oldCode left over from the previous image never becomes a table entry.
  bool firstAfterClear = true;
  for (;;) {
    int code = NextCode();
    if (code < 0) return static_cast<DecodeStatus>(code);
    if (code == s.endCode) return SkipTrailingImageData();
    if (code == s.clearCode) {
      ResetCodeSize(m);
      firstAfterClear = true;
      continue;
    }
    if (firstAfterClear) {
      // Put straight out, without a lookup and without checking that it is a root.
      firstAfterClear = false;
      s.oldCode = static_cast<std::int16_t>(code);
      s.firstChar = static_cast<std::int16_t>(code);
      DecodeStatus r = PutPixel(code);
      if (r != 0) return r;
      continue;
    }
    const int incoming = code;
    int depth = 0;
    // A code not yet in the table names the string being defined by this very code (or is
    // beyond the table): the previous string plus its own first character.
    if (code >= s.nextFree) {
      table[depth++].stackByte = static_cast<BYTE>(s.firstChar);
      code = s.oldCode;
    }
    while (code >= s.firstFree) {
      if (depth >= kMaxStackDepth) return StatusTableOverflow;
      table[depth++].stackByte = table[code].suffix;
      code = table[code].prefix;
    }
    if (depth >= kMaxStackDepth) return StatusTableOverflow;
    s.firstChar = static_cast<std::int16_t>(code);
    table[depth++].stackByte = static_cast<BYTE>(code);
    // The stack holds the string last character first.
    while (depth > 0) {
      DecodeStatus r = PutPixel(table[--depth].stackByte);
      if (r != 0) return r;
    }
    // A full table is no error: an encoder may go on with 12-bit codes without a clear
    // code. No entry is added then, and decoding goes on.
    if (s.nextFree <= kLastTableCode) {
      table[s.nextFree].prefix = static_cast<std::uint16_t>(s.oldCode);
      table[s.nextFree].suffix = static_cast<BYTE>(s.firstChar);
      ++s.nextFree;
      if (s.nextFree == s.codeLimit && s.codeSize < kMaxCodeSize) {
        ++s.codeSize;
        s.codeLimit = static_cast<std::int16_t>(s.codeLimit * 2);
      }
    }
    s.oldCode = static_cast<std::int16_t>(incoming);
  }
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
  return NextCode();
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

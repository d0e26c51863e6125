// Differential libFuzzer target over the two LZW decoders: each input is viewed as a GIF file
// twice, once with the reference decoder (DecodeImageData, ReadCode, PutPixel: one code and
// one pixel at a time) and once with the fast one the program runs (DecodeImageStrings,
// PutPixels), and every pixel of the two pictures, their headers and palettes, and the two
// results must be the same. Anything else the fast path does differently, however odd the
// data, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/view_harness.h"
#include "gif/gif.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializeViewHarness("lzw_diff_fuzzer");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> reference;
  std::vector<BYTE> fast;
  imageDecoder = DecodeImageData;
  const DecodeStatus referenceStatus = ViewInput(data, size, &reference);
  imageDecoder = DecodeImageStrings;
  const DecodeStatus fastStatus = ViewInput(data, size, &fast);
  if (referenceStatus != fastStatus) {
    std::fprintf(stderr, "lzw_diff_fuzzer: the reference decoder gave %d, the fast one %d\n",
                 referenceStatus, fastStatus);
    std::abort();
  }
  if (reference != fast) {
    std::size_t at = 0;
    while (at < reference.size() && at < fast.size() && reference[at] == fast[at]) ++at;
    std::fprintf(stderr,
                 "lzw_diff_fuzzer: the pictures differ (DIBs of %zu and %zu bytes, first at "
                 "byte %zu)\n",
                 reference.size(), fast.size(), at);
    std::abort();
  }
  return 0;
}

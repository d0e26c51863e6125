// libFuzzer target over the viewing path: each input is viewed as a GIF file by ViewFile
// (extension check, open, byte source, stream interpreter, surfaces, palettes, waits and
// disposal), then the packed DIB of the picture is made and everything is released (see
// fuzz/view_harness.cpp).
#include <cstddef>
#include <cstdint>

#include "fuzz/view_harness.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializeViewHarness("gif_fuzzer");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ViewInput(data, size, nullptr);
  return 0;
}

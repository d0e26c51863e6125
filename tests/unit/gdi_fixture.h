// Shared set-up for the GDI tests: a fresh handle table and GDI at a chosen display depth,
// and small builders for palettes, DIB headers and memory DCs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/handles.h"
#include "gdi/surface.h"
#include "win16/gdi.h"
#include "win16/platform.h"

namespace gdi_test {

class GdiTest : public ::testing::Test {
 protected:
  void Init(int depth) {
    plat::Handles().Clear();
    plat::ClearFaults();
    plat::gdi::Initialize(depth);
  }
  void SetUp() override { Init(24); }
  void TearDown() override {
    plat::gdi::SetPaletteChangedHook(nullptr);
    plat::gdi::Shutdown();
    plat::Handles().Clear();
    plat::ClearFaults();
  }

  static HPALETTE MakePalette(const std::vector<COLORREF>& colors) {
    std::vector<std::uint8_t> block(4 + 4 * colors.size());
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i)
      log->palPalEntry[i] =
          PALETTEENTRY{GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]), 0};
    return CreatePalette(log);
  }

  // A memory DC holding a new display-format bitmap, filled with a colour.
  struct MemDC {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ previous = 0;
  };
  static MemDC MakeMemDC(int width, int height, COLORREF fill = RGB(255, 255, 255)) {
    MemDC m;
    HDC screen = plat::gdi::CreateScreenDC();
    m.bitmap = CreateCompatibleBitmap(screen, width, height);
    DeleteDC(screen);
    m.dc = CreateCompatibleDC(0);
    m.previous = SelectObject(m.dc, m.bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT r{0, 0, width, height};
    FillRect(m.dc, &r, brush);
    DeleteObject(brush);
    return m;
  }
};

// A BITMAPINFO with room for a 256-entry table, followed by nothing.
struct DibHeader {
  BITMAPINFOHEADER header{};
  std::uint8_t table[256 * 4]{};

  DibHeader(int width, int height, int bpp) {
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bpp);
    header.biCompression = BI_RGB;
  }
  BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(this); }
  void SetIndex(unsigned k, WORD value) { std::memcpy(table + 2 * k, &value, 2); }
  RGBQUAD Color(unsigned k) const {
    RGBQUAD q;
    std::memcpy(&q, table + 4 * k, 4);
    return q;
  }
};

inline COLORREF EntryColor(const PALETTEENTRY& e) {
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

inline std::size_t Stride(int width, int bpp) {
  return (std::size_t(width) * bpp + 31) / 32 * 4;
}

}  // namespace gdi_test

// A surface keeps its pixels as one-byte indices or as direct pixels, and changes form as
// colours come. Whatever is drawn into a window's surface or a bitmap, in whatever form it
// is, reads back exactly as from a surface that had direct pixels from the start: when the
// change of form comes in the middle of a row, too.
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gdi/objects.h"
#include "gdi_fixture.h"

namespace gdi_test {
namespace {

using plat::gdi::IsIndexed;
using plat::gdi::Surface;

// Colour i for i < 65536 * 8: distinct at 24 bits, and distinct at 16 bits for i < 65536.
COLORREF Distinct(int i) {
  return RGB(static_cast<BYTE>((i & 31) << 3 | ((i >> 16) & 7)),
             static_cast<BYTE>(((i >> 5) & 63) << 2), static_cast<BYTE>(((i >> 11) & 31) << 3));
}

enum class Form { OneByte, Direct };
Form FormOf(const Surface& s) {
  return IsIndexed(s) ? Form::OneByte : Form::Direct;
}
const char* Name(Form f) {
  return f == Form::OneByte ? "one-byte" : "direct";
}

// Where the drawing goes: a window DC over a surface of its own (as a top-level window has),
// or a memory DC holding a bitmap.
class Target {
 public:
  Target(bool window, int width, int height) : width_(width), height_(height) {
    if (window) {
      window_ = plat::gdi::NewSurface(width, height);
      auto surface = window_;
      dc_ = plat::gdi::CreateWindowDC(7, [surface, width, height] {
        return plat::gdi::WindowTarget{surface, {0, 0}, {0, 0, width, height}};
      });
    } else {
      HDC screen = plat::gdi::CreateScreenDC();
      bitmap_ = CreateCompatibleBitmap(screen, width, height);
      DeleteDC(screen);
      dc_ = CreateCompatibleDC(0);
      previous_ = SelectObject(dc_, bitmap_);
    }
  }
  ~Target() {
    if (bitmap_) SelectObject(dc_, previous_);
    DeleteDC(dc_);
    if (bitmap_) DeleteObject(bitmap_);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  Surface& surface() const {
    if (window_) return *window_;
    return *plat::gdi::Lookup<plat::gdi::BitmapObj>(bitmap_, plat::Kind::Bitmap)->surface;
  }

 private:
  int width_, height_;
  std::shared_ptr<Surface> window_;
  HDC dc_ = 0;
  HBITMAP bitmap_ = 0;
  HGDIOBJ previous_ = 0;
};

void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void PatFill(HDC dc, int x, int y, int w, int h, COLORREF c, DWORD rop = PATCOPY) {
  HBRUSH brush = CreateSolidBrush(c);
  HGDIOBJ old = SelectObject(dc, brush);
  PatBlt(dc, x, y, w, h, rop);
  SelectObject(dc, old);
  DeleteObject(brush);
}

// A DIB of bpp bits, RGB colour table entry k = Distinct(firstColor + k), pixel (x, y) of
// value(x, y) (the low bpp bits; 24 bits: Distinct of it), rows stored bottom-up.
struct Dib {
  DibHeader header;
  std::vector<std::uint8_t> bits;
  void SetEntry(int k, COLORREF c) {
    RGBQUAD q{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    std::memcpy(header.table + 4 * k, &q, 4);
  }
  Dib(int width, int height, int bpp, int firstColor, const std::function<int(int, int)>& value)
      : header(width, height, bpp) {
    if (bpp <= 8)
      for (int k = 0; k < (1 << bpp); ++k) SetEntry(k, Distinct(firstColor + k));
    std::size_t stride = Stride(width, bpp);
    bits.assign(stride * height, 0);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = bits.data() + stride * (height - 1 - y);
      for (int x = 0; x < width; ++x) {
        int v = value(x, y);
        switch (bpp) {
          case 1: row[x >> 3] |= std::uint8_t((v & 1) << (7 - (x & 7))); break;
          case 4: row[x >> 1] |= std::uint8_t((v & 15) << ((x & 1) ? 0 : 4)); break;
          case 8: row[x] = std::uint8_t(v); break;
          default: {
            COLORREF c = Distinct(firstColor + v);
            row[3 * x] = GetBValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetRValue(c);
          }
        }
      }
    }
  }
  int Draw(HDC dc, int x, int y) {
    return SetDIBitsToDevice(dc, x, y, header.header.biWidth, header.header.biHeight, 0, 0, 0,
                             header.header.biHeight, bits.data(), header.info(), DIB_RGB_COLORS);
  }
};

// The same drawing reads back the same from the surface under test and from one that has
// direct pixels: every device pixel, the RGB picture, GetPixel and, for bitmaps, GetDIBits
// at 24, 8 and 4 bits.
void ExpectSame(const Target& test, const Target& reference) {
  const Surface& a = test.surface();
  const Surface& b = reference.surface();
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  int mismatches = 0;
  std::string first;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (plat::gdi::ReadPixel(a, x, y) != plat::gdi::ReadPixel(b, x, y) && mismatches++ == 0)
        first = std::to_string(x) + "," + std::to_string(y);
  EXPECT_EQ(mismatches, 0) << "first at " << first << " in a " << Name(FormOf(a)) << " surface";
  std::vector<std::uint32_t> rgbA, rgbB;
  plat::gdi::SurfaceToRgb(a, rgbA);
  plat::gdi::SurfaceToRgb(b, rgbB);
  EXPECT_TRUE(rgbA == rgbB);
  for (POINT p : {POINT{0, 0}, POINT{a.width / 2, a.height / 3}, POINT{a.width - 1, a.height - 1}})
    EXPECT_EQ(GetPixel(test.dc(), p.x, p.y), GetPixel(reference.dc(), p.x, p.y));
  if (!test.bitmap()) return;
  for (int bpp : {24, 8, 4}) {
    std::vector<std::uint8_t> bitsA(Stride(a.width, bpp) * a.height),
        bitsB(Stride(a.width, bpp) * a.height);
    DibHeader dibA(a.width, a.height, bpp), dibB(a.width, a.height, bpp);
    HDC screen = plat::gdi::CreateScreenDC();
    EXPECT_EQ(
        GetDIBits(screen, test.bitmap(), 0, a.height, bitsA.data(), dibA.info(), DIB_RGB_COLORS),
        a.height);
    EXPECT_EQ(GetDIBits(screen, reference.bitmap(), 0, a.height, bitsB.data(), dibB.info(),
                        DIB_RGB_COLORS),
              a.height);
    DeleteDC(screen);
    EXPECT_TRUE(bitsA == bitsB) << "GetDIBits at " << bpp << " bits";
  }
}

// Bitmaps that the drawings copy from, in each form.
struct Sources {
  Target oneByte{false, 40, 30};  // 40 colours
  Target many{false, 40, 30};     // 400 colours
  Target direct{false, 40, 30};   // 40 colours, direct pixels
  Sources() {
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        SetPixel(oneByte.dc(), x, y, Distinct(500 + (x + y) % 40));
        SetPixel(many.dc(), x, y, Distinct(600 + (y * 40 + x) % 400));
        SetPixel(direct.dc(), x, y, Distinct(1100 + (x * y) % 40));
      }
    plat::gdi::Promote(direct.surface());
  }
};

// How the surface under test starts, drawn the same into the reference.
enum class Start { Few, Full, Many, Direct };
constexpr int kW = 48, kH = 32;

void Prelude(Target& t, Start start) {
  Fill(t.dc(), RECT{0, 0, kW, kH}, RGB(255, 255, 255));
  switch (start) {
    case Start::Few:
    case Start::Direct:
      Fill(t.dc(), RECT{4, 4, 30, 12}, Distinct(1));
      Fill(t.dc(), RECT{20, 8, 44, 28}, Distinct(2));
      if (start == Start::Direct) plat::gdi::Promote(t.surface());
      break;
    case Start::Full:  // white and 255 colours: a full one-byte table
      for (int i = 0; i < 255; ++i) SetPixel(t.dc(), i % kW, i / kW, Distinct(i));
      break;
    case Start::Many:
      for (int i = 0; i < 300; ++i) SetPixel(t.dc(), i % kW, i / kW, Distinct(i));
      break;
  }
}

struct Step {
  const char* name;
  std::function<void(Target&, Sources&)> draw;
};

std::vector<Step> Steps() {
  return {
      {"fills",
       [](Target& t, Sources&) {
         Fill(t.dc(), RECT{3, 2, 20, 9}, Distinct(2000));
         Fill(t.dc(), RECT{-5, -5, 4, 40}, RGB(1, 2, 3));
         PatFill(t.dc(), 30, 20, 30, 30, Distinct(2001));
         Fill(t.dc(), RECT{40, 1, 41, 31}, Distinct(2002));  // a column a pixel wide
       }},
      {"a fill of the whole surface",
       [](Target& t, Sources&) {
         PatFill(t.dc(), 0, 0, kW, kH, Distinct(2002));
         SetPixel(t.dc(), 5, 5, Distinct(2003));
       }},
      {"blits from a one-byte bitmap",
       [](Target& t, Sources& s) {
         BitBlt(t.dc(), 5, 3, 30, 20, s.oneByte.dc(), 2, 1, SRCCOPY);
         BitBlt(t.dc(), -4, 20, 20, 20, s.oneByte.dc(), 0, 0, SRCCOPY);
       }},
      {"blits from a bitmap of many colours",
       [](Target& t, Sources& s) {
         BitBlt(t.dc(), 5, 3, 30, 20, s.many.dc(), 2, 1, SRCCOPY);
         BitBlt(t.dc(), 30, -4, 20, 20, s.many.dc(), 10, 10, SRCCOPY);
       }},
      {"a blit from a bitmap of direct pixels",
       [](Target& t, Sources& s) { BitBlt(t.dc(), 8, 6, 30, 20, s.direct.dc(), 0, 0, SRCCOPY); }},
      {"out to a bitmap and back",
       [](Target& t, Sources&) {
         Target copy(false, kW, kH);
         BitBlt(copy.dc(), 0, 0, kW, kH, t.dc(), 0, 0, SRCCOPY);
         BitBlt(t.dc(), 7, 5, kW, kH, copy.dc(), 0, 0, SRCCOPY);
       }},
      {"a copy put back after the surface took new colours",
       [](Target& t, Sources&) {
         // As a frame's disposal saves what lies under the frame and restores it after.
         Target copy(false, kW, kH);
         BitBlt(copy.dc(), 0, 0, kW, kH, t.dc(), 0, 0, SRCCOPY);
         Fill(t.dc(), RECT{2, 2, 40, 20}, Distinct(2300));
         for (int i = 0; i < 12; ++i) SetPixel(t.dc(), 3 + i, 25, Distinct(2301 + i));
         BitBlt(t.dc(), 1, 1, kW - 2, kH - 4, copy.dc(), 0, 0, SRCCOPY);
         BitBlt(t.dc(), 30, 20, 10, 10, copy.dc(), 0, 0, SRCCOPY);
       }},
      {"scrolls up and down",
       [](Target& t, Sources&) {
         BitBlt(t.dc(), 0, 0, kW, kH - 5, t.dc(), 0, 5, SRCCOPY);
         BitBlt(t.dc(), 2, 7, kW - 4, kH - 7, t.dc(), 2, 0, SRCCOPY);
       }},
      {"scrolls left and right",
       [](Target& t, Sources&) {
         BitBlt(t.dc(), 0, 1, kW - 6, kH - 2, t.dc(), 6, 1, SRCCOPY);
         BitBlt(t.dc(), 9, 0, kW - 9, kH, t.dc(), 0, 0, SRCCOPY);
       }},
      {"pixels moved within the surface",
       [](Target& t, Sources&) {
         plat::gdi::MoveSurfacePixels(t.surface(), RECT{2, 3, 40, 30}, 3, -2);
         plat::gdi::MoveSurfacePixels(t.surface(), RECT{0, 0, kW, kH}, -4, 5);
       }},
      {"rows of a 1-bit DIB",
       [](Target& t, Sources&) {
         Dib(kW - 6, 6, 1, 3000, [](int x, int y) { return (x / 3 + y) & 1; }).Draw(t.dc(), 3, 4);
       }},
      {"rows of a 4-bit DIB",
       [](Target& t, Sources&) {
         Dib(kW - 3, 9, 4, 3010, [](int x, int y) { return x * 3 + y; }).Draw(t.dc(), -2, 20);
       }},
      {"rows of an 8-bit DIB of 256 colours",
       [](Target& t, Sources&) {
         Dib(kW, 12, 8, 3100, [](int x, int y) { return x * 7 + y * 48; }).Draw(t.dc(), 0, 10);
       }},
      {"rows of a 24-bit DIB",
       [](Target& t, Sources&) {
         Dib(20, 10, 24, 3400, [](int x, int y) { return x + y % 3; }).Draw(t.dc(), 10, 10);
       }},
      {"the whole picture from an 8-bit DIB",
       [](Target& t, Sources&) {
         Dib dib(kW, kH, 8, 3500, [](int x, int y) { return x + y * 5; });
         if (t.bitmap())
           SetDIBits(t.dc(), t.bitmap(), 0, kH, dib.bits.data(), dib.header.info(), DIB_RGB_COLORS);
         else
           dib.Draw(t.dc(), 0, 0);
       }},
      {"text",
       [](Target& t, Sources&) {
         SetBkMode(t.dc(), OPAQUE);
         SetBkColor(t.dc(), Distinct(4000));
         SetTextColor(t.dc(), Distinct(4001));
         TextOut(t.dc(), 1, 2, "Wide", 4);
         SetBkMode(t.dc(), TRANSPARENT);
         SetTextColor(t.dc(), Distinct(4002));
         TextOut(t.dc(), 20, 14, "gif", 3);
       }},
      {"pattern raster operations",
       [](Target& t, Sources&) {
         PatFill(t.dc(), 2, 2, 30, 12, Distinct(4100), PATINVERT);
         PatBlt(t.dc(), 10, 8, 30, 30, DSTINVERT);
       }},
      {"pixels, lines and rectangles", [](Target& t, Sources&) {
         for (int i = 0; i < 20; ++i) SetPixel(t.dc(), i * 2, i, Distinct(4200 + i));
         HPEN pen = CreatePen(PS_SOLID, 2, Distinct(4300));
         HBRUSH brush = CreateSolidBrush(Distinct(4301));
         HGDIOBJ oldPen = SelectObject(t.dc(), pen), oldBrush = SelectObject(t.dc(), brush);
         MoveTo(t.dc(), 0, kH - 1);
         LineTo(t.dc(), kW, 0);
         Rectangle(t.dc(), 25, 18, 45, 30);
         SelectObject(t.dc(), oldPen);
         SelectObject(t.dc(), oldBrush);
         DeleteObject(pen);
         DeleteObject(brush);
       }}};
}

TEST_F(GdiTest, EveryDrawingReadsBackAsFromDirectPixelsWhateverTheSurfaceHolds) {
  for (int depth : {16, 24}) {
    Init(depth);
    Sources sources;
    for (bool window : {true, false})
      for (Start start : {Start::Few, Start::Full, Start::Many, Start::Direct}) {
        SCOPED_TRACE(::testing::Message() << depth << " bits, " << (window ? "window" : "bitmap")
                                          << ", start " << int(start));
        // Each drawing from a fresh start, then all of them in a row on one surface.
        Target all(window, kW, kH), allReference(window, kW, kH);
        plat::gdi::Promote(allReference.surface());
        Prelude(all, start);
        Prelude(allReference, start);
        for (const Step& step : Steps()) {
          SCOPED_TRACE(step.name);
          Target test(window, kW, kH), reference(window, kW, kH);
          plat::gdi::Promote(reference.surface());
          Prelude(test, start);
          Prelude(reference, start);
          // The start is in the form it stands for.
          ASSERT_EQ(FormOf(test.surface()),
                    start == Start::Few || start == Start::Full ? Form::OneByte : Form::Direct);
          step.draw(test, sources);
          step.draw(reference, sources);
          ExpectSame(test, reference);
          step.draw(all, sources);
          step.draw(allReference, sources);
          ExpectSame(all, allReference);
        }
      }
  }
}

// A one-byte table of 256 colours, all in use, meets new colours part way through a row:
// the surface takes direct pixels there, and every pixel of the row, those before the
// change, those after and those beyond it, is right.
TEST_F(GdiTest, TheChangeToDirectPixelsInTheMiddleOfARowLosesNothing) {
  constexpr int kRowW = 64, kRowsH = 8;
  struct Case {
    const char* name;
    std::function<void(Target&, Sources&)> draw;
  };
  // Colours 100..355 are in the table; 1000 and up are new.
  const Case cases[] = {
      {"a blit row from a one-byte bitmap",
       [](Target& t, Sources&) {
         Target line(false, kRowW, 1);
         for (int x = 0; x < kRowW; ++x)
           SetPixel(line.dc(), x, 0, Distinct(x < 32 ? 100 + x : 1000 + x));
         BitBlt(t.dc(), 0, 5, kRowW, 1, line.dc(), 0, 0, SRCCOPY);
       }},
      {"a blit row from a bitmap of many colours",
       [](Target& t, Sources&) {
         Target line(false, 400, 1);
         for (int x = 0; x < 400; ++x)
           SetPixel(line.dc(), x, 0, Distinct(x < 40 ? 100 + x % 32 : 1000 + x));
         BitBlt(t.dc(), 0, 5, kRowW, 1, line.dc(), 10, 0, SRCCOPY);
       }},
      {"a row of an 8-bit DIB",
       [](Target& t, Sources&) {
         // Entries 0..31 are colours 100..131, the rest new ones.
         Dib dib(kRowW, 1, 8, 100, [](int x, int) { return x; });
         for (int k = 32; k < 256; ++k) dib.SetEntry(k, Distinct(1000 + k));
         dib.Draw(t.dc(), 0, 5);
       }},
      {"a row of a 4-bit DIB",
       [](Target& t, Sources&) {
         Dib dib(kRowW - 4, 1, 4, 100, [](int x, int) { return x; });
         for (int k = 8; k < 16; ++k) dib.SetEntry(k, Distinct(1000 + k));
         dib.Draw(t.dc(), 2, 5);
       }},
      {"a row of a 1-bit DIB",
       [](Target& t, Sources&) {
         Dib dib(kRowW, 1, 1, 100, [](int x, int) { return x >= 20 ? 1 : 0; });
         dib.SetEntry(1, Distinct(5000));
         dib.Draw(t.dc(), 0, 5);
       }},
      {"a fill",
       [](Target& t, Sources&) {
         Fill(t.dc(), RECT{10, 5, 50, 6}, Distinct(6000));
       }},
      {"a pattern fill", [](Target& t, Sources&) { PatFill(t.dc(), 3, 4, 40, 3, Distinct(6001)); }},
      {"a pixel", [](Target& t, Sources&) { SetPixel(t.dc(), 33, 5, Distinct(6002)); }},
  };
  for (int depth : {16, 24}) {
    Init(depth);
    Sources sources;
    for (bool window : {true, false})
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << depth << " bits, " << (window ? "window" : "bitmap") << ", " << c.name);
        Target test(window, kRowW, kRowsH), reference(window, kRowW, kRowsH);
        plat::gdi::Promote(reference.surface());
        for (Target* t : {&test, &reference}) {
          // Rows 0..3 hold colours 100..355, one a pixel; rows 4..7 one of them each. No
          // drawing into row 5 frees a place.
          PatFill(t->dc(), 0, 0, kRowW, kRowsH, Distinct(100));
          for (int y = 4; y < kRowsH; ++y)
            Fill(t->dc(), RECT{0, y, kRowW, y + 1}, Distinct(100 + y));
          for (int i = 0; i < 256; ++i) SetPixel(t->dc(), i % kRowW, i / kRowW, Distinct(100 + i));
        }
        ASSERT_EQ(FormOf(test.surface()), Form::OneByte);
        ASSERT_EQ(test.surface().colors.size(), 256u);
        c.draw(test, sources);
        c.draw(reference, sources);
        EXPECT_STREQ(Name(FormOf(test.surface())), Name(Form::Direct));  // the change came
        ExpectSame(test, reference);
      }
  }
}

// A bitmap of 65537 colours reads back right, as it gains them, from itself and from a copy
// into a bitmap of one colour.
TEST_F(GdiTest, ABitmapOfManyThousandColoursReadsBackFromItselfAndFromACopy) {
  constexpr int kSide = 300;  // 90000 pixels
  Target bitmap(false, kSide, kSide);
  PatFill(bitmap.dc(), 0, 0, kSide, kSide, Distinct(0));  // the table starts as this one colour
  std::vector<COLORREF> want(kSide * kSide, Distinct(0));
  auto readBack = [&](const Target& t) {
    DibHeader dib(kSide, kSide, 24);
    std::vector<std::uint8_t> bits(Stride(kSide, 24) * kSide);
    HDC screen = plat::gdi::CreateScreenDC();
    EXPECT_EQ(GetDIBits(screen, t.bitmap(), 0, kSide, bits.data(), dib.info(), DIB_RGB_COLORS),
              kSide);
    DeleteDC(screen);
    std::vector<COLORREF> out;
    for (int y = 0; y < kSide; ++y) {
      const std::uint8_t* row = bits.data() + Stride(kSide, 24) * (kSide - 1 - y);
      for (int x = 0; x < kSide; ++x)
        out.push_back(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    return out;
  };
  for (int i = 1; i < 65536; ++i) {
    SetPixel(bitmap.dc(), i % kSide, i / kSide, Distinct(i));
    want[i] = Distinct(i);
  }
  EXPECT_TRUE(readBack(bitmap) == want);
  {
    // A copy into a white bitmap.
    Target copy(false, kSide, kSide);
    Fill(copy.dc(), RECT{0, 0, kSide, kSide}, RGB(255, 255, 255));
    BitBlt(copy.dc(), 0, 0, kSide, kSide, bitmap.dc(), 0, 0, SRCCOPY);
    EXPECT_TRUE(readBack(copy) == want);
  }

  SetPixel(bitmap.dc(), 65536 % kSide, 65536 / kSide, Distinct(65536));
  want[65536] = Distinct(65536);
  EXPECT_TRUE(readBack(bitmap) == want);
  EXPECT_EQ(GetPixel(bitmap.dc(), 65535 % kSide, 65535 / kSide), Distinct(65535));
  EXPECT_EQ(GetPixel(bitmap.dc(), kSide - 1, kSide - 1), Distinct(0));
}

// A new bitmap is black throughout, also where the memory last held another bitmap's
// pixels: small stores come from reused heap memory, large ones from fresh pages.
TEST_F(GdiTest, ANewBitmapIsBlackWhereAnEarlierOneWasDrawn) {
  for (int depth : {8, 16, 24}) {
    for (int side : {40, 1200}) {
      SCOPED_TRACE(testing::Message() << depth << " bits, " << side << " pixels square");
      Init(depth);
      {
        Target earlier(false, side, side);
        PatFill(earlier.dc(), 0, 0, side, side, RGB(255, 255, 255));
        SetPixel(earlier.dc(), side - 1, side - 1, Distinct(77));
      }
      Target fresh(false, side, side);
      DibHeader dib(side, side, 24);
      std::vector<std::uint8_t> bits(Stride(side, 24) * side, 0xEE);
      HDC screen = plat::gdi::CreateScreenDC();
      ASSERT_EQ(GetDIBits(screen, fresh.bitmap(), 0, side, bits.data(), dib.info(), DIB_RGB_COLORS),
                side);
      DeleteDC(screen);
      EXPECT_EQ(std::count(bits.begin(), bits.end(), 0), std::ptrdiff_t(bits.size()));
    }
  }
}

// A surface's area as palette indices: through the colours given with them, the indices are
// the area's RGB picture, pixel for pixel. Direct pixels (those of a surface that took more
// than 256 colours, too) are left to the RGB conversion.
TEST_F(GdiTest, AnAreaAsPaletteIndicesIsItsRgbPicture) {
  struct Case {
    const char* name;
    int depth;
    int colours;  // distinct colours drawn, a pixel each, over white
    int kept;     // how many of them are left when the rest are painted over
    bool promote;
    RECT area;  // reaching past the surface is clipped
    Form form;
    bool indexed;  // the area can be given as palette indices
  } cases[] = {
      {"one byte, whole", 24, 40, 40, false, {0, 0, 64, 48}, Form::OneByte, true},
      {"one byte, clipped", 24, 200, 200, false, {-7, 3, 90, 40}, Form::OneByte, true},
      {"one byte at 16 bits", 16, 90, 90, false, {5, 1, 60, 47}, Form::OneByte, true},
      {"past 256 colours, few left", 24, 400, 100, false, {0, 0, 64, 48}, Form::Direct, false},
      {"past 256 colours at 16 bits", 16, 400, 400, false, {-1, -1, 65, 49}, Form::Direct, false},
      {"direct", 24, 40, 40, true, {0, 0, 64, 48}, Form::Direct, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init(c.depth);
    Target t(true, 64, 48);
    Fill(t.dc(), RECT{0, 0, 64, 48}, RGB(255, 255, 255));
    auto at = [](int i) { return POINT{i % 64, i / 64}; };
    for (int i = 0; i < c.colours; ++i) SetPixel(t.dc(), at(i).x, at(i).y, Distinct(i));
    for (int i = c.kept; i < c.colours; ++i) SetPixel(t.dc(), at(i).x, at(i).y, RGB(255, 255, 255));
    if (c.promote) plat::gdi::Promote(t.surface());
    ASSERT_EQ(FormOf(t.surface()), c.form);

    plat::gdi::PaletteArea area;
    ASSERT_EQ(plat::gdi::SurfaceToPalette(t.surface(), c.area, area), c.indexed);
    if (!c.indexed) continue;
    std::vector<std::uint32_t> rgb;
    plat::gdi::SurfaceToRgb(t.surface(), c.area, rgb);
    ASSERT_EQ(rgb.size(), std::size_t(area.width) * std::size_t(area.height));
    ASSERT_LE(area.colors.size(), 256u);
    std::vector<std::uint32_t> through(rgb.size());
    for (std::size_t y = 0; y < std::size_t(area.height); ++y)
      for (std::size_t x = 0; x < std::size_t(area.width); ++x) {
        const std::uint8_t index = area.rows[y * area.stride + x];
        ASSERT_LT(index, area.colors.size());
        through[y * std::size_t(area.width) + x] = area.colors[index];
      }
    EXPECT_EQ(through, rgb);
  }
}

// At 8 bits a surface holds system palette indices: its area is given as they are, through
// the system palette, a foreground palette's colours among them.
TEST_F(GdiTest, AnAreaOfAPaletteDisplayIsItsSystemPaletteIndices) {
  Init(8);
  std::vector<COLORREF> colours;
  for (int i = 0; i < 100; ++i) colours.push_back(Distinct(i * 37));
  HPALETTE palette = MakePalette(colours);
  Target t(true, 64, 48);
  HGDIOBJ old = SelectPalette(t.dc(), palette, FALSE);
  RealizePalette(t.dc());
  for (int i = 0; i < 64 * 48; ++i) SetPixel(t.dc(), i % 64, i / 64, PALETTEINDEX(i % 100));
  SelectPalette(t.dc(), static_cast<HPALETTE>(old), FALSE);
  DeleteObject(palette);

  const RECT part{3, 2, 70, 40};
  plat::gdi::PaletteArea area;
  ASSERT_TRUE(plat::gdi::SurfaceToPalette(t.surface(), part, area));
  std::vector<std::uint32_t> rgb;
  plat::gdi::SurfaceToRgb(t.surface(), part, rgb);
  ASSERT_EQ(area.width, 61);
  ASSERT_EQ(area.height, 38);
  std::vector<std::uint32_t> through;
  for (std::size_t y = 0; y < 38; ++y)
    for (std::size_t x = 0; x < 61; ++x)
      through.push_back(area.colors[area.rows[y * area.stride + x]]);
  EXPECT_EQ(through, rgb);
  EXPECT_GT(std::set<std::uint32_t>(rgb.begin(), rgb.end()).size(), 90u);  // the palette's
}

// A change of form needs a new store. When the host cannot give it, the drawing that needed
// it fails (FALSE, or 0 for FillRect) and leaves the surface as it was, in its old form;
// the same drawing succeeds once memory is there. No exception leaves the call.
TEST_F(GdiTest, ADrawingWhoseNewStoreTheHostCannotGiveFailsAndChangesNothing) {
  MemDC src = MakeMemDC(8, 4, RGB(200, 100, 50));
  const struct {
    const char* what;
    std::function<BOOL(HDC)> draw;
  } drawings[] = {
      {"a mixing blit", [&](HDC dc) { return BitBlt(dc, 0, 0, 8, 4, src.dc, 0, 0, SRCINVERT); }},
      {"an inverting fill", [](HDC dc) { return PatBlt(dc, 0, 0, 8, 4, DSTINVERT); }},
  };
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.what);
    MemDC dst = MakeMemDC(8, 4, RGB(10, 20, 30));
    Surface& s = *plat::gdi::Lookup<plat::gdi::BitmapObj>(dst.bitmap, plat::Kind::Bitmap)->surface;
    ASSERT_EQ(FormOf(s), Form::OneByte);
    plat::FailNth(plat::Fault::BitmapMemory, 1);
    EXPECT_EQ(d.draw(dst.dc), FALSE);
    plat::ClearFaults();
    EXPECT_EQ(FormOf(s), Form::OneByte);
    EXPECT_EQ(GetPixel(dst.dc, 3, 2), RGB(10, 20, 30));
    EXPECT_EQ(d.draw(dst.dc), TRUE);
    EXPECT_EQ(FormOf(s), Form::Direct);
    EXPECT_NE(GetPixel(dst.dc, 3, 2), RGB(10, 20, 30));
  }
}

}  // namespace
}  // namespace gdi_test

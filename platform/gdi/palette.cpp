// Logical palettes and, on 8-bit displays, the 256-entry system palette with its 20 static
// colours; realisation, colour matching and the resolution of COLORREFs to device pixels.
#include <algorithm>
#include <functional>
#include <unordered_map>

#include "core/nothrow.h"
#include "gdi/objects.h"
#include "win16/platform.h"

namespace plat::gdi {

namespace {

constexpr unsigned kSystemSize = 256;
constexpr unsigned kStaticLow = 10;    // entries 0..9 are static
constexpr unsigned kStaticHigh = 246;  // entries 246..255 are static

// The VGA static colours: the first ten sit at 0..9, the last ten at 246..255, laid out so
// that inverting an index inverts its colour (black 0 and white 255, and so on).
constexpr PALETTEENTRY kStaticColors[20] = {
    {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0},
    {0x00, 0x00, 0x80, 0}, {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}, {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0},
    {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0}, {0x00, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0x00, 0},
    {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0}, {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0}};

bool IsStatic(unsigned i) {
  return i < kStaticLow || i >= kStaticHigh;
}

struct SystemPalette {
  std::array<PALETTEENTRY, kSystemSize> colors{};
  std::array<PALETTEENTRY, kSystemSize> before{};  // the colours before the last change
  std::array<bool, kSystemSize> used{};
  std::array<std::uint32_t, kSystemSize> owner{};  // serial of the palette that set it
  std::uint32_t generation = 1;
  std::unordered_map<COLORREF, std::uint8_t> nearest;  // for this generation
};

SystemPalette g_system;
std::uint32_t g_nextSerial = 1;
std::uint32_t g_nextStamp = 1;
std::uint32_t g_generationCounter = 1;  // keeps growing across Initialize
std::function<void(HWND)> g_paletteChanged;

void ResetSystem() {
  g_system = SystemPalette{};
  for (unsigned i = 0; i < kStaticLow; ++i) g_system.colors[i] = kStaticColors[i];
  for (unsigned i = 0; i < kSystemSize - kStaticHigh; ++i)
    g_system.colors[kStaticHigh + i] = kStaticColors[kStaticLow + i];
  for (unsigned i = 0; i < kSystemSize; ++i) g_system.used[i] = IsStatic(i);
  g_system.before = g_system.colors;
  g_system.generation = ++g_generationCounter;
}

bool SameColor(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

unsigned Distance(const PALETTEENTRY& e, COLORREF c) {
  int dr = int(e.peRed) - GetRValue(c), dg = int(e.peGreen) - GetGValue(c),
      db = int(e.peBlue) - GetBValue(c);
  return unsigned(dr * dr + dg * dg + db * db);
}

void Remap(PaletteObj& pal, std::vector<std::uint8_t> mapping) {
  pal.toSystem = std::move(mapping);
  pal.mappingStamp = g_nextStamp++;
  pal.mappedGeneration = g_system.generation;
}

// Foreground realisation: every entry gets a system entry of exactly its colour, reusing
// static and already used entries of the same colour and claiming free ones (or, when none
// is free, entries other palettes set) for the rest. Returns the entries changed.
//
// Each entry takes the lowest system index of the first kind that has one: a static entry
// of its colour; one this realisation claimed for its colour; a used entry of its colour;
// a free entry; any entry not claimed yet. The searches are indexed rather than scans of
// the 256 entries, since a decoder realises each image's table of up to 256 colours: the
// colours of the used entries sorted with their indices, the colours claimed so far, and a
// cursor for each of the last two kinds, which only ever move on as entries are claimed.
unsigned RealizeForeground(PaletteObj& pal) {
  // The decoder realises its palette for every row it draws: a palette whose entries are
  // in the system palette as it left them is done at once.
  if (pal.realised && pal.foregroundGeneration == g_system.generation &&
      pal.foregroundVersion == pal.version && pal.toSystem.size() == pal.entries.size())
    return 0;
  std::array<bool, kSystemSize> claimed{};
  std::vector<std::uint8_t> mapping(pal.entries.size(), 0);
  std::array<PALETTEENTRY, kSystemSize> colors = g_system.colors;
  std::array<bool, kSystemSize> used = g_system.used;
  std::array<std::uint32_t, kSystemSize> owner = g_system.owner;
  // The used entries that are not static, by colour and then index, as the system palette
  // has them: an entry changes only when it is claimed, and claimed ones are skipped.
  std::vector<std::pair<std::uint32_t, unsigned>> usedByColor;
  for (unsigned k = kStaticLow; k < kStaticHigh; ++k)
    if (used[k]) usedByColor.emplace_back(EntryRgb(colors[k]), k);
  std::sort(usedByColor.begin(), usedByColor.end());
  std::unordered_map<std::uint32_t, unsigned> claimedByColor;  // the lowest claimed index
  unsigned firstFree = kStaticLow;       // below it, every entry is claimed or used
  unsigned firstUnclaimed = kStaticLow;  // below it, every entry is claimed
  for (std::size_t i = 0; i < pal.entries.size(); ++i) {
    const PALETTEENTRY& e = pal.entries[i];
    if (e.peFlags & PC_EXPLICIT) {
      mapping[i] = static_cast<std::uint8_t>(e.peRed);
      continue;
    }
    const std::uint32_t key = EntryRgb(e);
    int s = -1;
    if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE))) {
      for (unsigned k = 0; k < kSystemSize && s < 0; k = k + 1 == kStaticLow ? kStaticHigh : k + 1)
        if (SameColor(colors[k], e)) s = int(k);
      if (s < 0)
        if (auto it = claimedByColor.find(key); it != claimedByColor.end()) s = int(it->second);
      if (s < 0) {
        auto it = std::lower_bound(usedByColor.begin(), usedByColor.end(),
                                   std::pair<std::uint32_t, unsigned>{key, 0});
        for (; it != usedByColor.end() && it->first == key && s < 0; ++it)
          if (!claimed[it->second]) s = int(it->second);
      }
    }
    if (s < 0) {
      while (firstFree < kStaticHigh && (claimed[firstFree] || used[firstFree])) ++firstFree;
      if (firstFree < kStaticHigh) s = int(firstFree);
    }
    if (s < 0) {
      while (firstUnclaimed < kStaticHigh && claimed[firstUnclaimed]) ++firstUnclaimed;
      if (firstUnclaimed < kStaticHigh) s = int(firstUnclaimed);
    }
    if (s < 0) {
      // Every free entry is taken by this palette: use the nearest colour it has.
      unsigned best = 0, bestDistance = ~0u;
      for (unsigned k = 0; k < kSystemSize; ++k) {
        if (!IsStatic(k) && !claimed[k]) continue;
        unsigned d = Distance(colors[k], EntryRgb(e));
        if (d < bestDistance) bestDistance = d, best = k;
      }
      mapping[i] = static_cast<std::uint8_t>(best);
      continue;
    }
    if (!IsStatic(unsigned(s))) {
      claimed[s] = true;
      colors[s] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
      used[s] = true;
      owner[s] = pal.serial;
      auto [it, added] = claimedByColor.emplace(key, unsigned(s));
      if (!added && unsigned(s) < it->second) it->second = unsigned(s);
    }
    mapping[i] = static_cast<std::uint8_t>(s);
  }
  unsigned changed = 0;
  for (unsigned k = 0; k < kSystemSize; ++k)
    if (used[k] != g_system.used[k] || !SameColor(colors[k], g_system.colors[k])) ++changed;
  if (changed) {
    g_system.before = g_system.colors;
    g_system.colors = colors;
    g_system.used = used;
    g_system.generation = ++g_generationCounter;
    g_system.nearest.clear();
  }
  g_system.owner = owner;
  Remap(pal, std::move(mapping));
  pal.realised = true;
  pal.foregroundGeneration = g_system.generation;
  pal.foregroundVersion = pal.version;
  return changed;
}

void RealizeBackground(PaletteObj& pal) {
  std::vector<std::uint8_t> mapping(pal.entries.size());
  for (std::size_t i = 0; i < pal.entries.size(); ++i)
    mapping[i] = pal.entries[i].peFlags & PC_EXPLICIT
                     ? static_cast<std::uint8_t>(pal.entries[i].peRed)
                     : NearestSystemIndex(EntryRgb(pal.entries[i]));
  Remap(pal, std::move(mapping));
  pal.realised = true;
  pal.foregroundGeneration = 0;
}

PaletteObj* LookupPalette(HPALETTE pal) {
  return Lookup<PaletteObj>(pal, Kind::Palette);
}

std::uint32_t RgbToPixel(COLORREF rgb, int bpp) {
  switch (bpp) {
    case kMono: return ToMono(rgb);
    case 8: return NearestSystemIndex(rgb);
    case 16: return To565(rgb);
    default: return To24(rgb);
  }
}

}  // namespace

void ResetPalettes(int /*depth*/) {
  ResetSystem();
}

COLORREF SystemColor(unsigned index) {
  return EntryRgb(g_system.colors[index & 0xFF]);
}

std::unique_ptr<PaletteObj> NewPalette(const PALETTEENTRY* entries, std::size_t count) {
  auto pal = std::make_unique<PaletteObj>();
  pal->entries.assign(entries, entries + count);
  pal->serial = g_nextSerial++;
  return pal;
}

PaletteObj& DefaultPalette() {
  if (auto* pal = LookupPalette(StockDefaultPalette())) return *pal;
  // Before Initialize: a private copy, so callers always get a palette.
  static std::unique_ptr<PaletteObj> fallback = NewPalette(kStaticColors, 20);
  return *fallback;
}

PaletteObj& PaletteOf(DcObj& dc) {
  if (dc.state.palette)
    if (auto* pal = LookupPalette(dc.state.palette)) return *pal;
  return DefaultPalette();
}

unsigned NearestEntry(const std::vector<PALETTEENTRY>& entries, std::size_t count, COLORREF c) {
  count = std::min(count, entries.size());
  unsigned best = 0, bestDistance = ~0u;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned d = Distance(entries[i], c);
    if (d < bestDistance) {
      bestDistance = d;
      best = unsigned(i);
      if (d == 0) break;
    }
  }
  return best;
}

std::uint8_t NearestSystemIndex(COLORREF c) {
  c &= 0xFFFFFF;
  auto it = g_system.nearest.find(c);
  if (it != g_system.nearest.end()) return it->second;
  unsigned best = 0, bestDistance = ~0u;
  for (unsigned k = 0; k < kSystemSize; ++k) {
    if (!g_system.used[k]) continue;
    unsigned d = Distance(g_system.colors[k], c);
    if (d < bestDistance) bestDistance = d, best = k;
  }
  if (g_system.nearest.size() > 65536) g_system.nearest.clear();
  g_system.nearest.emplace(c, static_cast<std::uint8_t>(best));
  return static_cast<std::uint8_t>(best);
}

const std::vector<std::uint8_t>& SystemMapping(PaletteObj& pal) {
  bool stale = pal.toSystem.size() != pal.entries.size() ||
               (!pal.realised && pal.mappedGeneration != g_system.generation);
  if (stale) {
    if (&pal == &DefaultPalette() && pal.entries.size() == 20) {
      // The default palette is the static colours themselves.
      std::vector<std::uint8_t> mapping(20);
      for (unsigned i = 0; i < 20; ++i)
        mapping[i] = static_cast<std::uint8_t>(i < kStaticLow ? i : kStaticHigh - kStaticLow + i);
      Remap(pal, std::move(mapping));
      pal.realised = true;
    } else {
      bool wasRealised = pal.realised;
      RealizeBackground(pal);
      pal.realised = wasRealised && pal.toSystem.size() == pal.entries.size();
    }
  }
  return pal.toSystem;
}

const std::array<std::uint32_t, 256>& DeviceTable(PaletteObj& pal) {
  int depth = DisplayDepth();
  if (depth == 8) SystemMapping(pal);
  std::uint32_t stamp = depth == 8 ? pal.mappingStamp : 0;
  if (pal.tableVersion == pal.version && pal.tableStamp == stamp && pal.tableDepth == depth)
    return pal.deviceTable;
  std::size_t n = std::min<std::size_t>(pal.entries.size(), 256);
  for (std::size_t i = 0; i < 256; ++i) {
    if (i >= n) {
      pal.deviceTable[i] = 0;  // black at every depth (system index 0 is static black)
    } else if (depth == 8) {
      pal.deviceTable[i] = pal.toSystem[i];
    } else {
      pal.deviceTable[i] = RgbToPixel(EntryRgb(pal.entries[i]), depth);
    }
  }
  pal.tableVersion = pal.version;
  pal.tableStamp = stamp;
  pal.tableDepth = depth;
  return pal.deviceTable;
}

COLORREF ResolveRgb(DcObj* dc, COLORREF color) {
  if ((color >> 24) == 0x01) {
    PaletteObj& pal = dc ? PaletteOf(*dc) : DefaultPalette();
    unsigned index = color & 0xFFFF;
    return index < pal.entries.size() ? EntryRgb(pal.entries[index]) : RGB(0, 0, 0);
  }
  return color & 0xFFFFFF;
}

std::uint32_t ColorToPixel(DcObj* dc, COLORREF color, int bpp) {
  if (bpp == 8) {
    PaletteObj& pal = dc ? PaletteOf(*dc) : DefaultPalette();
    switch (color >> 24) {
      case 0x01: {
        unsigned index = color & 0xFFFF;
        if (index >= pal.entries.size()) return 0;
        return SystemMapping(pal)[index];
      }
      case 0x02: {
        // A palette-relative colour takes the nearest entry of the DC's palette.
        if (pal.entries.empty()) break;
        unsigned index = NearestEntry(pal.entries, pal.entries.size(), color & 0xFFFFFF);
        return SystemMapping(pal)[index];
      }
      default: break;
    }
    // Plain RGB: the nearest colour the system palette holds now.
    return NearestSystemIndex(color & 0xFFFFFF);
  }
  return RgbToPixel(ResolveRgb(dc, color), bpp);
}

void SetPaletteChangedHook(std::function<void(HWND realizer)> hook) {
  g_paletteChanged = std::move(hook);
}

}  // namespace plat::gdi

using namespace plat;
using namespace plat::gdi;

HPALETTE CreatePalette(const LOGPALETTE* logPalette) {
  if (ShouldFail(Fault::CreatePalette)) return 0;
  if (!logPalette || logPalette->palVersion != 0x300 || logPalette->palNumEntries == 0) return 0;
  auto pal = NewPalette(logPalette->palPalEntry, logPalette->palNumEntries);
  return Handles().Add(Kind::Palette, std::move(pal));
}

UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, PALETTEENTRY* entries) {
  PaletteObj* pal = LookupPalette(hpal);
  if (!pal) return 0;
  if (!entries) return static_cast<UINT>(pal->entries.size());
  if (start >= pal->entries.size()) return 0;
  UINT n = static_cast<UINT>(std::min<std::size_t>(count, pal->entries.size() - start));
  std::copy_n(pal->entries.begin() + start, n, entries);
  return n;
}

UINT SetPaletteEntries(HPALETTE hpal, UINT start, UINT count, const PALETTEENTRY* entries) {
  PaletteObj* pal = LookupPalette(hpal);
  if (!pal || !entries || pal->stock || start >= pal->entries.size()) return 0;
  UINT n = static_cast<UINT>(std::min<std::size_t>(count, pal->entries.size() - start));
  std::copy_n(entries, n, pal->entries.begin() + start);
  ++pal->version;
  // The new colours reach the system palette at the next RealizePalette; until then the
  // entries show the nearest colours there are.
  pal->realised = false;
  pal->mappedGeneration = 0;
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE hpal, COLORREF color) {
  PaletteObj* pal = LookupPalette(hpal);
  if (!pal) return static_cast<UINT>(CLR_INVALID);
  return static_cast<UINT>(NearestEntry(pal->entries, pal->entries.size(), color & 0xFFFFFF));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL forceBackground) {
  DcObj* dc = LookupDC(hdc);
  PaletteObj* pal = LookupPalette(hpal);
  if (!dc || !pal) return 0;
  HPALETTE previous = dc->state.palette ? dc->state.palette : StockDefaultPalette();
  if (PaletteObj* old = LookupPalette(dc->state.palette)) --old->selectCount;
  ++pal->selectCount;
  dc->state.palette = hpal;
  dc->state.forceBackground = forceBackground != FALSE;
  return previous;
}

namespace {
UINT RealizePaletteUnguarded(HDC hdc) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return static_cast<UINT>(-1 & 0xFFFF);
  if (DisplayDepth() != 8) return 0;  // no system palette to change
  PaletteObj& pal = PaletteOf(*dc);
  if (&pal == &DefaultPalette()) {
    SystemMapping(pal);
    return 0;
  }
  if (dc->state.forceBackground) {
    RealizeBackground(pal);
    return 0;
  }
  unsigned changed = RealizeForeground(pal);
  if (changed && g_paletteChanged) {
    HWND realizer = dc->type == DcType::Window ? dc->owner : 0;
    auto hook = g_paletteChanged;  // the hook may realise again
    hook(realizer);
  }
  return static_cast<UINT>(changed);
}
}  // namespace

UINT RealizePalette(HDC hdc) {
  return plat::Guarded<UINT>(0, [&] { return RealizePaletteUnguarded(hdc); });
}

namespace {
int UpdateColorsUnguarded(HDC hdc) {
  DcObj* dc = LookupDC(hdc);
  if (!dc) return 0;
  if (DisplayDepth() != 8) return 1;
  DrawTarget t = ResolveTarget(*dc);
  if (!t.surface || t.surface->bitsPerPixel != 8) return 1;
  // Each pixel keeps the colour it showed before the last change of the system palette,
  // as nearly as the palette now allows.
  std::array<std::uint8_t, 256> remap{};
  bool identity = true;
  for (unsigned i = 0; i < 256; ++i) {
    const PALETTEENTRY& was = g_system.before[i];
    remap[i] = SameColor(was, g_system.colors[i]) && g_system.used[i]
                   ? static_cast<std::uint8_t>(i)
                   : NearestSystemIndex(EntryRgb(was));
    identity = identity && remap[i] == i;
  }
  if (identity) return 1;
  for (int y = t.clip.top; y < t.clip.bottom; ++y) {
    std::uint8_t* row = Row(*t.surface, y);
    for (int x = t.clip.left; x < t.clip.right; ++x) row[x] = remap[row[x]];
  }
  return 1;
}
}  // namespace

int UpdateColors(HDC hdc) {
  return plat::Guarded<int>(0, [&] { return UpdateColorsUnguarded(hdc); });
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries) {
  if (!LookupDC(hdc) || DisplayDepth() != 8) return 0;
  if (!entries) return kSystemSize;
  if (start >= kSystemSize) return 0;
  UINT n = static_cast<UINT>(std::min<unsigned>(count, kSystemSize - start));
  std::copy_n(g_system.colors.begin() + start, n, entries);
  return n;
}

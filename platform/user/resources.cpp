// Resources: LoadString, LoadIcon, LoadCursor, DrawIcon, LoadMenu and LoadAccelerators over
// the module's compiled tables (win16/resdata.h), and the template lookups the dialog manager
// uses. Icons, cursors, menus and accelerator tables are loaded for the task's life; an icon
// or cursor is loaded once and every later call returns the same handle, as Windows returns
// the same handle for a resource already loaded.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/handles.h"
#include "user/accel_internal.h"
#include "user/menu_internal.h"
#include "user/resources_internal.h"
#include "win16/gdi.h"
#include "win16/resdata.h"
#include "win16/user.h"

namespace plat::res {

namespace {

// Lengths are compared first because std::equal gets only the end of a and would otherwise read
// past a shorter b. The casts to unsigned char matter: toupper is undefined for a negative char,
// which accented letters may be.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Scans the table from the front, so the first of two equal names wins, and a count of 0 gives
// nullptr.
template <typename T>
const T* FindByName(const T* table, int count, std::string_view name) {
  // The copy into a std::string supplies the terminating zero that a string_view may lack. Running
  // ResourceKey again on a finished key does no harm: "#7" stays "#7" and "ABOUT" stays "ABOUT".
  std::string key = ResourceKey(std::string(name).c_str());
  for (int i = 0; i < count; ++i)
    if (SameName(table[i].name, key)) return &table[i];
  return nullptr;
}

// MAKEINTRESOURCE stores a number in the low 16 bits of the pointer, so a value up to 0xFFFF is an
// id and must not be read as text. Null passes this test as id 0, which is why the Load functions
// refuse null before they come here.
bool IsIntResource(LPCSTR name) {
  return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF;
}
int IntResource(LPCSTR name) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
}

// ---- The predefined icons, drawn once from a few shapes -------------------------------------
// Indices into the 16-colour VGA set that every icon uses.
constexpr std::uint32_t kVga[kIconColors] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr std::uint8_t kBlack = 0, kNavy = 4, kSilver = 7, kRed = 9, kYellow = 11, kBlue = 12,
                       kWhite = 15;

// 5x7 glyphs for the message-box icons, one string per row.
constexpr const char* kGlyphQuestion[7] = {".###.", "#...#", "....#", "...#.",
                                           "..#..", ".....", "..#.."};
constexpr const char* kGlyphBang[7] = {"..#..", "..#..", "..#..", "..#..",
                                       "..#..", ".....", "..#.."};
constexpr const char* kGlyphInfo[7] = {"..#..", ".....", ".##..", "..#..",
                                       "..#..", "..#..", ".###."};
constexpr const char* kGlyphStop[7] = {"#...#", ".#.#.", "..#..", "..#..",
                                       "..#..", ".#.#.", "#...#"};

// The glyph fills columns 9 to 23 and rows 6 to 26. Its farthest corner, column 23 and row 26,
// gives 15 * 15 + 21 * 21 = 666, still within 26 * 26 = 676, so the ink stays clear of the black
// ring. A larger scale or another offset needs this sum done again.
IconResource MakeDiscIcon(const char* name, std::uint8_t disc, std::uint8_t ink,
                          const char* const glyph[7]) {
  IconResource icon{};
  icon.name = name;
  std::copy(std::begin(kVga), std::end(kVga), icon.colors);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      // The centre lies between pixels 15 and 16, at 15.5. Doubling keeps the sums in whole
      // numbers: x = 15 gives -1 and x = 16 gives 1, so the disc comes out symmetrical.
      int dx = 2 * x - 31, dy = 2 * y - 31;  // twice the distance from the centre
      int d2 = dx * dx + dy * dy;
      std::size_t p = static_cast<std::size_t>(y * kIconSize + x);
      // The limits are doubled like the distances: 30 means a radius of 15 pixels for the opaque
      // disc and 26 means 13 for its colour, which leaves a black ring about two pixels wide. Mask
      // 1 marks a transparent pixel.
      icon.mask[p] = d2 > 30 * 30 ? 1 : 0;
      icon.pixels[p] = d2 > 26 * 26 ? kBlack : disc;
    }
  }
  // The glyph at three times its size, centred.
  for (int gy = 0; gy < 7; ++gy)
    for (int gx = 0; gx < 5; ++gx)
      if (glyph[gy][gx] == '#')
        for (int sy = 0; sy < 3; ++sy)
          for (int sx = 0; sx < 3; ++sx)
            icon.pixels[static_cast<std::size_t>((6 + gy * 3 + sy) * kIconSize + 9 + gx * 3 + sx)] =
                ink;
  return icon;
}

IconResource MakeApplicationIcon() {
  IconResource icon{};
  icon.name = "#32512";
  std::copy(std::begin(kVga), std::end(kVga), icon.colors);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      std::size_t p = static_cast<std::size_t>(y * kIconSize + x);
      bool inside = x >= 2 && x <= 29 && y >= 4 && y <= 27;
      icon.mask[p] = inside ? 0 : 1;
      // Pixels outside the frame keep the zero from icon{}, which is black, but their mask of 1
      // keeps DrawIcon from painting them.
      if (!inside) continue;
      bool border = x == 2 || x == 29 || y == 4 || y == 27;
      // Inside the one-pixel border, rows 5 to 8 form a navy title band and rows 9 to 26 are
      // white.
      icon.pixels[p] = border ? kBlack : (y <= 8 ? kNavy : kWhite);
    }
  }
  return icon;
}

const IconResource* PredefinedIcon(int id) {
  // Built on the first call and kept until the program ends. LoadIcon stores the addresses of
  // these elements in its cache and in icon objects, so they must not move. The order is fixed by
  // the id: 32514 gives index 2, the question mark.
  static const std::array<IconResource, 5> icons = {
      MakeApplicationIcon(),
      MakeDiscIcon("#32513", kRed, kWhite, kGlyphStop),
      MakeDiscIcon("#32514", kSilver, kBlue, kGlyphQuestion),
      MakeDiscIcon("#32515", kYellow, kBlack, kGlyphBang),
      MakeDiscIcon("#32516", kWhite, kBlue, kGlyphInfo),
  };
  if (id < 32512 || id > 32516) return nullptr;
  return &icons[static_cast<std::size_t>(id - 32512)];
}

// Copies a menu table into the form BuildMenu takes, calling itself for each nested popup.
std::vector<user::MenuItemSpec> MenuSpecs(const MenuItemResource* items, int count) {
  std::vector<user::MenuItemSpec> specs;
  for (int i = 0; i < count; ++i) {
    user::MenuItemSpec spec;
    spec.text = items[i].text;
    spec.id = items[i].id;
    // MF_POPUP is dropped here, and the popup pointer alone decides on the next line whether a
    // submenu is built.
    spec.flags = items[i].flags & ~static_cast<unsigned>(MF_POPUP);
    if (items[i].popup != nullptr) spec.popup = MenuSpecs(items[i].popup, items[i].popupCount);
    specs.push_back(std::move(spec));
  }
  return specs;
}

// Handles already given out, checked before reuse: the handle table is cleared between tests.
template <typename Obj, typename Key>
HANDLE Cached(std::map<Key, HANDLE>& cache, const Key& key, Kind kind,
              bool (*matches)(const Obj&, const Key&), void (*fill)(Obj&, const Key&)) {
  // A handle found here may be stale in two ways: it may be gone or of another kind, or its number
  // may now belong to another object of the same kind. KindOf catches the first and matches the
  // second; in both cases a new object is made and replaces the entry.
  auto it = cache.find(key);
  if (it != cache.end() && Handles().KindOf(it->second) == kind) {
    auto* obj = Handles().As<Obj>(it->second, kind);
    if (obj != nullptr && matches(*obj, key)) return it->second;
  }
  auto obj = std::make_unique<Obj>();
  fill(*obj, key);
  HANDLE h = Handles().Add(kind, std::move(obj));
  // A failed Add is not remembered, so the next call tries again.
  if (h != 0) cache[key] = h;
  return h;
}

}  // namespace

// Gives every spelling of a name one form, so that keys can be compared as text: the number 7,
// "#7" and "#007" all become "#7", and "about" becomes "ABOUT". Any pointer above 0xFFFF must lead
// to a terminated string.
std::string ResourceKey(LPCSTR nameOrId) {
  // GCC 12 false positive: -Wrestrict on "text" + string (core/diagnostics.h)
  QW_GCC_WARNING_OFF("-Wrestrict")
  if (IsIntResource(nameOrId)) return "#" + std::to_string(IntResource(nameOrId));
  QW_GCC_WARNING_ON
  std::string name(nameOrId);
  // A lone "#" or a mixed name such as "#1a" is no number and is treated as an ordinary name, here
  // "#1A".
  if (name.size() > 1 && name[0] == '#' && std::all_of(name.begin() + 1, name.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    // The number is cut to 16 bits, the width of an integer id: "#65537" becomes "#1". A number
    // too large for strtoul comes back as ULONG_MAX and so ends as "#65535".
    unsigned long n = std::strtoul(name.c_str() + 1, nullptr, 10);
    // GCC 12 false positive: -Wrestrict on "text" + string (core/diagnostics.h)
    QW_GCC_WARNING_OFF("-Wrestrict")
    return "#" + std::to_string(n & 0xFFFF);
    QW_GCC_WARNING_ON
  }
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The binary search relies on the string table being sorted by ascending id; an entry out of order
// could be missed.
const char* FindString(WORD id) {
  const StringResource* begin = kModule.strings;
  const StringResource* end = begin + kModule.stringCount;
  const StringResource* it = std::lower_bound(
      begin, end, id, [](const StringResource& s, WORD value) { return s.id < value; });
  // lower_bound stops at the first id that is not smaller, which need not be the one asked for:
  // with ids 1 and 5, a search for 3 lands on 5 and must give nullptr.
  return (it != end && it->id == id) ? it->text : nullptr;
}

// Like the three lookups below, returns a pointer into the module's own table, not a copy, or
// nullptr when the name is absent.
const MenuResource* FindMenu(std::string_view name) {
  return FindByName(kModule.menus, kModule.menuCount, name);
}
const AccelTableResource* FindAccelerators(std::string_view name) {
  return FindByName(kModule.accelerators, kModule.acceleratorCount, name);
}
const IconResource* FindIcon(std::string_view name) {
  return FindByName(kModule.icons, kModule.iconCount, name);
}
const DialogTemplate* FindDialog(std::string_view name) {
  return FindByName(kModule.dialogs, kModule.dialogCount, name);
}

const IconResource* IconImage(HICON icon) {
  if (Handles().KindOf(icon) != Kind::Icon) return nullptr;
  auto* obj = Handles().As<IconObject>(icon, Kind::Icon);
  return obj != nullptr ? obj->image : nullptr;
}

// The 0 for a wrong handle cannot be mistaken for a shape, since LoadCursor makes cursors for
// 32512 to 32516 alone.
int CursorShape(HCURSOR cursor) {
  if (Handles().KindOf(cursor) != Kind::Cursor) return 0;
  auto* obj = Handles().As<CursorObject>(cursor, Kind::Cursor);
  return obj != nullptr ? obj->shape : 0;
}

}  // namespace plat::res

using namespace plat;

// Returns the number of characters copied without the terminator. An unknown id leaves an empty
// string in the buffer and returns 0.
int LoadString(HINSTANCE, UINT id, LPSTR buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  const char* text = res::FindString(id);
  if (text == nullptr) text = "";
  // One place is kept for the terminator: "Hello" with a capacity of 5 is cut to "Hell" and
  // returns 4. The check above keeps capacity - 1 from going negative.
  std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(capacity - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Every call makes a new menu, as LoadMenu does: a window destroys its menu with it.
HMENU LoadMenu(HINSTANCE inst, LPCSTR name) {
  if (inst == 0 || name == nullptr) return 0;
  const res::MenuResource* menu = res::FindMenu(res::ResourceKey(name));
  if (menu == nullptr) return 0;
  return user::BuildMenu(res::MenuSpecs(menu->items, menu->count));
}

// Keeps no cache, unlike LoadIcon: each call copies the entries and hands them to
// BuildAccelerators.
HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name) {
  if (inst == 0 || name == nullptr) return 0;
  const res::AccelTableResource* table = res::FindAccelerators(res::ResourceKey(name));
  if (table == nullptr) return 0;
  std::vector<user::AccelSpec> entries;
  for (int i = 0; i < table->count; ++i)
    entries.push_back({table->entries[i].flags, table->entries[i].key, table->entries[i].command});
  return user::BuildAccelerators(entries);
}

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
  if (name == nullptr) return 0;
  // The predefined icons come with any instance; the module's own need its instance.
  const res::IconResource* image = nullptr;
  // A number from 32512 to 32516 gives the predefined icon even if the module has one of the same
  // number; other numbers go on to the module's table.
  if (res::IsIntResource(name)) image = res::PredefinedIcon(res::IntResource(name));
  if (image == nullptr && inst != 0) image = res::FindIcon(res::ResourceKey(name));
  if (image == nullptr) return 0;
  // Keyed by the image's address rather than the name, so the number 7 and the text "#7" share one
  // handle.
  static std::map<const res::IconResource*, HANDLE> cache;
  return res::Cached<res::IconObject, const res::IconResource*>(
      cache, image, Kind::Icon,
      [](const res::IconObject& o, const res::IconResource* const& k) { return o.image == k; },
      [](res::IconObject& o, const res::IconResource* const& k) { o.image = k; });
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
  // Only the predefined cursors exist: the module has no cursor resources.
  if (name == nullptr || !res::IsIntResource(name)) return 0;
  int shape = res::IntResource(name);
  if (shape < 32512 || shape > 32516) return 0;
  static std::map<int, HANDLE> cache;
  return res::Cached<res::CursorObject, int>(
      cache, shape, Kind::Cursor,
      [](const res::CursorObject& o, const int& k) { return o.shape == k; },
      [](res::CursorObject& o, const int& k) { o.shape = k; });
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  const res::IconResource* image = res::IconImage(icon);
  if (image == nullptr || dc == 0) return FALSE;
  // Opaque pixels only; the mask leaves what is under a transparent pixel as it was.
  for (int py = 0; py < res::kIconSize; ++py) {
    for (int px = 0; px < res::kIconSize; ++px) {
      std::size_t p = static_cast<std::size_t>(py * res::kIconSize + px);
      if (image->mask[p] != 0) continue;
      // The mask of 0x0F keeps the index within the 16 colours, whatever the pixel byte holds.
      std::uint32_t rgb = image->colors[image->pixels[p] & 0x0F];
      // The colour table holds red in the high byte, while a COLORREF has it in the low one, so
      // the bytes are taken apart and handed to RGB: 0xFF0000 becomes RGB(255, 0, 0), which is
      // 0x0000FF.
      SetPixel(
          dc, x + px, y + py,
          RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb)));
    }
  }
  return TRUE;
}

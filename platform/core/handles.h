// Typed handle tables. Every platform object (window, DC, bitmap, palette, brush, font,
// global and local block, file, menu, ...) lives in one table and is named by a 16-bit
// handle: a slot index in the low 12 bits and a reuse generation in the high 4, so 0 is
// never a live handle and a stale or wrong-typed handle is refused instead of dereferenced.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

enum class Kind : std::uint8_t {
  None,
  Window,
  DC,
  Bitmap,
  Palette,
  Brush,
  Pen,
  Font,
  Region,
  Global,
  Local,
  File,
  Menu,
  Accel,
  Icon,
  Cursor,
  ProcInstance,
  Count
};

const char* KindName(Kind kind);

// Kinds that an owner is expected to release; the others (menus, accelerators, icons,
// cursors, procedure instances) are kept for the task's life on purpose.
bool KindIsCounted(Kind kind);

// Base of every object stored in a table.
struct Object {
  virtual ~Object() = default;
  bool stock = false;           // stock objects are never counted nor deleted
  bool clipboardOwned = false;  // handed to the clipboard: not the task's to release
};

class HandleTable {
 public:
  static constexpr unsigned kIndexBits = 12;
  static constexpr unsigned kMaxSlots = 1u << kIndexBits;  // slot 0 is never used
  static constexpr std::uint16_t kIndexMask = kMaxSlots - 1;
  static constexpr std::uint8_t kGenerationMask = 0x0F;

  constexpr HandleTable() = default;
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;
  // The objects still in it are destroyed from the last slot used down, as they were made
  // last to first; the slots never used are not visited.
  ~HandleTable();

  // Stores the object and returns its handle, or 0 when every slot is taken.
  std::uint16_t Add(Kind kind, std::unique_ptr<Object> object);
  // The object behind a live handle of this kind, or nullptr (counted as a refusal).
  Object* Get(std::uint16_t handle, Kind kind);
  Kind KindOf(std::uint16_t handle) const;  // Kind::None for a dead or zero handle
  // Destroys the object and frees the slot; false for a dead or wrong-typed handle.
  bool Remove(std::uint16_t handle, Kind kind);
  // Takes the object out of the table without destroying it.
  std::unique_ptr<Object> Release(std::uint16_t handle, Kind kind);

  template <typename T>
  T* As(std::uint16_t handle, Kind kind) {
    return static_cast<T*>(Get(handle, kind));
  }

  // Live objects of a kind, without stock and clipboard-owned ones.
  int LiveCount(Kind kind) const;
  int RefusedCount() const { return refused_; }
  // Visits every live handle of a kind (for example to destroy the rest at exit).
  std::vector<std::uint16_t> Handles(Kind kind) const;
  void Clear();

 private:
  struct Slot {
    Kind kind = Kind::None;
    std::uint8_t generation = 0;  // 4 bits are used
    // Owned: the table deletes it (a plain pointer, so that the table's destruction at exit
    // does not go over all 4096 slots).
    Object* object = nullptr;
  };
  // Freed slots, oldest first, so generations cycle slowly: a ring that holds every slot
  // at once, so it never fills.
  struct FreeRing {
    std::array<std::uint16_t, kMaxSlots> slots{};
    unsigned first = 0;  // the oldest entry
    unsigned count = 0;
  };
  std::array<Slot, kMaxSlots> slots_{};
  FreeRing freeList_;
  unsigned nextUnused_ = 1;
  int refused_ = 0;
};

// The one table of the process.
// Every handle use looks an object up here, some million times a conversion: the lookup and
// the table are inline, so a lookup is a few instructions and no call.
inline Object* HandleTable::Get(std::uint16_t handle, Kind kind) {
  const unsigned index = handle & kIndexMask;
  const auto generation = static_cast<std::uint8_t>(handle >> kIndexBits);
  if (index == 0) return nullptr;
  Slot& slot = slots_[index];
  if (slot.kind != kind || (slot.generation & kGenerationMask) != generation) [[unlikely]] {
    ++refused_;
    return nullptr;
  }
  return slot.object;
}

inline HandleTable& Handles() {
  // Constant-initialised: the table lies in zeroed static storage from the start, so the
  // process's first handle costs no clearing of its 4096 slots.
  static constinit HandleTable table;
  return table;
}

}  // namespace plat

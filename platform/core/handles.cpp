/*
 * Keeps the slots behind the 16-bit handles. Add fills a slot and builds the handle from its index
 * and generation; Release empties the slot, steps the generation and queues the index for reuse.
 * Remove goes through Release, and Release through Get, so both refuse a dead or wrong-typed
 * handle by the same check. The scans stop at nextUnused_, because slots from there on hold no
 * object.
 */
#include "core/handles.h"

#include <utility>

namespace plat {

namespace {
// Index 5 with generation 2 gives 0x2005.
std::uint16_t MakeHandle(unsigned index, std::uint8_t generation) {
  return static_cast<std::uint16_t>((generation & HandleTable::kGenerationMask)
                                        << HandleTable::kIndexBits |
                                    index);
}
}  // namespace

const char* KindName(Kind kind) {
  static constexpr const char* kNames[] = {
      "none",   "windows", "dcs",    "bitmaps", "palettes", "brushes",      "pens",
      "fonts",  "regions", "global", "local",   "files",    "menus",        "accelerators",
      "icons",  "cursors", "procinstances"};
  // Catches a kind added without a name, but not names out of order with the enum.
  static_assert(std::size(kNames) == static_cast<std::size_t>(Kind::Count));
  return kNames[static_cast<std::size_t>(kind)];
}

bool KindIsCounted(Kind kind) {
  switch (kind) {
    case Kind::Menu:
    case Kind::Accel:
    case Kind::Icon:
    case Kind::Cursor:
    case Kind::ProcInstance:
    case Kind::None:
    case Kind::Count:
      return false;
    // A kind added later is counted unless it is listed above.
    default:
      return true;
  }
}

HandleTable::~HandleTable() {
  // With nextUnused_ at 4 this visits 3, 2, 1. Each slot is nulled before its object's destructor
  // runs.
  for (unsigned i = nextUnused_; i-- > 1;) delete std::exchange(slots_[i].object, nullptr);
}

std::uint16_t HandleTable::Add(Kind kind, std::unique_ptr<Object> object) {
  unsigned index = 0;
  if (freeList_.count != 0) {
    index = freeList_.slots[freeList_.first];
    freeList_.first = (freeList_.first + 1) & kIndexMask;
    --freeList_.count;
  } else if (nextUnused_ < kMaxSlots) {
    index = nextUnused_++;
  } else {
    // The parameter still owns the object here, so a refused object is destroyed.
    return 0;
  }
  Slot& slot = slots_[index];
  slot.kind = kind;
  slot.object = object.release();
  return MakeHandle(index, slot.generation);
}

// Unlike Get, a mismatch here does not add to refused_.
Kind HandleTable::KindOf(std::uint16_t handle) const {
  unsigned index = handle & kIndexMask;
  auto generation = static_cast<std::uint8_t>(handle >> kIndexBits);
  if (index == 0) return Kind::None;
  const Slot& slot = slots_[index];
  if ((slot.generation & kGenerationMask) != generation) return Kind::None;
  return slot.kind;
}

std::unique_ptr<Object> HandleTable::Release(std::uint16_t handle, Kind kind) {
  if (Get(handle, kind) == nullptr) return nullptr;
  unsigned index = handle & kIndexMask;
  Slot& slot = slots_[index];
  std::unique_ptr<Object> object(std::exchange(slot.object, nullptr));
  slot.kind = Kind::None;
  // Handles to the old object go stale at once. 15 wraps to 0, so a handle value recurs after its
  // slot is freed 16 times.
  slot.generation = static_cast<std::uint8_t>((slot.generation + 1) & kGenerationMask);
  // A slot is freed only while it is live, so at most kMaxSlots - 1 are in the ring.
  freeList_.slots[(freeList_.first + freeList_.count) & kIndexMask] =
      static_cast<std::uint16_t>(index);
  ++freeList_.count;
  return object;
}

bool HandleTable::Remove(std::uint16_t handle, Kind kind) {
  // The object is destroyed after its slot is free, so a destructor may use the table.
  std::unique_ptr<Object> object = Release(handle, kind);
  return object != nullptr;
}

int HandleTable::LiveCount(Kind kind) const {
  int count = 0;
  for (unsigned i = 1; i < nextUnused_; ++i) {
    const Slot& slot = slots_[i];
    if (slot.kind == kind && slot.object && !slot.object->stock && !slot.object->clipboardOwned)
      ++count;
  }
  return count;
}

// A snapshot, so the caller may remove handles while walking it; stock objects are included,
// unlike in LiveCount.
std::vector<std::uint16_t> HandleTable::Handles(Kind kind) const {
  std::vector<std::uint16_t> result;
  for (unsigned i = 1; i < nextUnused_; ++i)
    if (slots_[i].kind == kind) result.push_back(MakeHandle(i, slots_[i].generation));
  return result;
}

void HandleTable::Clear() {
  // Slots from nextUnused_ on have held nothing since the last Clear: every run starts and
  // ends with one, and a run uses a few dozen of the 4096.
  for (unsigned i = 1; i < nextUnused_; ++i) {
    delete std::exchange(slots_[i].object, nullptr);
    slots_[i].kind = Kind::None;
  }
  // Reset only after the loop, which needs nextUnused_; slots that destructors freed meanwhile
  // leave the ring too.
  freeList_.first = freeList_.count = 0;
  nextUnused_ = 1;
  refused_ = 0;
}

}  // namespace plat

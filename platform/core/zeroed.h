// Zero-filled host memory that costs nothing until it is written: large blocks come from
// calloc or a mapping of their own, which take them from the kernel's zero pages instead of
// clearing them, so a picture or a DIB that is written right after it is made is touched
// only once. Making one never throws: a host allocation that fails gives nothing, for the
// caller to report.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

namespace plat {

// ---- Mapped stores -------------------------------------------------------------------------
// A store of kMappedStore bytes or more (a picture's bitmap, its DIB) is mapped on its own:
// fresh zero pages that cost memory only once written, ending right against an inaccessible
// guard page, so that a write past its size traps at once in every build. (Mapped directly,
// it also costs a sanitizer build no shadow memory until it is written.)
//
// Sparse stores, for fuzzing: a fuzzer cannot reach pictures of gigabytes when every store
// counts against its memory limit. With them on (the fuzz target's start-up turns them on;
// they are off in the program and in every test), a store larger than `threshold` is mapped
// so and is not charged to the memory budget; the declared sizes of such stores together
// stay within `cap`, which bounds what writing them all could cost, and a store past it is
// memory the host does not have.
constexpr std::size_t kMappedStore = std::size_t{64} << 20;
// Blocks from kFreshStore bytes up to the huge-page blocks below are mapped on their own too:
// calloc hands out such a block from memory freed before, which it must clear, so a
// conversion's picture, its screen and its DIB would each be cleared once and then written
// all over. Fresh pages cost three system calls instead. (The size is left to us: a
// 320x200 picture's store of 64000 bytes is above it, the file layer's buffers of 16 and
// 64 KiB, which are not zeroed, do not come here.)
constexpr std::size_t kFreshStore = std::size_t{32} << 10;

struct MappedStores {
  std::size_t threshold = 0;  // sparse stores: 0 for off
  std::size_t cap = 0;
  std::size_t sparse = 0;  // declared bytes of the sparse stores alive
  int live = 0;            // mappings alive
  struct Mapping {
    void* user = nullptr;  // what the caller got
    void* base = nullptr;  // what was mapped
    std::size_t length = 0;
    std::size_t size = 0;  // as declared
    bool sparse = false;
  };
  // More large stores than this at once are ordinary ones (a picture has a handful).
  static constexpr std::size_t kSlots = 64;
  Mapping mappings[kSlots];
};
inline MappedStores& Mapped() {
  static MappedStores mapped;
  return mapped;
}
inline void SetSparseStores(std::size_t threshold, std::size_t cap) {
  Mapped().threshold = threshold;
  Mapped().cap = cap;
}
// Whether a store of size bytes would be sparse (and so not charged to the budget).
inline bool IsSparseSize(std::size_t size) {
  return Mapped().threshold != 0 && size > Mapped().threshold;
}

// size zero-filled bytes mapped on their own before a guard page; null when the host (or,
// for a sparse store, the cap) refuses them, or no slot is free.
inline void* MapStore(std::size_t size, bool sparse) {
  MappedStores& ms = Mapped();
  if (sparse && (size > ms.cap || ms.sparse > ms.cap - size)) return nullptr;
  MappedStores::Mapping* slot = nullptr;
  for (auto& m : ms.mappings)
    if (m.user == nullptr) {
      slot = &m;
      break;
    }
  if (slot == nullptr) return nullptr;
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kAlign = 16;  // every pixel and header type is aligned to it
  if (size > SIZE_MAX - 2 * kPage) return nullptr;
  const std::size_t used = (size + kAlign - 1) / kAlign * kAlign;
  const std::size_t pages = (used + kPage - 1) / kPage * kPage;
  const std::size_t length = pages + kPage;
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | (sparse ? MAP_NORESERVE : 0), -1, 0);
  if (base == MAP_FAILED) return nullptr;
  auto* bytes = static_cast<std::uint8_t*>(base);
  if (mprotect(bytes + pages, kPage, PROT_NONE) != 0) {
    munmap(base, length);
    return nullptr;
  }
  *slot = {bytes + pages - used, base, length, size, sparse};
  ++ms.live;
  if (sparse) ms.sparse += size;
  // No huge-page advice here, unlike the smaller blocks below: over eleven conversions of an
  // 8000x8000 picture run in turn with other programs, with it the slowest took 1.7 to 2.7
  // times the fastest (the kernel's time to fault in and clear a few hundred MiB of 2 MiB
  // pages swings with what ran before), without it 1.1, at the price of its fastest runs
  // (some 200 ms against 250 ms).
  return slot->user;
}

// size zero-filled bytes for FreeZeroed, or null when the host has no memory. (Inline: the
// desktop backend's module, which links nothing of the program, makes pixel stores too.)
inline void* AllocateZeroed(std::size_t size) {
  if (IsSparseSize(size)) return MapStore(size, true);
  if (size >= kMappedStore) {
    if (void* p = MapStore(size, false)) return p;
  }
  // Transparent huge pages are 2 MiB on the hosts we build for (x86-64, 4 KiB-page arm64).
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (size >= kFreshStore && size < 2 * kHugePage) {
    if (void* p = MapStore(size, false)) return p;  // else (no slot free) from the heap
  }
  void* p = std::calloc(size, 1);
  // Below two huge pages a block holds at most one aligned one: not worth a system call.
  if (p == nullptr || size < 2 * kHugePage) return p;
  // A large block is fresh pages from the system that calloc has not touched: huge pages
  // over its aligned interior let the kernel fault its pixels in 2 MiB at a time instead of
  // 4 KiB (a 36 MB DIB takes some twenty faults instead of nine thousand), which makes a
  // 4000x3000 conversion 0.7 times as long, run after run. Where the host has transparent
  // huge pages off, the advice fails and changes nothing.
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) {
    static_cast<void>(madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
  }
  return p;
}

// Gives back what AllocateZeroed gave.
inline void FreeZeroed(void* p) {
  if (p == nullptr) return;
  MappedStores& ms = Mapped();
  if (ms.live != 0) {
    for (auto& m : ms.mappings)
      if (m.user == p) {
        munmap(m.base, m.length);
        --ms.live;
        if (m.sparse) ms.sparse -= m.size;
        m = {};
        return;
      }
  }
  std::free(p);
}

// Gives a standard container n copies of value, or leaves it empty and answers false when the
// host has no memory for them: a picture's size comes from its file, and no exception may
// carry a failed allocation out of an API call.
template <typename Container, typename Value>
bool TryAssign(Container& container, std::size_t n, const Value& value) noexcept {
  try {
    container.assign(n, value);
    return true;
  } catch (const std::exception&) {
    container.clear();
    container.shrink_to_fit();
    return false;
  }
}

// A zero-filled byte array from AllocateZeroed.
class ZeroedBuffer {
 public:
  ZeroedBuffer() = default;
  // size zero-filled bytes (an empty buffer for 0); nothing when the host has no memory.
  static std::optional<ZeroedBuffer> Allocate(std::size_t size) {
    ZeroedBuffer buffer;
    if (size == 0) return buffer;
    buffer.data_ = static_cast<std::uint8_t*>(AllocateZeroed(size));
    if (buffer.data_ == nullptr) return std::nullopt;
    buffer.size_ = size;
    return buffer;
  }
  ZeroedBuffer(ZeroedBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept {
    if (this != &other) {
      FreeZeroed(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ZeroedBuffer(const ZeroedBuffer&) = delete;
  ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;
  ~ZeroedBuffer() { FreeZeroed(data_); }

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t* get() { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  void reset() { *this = ZeroedBuffer(); }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace plat

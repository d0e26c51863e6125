// Zero-filled host memory that costs nothing until it is written: large blocks come from
// calloc, which takes them from the kernel's zero pages instead of clearing them, so a
// picture or a DIB that is written right after it is made is touched only once. Making one
// never throws: a host allocation that fails gives nothing, for the caller to report.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

namespace plat {

// ---- Sparse stores, for fuzzing ------------------------------------------------------------
// A fuzzer cannot reach pictures of gigabytes when every store is real memory that its
// memory limit counts. With sparse stores on (the fuzz target's start-up turns them on; they
// are off everywhere else), a store larger than `threshold` bytes is mapped without backing
// (pages cost memory only once written), is not charged to the memory budget, and ends
// right against an inaccessible guard page, so a write that passes its declared size traps
// at once. Their declared sizes together stay within `cap`, which bounds what writing them
// all could cost; a store past it is memory the host does not have.
struct SparseStores {
  std::size_t threshold = 0;  // 0: off
  std::size_t cap = 0;
  std::size_t live = 0;  // declared bytes of the sparse stores alive
  struct Mapping {
    void* user = nullptr;  // what the caller got
    void* base = nullptr;  // what was mapped
    std::size_t length = 0;
    std::size_t size = 0;  // as declared
  };
  static constexpr std::size_t kSlots = 64;
  Mapping mappings[kSlots];
};
inline SparseStores& Sparse() {
  static SparseStores sparse;
  return sparse;
}
inline void SetSparseStores(std::size_t threshold, std::size_t cap) {
  Sparse().threshold = threshold;
  Sparse().cap = cap;
}
// Whether a store of size bytes would be sparse (and so not charged to the budget).
inline bool IsSparseSize(std::size_t size) {
  return Sparse().threshold != 0 && size > Sparse().threshold;
}

inline void* MapSparse(std::size_t size) {
  SparseStores& sp = Sparse();
  if (size > sp.cap || sp.live > sp.cap - size) return nullptr;
  SparseStores::Mapping* slot = nullptr;
  for (auto& m : sp.mappings)
    if (m.user == nullptr) {
      slot = &m;
      break;
    }
  if (slot == nullptr) return nullptr;
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kAlign = 16;  // every pixel and header type is aligned to it
  const std::size_t used = (size + kAlign - 1) / kAlign * kAlign;
  const std::size_t pages = (used + kPage - 1) / kPage * kPage;
  const std::size_t length = pages + kPage;
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  auto* bytes = static_cast<std::uint8_t*>(base);
  if (mprotect(bytes + pages, kPage, PROT_NONE) != 0) {
    munmap(base, length);
    return nullptr;
  }
  *slot = {bytes + pages - used, base, length, size};
  sp.live += size;
  return slot->user;
}

// size zero-filled bytes for FreeZeroed, or null when the host has no memory. (Inline: the
// desktop backend's module, which links nothing of the program, makes pixel stores too.)
inline void* AllocateZeroed(std::size_t size) {
  if (IsSparseSize(size)) return MapSparse(size);
  // Transparent huge pages are 2 MiB on the hosts we build for (x86-64, 4 KiB-page arm64).
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  void* p = std::calloc(size, 1);
  // Below two huge pages a block holds at most one aligned one: not worth a system call.
  if (p == nullptr || size < 2 * kHugePage) return p;
  // A large block is fresh pages from the system that calloc has not touched. Asking for huge
  // pages over its aligned interior lets the kernel fault a picture's pixels in 2 MiB at a
  // time instead of 4 KiB: a 36 MB bitmap takes some twenty faults instead of nine thousand.
  // Where the host has transparent huge pages off, the advice fails and changes nothing.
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
  SparseStores& sp = Sparse();
  if (sp.live != 0) {
    for (auto& m : sp.mappings)
      if (m.user == p) {
        munmap(m.base, m.length);
        sp.live -= m.size;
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

// Global and local memory blocks and procedure instances.
//
// Every block lives in the handle table (Kind::Global or Kind::Local) so that leaks are
// counted, and its bytes are reserved in the memory budget while it lives. A block is one
// contiguous array that never moves while it is locked.
//
// Choices made here:
// - GlobalSize reports the size rounded up to a multiple of 32 bytes, as the Windows 3.1
//   global heap does (it hands out whole 32-byte units). The extra bytes are part
//   of the block and are always zero, so a file written from GlobalSize bytes (the BMP
//   header's bfSize follows it) has deterministic contents. LocalSize reports the size asked
//   for.
// - Every block starts zero-filled whether or not GMEM_ZEROINIT is given, and growth by
//   GlobalReAlloc is zero-filled too: deterministic output on every run.
// - A locked block may be shrunk (in place) but not grown: its address is in the caller's
//   hands and a flat address cannot follow a moved block the way a selector did. Growing a
//   locked block fails with 0 and leaves it as it was.
// - A size of 0 gives a discarded block: the handle is valid, GlobalSize is 0, GlobalLock
//   returns null and GlobalFlags has GMEM_DISCARDED.
// - GlobalFree of a locked block frees it, as Windows 3.x does; LockCount still lets tests
//   see unbalanced locks before the free.
// - When the host itself has no memory for a block (or its record) the call fails as when
//   the budget refuses it: 0, nothing reserved, the block being grown left as it was. No
//   exception leaves the API.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "core/budget.h"
#include "core/handles.h"
#include "core/sizes.h"
#include "core/zeroed.h"
#include "kernel/kernel_internal.h"
#include "kernel/memory_internal.h"
#include "win16/kernel.h"
#include "win16/platform.h"

namespace plat::kernel {

namespace {

constexpr std::size_t kGlobalGranule = 32;
constexpr UINT kDiscardedFlag = 0x4000;      // GMEM_DISCARDED
constexpr UINT kInvalidHandleFlag = 0x8000;  // GMEM_INVALID_HANDLE
constexpr int kMaxLockCount = 255;           // the lock count is a byte, as on Windows

struct Block : Object {
  ZeroedBuffer data;
  std::size_t capacity = 0;  // bytes owned (and reserved in the budget)
  UINT flags = 0;
  int locks = 0;
};

struct ProcInstance : Object {
  FARPROC proc = 0;
  HINSTANCE instance = 0;
};

// A block's size in whole granules, or nothing when GlobalSize's DWORD could not report it.
std::optional<std::size_t> RoundUp(std::size_t bytes, std::size_t granule) {
  return sizes::FitDword(sizes::RoundUp(bytes, granule));
}

// The zero-filled bytes of a block from the host; nothing when it has no memory (or the
// HostMemory fault is armed).
std::optional<ZeroedBuffer> HostBytes(std::size_t capacity) {
  std::optional<ZeroedBuffer> bytes;
  if (!ShouldFail(Fault::HostMemory)) bytes = ZeroedBuffer::Allocate(capacity);
  // Counted so that a batch conversion that fails for it can say why.
  if (!bytes) budget::NoteHostRefusal(capacity);
  return bytes;
}

// A zero-filled block of capacity bytes, reserved in the budget; null (nothing reserved)
// when the budget or the host refuses it.
std::unique_ptr<Block> NewBlock(std::size_t capacity, UINT flags) {
  if (!budget::Reserve(capacity)) return nullptr;
  std::optional<ZeroedBuffer> data = HostBytes(capacity);
  std::unique_ptr<Block> block;
  if (data) {
    try {
      block = std::make_unique<Block>();
    } catch (const std::bad_alloc&) {
    }
  }
  if (!block) {
    budget::Release(capacity);
    return nullptr;
  }
  block->data = std::move(*data);
  block->capacity = capacity;
  block->flags = flags;
  return block;
}

HANDLE AddBlock(Kind kind, std::unique_ptr<Block> block) {
  std::size_t capacity = block->capacity;
  HANDLE handle = Handles().Add(kind, std::move(block));
  if (handle == 0) budget::Release(capacity);
  return handle;
}

Block* BlockOf(HANDLE mem, Kind kind) {
  if (mem == 0) return nullptr;
  return Handles().As<Block>(mem, kind);
}

void* LockBlock(HANDLE mem, Kind kind) {
  Block* block = BlockOf(mem, kind);
  if (block == nullptr || block->capacity == 0) return nullptr;
  if (block->locks < kMaxLockCount) ++block->locks;
  return block->data.get();
}

BOOL UnlockBlock(HANDLE mem, Kind kind) {
  Block* block = BlockOf(mem, kind);
  if (block == nullptr || block->locks == 0) return FALSE;
  --block->locks;
  return block->locks > 0 ? TRUE : FALSE;
}

HANDLE FreeBlock(HANDLE mem, Kind kind) {
  if (mem == 0) return 0;
  Block* block = BlockOf(mem, kind);
  if (block == nullptr) return mem;
  budget::Release(block->capacity);
  Handles().Remove(mem, kind);
  return 0;
}

void FreeAll(Kind kind) {
  for (HANDLE handle : Handles().Handles(kind)) {
    if (kind == Kind::Global || kind == Kind::Local) {
      FreeBlock(handle, kind);
    } else {
      Handles().Remove(handle, kind);
    }
  }
}

}  // namespace

int LockCount(HGLOBAL mem) {
  Block* block = BlockOf(mem, Kind::Global);
  return block == nullptr ? -1 : block->locks;
}

int LocalLockCount(HLOCAL mem) {
  Block* block = BlockOf(mem, Kind::Local);
  return block == nullptr ? -1 : block->locks;
}

void FreeAllMemory() {
  FreeAll(Kind::Global);
  FreeAll(Kind::Local);
  FreeAll(Kind::ProcInstance);
}

}  // namespace plat::kernel

using plat::Fault;
using plat::Kind;
using namespace plat::kernel;

// ---- Global memory -------------------------------------------------------------------------

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  if (plat::ShouldFail(Fault::GlobalAlloc)) return 0;
  const std::optional<std::size_t> capacity = RoundUp(bytes, kGlobalGranule);
  if (!capacity) return 0;
  auto block = NewBlock(*capacity, flags);
  if (!block) return 0;
  return AddBlock(Kind::Global, std::move(block));
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
  Block* block = BlockOf(mem, Kind::Global);
  if (block == nullptr) return 0;
  if ((flags & GMEM_MODIFY) != 0) {
    // Only the discardable attribute changes; the contents and size stay.
    block->flags =
        static_cast<UINT>((block->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE));
    return mem;
  }
  const std::optional<std::size_t> rounded = RoundUp(bytes, kGlobalGranule);
  if (!rounded) return 0;  // a size GlobalSize could not report: the block stays as it was
  const std::size_t capacity = *rounded;
  bool grows = capacity > block->capacity;
  bool reallocFails = plat::ShouldFail(Fault::GlobalReAlloc);
  bool allocFails = grows && plat::ShouldFail(Fault::GlobalAlloc);
  if (reallocFails || allocFails) return 0;

  if (!grows) {
    // Shrinks in place: the address stays valid, the dropped tail is zeroed and returned to
    // the budget.
    if (capacity == 0 && block->locks > 0) return 0;  // a locked block cannot be discarded
    if (block->data) {
      std::memset(block->data.get() + std::min<std::size_t>(bytes, capacity), 0,
                  block->capacity - std::min<std::size_t>(bytes, capacity));
    }
    plat::budget::Release(block->capacity - capacity);
    block->capacity = capacity;
    if (capacity == 0) block->data.reset();
    return mem;
  }

  if (block->locks > 0) return 0;  // its address is in use and cannot move
  if (!plat::budget::Reserve(capacity - block->capacity)) return 0;
  std::optional<plat::ZeroedBuffer> data = HostBytes(capacity);
  if (!data) {
    plat::budget::Release(capacity - block->capacity);
    return 0;
  }
  if (block->data) std::memcpy(data->get(), block->data.get(), block->capacity);
  block->data = std::move(*data);
  block->capacity = capacity;
  return mem;
}

DWORD AddByteCounts(DWORD a, DWORD b) {
  return static_cast<DWORD>(plat::sizes::FitDword(plat::sizes::Add(a, b)).value_or(0));
}

void* GlobalLock(HGLOBAL mem) {
  return LockBlock(mem, Kind::Global);
}

BOOL GlobalUnlock(HGLOBAL mem) {
  return UnlockBlock(mem, Kind::Global);
}

DWORD GlobalSize(HGLOBAL mem) {
  Block* block = BlockOf(mem, Kind::Global);
  return block == nullptr ? 0 : static_cast<DWORD>(block->capacity);
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  return FreeBlock(mem, Kind::Global);
}

UINT GlobalFlags(HGLOBAL mem) {
  Block* block = BlockOf(mem, Kind::Global);
  if (block == nullptr) return kInvalidHandleFlag;
  UINT result = static_cast<UINT>(block->locks & 0xFF);
  if ((block->flags & GMEM_DISCARDABLE) != 0) result |= GMEM_DISCARDABLE;
  if (block->capacity == 0) result |= kDiscardedFlag;
  return result;
}

// ---- Local memory --------------------------------------------------------------------------

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  if (plat::ShouldFail(Fault::LocalAlloc)) return 0;
  auto block = NewBlock(bytes, flags);
  if (!block) return 0;
  return AddBlock(Kind::Local, std::move(block));
}

void* LocalLock(HLOCAL mem) {
  return LockBlock(mem, Kind::Local);
}

BOOL LocalUnlock(HLOCAL mem) {
  return UnlockBlock(mem, Kind::Local);
}

HLOCAL LocalFree(HLOCAL mem) {
  return FreeBlock(mem, Kind::Local);
}

UINT LocalSize(HLOCAL mem) {
  Block* block = BlockOf(mem, Kind::Local);
  return block == nullptr ? 0 : static_cast<UINT>(block->capacity);
}

// ---- Procedure instances -------------------------------------------------------------------

// Memory is flat, so the instance address is the procedure itself. The record exists so
// that instances still held at exit show in the leak report's "kept" list.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE inst) {
  if (proc == 0) return 0;
  auto record = std::make_unique<ProcInstance>();
  record->proc = proc;
  record->instance = inst;
  if (plat::Handles().Add(Kind::ProcInstance, std::move(record)) == 0) return 0;
  return proc;
}

void FreeProcInstance(FARPROC proc) {
  if (proc == 0) return;
  for (HANDLE handle : plat::Handles().Handles(Kind::ProcInstance)) {
    auto* record = plat::Handles().As<ProcInstance>(handle, Kind::ProcInstance);
    if (record != nullptr && record->proc == proc) {
      plat::Handles().Remove(handle, Kind::ProcInstance);
      return;
    }
  }
}

// Tokens for addresses carried in a message's 32-bit lParam.
//
// A small ring of slots: converting an address that is already in the ring gives its token
// again; a new address takes the oldest slot. Tokens carry the slot and a use count, so a
// token whose slot was reused is refused (null) instead of giving another record's address.

#include <array>
#include <cstdint>

#include "win16/user.h"

namespace {

constexpr std::uint32_t kSlots = 4096;      // a power of two
constexpr std::uint32_t kTag = 0x40000000;  // keeps tokens apart from small numbers

struct Ring {
  std::array<const void*, kSlots> address{};
  std::array<std::uint32_t, kSlots> uses{};
  std::uint32_t next = 0;
};

Ring& TheRing() {
  static Ring ring;
  return ring;
}

LPARAM MakeToken(std::uint32_t slot, std::uint32_t uses) {
  return static_cast<LPARAM>(kTag | ((uses & 0x3FFFF) << 12) | slot);
}

}  // namespace

LPARAM PtrToLParam(const void* address) {
  if (address == nullptr) return 0;
  Ring& ring = TheRing();
  for (std::uint32_t i = 0; i < kSlots; ++i)
    if (ring.address[i] == address) return MakeToken(i, ring.uses[i]);
  std::uint32_t slot = ring.next;
  ring.next = (ring.next + 1) % kSlots;
  ring.address[slot] = address;
  ++ring.uses[slot];
  return MakeToken(slot, ring.uses[slot]);
}

void* LParamToPtr(LPARAM token) {
  auto value = static_cast<std::uint32_t>(token);
  if ((value & 0xC0000000u) != kTag) return nullptr;
  std::uint32_t slot = value & (kSlots - 1);
  Ring& ring = TheRing();
  if (((ring.uses[slot] & 0x3FFFF) << 12) != (value & 0x3FFFF000u)) return nullptr;
  return const_cast<void*>(ring.address[slot]);
}

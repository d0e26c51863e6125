// The one bounded copy into a caller's fixed-size text buffer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace plat {

// Copies at most capacity - 1 bytes of text into dest and terminates it; returns the count
// copied. Nothing is written when dest is null or capacity is not positive.
inline std::size_t CopyBounded(char* dest, long long capacity, std::string_view text) {
  if (dest == nullptr || capacity <= 0) return 0;
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  if (count > 0) std::memcpy(dest, text.data(), count);
  dest[count] = '\0';
  return count;
}

}  // namespace plat

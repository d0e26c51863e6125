// The memory budget for all live bitmaps and memory blocks (default 512 MiB,
// --memory-budget). A creation that would pass it fails as Windows fails when memory runs
// out, so a huge logical screen ends in a clean "no memory" path instead of a swap storm.
#pragma once

#include <cstddef>

namespace plat::budget {

void SetLimit(std::size_t bytes);
std::size_t Limit();
// Reserves bytes for a new object; false (and nothing reserved) when it would pass the limit.
bool Reserve(std::size_t bytes);
void Release(std::size_t bytes);
std::size_t InUse();

}  // namespace plat::budget

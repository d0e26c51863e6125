// The memory budget for all live bitmaps and memory blocks (by default a quarter of the
// machine's memory, at least 512 MiB; --memory-budget). A creation that would pass it fails as Windows fails when memory runs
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
// Requests refused since the limit was last set, so a run that failed can say why.
int Refusals();
// A quarter of the machine's physical memory, at least 512 MiB.
std::size_t DefaultLimit();

}  // namespace plat::budget

// The memory budget shared by global and local blocks and by bitmaps.
#include "core/budget.h"

namespace plat::budget {

namespace {
std::size_t g_limit = std::size_t{512} << 20;
std::size_t g_inUse = 0;
}  // namespace

void SetLimit(std::size_t bytes) {
  g_limit = bytes;
}

std::size_t Limit() {
  return g_limit;
}

bool Reserve(std::size_t bytes) {
  // Compared as "what is left" so that a huge request cannot wrap the sum around.
  if (g_inUse > g_limit || bytes > g_limit - g_inUse) return false;
  g_inUse += bytes;
  return true;
}

void Release(std::size_t bytes) {
  g_inUse = bytes > g_inUse ? 0 : g_inUse - bytes;
}

std::size_t InUse() {
  return g_inUse;
}

}  // namespace plat::budget

// The memory budget shared by global and local blocks and by bitmaps.
#include "core/budget.h"

#include <unistd.h>

namespace plat::budget {

namespace {
std::size_t g_limit = std::size_t{512} << 20;
std::size_t g_inUse = 0;
int g_refusals = 0;
constexpr std::size_t kMinimumDefault = std::size_t{512} << 20;
}  // namespace

void SetLimit(std::size_t bytes) {
  g_limit = bytes;
  g_refusals = 0;
}

int Refusals() {
  return g_refusals;
}

std::size_t DefaultLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return kMinimumDefault;
  const std::size_t quarter = static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(pageSize);
  return quarter > kMinimumDefault ? quarter : kMinimumDefault;
}

std::size_t Limit() {
  return g_limit;
}

bool Reserve(std::size_t bytes) {
  // Compared as "what is left" so that a huge request cannot wrap the sum around.
  if (g_inUse > g_limit || bytes > g_limit - g_inUse) {
    ++g_refusals;
    return false;
  }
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

// Names the program the platform runs for the length of a test, then restores the default.
#pragma once

#include <utility>

#include "core/identity.h"

namespace qwtest {

class ScopedIdentity {
 public:
  explicit ScopedIdentity(plat::ProgramIdentity identity) {
    plat::SetIdentity(std::move(identity));
  }
  ~ScopedIdentity() { plat::SetIdentity({}); }
  ScopedIdentity(const ScopedIdentity&) = delete;
  ScopedIdentity& operator=(const ScopedIdentity&) = delete;
};

}  // namespace qwtest

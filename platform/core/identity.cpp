// The program's identity (core/identity.h).
#include "core/identity.h"

#include <cstdio>
#include <utility>

namespace plat {

namespace {

// Built on first use, so callers see the default name until SetIdentity runs.
ProgramIdentity& Current() {
  static ProgramIdentity identity;
  return identity;
}

}  // namespace

void SetIdentity(ProgramIdentity identity) {
  Current() = std::move(identity);
}

const ProgramIdentity& Identity() {
  return Current();
}

void ReportError(std::string_view text) {
  // A string_view need not end in a zero byte, so the precision bounds the output.
  std::fprintf(stderr, "%s: %.*s\n", Current().name.c_str(), static_cast<int>(text.size()),
               text.data());
}

}  // namespace plat

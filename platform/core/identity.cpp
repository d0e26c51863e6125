// The program's identity (core/identity.h).
#include "core/identity.h"

#include <cstdio>
#include <utility>

namespace plat {

namespace {

// A local static is built on first use, so messages work before SetIdentity, under the default
// name.
ProgramIdentity& Current() {
  static ProgramIdentity identity;
  return identity;
}

std::function<void(std::string_view)>& Sink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

}  // namespace

void SetIdentity(ProgramIdentity identity) {
  Current() = std::move(identity);
}

const ProgramIdentity& Identity() {
  return Current();
}

// An empty function takes the sink away again, and messages return to standard error.
void SetReportSink(std::function<void(std::string_view)> sink) {
  Sink() = std::move(sink);
}

void ReportError(std::string_view text) {
  if (Sink()) {
    Sink()(text);
    return;
  }
  // The view need not end in a null, so its length goes in as the precision.
  std::fprintf(stderr, "%s: %.*s\n", Current().name.c_str(), static_cast<int>(text.size()),
               text.data());
}

}  // namespace plat

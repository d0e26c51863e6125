// The boundary of the API: no C++ exception leaves a Windows call. A pixel store that the
// host cannot give (a bitmap's pixels converted to a wider form, a copy of a picture) ends
// the call that needed it with the call's failure return, as Windows reports memory that
// has run out; the caller carries on with that result.
#pragma once

#include <exception>

namespace plat {

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception&) {
    return failure;
  }
}

}  // namespace plat

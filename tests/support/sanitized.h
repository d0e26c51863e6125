// Whether this build runs under AddressSanitizer, which cannot start under an address-space
// limit: tests that set one skip in such a build. GCC says so with __SANITIZE_ADDRESS__,
// clang with __has_feature.
#pragma once

namespace qwtest {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace qwtest

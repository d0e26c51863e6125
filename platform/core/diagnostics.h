// Brackets for the one line where GCC reports a warning that cannot happen, each use with a
// comment that names the false positive. GCC only: other compilers neither report these
// nor know every warning's name.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define QW_PRAGMA(text) _Pragma(#text)
#define QW_GCC_WARNING_OFF(name) \
  _Pragma("GCC diagnostic push") QW_PRAGMA(GCC diagnostic ignored name)
#define QW_GCC_WARNING_ON _Pragma("GCC diagnostic pop")
#else
#define QW_GCC_WARNING_OFF(name)
#define QW_GCC_WARNING_ON
#endif

// The false positives bracketed:
// - GCC 12, optimising, takes `"text" + std::string&&` (libstdc++'s insert at the front of
//   the right-hand string) for a copy that may overlap itself by an impossible length
//   (-Wrestrict, GCC bug 105651).
// - GCC 12 takes the short string of an assignment `s = "\r\n"` to a string that was made
//   from a literal for uninitialised (-Wmaybe-uninitialized, GCC bug 105562).
// - GCC 12 takes std::vector's insert of a range at its end for a copy past the array
//   (-Warray-bounds, GCC bug 107852).

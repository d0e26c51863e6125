#!/usr/bin/env bash
# Configures and builds one configuration of our own, warnings as errors:
#   scripts/build.sh [--configure] [--sanitize] DIR [CMAKE OPTIONS...]
# --sanitize: the sanitizer configuration, built with clang: AddressSanitizer,
#   UndefinedBehaviorSanitizer and LeakSanitizer, the tests and the libFuzzer targets, so that
#   one compile serves both the sanitizer tests (scripts/test.sh) and the fuzzing
#   (scripts/fuzz.sh). A tree built before with another compiler is removed first.
# --configure: only configure (scripts/fuzz.sh then builds the targets it needs).
# QW_JOBS sets the parallel jobs (default 8).
set -euo pipefail
cd "$(dirname "$0")/.."
configure_only=0
sanitize=0
while [ $# -gt 0 ]; do
  case "$1" in
    --configure) configure_only=1; shift ;;
    --sanitize) sanitize=1; shift ;;
    *) break ;;
  esac
done
dir=$1; shift
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQW_WERROR=ON)
if [ "$sanitize" -eq 1 ]; then
  command -v clang++ >/dev/null || { echo "build.sh: clang++ is missing (scripts/setup.sh test)"; exit 1; }
  options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQW_SANITIZE=ON -DQW_TESTS=ON
            -DQW_FUZZ=ON)
  # CMake keeps the compiler a tree was first configured with, and objects of another
  # compiler's sanitizers cannot link with clang's runtime: such a tree starts over.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$dir/CMakeCache.txt"; then
    echo "build.sh: $dir was configured with another compiler; building it afresh with clang"
    rm -rf "$dir"
  fi
fi
mkdir -p "$dir"
cmake -S . -B "$dir" "${options[@]}" "$@" > "$dir.configure.log" 2>&1 || {
  cat "$dir.configure.log"; exit 1; }
[ "$configure_only" -eq 1 ] || cmake --build "$dir" -j"${QW_JOBS:-8}"

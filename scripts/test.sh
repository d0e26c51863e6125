#!/usr/bin/env bash
# Installs what the tests need, checks that the folders include no cycle, builds the normal
# configuration (GCC) and the sanitizer one (clang, with the fuzz targets), runs every test in
# both, builds, installs and purges the Debian package (tests/package_test.sh), then fuzzes the
# sanitizer build for two minutes (scripts/fuzz.sh ci).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
jobs=${QW_JOBS:-8}
status=0
# The layers first: it reads only the includes and takes a fraction of a second.
python3 scripts/check_includes.py || status=1
bash scripts/build.sh build -DQW_TESTS=ON
bash scripts/build.sh --sanitize build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build && ctest --output-on-failure -j"$jobs") || status=1
(cd build-asan && ctest --output-on-failure -j"$jobs") || status=1
# The Debian package: built from a copy of the tree, installed, used and purged.
QW_JOBS=$jobs bash tests/package_test.sh . || status=1
bash scripts/fuzz.sh ci || status=1
exit $status

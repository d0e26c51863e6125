#!/usr/bin/env bash
# Installs the Debian packages a task of the project needs: only the missing ones, so once
# they are all there it needs no root and changes nothing. The one place of the project that
# calls apt-get.
#   scripts/setup.sh run     build and run the viewer (scripts/run.sh)
#   scripts/setup.sh test    that, and every test, the sanitizer build and the fuzzing
#                            (scripts/test.sh, scripts/fuzz.sh)
#   scripts/setup.sh bench   that of run, and the benchmarks (scripts/bench.sh)
#   scripts/setup.sh [all]   every group
set -euo pipefail

# build: the compiler and CMake, and the libraries the program links: display backend and
# desktop clipboard, text rendering (the gzipped strikes inflated by libdeflate), screenshots
build=(g++ cmake make pkg-config binutils
       libsdl2-dev libx11-dev libfreetype-dev libdeflate-dev libpng-dev)
# run: the fonts text is drawn with (both kinds)
run=(fonts-dejavu-core xfonts-75dpi)
test=(
  # the include check (scripts/check_includes.py)
  python3
  # reference decoder, encoders that make fixtures, desktop tests
  googletest libgtest-dev libgif-dev imagemagick gifsicle xvfb xclip x11-apps
  # desktop tests: a window manager, and tools that read windows and press keys
  openbox x11-utils xdotool wmctrl
  # packaging checks: the desktop entry's validator and the manual page's formatter
  desktop-file-utils man-db
  # a batch spread over hosts by GNU parallel, run here over the local host
  parallel
  # sanitizers and fuzzing
  clang libclang-rt-14-dev
  # the Debian package (tests/package_test.sh): its build, its checker and the AppStream
  # metadata's validator
  debhelper dpkg-dev fakeroot lintian appstream
)
# benchmarks: peers, images made with ImageMagick, the idle and clipboard costs under Xvfb
# (with xclip, and xdotool to press keys), the stage table and the tiled picture (python3),
# instruction profiles, system-call times
bench=(libgif-dev libstb-dev imagemagick xvfb xclip xdotool python3 valgrind strace
       libbenchmark-dev)

packages=("${build[@]}" "${run[@]}")
case "${1:-all}" in
  run) ;;
  test) packages+=("${test[@]}") ;;
  bench) packages+=("${bench[@]}") ;;
  all) packages+=("${test[@]}" "${bench[@]}") ;;
  *) echo "usage: scripts/setup.sh [run|test|bench|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# A package named by two groups is installed once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh: missing packages, run as root to install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

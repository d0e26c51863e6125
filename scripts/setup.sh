#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run, test, package and
# benchmark: only the missing ones, so once they are all there it needs no root and changes
# nothing. The one place of the project that calls apt-get.
set -euo pipefail

packages=(
  # build, and the include check of the tests (scripts/check_includes.py)
  g++ cmake make pkg-config binutils python3
  # run: display backend and desktop clipboard, text rendering (both kinds of font, the gzipped
  # strikes inflated by zlib), screenshots
  libsdl2-dev libx11-dev libfreetype-dev zlib1g-dev libpng-dev fonts-dejavu-core xfonts-75dpi
  # tests: reference decoder, encoders that make fixtures, desktop tests
  googletest libgtest-dev libgif-dev imagemagick gifsicle xvfb xclip x11-apps
  # desktop tests: a window manager, and tools that read windows and press keys
  openbox x11-utils xdotool wmctrl
  # packaging checks: the desktop entry's validator and the manual page's formatter
  desktop-file-utils man-db
  # sanitizers and fuzzing
  clang libclang-rt-14-dev
  # benchmarks: peers, instruction profiles, system-call times
  libbenchmark-dev libstb-dev valgrind strace
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh: missing packages, run as root to install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

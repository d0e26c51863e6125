#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run, test and benchmark.
# Run as root on a fresh Debian machine; safe to run again.
set -euo pipefail

packages=(
  # build
  g++ cmake make pkg-config binutils
  # run: display backend and desktop clipboard, text rendering, screenshots
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev fonts-dejavu-core xfonts-75dpi
  # tests: reference decoder, encoders that make fixtures, desktop tests
  googletest libgtest-dev libgif-dev imagemagick gifsicle xvfb xclip x11-apps
  # desktop tests: a window manager, and tools that read windows and press keys
  openbox x11-utils xdotool wmctrl
  # sanitizers and fuzzing
  clang libclang-rt-14-dev
  # benchmarks
  libbenchmark-dev libstb-dev valgrind
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

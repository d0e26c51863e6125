#!/usr/bin/env bash
# Installs what the viewer needs, builds it and opens the bundled sample picture.
# With no display reachable it runs headless and converts the sample to a BMP instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DQW_TESTS=OFF
sample=samples/sample.gif
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && ./build/qwviewer --help 2>/dev/null | grep -q -- '--backend=sdl'; then
  exec ./build/qwviewer "$sample"
fi
out=build/sample.bmp
./build/qwviewer --to-bmp "$out" "$sample"
echo "No display here: converted $sample to $out"

#!/usr/bin/env bash
# Installs what the viewer needs, builds it and opens the bundled sample picture.
# With no display reachable it runs the same viewer headless: a short script closes the
# start-up notice, lets the picture be read, snaps the window to build/sample-window.png
# and closes it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
bash scripts/build.sh build -DQW_TESTS=OFF
sample=samples/sample.gif
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && ./build/qwviewer --help 2>/dev/null | grep -q -- '--backend=sdl'; then
  exec ./build/qwviewer "$sample"
fi
script=build/sample-window.script
snap=build/sample-window.png
rm -f "$snap"
printf 'key RETURN\nwait 1000\nsnap main %s\n' "$PWD/$snap" > "$script"
./build/qwviewer --backend=headless --script="$script" --trace=build/sample-window.trace "$sample"
if [ -f "$snap" ]; then
  echo "No display here: viewed $sample headless; the window is in $snap"
else
  echo "No display here, and the headless run left no picture of the window" >&2
  exit 1
fi

#!/usr/bin/env bash
# The viewer's cost while it waits, on the SDL backend under a private Xvfb: the share of a
# core and the voluntary context switches (wake-ups) a second, read from /proc over a few
# seconds in three states: idle after the picture is shown, inside a slide-show pause, and
# inside a frame delay.
#   bench/idle_cost.sh VIEWER [SECONDS]
set -euo pipefail
viewer=$(realpath "${1:?usage: bench/idle_cost.sh VIEWER [SECONDS]}")
seconds=${2:-3}
im=${QW_IMAGEMAGICK:-/usr/bin/convert-im6.q16}
work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "${BASH_SOURCE[0]}")"/xvfb.sh

"$im" -size 400x300 gradient:red-blue "$work/a.gif"
cp "$work/a.gif" "$work/b.gif"
# Two frames with a long delay between them.
"$im" -delay 3000 -size 400x300 gradient:red-blue gradient:green-yellow "$work/delay.gif"

# sample PID: nanoseconds on a CPU so far (the scheduler's own count, finer than the
# clock ticks of /proc/PID/stat), then voluntary context switches.
sample() {
  local pid=$1
  echo "$(cut -d' ' -f1 "/proc/$pid/schedstat") $(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status")"
}

# measure NAME SCRIPT-SETTLE-MS ARGS...: runs the viewer, lets it settle, samples.
measure() {
  local name=$1 settle=$2
  shift 2
  printf 'wait 300\nkey RETURN\nwait 60000\n' > "$work/script.txt"
  "$viewer" --backend=sdl --windir="$work" --script="$work/script.txt" "$@" > /dev/null 2>&1 &
  local pid=$!
  sleep "$settle"
  read -r cpu0 sw0 < <(sample "$pid")
  local t0
  t0=$(date +%s.%N)
  sleep "$seconds"
  read -r cpu1 sw1 < <(sample "$pid")
  local t1
  t1=$(date +%s.%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v n="$name" -v c=$((cpu1 - cpu0)) -v s=$((sw1 - sw0)) -v a="$t0" -v b="$t1" \
    'BEGIN { d = b - a; printf "%-12s %6.3f%% of a core  %7.1f wake-ups/s\n", n, 100 * c / 1e9 / d, s / d }'
}

echo "viewer: $viewer, ${seconds}s per state, Xvfb $DISPLAY"
measure idle 2 "$work/a.gif"
printf '[Viewer]\nSlide Show Delay=60\n' > "$work/qw.ini"
measure pause 2 "$work/a.gif" "$work/b.gif"
rm -f "$work/qw.ini"
measure delay 2 "$work/delay.gif"

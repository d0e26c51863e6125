#!/usr/bin/env bash
# The desktop clipboard's cost on the SDL backend under a private Xvfb, with the bench's
# natural 4000x3000 picture (bench/make_images.sh) copied:
#   - the first paste of image/png (seconds from the request to the last byte), and of
#     image/bmp after it;
#   - how the window answers during that first paste: the time a TARGETS request sent just
#     after it takes, and how long a key pressed then (Page Down or Page Up, by xdotool) takes
#     to show on the screen; the same key's time while nothing is pasted, and during a paste
#     of image/bmp, for comparison;
#   - the viewer's memory (resident, and its peak) once the paste is over;
#   - one MULTIPLE request of many pairs and many INCR transfers at once, each followed by
#     the time a TARGETS request then takes;
#   - 40 keys pressed one after another (one every 20 ms or so) from just before Copy: the
#     slowest to show, about as long as Copy holds the event loop;
#   - for an 8000x8000 picture (the natural one tiled, bench/make_images.sh): the viewer's
#     memory before Copy, Copy's peak, and what stays held after a paste of each format,
#     beside the bytes of the formats offered.
#   bench/clipboard_cost.sh VIEWER [IMAGE-DIR] [PAIRS] [TRANSFERS]
set -euo pipefail
viewer=$(realpath "${1:?usage: bench/clipboard_cost.sh VIEWER [IMAGE-DIR] [PAIRS] [TRANSFERS]}")
images=${2:-bench-images}
pairs=${3:-300000}
transfers=${4:-2000}
here=$(dirname "${BASH_SOURCE[0]}")
im=${QW_IMAGEMAGICK:-/usr/bin/convert-im6.q16}
work=$(mktemp -d)
xvfb=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -o "$work/clip_peer" "$here/clip_peer.c" -lX11
cc -O2 -o "$work/tile_gif" "$here/tile_gif.c" -lgif
QW_TILE_GIF="$work/tile_gif" bash "$here/make_images.sh" "$images"

. "$here"/xvfb.sh
peer="$work/clip_peer"

# start GIF: the viewer shows it, copies it (Edit > Copy) and waits; returns once the
# clipboard offers it. Its memory just before the Copy is left in $before.
start() {
  printf 'wait 300\nkey RETURN\nwait 6000\nmenu 202\nwait 600000\n' > "$work/script.txt"
  "$viewer" --backend=sdl --windir="$work" --script="$work/script.txt" "$1" > /dev/null 2>&1 &
  pid=$!
  sleep 5.8
  before=$(memory)
  for _ in $(seq 600); do
    xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -q image/png && return 0
    sleep 0.1
  done
  echo "clipboard_cost.sh: the clipboard never offered the picture" >&2
  exit 1
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}
memory() { awk '/^VmRSS|^VmHWM/ {printf "%s %d MiB  ", $1, $2 / 1024}' "/proc/$pid/status"; }
mib() { awk -v b="$(stat -c %s "$1")" 'BEGIN {printf "%.1f MiB", b / 1048576}'; }

# key KEY: seconds from the key press until the middle of the screen (the picture) changed,
# and until xdotool had sent it.
key() { "$peer" key "$1" | awk '{printf "%.3f s (xdotool sent it in %.3f s)", $1, $2}'; }

echo "viewer: $viewer, Xvfb $DISPLAY"
start "$images/natural-4000x3000.gif"
echo "after Copy:            $(memory)"
echo "Page Down, no paste:   $(key Next)"
"$peer" paste image/png "$work/clip.png" > "$work/png.time" &
paste=$!
sleep 0.01
during=$("$peer" targets)
lag=$(key Prior)
wait "$paste"
echo "first image/png paste: $(cat "$work/png.time") s ($(stat -c %s "$work/clip.png") bytes)"
echo "TARGETS during it:     $during s"
echo "Page Up during it:     $lag"
"$peer" paste image/bmp "$work/clip.bmp" > "$work/bmp.time" &
paste=$!
sleep 0.01
lag=$(key Next)
wait "$paste"
echo "image/bmp paste:       $(cat "$work/bmp.time") s"
echo "Page Down during it:   $lag"
sleep 1
echo "after the paste:       $(memory)"
read -r took targets < <("$peer" multiple "$pairs")
echo "MULTIPLE of $pairs pairs: $took s, then TARGETS $targets s"
stop

# Keys (Page Down and Up in turn) from 0.2 s before Copy, for about 0.8 s.
printf 'wait 300\nkey RETURN\nwait 6000\nmenu 202\nwait 600000\n' > "$work/script.txt"
"$viewer" --backend=sdl --windir="$work" --script="$work/script.txt" \
  "$images/natural-4000x3000.gif" > /dev/null 2>&1 &
pid=$!
sleep 6.1
slowest=0 k=Next
for _ in $(seq 40); do
  read -r shown _ < <("$peer" key "$k")
  slowest=$(awk -v a="$slowest" -v b="$shown" 'BEGIN {print (b > a ? b : a)}')
  [ "$k" = Next ] && k=Prior || k=Next
done
echo "keys around Copy:      the slowest of 40 showed in $slowest s"
stop

# What Copy holds for a big picture, beside what the formats it offers need.
start "$images/natural-8000x8000.gif"
echo "8000x8000, before Copy: $before"
echo "after Copy:            $(memory)"
took=$("$peer" paste image/png "$work/clip.png")
echo "image/png paste:       $took s ($(mib "$work/clip.png")); after it: $(memory)"
took=$("$peer" paste image/bmp "$work/clip.bmp")
sleep 1
echo "image/bmp paste:       $took s ($(mib "$work/clip.bmp")); after it: $(memory)"
stop

# Many transfers of a picture just above the size one request carries.
"$im" -size 320x280 gradient:red-blue "$work/small.gif"
start "$work/small.gif"
read -r opened stepped targets < <("$peer" incr "$transfers")
echo "$transfers INCR transfers: opened in $opened s, a step of each in $stepped s, then TARGETS $targets s"
stop

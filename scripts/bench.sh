#!/usr/bin/env bash
# Installs what the benchmark needs, builds the viewer, the peer decoders and the driver in
# Release, makes the input images and prints the table of times, memory and ratios.
#   scripts/bench.sh [--runs N] [--check] [--profile]
#     --runs N   interleaved runs per command and input (default 11)
#     --check    exit 1 when a goal is missed or a picture differs (the driver's goals, and
#                the instructions of the small picture's whole conversion, counted by
#                callgrind: at most 6 M)
#     --profile  afterwards, profile the viewer's conversion of the 4000x3000 image, of its
#                16- and 2-colour reductions and of the animation with callgrind:
#                instructions by stage (bench/stages.py) and
#                the routines that execute the most; then the wall time spent in system
#                calls (strace), by the viewer and by the floor, which shows the part of
#                the conversion that reading the file and writing the BMP cost them both
set -euo pipefail
cd "$(dirname "$0")/.."
runs=11 check=() profile=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=${2:?--runs needs a number}; shift 2 ;;
    --check) check=(--check); shift ;;
    --profile) profile=1; shift ;;
    *) echo "usage: scripts/bench.sh [--runs N] [--check] [--profile]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh bench
dir=build-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQW_WERROR=ON -DQW_TESTS=OFF -DQW_BENCH=ON \
  > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j"${QW_JOBS:-8}" --target qwviewer peer_giflib peer_stb peer_floor qw_bench_driver \
  tile_gif
QW_TILE_GIF="$dir/bench/tile_gif" bash bench/make_images.sh "$dir/bench-images"

images=(natural-4000x3000.gif noise-3000x2000.gif natural-4000x3000-interlaced.gif
        natural-4000x3000-16.gif natural-4000x3000-2.gif)
status=0
"$dir/bench/qw_bench_driver" --runs "$runs" "${check[@]}" --out "$dir/bench-out" \
  --viewer "$dir/qwviewer --to-bmp" --giflib "$dir/bench/peer_giflib" \
  --stb "$dir/bench/peer_stb" --floor "$dir/bench/peer_floor" --window "$dir/qwviewer --backend=headless" \
  --animation "$dir/bench-images/animation-640x480.gif" \
  --steady "$dir/bench-images/natural-8000x8000.gif" --small "$dir/bench-images/small-320x200.gif" \
  "${images[@]/#/$dir/bench-images/}" || status=$?

# The small picture's conversion is mostly the start of a process: judged by its instructions
# (deterministic, where its few milliseconds of wall time are not), the dynamic loader's
# included. The BMP goes to a directory of its own: the DOS names of a path are found by
# listing its directories, which costs more the more files they hold.
small_goal=6000000
out="$dir/callgrind.small.out"
mkdir -p "$dir/small-out"
valgrind --tool=callgrind --callgrind-out-file="$out" \
  "$dir/qwviewer" --to-bmp "$dir/small-out/small.bmp" "$dir/bench-images/small-320x200.gif" \
  2> "$dir/callgrind.log" || { tail -n 20 "$dir/callgrind.log"; exit 1; }
small_ir=$(awk '/^summary:/ { print $2 }' "$out")
verdict=met
[ "$small_ir" -le "$small_goal" ] || { verdict=MISSED; [ ${#check[@]} -eq 0 ] || status=1; }
echo
echo "instructions  small-320x200.gif, whole conversion (callgrind): $small_ir" \
  "(goal <= $small_goal, $verdict)"

# Many files: one process a file against one run, and the run over several workers.
cores=$(getconf _NPROCESSORS_ONLN)
workers=()
for n in 2 4 8; do [ "$n" -le "$cores" ] && workers+=("$n"); done
echo
echo "batch of 1000 small GIFs to PNG:"
bash bench/batch_throughput.sh "$dir/qwviewer" "$dir/bench-images" --runs 5 "${check[@]}" \
  "${workers[@]}" || status=1

if [ "$profile" = 1 ]; then
  for image in "${images[0]}" natural-4000x3000-16.gif natural-4000x3000-2.gif animation-640x480.gif; do
    out="$dir/callgrind.${image%.gif}.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" \
      "$dir/qwviewer" --to-bmp "$dir/bench-out/profile.bmp" "$dir/bench-images/$image" \
      2> "$dir/callgrind.log" || { tail -n 20 "$dir/callgrind.log"; exit 1; }
    echo
    echo "callgrind: instructions by stage, viewer on $image; full data in $out"
    python3 bench/stages.py "$out"
    echo "routines by their own instructions:"
    # Through a file: a pipe that stops reading early would end the script (pipefail).
    callgrind_annotate --inclusive=no "$out" > "$out.routines"
    awk '
      /file:function/ { table = 1; getline; next }
      table && (/^ *$/ || ++shown > 12) { exit }
      table { print }' "$out.routines"
  done
  # The same conversion twice (the second writes over the first's BMP, as the timed runs do),
  # and the wall time of its system calls from the second.
  syscalls() {
    "$@" > /dev/null 2>&1 || true
    strace -f -c -w -o "$dir/strace.txt" "$@" > /dev/null 2>&1 || true
    awk 'NR <= 2 || /total/ || ($2 + 0 >= 0.0005 && NF >= 5 && ++shown <= 10)' "$dir/strace.txt"
  }
  for image in "${images[0]}" animation-640x480.gif; do
    echo
    echo "system calls (wall seconds; tracing adds some 20 us to each call), viewer on $image:"
    syscalls "$dir/qwviewer" --to-bmp "$dir/bench-out/profile.bmp" "$dir/bench-images/$image"
    echo "system calls (wall seconds), floor on $image:"
    syscalls "$dir/bench/peer_floor" "$dir/bench-out/profile-floor.bmp" "$dir/bench-images/$image"
  done
fi
exit $status

#!/usr/bin/env bash
# The throughput of converting many files: a batch of 1000 small GIFs cut from the bench's
# pictures (500 tiles of the natural picture, 500 of the noise), converted to PNG
#   - by 1000 single-file runs (one process a file),
#   - by one run over all of them (--jobs=1: one process, one file after another),
#   - by one run over N worker processes (--jobs=N) for each N given.
# Prints the median wall time of each over RUNS runs and the ratios against the goals:
# --jobs=1 in at most a third of the time of the single-file runs, and --jobs=N at least
# 0.75 N times as fast as --jobs=1. Every mode's PNGs are compared with the single-file runs'.
#   bench/batch_throughput.sh QWVIEWER IMAGE-DIR [--runs RUNS] [--check] [N...]
#     IMAGE-DIR  where bench/make_images.sh made the pictures; the tiles go to IMAGE-DIR/tiles
#     N          worker counts to time (default: 2 and 4, at most the online CPUs)
#     --check    exit 1 when a goal is missed
set -euo pipefail
viewer=$(realpath "${1:?usage: bench/batch_throughput.sh QWVIEWER IMAGE-DIR [--runs RUNS] [--check] [N...]}")
images=$(realpath "${2:?usage: bench/batch_throughput.sh QWVIEWER IMAGE-DIR [--runs RUNS] [--check] [N...]}")
shift 2
runs=5 check=0 counts=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=${2:?--runs needs a number}; shift 2 ;;
    --check) check=1; shift ;;
    *) counts+=("$1"); shift ;;
  esac
done
cpus=$(getconf _NPROCESSORS_ONLN)
if [ ${#counts[@]} -eq 0 ]; then
  for n in 2 4; do [ "$n" -le "$cpus" ] && counts+=("$n"); done
fi
im=${QW_IMAGEMAGICK:-/usr/bin/convert-im6.q16}

# The tiles: 40x30 pieces of a 1000x750 corner of each picture, 500 of each, made once.
tiles=$images/tiles
if [ "$(find "$tiles" -name '*.gif' 2>/dev/null | wc -l)" -ne 1000 ]; then
  rm -rf "$tiles"
  mkdir -p "$tiles"
  "$im" "$images/natural-4000x3000.gif" -crop 800x750+0+0 +repage -crop 40x30 +repage \
    -set filename:n '%p' "$tiles/natural-%[filename:n].gif"
  "$im" "$images/noise-3000x2000.gif" -crop 800x750+0+0 +repage -crop 40x30 +repage \
    -set filename:n '%p' "$tiles/noise-%[filename:n].gif"
fi
mapfile -t gifs < <(cd "$tiles" && ls -- *.gif)
[ ${#gifs[@]} -eq 1000 ] || { echo "batch_throughput.sh: ${#gifs[@]} tiles, not 1000" >&2; exit 1; }

work=$(mktemp -d "$images/throughput.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$tiles"
# C: is the tiles' folder and D: the outputs', so no conversion lists the directories above.
drives=(--drive=C="$tiles" --drive=D="$work")

singles() {
  local out=$1 f
  for f in "${gifs[@]}"; do "$viewer" "${drives[@]}" --to-png="$out/${f%.gif}.png" "$f"; done
}
batch() {
  "$viewer" "${drives[@]}" --jobs="$2" --to-png="$1/" "${gifs[@]}"
}

# The median of the wall times (seconds) of RUNS runs of a mode, each into a fresh folder.
median_time() {
  local mode=$1 arg=${2:-} times=() i start end
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    start=$(date +%s.%N)
    if [ "$mode" = singles ]; then singles "$work/out"; else batch "$work/out" "$arg"; fi
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

# The same pictures whatever the mode.
rm -rf "$work/ref" "$work/cmp" && mkdir "$work/ref" "$work/cmp"
singles "$work/ref"
for n in 1 "${counts[@]}"; do
  rm -rf "$work/cmp" && mkdir "$work/cmp"
  batch "$work/cmp" "$n"
  diff -r -q "$work/ref" "$work/cmp" > /dev/null ||
    { echo "batch_throughput.sh: --jobs=$n wrote other PNGs than single runs" >&2; exit 1; }
done

status=0
single=$(median_time singles)
one=$(median_time batch 1)
ratio=$(awk -v a="$one" -v b="$single" 'BEGIN { print a / b }')
printf '%-28s %8.3f s\n' "1000 single-file runs" "$single"
printf '%-28s %8.3f s  %.3fx the single runs (goal: at most 0.333x)\n' "--jobs=1" "$one" "$ratio"
if awk -v r="$ratio" 'BEGIN { exit !(r > 1 / 3) }'; then status=1; fi
for n in "${counts[@]}"; do
  t=$(median_time batch "$n")
  speedup=$(awk -v a="$one" -v b="$t" 'BEGIN { print a / b }')
  goal=$(awk -v n="$n" 'BEGIN { print 0.75 * n }')
  printf '%-28s %8.3f s  %.2fx as fast as --jobs=1 (goal: at least %.2fx)\n' "--jobs=$n" "$t" \
    "$speedup" "$goal"
  if awk -v s="$speedup" -v g="$goal" 'BEGIN { exit !(s < g) }'; then status=1; fi
done
echo "($runs runs each, median wall time; $cpus online CPUs)"
[ "$check" = 1 ] && exit $status
exit 0

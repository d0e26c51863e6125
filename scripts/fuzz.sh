#!/usr/bin/env bash
# Fuzzes the viewing path with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   scripts/fuzz.sh ci          build, then fuzz the viewing path for about 90 seconds on up to
#                               4 cores (two thirds of it the viewer, one third the fast LZW
#                               decoder against the reference one, every pixel compared), and
#                               the file dialogs' name box for 30 more on 2; exit 1 on any
#                               finding (crash, leak, timeout, out of memory, differing picture)
#   scripts/fuzz.sh long [JOBS] build, then fuzz in the background until stopped, with a corpus
#                               that persists under build-asan/long/ (findings land there too)
#   scripts/fuzz.sh build       only build the fuzzer and the seed corpus
#
# The fuzzers are built in the sanitizer configuration (scripts/build.sh --sanitize: clang,
# AddressSanitizer and UndefinedBehaviorSanitizer), in the tree the sanitizer tests use,
# build-asan/, so that after scripts/test.sh nothing is compiled again (QW_JOBS sets the
# parallel build jobs). QW_FUZZ_DIR=DIR builds the same configuration into a tree of its own.
# Seeds: the files written by gif_fuzz_seeds,
# the fixtures made by real encoders (tests/fixtures) and the regression files of past
# findings (tests/fixtures/regress).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${QW_FUZZ_DIR:-build-asan}
mode=${1:-ci}

cores=$(nproc)
ci_jobs=$(( cores < 4 ? cores : 4 ))
ci_seconds=${QW_FUZZ_SECONDS:-90}
# The differential LZW target takes a third of the GIF fuzzing time, the viewer the rest.
diff_seconds=$(( ci_seconds / 3 ))
gif_seconds=$(( ci_seconds - diff_seconds ))
# Per input: a timeout that marks a hang, and a memory ceiling that marks a runaway.
fuzz_flags=(-timeout=10 -rss_limit_mb=2048 -max_len=65536 -dict="$root/fuzz/gif.dict"
            -close_fd_mask=2 -print_final_stats=1)

build() {
  bash scripts/build.sh --configure --sanitize "$dir"
  cmake --build "$dir" -j"${QW_JOBS:-$(( cores < 8 ? cores : 8 ))}" --target gif_fuzzer lzw_diff_fuzzer gif_fuzz_seeds entry_fuzzer
  rm -rf "$dir/seeds"
  mkdir -p "$dir/seeds"
  "$dir/fuzz/gif_fuzz_seeds" "$dir/seeds"
  cp tests/fixtures/*.gif "$dir/seeds/"
  if compgen -G "tests/fixtures/regress/*" > /dev/null; then cp tests/fixtures/regress/* "$dir/seeds/"; fi
  # Typed entries for the name-box fuzzer: a first byte S picks the Save dialog, any other Open.
  rm -rf "$dir/entry-seeds"
  mkdir -p "$dir/entry-seeds"
  local n=0
  for entry in 'Opic.gif' 'O*.gif' 'Ogifs' 'Oc:\gifs\*.bmp' 'O..\top.gif' 'Od:' 'Oa.gif b.gif c.gif' \
               'O\gifs\sub\..\pic.gif' 'Sx.bmp' 'Sd:\deep\new.bmp' 'Sgifs\a.b\'; do
    n=$((n + 1))
    printf '%s' "$entry" > "$dir/entry-seeds/seed$n"
  done
}

# The name-box fuzzer: a short run beside the GIF one.
entry_seconds=${QW_ENTRY_FUZZ_SECONDS:-30}
entry_flags=(-timeout=10 -rss_limit_mb=2048 -max_len=4096 -close_fd_mask=2 -print_final_stats=1)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

case "$mode" in
  build)
    build
    ;;
  ci)
    build
    work="$dir/ci"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/findings"
    echo "fuzz.sh: fuzzing for ${gif_seconds}s with $ci_jobs jobs"
    status=0
    (cd "$work" && "$root/$dir/fuzz/gif_fuzzer" "${fuzz_flags[@]}" -max_total_time="$gif_seconds" \
        -jobs="$ci_jobs" -workers="$ci_jobs" -artifact_prefix="$root/$work/findings/" \
        corpus "$root/$dir/seeds" > fuzz.log 2>&1) || status=$?
    # Each job writes its own log; the totals come from their final statistics.
    runs=$(cat "$work"/fuzz-*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' \
      | awk '{s += $1} END {print s + 0}')
    echo "fuzz.sh: $runs executions"
    # The differential target starts from the viewer's corpus of this run.
    echo "fuzz.sh: the fast LZW decoder against the reference one for ${diff_seconds}s with $ci_jobs jobs"
    mkdir -p "$work/lzw/corpus"
    (cd "$work/lzw" && "$root/$dir/fuzz/lzw_diff_fuzzer" "${fuzz_flags[@]}" \
        -max_total_time="$diff_seconds" -jobs="$ci_jobs" -workers="$ci_jobs" \
        -artifact_prefix="$root/$work/findings/lzw-" corpus "$root/$work/corpus" "$root/$dir/seeds" \
        > fuzz.log 2>&1) || status=$?
    runs=$(cat "$work"/lzw/fuzz-*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' \
      | awk '{s += $1} END {print s + 0}')
    echo "fuzz.sh: $runs executions"
    echo "fuzz.sh: fuzzing the file-name box for ${entry_seconds}s with 2 jobs"
    mkdir -p "$work/entry/corpus"
    (cd "$work/entry" && "$root/$dir/fuzz/entry_fuzzer" "${entry_flags[@]}" -max_total_time="$entry_seconds" \
        -jobs=2 -workers=2 -artifact_prefix="$root/$work/findings/entry-" \
        corpus "$root/$dir/entry-seeds" > fuzz.log 2>&1) || status=$?
    runs=$(cat "$work"/entry/fuzz-*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' \
      | awk '{s += $1} END {print s + 0}')
    echo "fuzz.sh: $runs executions"
    if compgen -G "$work/findings/*" > /dev/null || [ "$status" -ne 0 ]; then
      echo "fuzz.sh: the fuzzer found a problem (status $status):"
      ls -l "$work/findings"
      grep -h -A30 -E '==ERROR|runtime error|deadly signal|gif_fuzzer:|lzw_diff_fuzzer:|entry_fuzzer:|ALARM|out-of-memory' \
        "$work"/fuzz-*.log "$work"/lzw/fuzz-*.log "$work"/entry/fuzz-*.log \
        | head -120 || true
      exit 1
    fi
    ;;
  long)
    build
    jobs=${2:-$ci_jobs}
    work="$dir/long"
    mkdir -p "$work/corpus" "$work/findings"
    cd "$work"
    # A process group of its own, so that one signal stops the workers with their parent.
    setsid nohup "$root/$dir/fuzz/gif_fuzzer" "${fuzz_flags[@]}" -jobs=100000 -workers="$jobs" \
      -artifact_prefix="$root/$work/findings/" corpus "$root/$dir/seeds" > fuzz.log 2>&1 &
    echo $! > fuzz.pid
    echo "fuzz.sh: fuzzing in the background with $jobs workers (process group $(cat fuzz.pid));"
    echo "  logs: $work/fuzz-*.log, findings: $work/findings/"
    echo "  stop: kill -- -\$(cat $work/fuzz.pid)"
    ;;
  *)
    echo "usage: scripts/fuzz.sh ci|long [JOBS]|build" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Runs scripts/check_includes.py on small trees made for each case: a tree whose includes keep
# the layers passes, and a planted cycle or a lowest layer that includes a higher one fails
# with the includes at fault named.
#   tests/check_includes_test.sh SOURCE_DIR
set -euo pipefail
check=$1/scripts/check_includes.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree whose layers hold, as the real one is laid out: every application folder includes
# app's headers; app's sources, gif and viewer call other folders; the platform's modules
# include the lowest one and the API; a file includes a neighbour by its bare name.
base=(
  'platform/include/win16/types.h:'
  'platform/include/win16/windows.h:win16/types.h'
  'platform/core/handles.h:win16/types.h'
  'platform/core/platform.cpp:core/handles.h'
  'platform/gdi/surface.h:core/handles.h'
  'platform/backend/backend.cpp:gdi/surface.h'
  'platform/backend/sdl/sdl.h:'
  'platform/backend/sdl/sdl.cpp:sdl.h'
  'platform/user/window.cpp:backend/backend.h'
  'platform/backend/backend.h:win16/windows.h'
  'platform/host/layers.cpp:backend/backend.h'
  'platform/host/main.cpp:platform/core/handles.h'
  'app/globals.h:app/records/gif.h'
  'app/records/gif.h:win16/windows.h'
  'app/winproc.cpp:viewer/viewer.h'
  'app/winmain.cpp:display/display.h'
  'display/display.h:app/globals.h'
  'display/surfaces.cpp:app/globals.h'
  'gif/gif.h:app/globals.h'
  'gif/interpret.cpp:display/display.h'
  'viewer/viewer.h:app/globals.h'
  'viewer/filelist.cpp:gif/gif.h'
  'tests/unit/anything.cpp:app/winproc.cpp'
  'gif/system.cpp:cstdint'
)

# Makes a tree under $work/$1 from base and the extra FILE:INCLUDE lines given after it.
make_tree() {
  local dir=$work/$1
  shift
  local entry file include
  for entry in "${base[@]}" "$@"; do
    file=${entry%%:*}
    include=${entry#*:}
    mkdir -p "$dir/$(dirname "$file")"
    touch "$dir/$file"
    [ -z "$include" ] || printf '#include "%s"\n' "$include" >> "$dir/$file"
  done
}

# CASE NAME | EXPECTED EXIT | TEXT THE OUTPUT MUST HOLD (one per line) | EXTRA FILE:INCLUDE...
run_case() {
  local name=$1 want=$2 expect=$3
  shift 3
  make_tree "$name" "$@"
  local out rc=0
  out=$(python3 "$check" --root "$work/$name" --order 2>&1) || rc=$?
  if [ "$rc" != "$want" ]; then
    echo "FAIL $name: exit $rc, wanted $want"$'\n'"$out"
    failures=$((failures + 1))
    return
  fi
  local line
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    if ! grep -qF -- "$line" <<<"$out"; then
      echo "FAIL $name: output lacks '$line'"$'\n'"$out"
      failures=$((failures + 1))
    fi
  done <<<"$expect"
}

# The layers hold: the order puts each node after what it includes, and app's headers below
# every application folder while app's sources come last.
run_case clean 0 $'platform/include\nplatform/core: platform/include
platform/host: platform/backend, platform/core
app headers: platform/include
gif: app headers, display
viewer: app headers, gif
app sources: display, viewer'

# Two folders that include each other: both includes are named, with the loop.
run_case cycle 1 $'include cycle: display -> gif -> display
display/caption.cpp:1: #include "gif/gif.h"   (display -> gif)
gif/interpret.cpp:1: #include "display/display.h"   (gif -> display)' \
  'display/caption.cpp:gif/gif.h'

# A loop through three folders.
run_case long-cycle 1 $'include cycle: display -> viewer -> gif -> display
display/caption.cpp:1: #include "viewer/viewer.h"' \
  'display/caption.cpp:viewer/viewer.h'

# One of app's headers that includes a folder makes every folder include itself through it.
run_case app-header 1 $'include cycle: app headers -> display -> app headers
app/globals.h:2: #include "display/display.h"' \
  'app/globals.h:display/display.h'

# The lowest layer including one above it fails even when nothing includes it back.
run_case core-up 1 'platform/core includes a layer above it: platform/core/start.cpp:1: #include "kernel/dosfs.h"' \
  'platform/kernel/dosfs.h:' 'platform/core/start.cpp:kernel/dosfs.h'

# The same through an include that a platform file names from the root of the tree.
run_case core-up-rooted 1 'platform/core/start.cpp:1: #include "platform/kernel/kernel.h"' \
  'platform/kernel/kernel.h:' 'platform/core/start.cpp:platform/kernel/kernel.h'

# A cycle inside the platform, between two modules above core.
run_case platform-cycle 1 'include cycle: platform/backend -> platform/user -> platform/backend' \
  'platform/user/wnd.h:' 'platform/backend/backend.cpp:user/wnd.h'

if [ "$failures" -ne 0 ]; then
  echo "check_includes test: $failures failure(s)"
  exit 1
fi
echo "check_includes test: all cases passed"

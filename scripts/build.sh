#!/usr/bin/env bash
# Configures and builds one configuration of our own, warnings as errors:
#   scripts/build.sh DIR [CMAKE OPTIONS...]
# QW_JOBS sets the parallel jobs (default 8).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQW_WERROR=ON "$@" > "$dir.configure.log" 2>&1 || {
  cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j"${QW_JOBS:-8}"

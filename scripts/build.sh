#!/usr/bin/env bash
# Configures and builds into build/<type> (Release by default). Prints the
# compiler's output only when the build fails or warns.
set -euo pipefail
cd "$(dirname "$0")/.."
type=${1:-Release}
dir=build/$(echo "$type" | tr '[:upper:]' '[:lower:]')
mkdir -p "$dir"
if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" &&
       cmake --build "$dir" -j "$(nproc)"; } >"$dir/build.log" 2>&1; then
  cat "$dir/build.log"
  echo "Build failed." >&2
  exit 1
fi
grep -E -A3 'warning:' "$dir/build.log" || true

#!/usr/bin/env bash
# Configures and builds into build/<type>: Release (the default), Debug, or
# Sanitize (a debug build with AddressSanitizer and UndefinedBehaviorSanitizer).
# Prints the compiler's output only when the build fails or warns.
set -euo pipefail
cd "$(dirname "$0")/.."
type=${1:-Release}
dir=build/$(echo "$type" | tr '[:upper:]' '[:lower:]')
options=(-DCMAKE_BUILD_TYPE="$type")
if [[ "$type" == Sanitize ]]; then
  options=(-DCMAKE_BUILD_TYPE=Debug -DVORNE_SANITIZE=ON)
fi
mkdir -p "$dir"
if ! { cmake -S . -B "$dir" "${options[@]}" &&
       cmake --build "$dir" -j "$(nproc)"; } >"$dir/build.log" 2>&1; then
  cat "$dir/build.log"
  echo "Build failed." >&2
  exit 1
fi
grep -E -A3 'warning:' "$dir/build.log" || true

#!/usr/bin/env bash
# Configures and builds into build/<type>: Release (the default), Debug, or
# Sanitize (a debug build with AddressSanitizer and UndefinedBehaviorSanitizer).
#   scripts/build.sh [TYPE [TARGET...]]   everything, or only the targets named
# Shows the build's progress: on a terminal one line that follows it, else a
# line at every tenth. The compiler's whole output goes to build/<type>/build.log
# and is printed when the build fails; its warnings are printed when it succeeds.
source "$(dirname "$0")/lib/usage.sh" "$@"
set -Eeuo pipefail
trap 'echo "${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR
cd "$(dirname "$0")/.."
type=${1:-Release}
shift $(($# > 0))
targets=()
(($#)) && targets=(--target "$@")
dir=build/$(echo "$type" | tr '[:upper:]' '[:lower:]')
options=(-DCMAKE_BUILD_TYPE="$type")
if [[ "$type" == Sanitize ]]; then
  options=(-DCMAKE_BUILD_TYPE=Debug -DVORNE_SANITIZE=ON)
fi
mkdir -p "$dir"

# Reads the build's output and shows its "[ 42%] Building ..." and
# "[ 42%] Linking ..." lines; nothing when there is nothing to build.
progress() {
  local terminal=0 columns=80
  if [[ -t 1 ]]; then
    terminal=1
    columns=$(tput cols 2>/dev/null || echo 80)
  fi
  awk -v terminal="$terminal" -v width="$((columns - 1))" '
    /^\[ *[0-9]+%\] (Building|Linking)/ {
      percent = substr($0, 2, index($0, "%") - 2) + 0
      if (terminal) {
        printf("\r%-" width "." width "s", $0)
        shown = 1
      } else if (int(percent / 10) > tenth || !started) {
        tenth = int(percent / 10)
        print
      }
      started = 1
      fflush()
    }
    END { if (shown) printf("\r%" width "s\r", "") }'
}

if ! { cmake -S . -B "$dir" "${options[@]}" &&
       cmake --build "$dir" -j "$(nproc)" "${targets[@]}"; } 2>&1 | tee "$dir/build.log" | progress; then
  cat "$dir/build.log"
  echo "Build failed." >&2
  exit 1
fi
grep -E -A3 'warning:' "$dir/build.log" || true

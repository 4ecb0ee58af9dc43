#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz.
#   scripts/fuzz.sh          replay every target's inputs once: its corpus under
#                            fuzz/corpus/ and the seed files from data/ (seconds)
#   scripts/fuzz.sh SECONDS  fuzz each target that long from the same inputs,
#                            print libFuzzer's final statistics, and merge the
#                            inputs that reach new edges into fuzz/corpus/
#                            (edge coverage only, so the corpus stays small)
source "$(dirname "$0")/lib/usage.sh" "$@"
set -Eeuo pipefail
trap 'echo "${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR
cd "$(dirname "$0")/.."
seconds=${1:-0}
dir=build/fuzz
mkdir -p "$dir"
if ! { CXX=clang++ cmake -S fuzz -B "$dir" -DCMAKE_BUILD_TYPE= &&
       cmake --build "$dir" -j "$(nproc)"; } >"$dir/build.log" 2>&1; then
  cat "$dir/build.log"
  echo "Fuzz build failed." >&2
  exit 1
fi
grep -E -A3 'warning:' "$dir/build.log" || true

# Per target: the files that seed it (the demo's data files and a few small
# hand-made ones), and its fuzzing options. Mesh inputs are kept to 32 KiB,
# which holds data/obj03.3ds whole.
declare -A seeds=([loader3ds]="data/*.3ds fuzz/seeds/*.3ds" [tga]="data/*.tga fuzz/seeds/*.tga")
declare -A options=([loader3ds]="-max_len=32768 -dict=fuzz/loader3ds.dict" [tga]="")

shopt -s nullglob
for target in loader3ds tga; do
  binary=$dir/${target}_fuzz
  corpus=fuzz/corpus/$target
  mkdir -p "$corpus"
  # shellcheck disable=SC2206
  seedFiles=(${seeds[$target]})
  if ((seconds == 0)); then
    inputs=("$corpus"/* "${seedFiles[@]}")
    echo "== $target: replaying ${#inputs[@]} inputs =="
    "$binary" -artifact_prefix="$dir/" "${inputs[@]}" 2>"$dir/$target.replay.log" ||
      { cat "$dir/$target.replay.log"; echo "fuzz.sh: $target fails on one of its inputs" >&2; exit 1; }
  else
    work=$dir/corpus/$target
    seedDir=$dir/seeds/$target
    mkdir -p "$work" "$seedDir"
    cp "${seedFiles[@]}" "$seedDir"/
    echo "== $target: fuzzing for $seconds s =="
    # shellcheck disable=SC2086
    "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/" ${options[$target]} "$work" "$corpus" "$seedDir" \
      2>"$dir/$target.fuzz.log" ||
      { tail -60 "$dir/$target.fuzz.log"; echo "fuzz.sh: fuzzing $target found a fault" >&2; exit 1; }
    grep -E '^(#[0-9]+ *DONE|stat::|Done )' "$dir/$target.fuzz.log" || tail -5 "$dir/$target.fuzz.log"
    found=("$work"/*)
    echo "corpus: ${#found[@]} files, $(du -sh "$work" | cut -f1)"
    # shellcheck disable=SC2086
    "$binary" -merge=1 -use_counters=0 ${options[$target]} "$corpus" "$work" 2>"$dir/$target.merge.log"
    found=("$corpus"/*)
    echo "kept in $corpus: ${#found[@]} files, $(du -sh "$corpus" | cut -f1)"
  fi
done

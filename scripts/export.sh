#!/usr/bin/env bash
# Exports the show (or a range of it) in parts that GNU parallel draws side
# by side, then joins their pictures without encoding them again and adds
# the music and the chapters of the whole range:
#   scripts/export.sh --parts N --video FILE.mp4 [--jobs J]
#       [--preset 720p30|1080p60|2160p60] [--size WxH] [--fps N] [--from SECONDS] [--to SECONDS]
#       [--x264-preset NAME] [--crf N] [--supersample N] [--exact-blur] [--calm] [--raw-frames FILE]
# The options are vorne-capture's (see its --help); the parts start on
# frame boundaries and each begins with a key frame, so the joined video
# holds exactly the frames of one export of the range. --jobs is how many
# parts run at once (parallel's default: one per core). --raw-frames writes
# the frames of all parts, in order, as one export writes them. The parts
# are kept in a hidden directory beside FILE.mp4 until the join, then
# removed; on an error nothing is written: status 2 for a bad option or
# where vorne-capture stops with 2, else 1.
source "$(dirname "$0")/lib/usage.sh" "$@"
set -Eeuo pipefail
trap 'echo "${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR

root=$(cd "$(dirname "$0")/.." && pwd)
capture=${VORNE_CAPTURE:-$root/build/release/vorne-capture}
me=${0##*/}

# A bad option: the message and the usage on standard error, status 2.
usage() {
  echo "$me: $1" >&2
  sed -n '5,7p' "$0" | sed 's/^#  \{0,1\}//' >&2
  exit 2
}

parts= jobs= video= raw=
range=()     # options that fix the range's frames: for the split, the parts and the join
encoding=()  # options that make the pictures: for the parts only
while (($#)); do
  case "$1" in
    --exact-blur|--calm) encoding+=("$1"); shift; continue ;;
  esac
  (($# >= 2)) || usage "missing value after '$1'"
  case "$1" in
    --parts) parts=$2 ;;
    --jobs) jobs=$2 ;;
    --video) video=$2 ;;
    --raw-frames) raw=$2 ;;
    --preset|--size|--fps|--from|--to) range+=("$1" "$2") ;;
    --x264-preset|--crf|--supersample) encoding+=("$1" "$2") ;;
    *) usage "unknown option '$1'" ;;
  esac
  shift 2
done
[[ -n "$parts" ]] || usage "no number of parts given (--parts)"
[[ -n "$video" ]] || usage "no video file given (--video)"
[[ -z "$jobs" || "$jobs" =~ ^[1-9][0-9]*$ ]] || usage "bad number of jobs '$jobs' (expected a positive integer)"
[[ "$video" == *.mp4 ]] || usage "the video file must end in .mp4"
command -v parallel >/dev/null || { echo "$me: GNU parallel not found (on Debian: apt-get install parallel)" >&2; exit 1; }
[[ -x "$capture" ]] || { echo "$me: $capture not found; build it with scripts/build.sh" >&2; exit 1; }

# The capture tool reads the show's data from the source tree, so it runs
# there; the files named on the command line are made absolute first.
video=$(realpath -m -- "$video")
[[ -z "$raw" ]] || raw=$(realpath -m -- "$raw")
[[ -d "$(dirname -- "$video")" ]] || { echo "$me: cannot write '$video': no such directory" >&2; exit 1; }
cd "$root"

# One line "FROM TO" a part; a bad option stops here with the capture
# tool's message and status 2, before any part is drawn.
status=0
ranges=$("$capture" --print-parts "$parts" "${range[@]}" "${encoding[@]}") || status=$?
((status == 0)) || exit "$status"

dir=$(mktemp -d "$(dirname -- "$video")/.vorne-parts.XXXXXX")
trap 'rm -rf -- "$dir"' EXIT
# The parts' command line, one argument after a NUL each: the jobs read it
# back, so no name passes through a shell or parallel's replacement strings.
printf '%s\0' "$capture" "${range[@]}" "${encoding[@]}" >"$dir/arguments"
[[ -z "$raw" ]] || : >"$dir/raw-frames"
export VORNE_PARTS_DIR=$dir

# Exports part $1 (from 1), frames from $2 to $3 seconds, into the
# directory of parts.
export_part() {
  local args=()
  mapfile -d '' -t args <"$VORNE_PARTS_DIR/arguments"
  args+=(--part --video "$VORNE_PARTS_DIR/part$1.mp4" --from "$2" --to "$3")
  [[ ! -e "$VORNE_PARTS_DIR/raw-frames" ]] || args+=(--raw-frames "$VORNE_PARTS_DIR/part$1.raw")
  "${args[@]}"
}
export -f export_part

echo "$me: exporting $parts parts with GNU parallel"
jobsOption=()
[[ -z "$jobs" ]] || jobsOption=(--jobs "$jobs")
if ! parallel --halt now,fail=1 --line-buffer --tagstring 'part {#}:' --colsep ' ' "${jobsOption[@]}" \
       export_part '{#}' '{1}' '{2}' <<<"$ranges"; then
  echo "$me: a part failed; nothing written" >&2
  exit 1
fi

joined=()
for ((k = 1; k <= parts; k++)); do joined+=(--join "$dir/part$k.mp4"); done
"$capture" "${range[@]}" --video "$video" "${joined[@]}"
if [[ -n "$raw" ]]; then
  for ((k = 1; k <= parts; k++)); do cat -- "$dir/part$k.raw"; done >"$raw"
fi

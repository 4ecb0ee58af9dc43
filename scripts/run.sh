#!/usr/bin/env bash
# Sets everything up, builds in Release and plays the show.
# Options are passed through to the demo (for example -win, -nosound, -hires).
# Without a display, the show is exported to a video file under a virtual
# X server instead, at the 720p30 preset (1280x720, 30 fps: the title
# whole, and the smallest size party rules take), in under two minutes on
# two cores.
#   scripts/run.sh [-win] [-nosound] [-lores|-medres|-hires|-wide] [-debug]
source "$(dirname "$0")/lib/usage.sh" "$@"
set -Eeuo pipefail
trap 'echo "${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR
cd "$(dirname "$0")/.."
scripts/setup.sh
if [[ -x build/release/vorne ]]; then
  echo "Building VORNE (what changed since the last time)..."
else
  echo "Building VORNE (first time: a minute or two on two cores)..."
fi
scripts/build.sh Release vorne vorne-capture

has_display() {
  [[ -n "${DISPLAY:-}" ]] && xdotool getdisplaygeometry >/dev/null 2>&1
}

if has_display; then
  exec build/release/vorne "$@"
fi

video=out/vorne.mp4
echo "No display found: exporting the show with its music to $video instead (1280x720, 30 fps)."
mkdir -p out
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
  build/release/vorne-capture --video "$video" --preset 720p30
echo "The show is in $(pwd)/$video"

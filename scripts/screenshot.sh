#!/usr/bin/env bash
# Draws the show's screenshot: the title over the light volumes at 20 s,
# 1280x720, the picture a release archive carries and the page's link
# preview shows. The capture tool plays the show from FOLDER's data/ on a
# virtual X server of its own, never on the caller's display, where other
# windows could lie over it.
#   scripts/screenshot.sh CAPTURE FOLDER OUT.png
# CAPTURE: a vorne-capture program; FOLDER: the folder that holds data/.
source "$(dirname "$0")/lib/usage.sh" "$@"
set -Eeuo pipefail
die() {
  echo "screenshot.sh: $*" >&2
  exit 1
}
(($# == 3)) || die "usage: scripts/screenshot.sh CAPTURE FOLDER OUT.png"
capture=$(realpath "$1")
folder=$2
out=$3
[[ -x "$capture" ]] || die "no capture tool at $1 to draw the screenshot with"
command -v xvfb-run >/dev/null || die "xvfb-run is needed to draw the screenshot (on Debian: apt-get install xvfb)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The search for a free display starts at a number of this process's own,
# so that screenshots drawn at the same time do not race for the same one.
(cd "$folder" && xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1280x800x24" \
  "$capture" --size 1280x720 --fps 30 --at 20 --out "$work") \
  >"$work/log" 2>&1 || { cat "$work/log" >&2; die "the capture tool could not draw the screenshot"; }
[[ -f "$work/t020.000.png" ]] || die "the capture tool wrote no screenshot"
mv "$work/t020.000.png" "$out.part"
mv "$out.part" "$out"

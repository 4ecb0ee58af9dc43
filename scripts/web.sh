#!/usr/bin/env bash
# Builds VORNE for the browser into out/web/: the page, the program (Emscripten,
# WebAssembly and WebGL 2), its data, the soundtrack and the link preview's
# picture, each compressible file also compressed beside it (NAME.gz, and
# NAME.br), and prints the download's size as served. With --serve, then
# serves out/web on 127.0.0.1 and prints the address.
#   scripts/web.sh [--serve] [--port=N] [--base-url=URL]
# --base-url: the address the page will be published at, so that the link
# preview's picture is named in full, as some previews need.
source "$(dirname "$0")/lib/usage.sh" "$@"
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."

serve=false
port=8032
base=
for arg in "$@"; do
  case "$arg" in
    --serve) serve=true ;;
    --port=*) port="${arg#--port=}" ;;
    --base-url=*) base="${arg#--base-url=}"; base="${base%/}/" ;;
    *) echo "usage: scripts/web.sh [--serve] [--port=N] [--base-url=URL]" >&2; exit 2 ;;
  esac
done

step() { echo "== $1 =="; }
trap 'echo "scripts/web.sh: the step above failed" >&2' ERR

# Runs a command with its output kept in LOG, shown only when it fails.
quietly() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

step "Packages"
scripts/setup.sh

# Debian's node does not search Debian's module folder, where emcc's
# optimiser finds its JavaScript parser.
export NODE_PATH=/usr/share/nodejs
out=out/web
build=build/web
mkdir -p "$build"

step "Program (Emscripten)"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  quietly "$build/configure.log" emcmake cmake -S web -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target vorne-show gl-scenes -j "$(nproc)"

step "Soundtrack and screenshot (desktop tools)"
scripts/build.sh Release vorne-soundtrack vorne-capture
mkdir -p "$out/data"
soundtrack=build/release/web-soundtrack.wav
if [[ ! -f "$out/soundtrack.ogg" || data/music.xm -nt "$out/soundtrack.ogg" ||
      build/release/vorne-soundtrack -nt "$out/soundtrack.ogg" ]]; then
  build/release/vorne-soundtrack data/music.xm "$soundtrack"
  ffmpeg -loglevel error -y -i "$soundtrack" -c:a libvorbis -q:a 4 -f ogg "$out/soundtrack.ogg.part"
  mv "$out/soundtrack.ogg.part" "$out/soundtrack.ogg"
  rm -f "$soundtrack"
fi
# The link preview's picture is the release's screenshot.
stale=false
for f in build/release/vorne-capture data/*; do
  [[ ! -f "$out/vorne.png" || "$f" -nt "$out/vorne.png" ]] && stale=true
done
if $stale; then
  scripts/screenshot.sh build/release/vorne-capture . "$out/vorne.png"
fi

step "Page and data"
# The show's description and the measured figures of its photosensitivity
# warning as the release's info file words them: the block of text after the
# first rule, and the one under the heading PHOTOSENSITIVITY WARNING, each
# as one line. The page says what the warning's first sentence says in its
# own words, and shows the rest, the figures, on request.
nfo_block() {
  awk -v heading="$1" '
    /^  ---/ { rules++; if (on) exit; next }
    heading == "" && rules == 1 { on = 1 }
    heading != "" && index($0, heading) { on = 1; next }
    on && NF { sub(/^ +/, ""); text = text (text == "" ? "" : " ") $0 }
    END { print text }' release/vorne.nfo
}
# Text as HTML, then as the replacement of a sed command delimited by |.
html_text() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'; }
replacement() { sed -e 's/[\\&|]/\\&/g'; }
description=$(nfo_block "" | html_text | replacement)
figures=$(nfo_block "PHOTOSENSITIVITY WARNING" | sed -E 's/^[^.]*\.[[:space:]]+([[:upper:]])/\1/' | html_text | replacement)
[[ -n "$description" && -n "$figures" ]] || { echo "release/vorne.nfo: no description or warning found" >&2; false; }
sed -e "s|@DESCRIPTION@|$description|g" -e "s|@FLASH_FIGURES@|$figures|g" -e "s|@BASE@|$(echo "$base" | html_text | replacement)|g" \
  web/page/index.html >"$out/index.html"
cp web/page/*.js web/page/vorne.css web/page/favicon.svg "$out/"
cp "$build/vorne-show.js" "$build/vorne-show.wasm" "$out/"
rm -f "$out"/data/*
for f in data/*; do
  [[ "$(basename "$f")" == music.xm ]] && continue   # played as the soundtrack
  cp "$f" "$out/data/"
done

# What the page downloads, with sizes, for its progress.
entries=()
for f in "$out/vorne-show.js" "$out/vorne-show.wasm" "$out/soundtrack.ogg" "$out"/data/*; do
  entries+=("{\"path\": \"${f#"$out"/}\", \"bytes\": $(stat -c %s "$f")}")
done
(IFS=,; echo "[${entries[*]}]") >"$out/files.json"

# Compressed copies beside every file that compresses (not the Ogg or PNG
# pictures and sound, which are compressed already); the server sends them
# to browsers that accept them.
rm -f "$out"/*.gz "$out"/*.br "$out"/data/*.gz "$out"/data/*.br
for f in "$out"/*.{html,js,css,json,wasm,svg} "$out"/data/*; do
  gzip -9 -n -k "$f"
  brotli -q 11 -k "$f"
done

# The download as a browser gets it: every file the page fetches, the best
# copy of each.
raw=0 served=0
for f in "$out"/*.{html,js,css,json,wasm,svg,ogg} "$out"/data/*; do
  [[ "$f" == *.gz || "$f" == *.br ]] && continue
  size=$(stat -c %s "$f")
  best=$size
  [[ -f "$f.br" ]] && best=$(stat -c %s "$f.br")
  raw=$((raw + size))
  served=$((served + best))
done
echo "out/web: the page downloads $raw bytes, $served bytes as served compressed (brotli)"

if $serve; then
  exec node web/serve.mjs "$out" "$port"
fi

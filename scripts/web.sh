#!/usr/bin/env bash
# Builds VORNE for the browser into out/web/: the page, the program (Emscripten,
# WebAssembly and WebGL 2), its data and the soundtrack. With --serve, then
# serves out/web on 127.0.0.1 and prints the address.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=false
port=8032
for arg in "$@"; do
  case "$arg" in
    --serve) serve=true ;;
    --port=*) port="${arg#--port=}" ;;
    *) echo "usage: scripts/web.sh [--serve] [--port=N]" >&2; exit 2 ;;
  esac
done

step() { echo "== $1 =="; }
trap 'echo "scripts/web.sh: the step above failed" >&2' ERR

step "Packages"
scripts/setup.sh

# Debian's node does not search Debian's module folder, where emcc's
# optimiser finds its JavaScript parser.
export NODE_PATH=/usr/share/nodejs
out=out/web
build=build/web

step "Program (Emscripten)"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  emcmake cmake -S web -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target vorne-show gl-scenes -j "$(nproc)"

step "Soundtrack"
scripts/build.sh Release vorne-soundtrack >/dev/null
mkdir -p "$out/data"
soundtrack=build/release/web-soundtrack.wav
if [[ ! -f "$out/soundtrack.ogg" || data/music.xm -nt "$out/soundtrack.ogg" ||
      build/release/vorne-soundtrack -nt "$out/soundtrack.ogg" ]]; then
  build/release/vorne-soundtrack data/music.xm "$soundtrack"
  ffmpeg -loglevel error -y -i "$soundtrack" -c:a libvorbis -q:a 4 -f ogg "$out/soundtrack.ogg.part"
  mv "$out/soundtrack.ogg.part" "$out/soundtrack.ogg"
  rm -f "$soundtrack"
fi

step "Page and data"
cp web/page/index.html web/page/vorne.js web/page/vorne.css "$out/"
cp "$build/vorne-show.js" "$build/vorne-show.wasm" "$out/"
rm -f "$out"/data/*
names=()
for f in data/*; do
  name=$(basename "$f")
  [[ "$name" == music.xm ]] && continue   # played as the soundtrack
  cp "$f" "$out/data/"
  names+=("\"$name\"")
done
(IFS=,; echo "[${names[*]}]") > "$out/data/files.json"
echo "out/web: $(du -sb "$out" | cut -f1) bytes"

if $serve; then
  echo "Serving on http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out"
fi

#!/usr/bin/env bash
# Sets everything up, builds and runs every test under a virtual X server:
# once in the Release build, once more in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; then builds the fuzz targets and replays their
# corpus; then builds the show for the browser and tests it in headless
# Chromium and Firefox ESR against the Release build's pictures.
#   scripts/test.sh
source "$(dirname "$0")/lib/usage.sh" "$@"
set -Eeuo pipefail
trap 'echo "${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR
cd "$(dirname "$0")/.."
scripts/setup.sh

# -noreset: by default the X server resets whenever its last client leaves
# and drops the connections that arrive meanwhile, which test programs
# starting one after another would run into.
run_tests() {
  (cd "build/$1" &&
   xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
     ctest --output-on-failure -j "$(nproc)" --timeout 600)
}

# Each part runs even when one before it failed; the script fails at the
# end and names the parts that failed.
failed=()
echo "== Release build =="
{ scripts/build.sh Release && run_tests release; } || failed+=("Release build")

echo "== Sanitizer build =="
# Leak checking is off: the GL driver keeps its allocations until exit.
{ scripts/build.sh Sanitize && ASAN_OPTIONS=detect_leaks=0 run_tests sanitize; } || failed+=("sanitizer build")

echo "== Fuzz targets (replaying their corpus) =="
scripts/fuzz.sh || failed+=("fuzz targets")

echo "== Browser build and tests (Emscripten, headless Chromium and Firefox ESR) =="
# puppeteer-core drives Debian's Chromium and Firefox ESR; it downloads no browser.
{ scripts/web.sh &&
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node --test --test-concurrency=1); } ||
  failed+=("browser build and tests")

if ((${#failed[@]})); then
  printf 'test.sh: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Sets everything up, builds and runs every test under a virtual X server:
# once in the Release build, once more in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; then builds the fuzz targets and replays their
# corpus; then builds the show for the browser and tests it in headless
# Chromium against the Release build's pictures.
set -euo pipefail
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

echo "== Release build =="
scripts/build.sh Release
run_tests release

echo "== Sanitizer build =="
scripts/build.sh Sanitize
# Leak checking is off: the GL driver keeps its allocations until exit.
ASAN_OPTIONS=detect_leaks=0 run_tests sanitize

echo "== Fuzz targets (replaying their corpus) =="
scripts/fuzz.sh

echo "== Browser build and tests (Emscripten, headless Chromium) =="
scripts/web.sh
# puppeteer-core drives Debian's Chromium; it downloads no browser.
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node --test --test-concurrency=1)

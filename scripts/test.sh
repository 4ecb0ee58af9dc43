#!/usr/bin/env bash
# Sets everything up, builds and runs every test under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh Release
cd build/release
exec xvfb-run -a -s "-screen 0 1280x800x24" \
  ctest --output-on-failure -j "$(nproc)" --timeout 600

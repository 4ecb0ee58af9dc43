#!/usr/bin/env bash
# Sets everything up, builds in Release and plays the show.
# Options are passed through to the demo (for example -win, -nosound, -hires).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh Release
exec build/release/vorne "$@"

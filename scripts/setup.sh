#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Quiet and quick when everything is already there.
#   scripts/setup.sh
source "$(dirname "$0")/lib/usage.sh" "$@"
set -Eeuo pipefail
trap 'echo "${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR

packages=(
  g++ make cmake pkg-config
  freeglut3-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dri
  libopenmpt-dev libsdl2-dev libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libstb-dev libxmp-dev lib3ds-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool sox ffmpeg parallel strace git zip unzip python3
  emscripten chromium firefox-esr brotli
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The browser tests' driver comes from npm; a node installed from elsewhere
# brings its own npm, Debian's node needs Debian's.
if ! command -v npm >/dev/null; then
  echo "Installing: npm"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends npm >/dev/null
fi

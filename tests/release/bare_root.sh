#!/usr/bin/env bash
# Makes a root folder for chroot that holds the unpacked release folder and,
# from this machine, only what a stock system that meets the release's needs
# brings: the libraries the release leaves to the system, with their own
# dependencies; the OpenGL driver (Mesa's software one) with its
# dependencies; a shell for the launcher; empty folders where the X server's
# sockets and /proc are mounted (the loader finds the program's own folder,
# for its run path, through /proc). A library the release carries is never copied from the
# machine, so the program finds it in the release or not at all.
#   bare_root.sh RELEASE_FOLDER ROOT
set -Eeuo pipefail
trap 'echo "${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR
die() {
  echo "bare_root.sh: $*" >&2
  exit 1
}
(($# == 2)) || die "usage: bare_root.sh RELEASE_FOLDER ROOT"
release=$1
root=$2
[[ -d "$release" ]] || die "$release is not a folder"
name=$(basename "$release")
mkdir -p "$root/tmp/.X11-unix" "$root/proc"
cp -a "$release" "$root/$name"

carried() {
  [[ -e "$root/$name/lib/$1" ]]
}

# A file of this machine at the same path under the root: a hard link when
# the root lies on the same file system (the driver is large), else a copy.
copy() {
  local target=$root$1
  [[ -e "$target" ]] && return 0
  mkdir -p "$(dirname "$target")"
  ln "$(readlink -f "$1")" "$target" 2>/dev/null || cp -L "$1" "$target"
}

# Everything the loader resolves for a file here, except what the release
# carries: "name => path" lines and the loader itself.
copyDependencies() {
  local soname arrow path resolved
  resolved=$(ldd "$1") || die "ldd cannot list the libraries of $1"
  while read -r soname arrow path _; do
    if [[ "$arrow" == "=>" && "$path" == /* ]]; then
      carried "$soname" || copy "$path"
    elif [[ "$soname" == /* ]]; then
      copy "$soname"
    fi
  done <<<"$resolved"
}

# The loader's cache lists one line per library the machine holds, which can
# be far more than a pipe holds: it is read whole before it is searched.
cache=$(ldconfig -p) || die "ldconfig -p cannot list the loader's cache"
glxMesa=$(awk '$1 == "libGLX_mesa.so.0" && /x86-64/ { print $NF; exit }' <<<"$cache")
[[ -n "$glxMesa" ]] || die "Mesa's GLX library is not installed (not in ldconfig -p)"
driver=$(readlink -f "$(dirname "$glxMesa")")/dri/swrast_dri.so
[[ -e "$driver" ]] || die "$driver is missing"

for file in /bin/sh "$glxMesa" "$driver"; do
  copy "$file"
  copyDependencies "$file"
done
shopt -s nullglob
for file in "$root/$name/bin/vorne" "$root/$name"/lib/*; do
  copyDependencies "$file"
done

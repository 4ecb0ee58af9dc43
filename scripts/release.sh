#!/usr/bin/env bash
# Packs the show as viewers get it: out/vorne-<version>-linux-x86_64.tar.gz
# and the same files as .zip (the form party upload systems ask for) hold
# one folder with a launcher, an info file, a screenshot, the Release
# program, its data, and the shared libraries the program needs that a
# stock desktop distribution may lack. Unpacked anywhere, it plays without
# installing anything; the program finds the libraries beside it through
# its run path.
#   scripts/release.sh                    build (Release) and pack into out/
#   scripts/release.sh --build DIR        pack the program already built in
#                                         DIR (with its vorne-capture)
#   ... --out DIR                         write the archives into DIR instead
# Prints the archives' paths. The same build gives the same archives, byte
# for byte.
source "$(dirname "$0")/lib/usage.sh" "$@"
set -Eeuo pipefail
trap 'echo "${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR
cd "$(dirname "$0")/.."
source=$(pwd -P)
die() {
  echo "release.sh: $*" >&2
  exit 1
}

build=
out=out
while (($#)); do
  case $1 in
    --build) build=${2:?--build needs a directory}; shift 2 ;;
    --out) out=${2:?--out needs a directory}; shift 2 ;;
    *) echo "release.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
if [[ -z "$build" ]]; then
  scripts/build.sh Release vorne vorne-capture
  build=build/release
fi
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || die "no project version in $build"
name=vorne-$version-linux-x86_64

# Libraries every system that can play the show has, and which the archive
# must not replace: the C library and its loader, OpenGL and its dispatch
# (bound to the driver), X11's client libraries, the sound systems' client
# libraries (bound to their servers), and what the OpenGL driver itself
# depends on and would otherwise get in our version: libdrm and libgbm, and
# the C++ runtime, which Mesa's drivers need too.
system='^(ld-linux-x86-64|libc|libm|libdl|libpthread|librt|libresolv|libutil'
system+='|libGL|libGLX|libGLdispatch|libOpenGL|libEGL'
system+='|libX11|libX11-xcb|libxcb(-.*)?|libXext|libXau|libXdmcp|libXi|libXrandr|libXxf86vm'
system+='|libXfixes|libXrender|libXcursor|libXinerama|libXss|libxshmfence'
system+='|libasound|libpulse(-.*)?|libpulsecommon-.*'
system+='|libdrm|libgbm|libstdc\+\+|libgcc_s)\.so'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/$name
mkdir -p "$stage/lib"

# The files of data/ that the repository holds: in a git checkout the ones
# git tracks, so that nothing else lying there (a file being worked on, an
# editor's backup) is packed; in a tree without git (a source archive) every
# file in data/, and a note says so.
listAssets() {
  local top
  if command -v git >/dev/null && top=$(git -C "$source" rev-parse --show-toplevel 2>/dev/null) &&
     [[ "$top" == "$source" ]]; then
    git -C "$source" ls-files -z -- data
  else
    echo "release.sh: $source is not a git checkout: packing every file in data/" >&2
    (cd "$source" && find data -type f -print0)
  fi
}

# The program, stripped, whose run path ($ORIGIN/../lib, set when it is
# linked) leads to lib/, and what it reads at run time.
cmake --install "$build" --prefix "$stage" --component release --strip >/dev/null ||
  die "cannot install the program from $build"
listAssets >"$work/assets" || die "cannot list the files in data/"
count=0
while IFS= read -r -d '' file; do
  [[ -f "$source/$file" ]] || die "$file is tracked but missing (git checkout -- $file restores it)"
  mkdir -p "$stage/$(dirname "$file")"
  cp "$source/$file" "$stage/$file"
  count=$((count + 1))
done <"$work/assets"
((count > 0)) || die "no files in data/"
cp "$source/release/vorne" "$stage/vorne"
program=$stage/bin/vorne

needed() {
  objdump -p "$1" | awk '$1 == "NEEDED" { print $2 }'
}

# Where the loader finds each library of the program's whole tree here.
declare -A found
resolved=$(ldd "$build/vorne") || die "ldd cannot list the libraries of $build/vorne"
while read -r soname arrow path _; do
  [[ "$arrow" == "=>" && "$path" == /* ]] && found[$soname]=$path
done <<<"$resolved"

# Every library the program needs, directly or through another, except the
# system's; a system library's own dependencies are the system's business.
declare -A seen
queue=($(needed "$program"))
while ((${#queue[@]})); do
  soname=${queue[0]}
  queue=("${queue[@]:1}")
  [[ -n "${seen[$soname]:-}" ]] && continue
  seen[$soname]=1
  [[ "$soname" =~ $system ]] && continue
  path=${found[$soname]:-}
  [[ -n "$path" ]] || die "cannot find $soname"
  cp -L "$path" "$stage/lib/$soname"
  chmod 644 "$stage/lib/$soname"
  queue+=($(needed "$path"))
done

# The newest symbol versions of the C and C++ runtimes that anything in the
# archive asks for: the oldest runtimes it plays with.
newest() {
  objdump -T "$program" "$stage"/lib/* | grep -o "$1_[0-9.]*[0-9]" | sort -uV | tail -1
}
glibc=$(newest GLIBC)
sed -e "s/@VERSION@/$version/" -e "s/@GLIBC@/${glibc#GLIBC_}/" -e "s/@GLIBCXX@/$(newest GLIBCXX)/" \
  "$source/release/vorne.nfo" >"$stage/vorne.nfo"

# The screenshot that parties show beside an entry, drawn by this build's
# capture tool from the data being packed.
capture=$build/vorne-capture
[[ -x "$capture" ]] || die "no vorne-capture in $build to draw the screenshot with"
"$source/scripts/screenshot.sh" "$capture" "$stage" "$stage/vorne.png" || die "no screenshot"

# The same files in the same order with the same times, owners and modes
# every time, gzip without a time stamp, zip without the extra fields that
# hold owners and access times, its times in UTC: the same build gives the
# same bytes.
stamp=$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 0)
chmod -R u+rwX,go+rX,go-w "$stage"
find "$stage" -exec touch -h -d "@$stamp" {} +
archive=$out/$name.tar.gz
tar -C "$work" --sort=name --mtime="@$stamp" --owner=0 --group=0 --numeric-owner \
  -cf - "$name" | gzip -9n >"$archive.part"
mv "$archive.part" "$archive"
zipped=$out/$name.zip
rm -f "$zipped.part"
(cd "$work" && find "$name" | LC_ALL=C sort >"$work/names" &&
  TZ=UTC zip -X -9 -q "$zipped.part" -@ <"$work/names") || die "zip cannot pack $name"
mv "$zipped.part" "$zipped"
echo "$archive"
echo "$zipped"

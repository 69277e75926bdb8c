#!/usr/bin/env bash
# Cross-builds Tcl/Tk 8.6.13 for 64-bit Windows with mingw-w64 from the
# release archives and installs them into a cache folder outside the build
# tree. The folder's name carries the archives' checksums, so a second run
# with the same archives reuses it and a changed archive gets a fresh build.
#
# Usage: build-deps.sh [ARCHIVE_DIR]
#   ARCHIVE_DIR   folder with the archives and SHA256SUMS
#                 (default: $TIVORN_WIN_DEPS, else ../shared/third_party)
# Prints the prefix (bin/, lib/, include/) on its last line.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
archives=${1:-${TIVORN_WIN_DEPS:-$top/../shared/third_party}}
host=x86_64-w64-mingw32

if [ ! -f "$archives/SHA256SUMS" ]; then
  echo "build-deps: no SHA256SUMS in $archives" >&2
  exit 1
fi
archives=$(cd "$archives" && pwd)
(cd "$archives" && sha256sum --quiet -c SHA256SUMS) || {
  echo "build-deps: the archives in $archives do not match SHA256SUMS" >&2
  exit 1
}

key=$(sha256sum "$archives/SHA256SUMS" | cut -c1-16)
cache=${TIVORN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivorn}
prefix="$cache/win-deps/tcltk-8.6.13-$key"
# The licence terms travel with the DLLs (BSD-style terms ask for it); they
# are taken straight from the archives, also into a prefix built before.
install_licenses() {
  mkdir -p "$prefix/share/licenses"
  local name
  for name in tcl tk; do
    if [ ! -f "$prefix/share/licenses/$name.txt" ]; then
      tar -xzOf "$archives/${name}8.6.13-src.tar.gz" "${name}8.6.13/license.terms" \
        >"$prefix/share/licenses/$name.txt.part"
      mv "$prefix/share/licenses/$name.txt.part" "$prefix/share/licenses/$name.txt"
    fi
  done
}

# One build at a time per prefix: a second caller waits and then finds it done.
mkdir -p "$cache/win-deps"
exec 9>"$prefix.lock"
if ! flock -n 9; then
  echo "build-deps: waiting for another build of $prefix" >&2
  flock 9
fi

if [ -f "$prefix/.complete" ]; then
  install_licenses
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tivorn-win-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"
jobs=$(nproc 2>/dev/null || echo 2)

tar -xzf "$archives/tcl8.6.13-src.tar.gz" -C "$work"
tar -xzf "$archives/tk8.6.13-src.tar.gz" -C "$work"

echo "build-deps: building Tcl 8.6.13 for $host" >&2
(cd "$work/tcl8.6.13/win" &&
  ./configure --host=$host --prefix="$prefix" --enable-64bit --enable-threads >"$work/tcl.log" 2>&1 &&
  make -j"$jobs" >>"$work/tcl.log" 2>&1 &&
  make install >>"$work/tcl.log" 2>&1) || { tail -n 40 "$work/tcl.log" >&2; exit 1; }

echo "build-deps: building Tk 8.6.13 for $host" >&2
(cd "$work/tk8.6.13/win" &&
  ./configure --host=$host --prefix="$prefix" --enable-64bit --with-tcl="$work/tcl8.6.13/win" >"$work/tk.log" 2>&1 &&
  make -j"$jobs" >>"$work/tk.log" 2>&1 &&
  make install >>"$work/tk.log" 2>&1) || { tail -n 40 "$work/tk.log" >&2; exit 1; }

install_licenses
touch "$prefix/.complete"
echo "$prefix"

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
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=../tcltk-archives.sh
. "$here/../tcltk-archives.sh"
archives=${1:-${TIVORN_WIN_DEPS:-$top/../shared/third_party}}
host=x86_64-w64-mingw32

archives=$(tcltk_checked_archives "$archives")

key=$(tcltk_archives_key "$archives")
cache=${TIVORN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivorn}
prefix="$cache/win-deps/tcltk-8.6.13-$key"

# One build at a time per prefix: a second caller waits and then finds it done.
mkdir -p "$cache/win-deps"
exec 9>"$prefix.lock"
if ! flock -n 9; then
  echo "build-deps: waiting for another build of $prefix" >&2
  flock 9
fi

if [ -f "$prefix/.complete" ]; then
  tcltk_install_licenses "$archives" "$prefix"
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

tcltk_install_licenses "$archives" "$prefix"
touch "$prefix/.complete"
echo "$prefix"

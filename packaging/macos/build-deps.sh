#!/usr/bin/env bash
# Builds Tcl/Tk 8.6.13 for the Mac from the release archives: Aqua, for
# macOS 11.0 and later, universal (arm64 and x86_64), shared libraries, into
# a cache folder outside the clone. The folder's name carries the archives'
# checksums, so a second run with the same archives reuses it and a changed
# archive gets a fresh build. Both `make macos` (the bundle) and
# `make test-macos` use this Tcl/Tk, so the tests run against what the
# bundle carries.
#
# Usage: build-deps.sh [ARCHIVE_DIR]
#   ARCHIVE_DIR   folder with the archives and SHA256SUMS
#                 (default: $TIVORN_MAC_DEPS, else ../shared/third_party)
# Prints the prefix (lib/, include/, lib/pkgconfig) on its last line.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=../tcltk-archives.sh
. "$here/../tcltk-archives.sh"
archives=${1:-${TIVORN_MAC_DEPS:-$top/../shared/third_party}}
target=11.0
architectures=(arm64 x86_64)

archives=$(tcltk_checked_archives "$archives")

key=$(tcltk_archives_key "$archives")
cache=${TIVORN_CACHE:-$HOME/Library/Caches/tivorn}
prefix="$cache/tcltk-8.6.13-macos${target}-universal-$key"

# One build at a time per prefix: the Mac has no flock(1), but mkdir is
# atomic; a second caller waits until the first is done. A lock whose
# builder is gone (killed outright) is taken over.
mkdir -p "$cache"
lock="$prefix.lock"
until mkdir "$lock" 2>/dev/null; do
  holder=$(cat "$lock/pid" 2>/dev/null || true)
  if [ -n "$holder" ] && ! kill -0 "$holder" 2>/dev/null; then
    echo "build-deps: taking over the lock of a build that is gone ($holder)" >&2
    rm -rf "$lock"
    continue
  fi
  echo "build-deps: waiting for another build of $prefix ($lock)" >&2
  sleep 5
done
echo $$ >"$lock/pid"
work=""
cleanup() {
  if [ -n "$work" ]; then rm -rf "$work"; fi
  rm -rf "$lock"
}
trap cleanup EXIT

if [ -f "$prefix/.complete" ]; then
  tcltk_install_licenses "$archives" "$prefix"
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tivorn-mac-deps.XXXXXX")
rm -rf "$prefix"
mkdir -p "$prefix"
jobs=$(sysctl -n hw.ncpu 2>/dev/null || echo 2)

arch_flags=()
for arch in "${architectures[@]}"; do arch_flags+=(-arch "$arch"); done
# The deployment target goes to both the compiler and the linker; the
# environment variable covers the steps that see neither flag.
export MACOSX_DEPLOYMENT_TARGET=$target
export CFLAGS="${arch_flags[*]} -mmacosx-version-min=$target -O2"
export LDFLAGS="${arch_flags[*]} -mmacosx-version-min=$target"

tar -xzf "$archives/tcl8.6.13-src.tar.gz" -C "$work"
tar -xzf "$archives/tk8.6.13-src.tar.gz" -C "$work"

echo "build-deps: building Tcl 8.6.13 (macOS $target, ${architectures[*]})" >&2
(cd "$work/tcl8.6.13/unix" &&
  ./configure --prefix="$prefix" --enable-threads --enable-shared >"$work/tcl.log" 2>&1 &&
  make -j"$jobs" >>"$work/tcl.log" 2>&1 &&
  make install >>"$work/tcl.log" 2>&1) || { tail -n 40 "$work/tcl.log" >&2; exit 1; }

echo "build-deps: building Tk 8.6.13 with Aqua (macOS $target, ${architectures[*]})" >&2
(cd "$work/tk8.6.13/unix" &&
  ./configure --prefix="$prefix" --enable-threads --enable-shared --enable-aqua \
    --with-tcl="$work/tcl8.6.13/unix" >"$work/tk.log" 2>&1 &&
  make -j"$jobs" >>"$work/tk.log" 2>&1 &&
  make install >>"$work/tk.log" 2>&1) || { tail -n 40 "$work/tk.log" >&2; exit 1; }

# Every library must hold both architectures: a configure check that
# dropped one would otherwise show only on the other kind of Mac.
for library in "$prefix/lib/libtcl8.6.dylib" "$prefix/lib/libtk8.6.dylib"; do
  for arch in "${architectures[@]}"; do
    if ! lipo "$library" -verify_arch "$arch"; then
      echo "build-deps: $library lacks $arch" >&2
      exit 1
    fi
  done
done

tcltk_install_licenses "$archives" "$prefix"
touch "$prefix/.complete"
echo "$prefix"

#!/usr/bin/env bash
# Runs a Windows program of the tests from inside the unpacked zip, beside
# tivorn.exe, so that it uses the zip's own Tcl/Tk DLLs and script
# libraries as the program does. The zip is unpacked once per Wine prefix.
#
# Usage (under tests/wine/with-wine-prefix):
#   run-from-zip.sh ZIP EXE [ARG...]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: run-from-zip.sh ZIP EXE [ARG...]" >&2
  exit 2
fi
zip=$(realpath "$1")
exe=$2
shift 2
: "${WINEPREFIX:?run under tests/wine/with-wine-prefix}"

app="$WINEPREFIX/drive_c/Tivorn"
if [ ! -f "$app/tivorn.exe" ]; then
  mkdir -p "$app"
  (cd "$app" && cmake -E tar xf "$zip")
fi
name=$(basename "$exe")
cp "$exe" "$app/$name"
cd "$app"
exec wine "./$name" "$@"

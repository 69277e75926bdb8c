#!/usr/bin/env bash
# Pictures of the window of the Windows build under Wine: the zip is
# unpacked into the Wine prefix as a user would unpack it, the screenshots
# program is put beside tivorn.exe (so that it uses the zip's own Tcl/Tk
# DLLs and script libraries) and run through tests/tools/take-screenshots.
#
# Usage (under tests/wine/with-wine-prefix):
#   screenshots.sh ZIP SCREENSHOTS_EXE FOLDER
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: screenshots.sh ZIP SCREENSHOTS_EXE FOLDER" >&2
  exit 2
fi
zip=$(realpath "$1")
shooter=$2
folder=$3
: "${WINEPREFIX:?run under tests/wine/with-wine-prefix}"
here=$(cd "$(dirname "$0")" && pwd)

app="$WINEPREFIX/drive_c/Tivorn"
mkdir -p "$app"
(cd "$app" && cmake -E tar xf "$zip")
cp "$shooter" "$app/screenshots.exe"
"$here/../tools/take-screenshots" "$folder" wine "$app/screenshots.exe"

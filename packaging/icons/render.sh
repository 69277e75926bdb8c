#!/bin/sh
# Renders the hicolor PNGs and the Windows .ico from tivorn.svg. The results
# are committed, so a build never needs a renderer; run this after editing
# the SVG. Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
svg="$here/tivorn.svg"
sizes="16 24 32 48 64 128 256"
pngs=""
for n in $sizes; do
    dir="$here/hicolor/${n}x${n}/apps"
    mkdir -p "$dir"
    rsvg-convert --width "$n" --height "$n" --format png "$svg" --output "$dir/tivorn.png"
    pngs="$pngs $dir/tivorn.png"
done
# The 256 entry is stored as PNG inside the .ico (as Windows expects for
# that size); the smaller ones as plain bitmaps.
set --
for p in $pngs; do
    case "$p" in
        */256x256/*) set -- "$@" --raw="$p" ;;
        *) set -- "$@" "$p" ;;
    esac
done
icotool --create --output="$here/tivorn.ico" "$@"

#!/bin/sh
# Makes Tivorn.icns from the SVG the way the Mac build does (png2icns in
# place of iconutil) and checks that it holds every size from 16 to 1024.
# Usage: check_icns.sh <source root> <scratch folder>
set -eu
root=$1
work=$2
icns="$work/Tivorn.icns"
rm -rf "$work"
cmake -DSVG="$root/packaging/icons/tivorn.svg" -DICNS="$icns" -DWORK="$work/pictures" \
      -P "$root/packaging/macos/make-icns.cmake"
file "$icns" | grep -q 'Mac OS X icon' || { echo "not an icns file: $(file "$icns")"; exit 1; }
listing=$(icns2png -l "$icns")
for size in 16 32 48 128 256 512 1024; do
    echo "$listing" | grep -q " ${size}x${size} 32-bit icon" || {
        echo "no ${size}x${size} picture in $icns:"; echo "$listing"; exit 1; }
done
# The largest picture comes out again as a 1024 x 1024 PNG.
mkdir -p "$work/out"
icns2png -x -s 1024 -o "$work/out" "$icns" >/dev/null
file "$work/out/"*1024x1024* | grep -q 'PNG image data, 1024 x 1024' || {
    echo "1024 picture does not come out as a PNG"; exit 1; }
echo "$icns: sizes 16 to 1024"

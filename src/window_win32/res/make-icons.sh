#!/usr/bin/env bash
# Renders the two pictures into Windows icon files with a sharp image for each common size, so
# that a scaled screen gets its own pixels rather than a blown-up 16 x 16 image. The icons are
# kept beside their drawings; run this again after changing a drawing (needs ImageMagick with an
# SVG reader). The program's icon also holds the 64 and 256 px images of Explorer's large views,
# drawn by the Linux build's votamberlit_icons, which draws the same picture in code.
#   make-icons.sh [VOTAMBERLIT_ICONS]   (build/src/window/votamberlit_icons unless named)
set -euo pipefail
icons=$(realpath "${1:-$(dirname "${BASH_SOURCE[0]}")/../../../build/src/window/votamberlit_icons}")
cd "$(dirname "${BASH_SOURCE[0]}")"
for name in program start; do
  sizes=()
  for size in 16 20 24 32 48; do
    density=$((size * 72 / 16))
    convert -background none -density "$density" "$name.svg" -resize "${size}x${size}" \
      "PNG32:/tmp/vot-$name-$size.png"
    sizes+=("/tmp/vot-$name-$size.png")
  done
  if [ "$name" = program ]; then
    "$icons" 64=/tmp/vot-program-64.png 256=/tmp/vot-program-256.png
    sizes+=(PNG32:/tmp/vot-program-64.png PNG32:/tmp/vot-program-256.png)
  fi
  convert "${sizes[@]}" "$name.ico"
  rm -f /tmp/vot-"$name"-*.png
done

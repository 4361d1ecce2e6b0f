#!/usr/bin/env bash
# Renders the two pictures into Windows icon files with a sharp image for each common size, so
# that a scaled screen gets its own pixels rather than a blown-up 16 x 16 image. The icons are
# kept beside their drawings; run this again after changing a drawing (needs ImageMagick).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for name in program start; do
  sizes=()
  for size in 16 20 24 32 48; do
    density=$((size * 72 / 16))
    convert -background none -density "$density" "$name.svg" -resize "${size}x${size}" \
      "PNG32:/tmp/vot-$name-$size.png"
    sizes+=("/tmp/vot-$name-$size.png")
  done
  convert "${sizes[@]}" "$name.ico"
  rm -f "${sizes[@]}"
done

#!/usr/bin/env bash
# Recipe of the launcher's picture fixtures (ImageMagick; pixels given exactly in its text
# format, so every colour and alpha value is known to the tests).
#   straight32.png  4 x 2, 8-bit RGBA, straight alpha: premultiplication cases
#   rgb24.png       3 x 1, 8-bit RGB (no alpha): copied unchanged
#   solid-<c>.png   2 x 2, 8-bit RGB, one colour each: which state picture was drawn
set -euo pipefail
cd "$(dirname "$0")"

cat > /tmp/straight32.txt <<'PIX'
# ImageMagick pixel enumeration: 4,2,255,srgba
0,0: (200,100,50,128)
1,0: (255,255,255,0)
2,0: (10,20,30,255)
3,0: (255,128,1,1)
0,1: (9,9,9,0)
1,1: (254,253,252,254)
2,1: (100,150,200,51)
3,1: (17,34,51,170)
PIX
convert /tmp/straight32.txt -define png:color-type=6 -define png:bit-depth=8 PNG32:straight32.png

cat > /tmp/rgb24.txt <<'PIX'
# ImageMagick pixel enumeration: 3,1,255,srgb
0,0: (0,0,0)
1,0: (12,34,56)
2,0: (255,255,255)
PIX
convert /tmp/rgb24.txt -define png:color-type=2 -define png:bit-depth=8 PNG24:rgb24.png

for c in "red 255,0,0" "green 0,255,0" "blue 0,0,255" "grey 128,128,128"; do
  set -- $c
  convert -size 2x2 "xc:rgb($2)" -define png:color-type=2 -define png:bit-depth=8 "PNG24:solid-$1.png"
done
rm -f /tmp/straight32.txt /tmp/rgb24.txt

#!/usr/bin/env bash
# Draws the dialogs' pictures (ImageMagick 6). Run from this folder.
set -euo pipefail

# The settings button's gear: eight teeth round a ring, in the dark grey of
# the dialogs' texts, drawn four times over and scaled down for smooth edges.
gear=$(awk 'BEGIN {
    pi = atan2(0, -1)
    for (i = 0; i < 32; i++) {
        a = (i + 0.5) * pi / 16
        r = (int(i / 2) % 2 == 0) ? 30 : 22
        printf "%.2f,%.2f ", 32 + r * cos(a), 32 + r * sin(a)
    }
}')
convert -size 64x64 xc:none -fill '#3c3f45' -draw "polygon $gear" \
    \( -size 64x64 xc:none -fill black -draw 'circle 32,32 32,42' \) -compose DstOut -composite \
    -resize 16x16 settings.png

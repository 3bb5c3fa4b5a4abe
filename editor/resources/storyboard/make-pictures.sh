#!/usr/bin/env bash
# Draws the storyboard's pictures (ImageMagick 6). Run from this folder.
set -euo pipefail
FONT=DejaVu-Sans-Bold

# Badge of a clip with automatic corrections: a sparkle on a dark corner.
convert -size 22x22 xc:none -fill '#000000a0' -draw 'roundrectangle 0,0 21,21 4,4' \
    -fill '#ffd54a' -draw 'polygon 11,3 13,9 19,11 13,13 11,19 9,13 3,11 9,9' \
    -fill '#fff3c0' -draw 'circle 17,5 17,6.4' effect.png

# Badge of a clip whose speed is not 1: two chevrons.
convert -size 22x22 xc:none -fill '#000000a0' -draw 'roundrectangle 0,0 21,21 4,4' \
    -fill '#7fd4ff' -draw 'polygon 4,5 10,11 4,17 7,17 13,11 7,5' \
    -draw 'polygon 10,5 16,11 10,17 13,17 19,11 13,5' speed.png

# Transition marker between overlapping clips: two crossing triangles.
convert -size 24x24 xc:none -fill '#202226' -stroke '#e8e8e8' -strokewidth 1.5 \
    -draw 'roundrectangle 1,1 22,22 5,5' -stroke none \
    -fill '#4c9ef5' -draw 'polygon 5,6 12,12 5,18' \
    -fill '#f5a54c' -draw 'polygon 19,6 12,12 19,18' transition.png

# Behind the count of dragged clips.
convert -size 30x30 xc:none -fill '#ffd54a' -stroke '#202226' -strokewidth 2 \
    -draw 'circle 15,15 15,2' quantity.png

# The empty strip, in the source language.
convert -size 440x64 xc:none -fill none -stroke '#6b6f78' -strokewidth 2 \
    -draw 'roundrectangle 4,8 52,56 6,6' -fill '#6b6f78' -stroke none \
    -draw 'rectangle 10,14 15,19' -draw 'rectangle 10,45 15,50' \
    -draw 'rectangle 41,14 46,19' -draw 'rectangle 41,45 46,50' \
    -draw 'polygon 23,22 35,32 23,42' \
    -font "$FONT" -pointsize 15 -fill '#9a9ea8' \
    -annotate +66+38 'Drag and drop video files and pictures here' placeholder/currentLocale.png

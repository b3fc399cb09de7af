#!/usr/bin/env bash
# Draws Larkspan's own pictures with ImageMagick. The results are committed:
# run this only to change a picture.
#   manager/screens/ImageList/  report pictures, copied beside the program
#   manager/screens/pictures/   banner, buttons, step pictures, busy frames,
#                               check and expand glyphs (built into the program)
#   packaging/icons/            the desktop icon at 48 and 128 pixels, rendered
#                               with rsvg-convert from larkspan.svg, which is
#                               drawn by hand after the step picture computers.png
set -euo pipefail
cd "$(dirname "$0")/.."
list=manager/screens/ImageList
pics=manager/screens/pictures
mkdir -p "$list" "$pics"
# -strip and a fixed date keep the files byte-stable between runs.
im() { local dst="${@: -1}"; convert "${@:1:$#-1}" -strip -define png:exclude-chunks=date,time "PNG32:$dst"; }

BLUE='#2b6cb0'; DARK='#1a365d'; TEAL='#2c9aa8'; GREY='#8a96a3'; GREEN='#2f9e44'

# Report pictures, 32 x 32. The computer is drawn twice: alone, and for a
# failed log line with a red cross over its corner.
computer=(
  -fill "$GREY" -stroke '#4a5560' -strokewidth 1 -draw 'roundrectangle 3,4 28,22 2,2'
  -fill "$BLUE" -stroke none -draw 'rectangle 5,6 26,20'
  -fill '#5b9bd5' -draw 'polygon 5,6 18,6 5,16'
  -fill '#4a5560' -draw 'rectangle 13,23 18,26'
  -fill "$GREY" -stroke '#4a5560' -draw 'roundrectangle 8,26 23,29 1,1'
)
im -size 32x32 xc:none "${computer[@]}" "$list/Computer.png"
im -size 32x32 xc:none "${computer[@]}" \
  -fill '#d62f2f' -stroke '#8f1d1d' -strokewidth 1 -draw 'circle 22,21 22,12' \
  -stroke white -strokewidth 2.5 -draw 'line 18.5,17.5 25.5,24.5' -draw 'line 25.5,17.5 18.5,24.5' \
  "$list/Error.png"
im -size 32x32 xc:none \
  -fill '#3d7ec9' -stroke "$DARK" -strokewidth 1 -draw 'ellipse 16,31 12,11 180,360' \
  -fill '#f2c9a0' -stroke '#9c6b43' -draw 'circle 16,11 16,4' \
  -fill '#6b4226' -stroke none -draw 'ellipse 16,7 7,4 180,360' \
  "$list/User.png"
im -size 32x32 xc:none \
  -fill white -stroke '#4a5560' -strokewidth 1 -draw 'roundrectangle 3,5 28,27 2,2' \
  -fill "$TEAL" -stroke none -draw 'rectangle 4,6 27,10' \
  -fill white -draw 'circle 24,8 25,8' \
  -fill '#9aa5b1' -draw 'rectangle 7,14 20,15' -draw 'rectangle 7,18 24,19' -draw 'rectangle 7,22 16,23' \
  "$list/Process.png"
im -size 32x32 xc:none \
  -stroke '#4a5560' -strokewidth 2 -draw 'line 16,9 7,24' -draw 'line 16,9 25,24' -draw 'line 7,24 25,24' \
  -fill "$TEAL" -stroke "$DARK" -strokewidth 1 -draw 'circle 16,9 16,3' \
  -fill "$BLUE" -draw 'circle 7,24 7,19' -draw 'circle 25,24 25,19' \
  "$list/Network.png"

# Banner, 451 x 85.
im -size 451x85 gradient:"$DARK"-"$TEAL" -rotate -90 -resize '451x85!' \
  -fill 'rgba(255,255,255,0.08)' -draw 'circle 400,10 400,95' -draw 'circle 440,80 440,130' \
  -fill 'rgba(255,255,255,0.10)' -draw 'roundrectangle 372,22 432,62 4,4' \
  -fill 'rgba(255,255,255,0.25)' -draw 'rectangle 378,28 426,52' \
  -fill 'rgba(255,255,255,0.10)' -draw 'rectangle 396,63 408,67' \
  -font DejaVu-Sans -pointsize 13 -fill '#cfe8ee' -annotate +20+27 'Corvanta' \
  -font DejaVu-Sans-Bold -pointsize 28 -fill white -annotate +18+58 'Tessaline' \
  -font DejaVu-Sans -pointsize 11 -fill '#d9eef2' -annotate +20+75 'Every session of every terminal server, at a glance' \
  "$pics/banner.png"

# Button pictures.
im -size 24x24 xc:none -fill "$GREEN" -stroke '#1f6e2f' -strokewidth 1 -draw 'circle 12,12 12,1.5' \
  -fill white -stroke none -draw 'polygon 9,6 18,12 9,18' "$pics/start.png"
im -size 16x16 xc:none -fill none -stroke "$BLUE" -strokewidth 2 -draw 'arc 2,2 14,14 300,200' \
  -fill "$BLUE" -stroke none -draw 'polygon 12,0 15,6 9,6' "$pics/refresh.png"
# A gear: teeth are rotated bars around a ring.
im -size 20x20 xc:none -fill '#55606b' -stroke none \
  -draw 'translate 10,10 rotate 0 rectangle -2,-9 2,9' -draw 'translate 10,10 rotate 45 rectangle -2,-9 2,9' \
  -draw 'translate 10,10 rotate 90 rectangle -2,-9 2,9' -draw 'translate 10,10 rotate 135 rectangle -2,-9 2,9' \
  -draw 'circle 10,10 10,3' -fill '#f0f0f0' -draw 'circle 10,10 10,7' "$pics/configure.png"

# Step pictures, 96 x 96.
im -size 96x96 xc:none \
  -fill "$GREY" -stroke '#4a5560' -strokewidth 1.5 -draw 'roundrectangle 34,10 90,52 3,3' \
  -fill '#7fb2e5' -stroke none -draw 'rectangle 38,14 86,48' \
  -fill '#4a5560' -draw 'rectangle 58,53 66,59' -fill "$GREY" -draw 'roundrectangle 50,59 74,62 1,1' \
  -fill "$GREY" -stroke '#4a5560' -strokewidth 1.5 -draw 'roundrectangle 6,32 66,78 3,3' \
  -fill "$BLUE" -stroke none -draw 'rectangle 10,36 62,74' \
  -fill '#5b9bd5' -draw 'polygon 10,36 40,36 10,60' \
  -fill '#4a5560' -draw 'rectangle 32,79 40,85' -fill "$GREY" -stroke '#4a5560' -draw 'roundrectangle 22,85 50,89 1,1' \
  "$pics/computers.png"
im -size 96x96 xc:none \
  -fill '#3d7ec9' -stroke "$DARK" -strokewidth 1.5 -draw 'ellipse 38,92 30,28 180,360' \
  -fill '#f2c9a0' -stroke '#9c6b43' -draw 'circle 38,36 38,18' \
  -fill '#6b4226' -stroke none -draw 'ellipse 38,26 17,10 180,360' \
  -fill '#e0a800' -stroke '#8a6500' -strokewidth 1.5 -draw 'roundrectangle 62,56 90,82 3,3' \
  -fill none -stroke '#8a6500' -strokewidth 4 -draw 'arc 66,38 86,66 180,360' \
  -fill '#8a6500' -stroke none -draw 'circle 76,67 76,64' -draw 'rectangle 75,67 77,75' \
  "$pics/credentials.png"
im -size 96x96 xc:none \
  -fill "$GREY" -stroke '#4a5560' -strokewidth 1.5 -draw 'roundrectangle 6,14 74,62 3,3' \
  -fill "$BLUE" -stroke none -draw 'rectangle 10,18 70,58' \
  -fill '#5b9bd5' -draw 'polygon 10,18 44,18 10,46' \
  -fill '#4a5560' -draw 'rectangle 36,63 44,70' -fill "$GREY" -draw 'roundrectangle 26,70 54,74 1,1' \
  -fill '#55606b' -stroke none \
  -draw 'translate 68,66 rotate 0 rectangle -5,-24 5,24' -draw 'translate 68,66 rotate 45 rectangle -5,-24 5,24' \
  -draw 'translate 68,66 rotate 90 rectangle -5,-24 5,24' -draw 'translate 68,66 rotate 135 rectangle -5,-24 5,24' \
  -draw 'circle 68,66 68,47' -fill white -draw 'circle 68,66 68,58' \
  "$pics/configuration.png"

# Busy indicator: 12 frames of 24 x 24 side by side; a bright dot walks round.
frames=()
for f in $(seq 0 11); do
  draws=()
  for d in $(seq 0 11); do
    age=$(( (f - d + 12) % 12 ))
    # From the program's blue for the newest dot to a pale grey-blue.
    t=$(( age > 9 ? 9 : age ))
    r=$(( 43 + (200 - 43) * t / 9 )); g=$(( 108 + (212 - 108) * t / 9 )); b=$(( 176 + (226 - 176) * t / 9 ))
    x=$(awk -v d=$d 'BEGIN{printf "%.2f", 12 + 8.5*sin(d*3.14159265/6)}')
    y=$(awk -v d=$d 'BEGIN{printf "%.2f", 12 - 8.5*cos(d*3.14159265/6)}')
    rad=$(awk -v a=$age 'BEGIN{printf "%.2f", (a < 3 ? 2.6 - a*0.3 : 1.7)}')
    draws+=(-fill "rgb($r,$g,$b)" -draw "circle $x,$y $x,$(awk -v y=$y -v r=$rad 'BEGIN{print y-r}')")
  done
  im -size 24x24 xc:none -stroke none "${draws[@]}" "/tmp/larkspan-busy-$f.png"
  frames+=("/tmp/larkspan-busy-$f.png")
done
im "${frames[@]}" +append "$pics/busy.png"
rm -f "${frames[@]}"

# Report glyphs, 16 x 16 each: ticked box, empty box, expanded group, collapsed group.
im -size 16x16 xc:none -fill white -stroke '#4a5560' -draw 'roundrectangle 1,1 14,14 2,2' \
  -fill none -stroke "$GREEN" -strokewidth 2 -draw 'polyline 4,8 7,11 12,4' /tmp/larkspan-g0.png
im -size 16x16 xc:none -fill white -stroke '#4a5560' -draw 'roundrectangle 1,1 14,14 2,2' /tmp/larkspan-g1.png
im -size 16x16 xc:none -fill '#f7f7f7' -stroke '#7a8590' -draw 'rectangle 3,3 12,12' \
  -stroke '#2d3741' -draw 'line 5,8 10,8' /tmp/larkspan-g2.png
im -size 16x16 xc:none -fill '#f7f7f7' -stroke '#7a8590' -draw 'rectangle 3,3 12,12' \
  -stroke '#2d3741' -draw 'line 5,8 10,8' -draw 'line 8,5 8,10' /tmp/larkspan-g3.png
im /tmp/larkspan-g{0,1,2,3}.png +append "$pics/glyphs.png"
rm -f /tmp/larkspan-g{0,1,2,3}.png
# The desktop icon's sizes for the hicolor theme.
for size in 48 128; do
  rsvg-convert -w $size -h $size packaging/icons/larkspan.svg -o /tmp/larkspan-icon.png
  im /tmp/larkspan-icon.png "packaging/icons/larkspan-$size.png"
done
rm -f /tmp/larkspan-icon.png
echo "pictures written to $list, $pics and packaging/icons"

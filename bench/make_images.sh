#!/usr/bin/env bash
# Makes the benchmark inputs in DIR (they are large, so they are generated, not kept):
#   natural-4000x3000.gif             cloud-like plasma under a lighting gradient with fine
#                                     grain, quantised to 256 colours with dithering, the way a
#                                     photograph becomes a GIF
#   natural-4000x3000-interlaced.gif  the same picture, interlaced
#   natural-4000x3000-16.gif          the natural picture reduced to 16 colours (4-bit lines)
#   natural-4000x3000-2.gif           the natural picture reduced to 2 colours (1-bit lines)
#   noise-3000x2000.gif               random noise in 256 colours, the worst case for LZW
#   animation-640x480.gif             200 frames over a 640x480 screen, each with a local
#                                     table of its own and a transparent hole, in groups of
#                                     four: one fills the screen and stays, then 400x300 ones
#                                     at moving places restore what was under them (3), are
#                                     disposed to the background (2), and stay
#   small-320x200.gif                 a picture of the natural kind at 320x200 in 256 colours
#                                     (some 47 KB): what a conversion costs beyond decoding
#   natural-8000x8000.gif             the natural picture tiled to 8000x8000 by tile_gif,
#                                     which keeps its colour table and indices (ImageMagick's
#                                     resource policy refuses a picture of this size)
# All are GIF89a files from ImageMagick, made from fixed seeds, so every run makes the same
# bytes. Files already made by this version of the script are kept.
#   bench/make_images.sh DIR
# QW_TILE_GIF names the tile_gif program of the bench build (default DIR/../bench/tile_gif).
set -euo pipefail
dir=${1:?usage: bench/make_images.sh DIR}
# The real ImageMagick, not whatever `convert` the PATH offers.
im=${QW_IMAGEMAGICK:-/usr/bin/convert-im6.q16}
[ -x "$im" ] || { echo "make_images.sh: $im not found (package imagemagick)" >&2; exit 1; }
mkdir -p "$dir"
tile=${QW_TILE_GIF:-$dir/../bench/tile_gif}
[ -x "$tile" ] || { echo "make_images.sh: $tile not found (built with the bench)" >&2; exit 1; }

stamp="$dir/.made-by"
version=$(md5sum < "${BASH_SOURCE[0]}" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] &&
   [ -f "$dir/natural-4000x3000.gif" ] && [ -f "$dir/natural-4000x3000-interlaced.gif" ] &&
   [ -f "$dir/natural-4000x3000-16.gif" ] && [ -f "$dir/natural-4000x3000-2.gif" ] &&
   [ -f "$dir/noise-3000x2000.gif" ] && [ -f "$dir/animation-640x480.gif" ] &&
   [ -f "$dir/small-320x200.gif" ] && [ -f "$dir/natural-8000x8000.gif" ]; then
  exit 0
fi
rm -f "$stamp"

echo "making benchmark images in $dir"
"$im" -seed 7 -size 4000x3000 plasma:fractal -blur 0x2 \
  \( -size 4000x3000 gradient:'#f0e0c0-#404860' \) -compose multiply -composite \
  -seed 11 -attenuate 0.2 +noise Gaussian \
  -strip -colors 256 -interlace none "$dir/natural-4000x3000.tmp.gif"
"$im" "$dir/natural-4000x3000.tmp.gif" -interlace GIF "$dir/natural-4000x3000-interlaced.tmp.gif"
for colours in 16 2; do
  "$im" "$dir/natural-4000x3000.tmp.gif" -colors "$colours" "$dir/natural-4000x3000-$colours.tmp.gif"
done
"$im" -size 3000x2000 xc: -seed 5 +noise Random \
  -strip -colors 256 -interlace none "$dir/noise-3000x2000.tmp.gif"
# The animation's frames are crops of one plasma picture, tinted and grained per frame so
# that each frame is quantised to colours of its own.
"$im" -seed 3 -size 1280x960 plasma:fractal -blur 0x1 "$dir/animation-base.tmp.png"
frames=()
for i in $(seq 0 199); do
  w=400 h=300 x=$(((i * 37) % 240)) y=$(((i * 23) % 180))
  case $((i % 4)) in
    0) w=640 h=480 x=0 y=0 dispose=None ;;
    1) dispose=Previous ;;
    2) dispose=Background ;;
    3) dispose=None ;;
  esac
  cx=$(((i * 53) % w)) cy=$(((i * 31) % h))
  frames+=( \( "$dir/animation-base.tmp.png" -crop "${w}x${h}+$((i * 3))+$((i * 2))" +repage
    -modulate 100,100,$((60 + (i * 7) % 80)) -seed $((100 + i)) -attenuate 0.3 +noise Gaussian
    \( -size "${w}x${h}" xc:none -fill white -draw "circle $cx,$cy $((cx + 40)),$cy" \)
    -alpha set -compose DstOut -composite -colors 255
    -set page "640x480+$x+$y" -set dispose $dispose -set delay 4 \) )
done
"$im" "${frames[@]}" -strip -loop 0 "$dir/animation-640x480.tmp.gif"
rm -f "$dir/animation-base.tmp.png"

"$im" -seed 13 -size 320x200 plasma:fractal -blur 0x1 \
  \( -size 320x200 gradient:'#f0e0c0-#404860' \) -compose multiply -composite \
  -seed 17 -attenuate 0.2 +noise Gaussian \
  -strip -colors 256 -interlace none "$dir/small-320x200.tmp.gif"
"$tile" "$dir/natural-8000x8000.tmp.gif" "$dir/natural-4000x3000.tmp.gif" 8000 8000
mv "$dir/small-320x200.tmp.gif" "$dir/small-320x200.gif"
chmod 644 "$dir/natural-8000x8000.tmp.gif"  # giflib creates its files for their owner alone
mv "$dir/natural-8000x8000.tmp.gif" "$dir/natural-8000x8000.gif"

for f in natural-4000x3000 natural-4000x3000-interlaced natural-4000x3000-16 natural-4000x3000-2 \
         noise-3000x2000 animation-640x480; do
  mv "$dir/$f.tmp.gif" "$dir/$f.gif"
done
echo "$version" > "$stamp"

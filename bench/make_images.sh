#!/usr/bin/env bash
# Makes the benchmark inputs in DIR (they are large, so they are generated, not kept):
#   natural-4000x3000.gif             cloud-like plasma under a lighting gradient with fine
#                                     grain, quantised to 256 colours with dithering, the way a
#                                     photograph becomes a GIF
#   natural-4000x3000-interlaced.gif  the same picture, interlaced
#   noise-3000x2000.gif               random noise in 256 colours, the worst case for LZW
# All are single-image GIF89a files from ImageMagick, made from fixed seeds, so every run
# makes the same bytes. Files already made by this version of the script are kept.
#   bench/make_images.sh DIR
set -euo pipefail
dir=${1:?usage: bench/make_images.sh DIR}
# The real ImageMagick, not whatever `convert` the PATH offers.
im=${QW_IMAGEMAGICK:-/usr/bin/convert-im6.q16}
[ -x "$im" ] || { echo "make_images.sh: $im not found (package imagemagick)" >&2; exit 1; }
mkdir -p "$dir"

stamp="$dir/.made-by"
version=$(md5sum < "${BASH_SOURCE[0]}" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] &&
   [ -f "$dir/natural-4000x3000.gif" ] && [ -f "$dir/natural-4000x3000-interlaced.gif" ] &&
   [ -f "$dir/noise-3000x2000.gif" ]; then
  exit 0
fi
rm -f "$stamp"

echo "making benchmark images in $dir"
"$im" -seed 7 -size 4000x3000 plasma:fractal -blur 0x2 \
  \( -size 4000x3000 gradient:'#f0e0c0-#404860' \) -compose multiply -composite \
  -seed 11 -attenuate 0.2 +noise Gaussian \
  -strip -colors 256 -interlace none "$dir/natural-4000x3000.tmp.gif"
"$im" "$dir/natural-4000x3000.tmp.gif" -interlace GIF "$dir/natural-4000x3000-interlaced.tmp.gif"
"$im" -size 3000x2000 xc: -seed 5 +noise Random \
  -strip -colors 256 -interlace none "$dir/noise-3000x2000.tmp.gif"
for f in natural-4000x3000 natural-4000x3000-interlaced noise-3000x2000; do
  mv "$dir/$f.tmp.gif" "$dir/$f.gif"
done
echo "$version" > "$stamp"

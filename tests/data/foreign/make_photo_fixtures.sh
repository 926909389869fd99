#!/usr/bin/env bash
# Makes the orientation, colour and grid fixtures of webp/, avif/ and heif/ (see their READMEs).
# Run once by hand; the tests only read the results. Needs: webp (cwebp, webpmux, dwebp),
# libavif-bin (avifenc, avifdec), libheif-examples (heif-enc, heif-convert), imagemagick,
# liblcms2-utils (tificc), python3 (heif/make_grid_heic.py).
set -euo pipefail
cd "$(dirname "$0")"
here=$PWD
adobe=$here/../photo/profiles/AdobeRGB1998.icc
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The expected picture of a file with the Adobe RGB profile: the format's own decoder's samples
# (it ignores the profile), the profile assigned by ImageMagick and converted by Little CMS's tificc.
expected() {  # DECODED.png OUT.expected.png
  convert "$1" +profile '*' -profile "$adobe" -compress none "$tmp/assigned.tif"
  tificc "$tmp/assigned.tif" "$tmp/converted.tif" >/dev/null 2>&1
  convert "$tmp/converted.tif" -type TrueColor "$2"
}

# ---- Colour: a plasma picture with Adobe RGB (1998) embedded. ----
convert -size 48x32 -seed 9 plasma:fractal -depth 8 -type TrueColor "$tmp/plasma.png"
convert "$tmp/plasma.png" -profile "$adobe" "$tmp/plasma_adobe.png"            # assigned: an iCCP chunk
cwebp -quiet -lossless "$tmp/plasma.png" -o "$tmp/plasma.webp"
webpmux -set icc "$adobe" "$tmp/plasma.webp" -o webp/adobe.webp
dwebp -quiet webp/adobe.webp -o "$tmp/webp.png"
expected "$tmp/webp.png" webp/adobe.expected.png
avifenc -s 8 --min 10 --max 20 --ignore-exif --ignore-xmp --icc "$adobe" "$tmp/plasma.png" avif/adobe.avif >/dev/null
avifdec --codec dav1d --depth 8 avif/adobe.avif "$tmp/avif.png" >/dev/null
expected "$tmp/avif.png" avif/adobe.expected.png
heif-enc -q 80 "$tmp/plasma_adobe.png" -o heif/adobe.heic >/dev/null           # heif-enc keeps the iCCP profile
heif-convert heif/adobe.heic "$tmp/heif.png" >/dev/null
expected "$tmp/heif.png" heif/adobe.expected.png

# ---- Orientation: the container's irot beside an Exif Orientation that must not add to it. ----
# An Exif payload (a TIFF structure) whose IFD0 says Orientation 6.
printf 'II*\0\10\0\0\0\1\0\22\1\3\0\1\0\0\0\6\0\0\0\0\0\0\0' > "$tmp/exif6.tiff"
convert ../own/source_noise.ppm -crop 48x32+0+0 +repage "$tmp/photo.png"
avifenc -s 8 --min 10 --max 20 --ignore-xmp --exif "$tmp/exif6.tiff" --irot 3 "$tmp/photo.png" avif/irot3_exif6.avif >/dev/null

# ---- A grid of tiles as iPhones write them: 3 x 2 tiles of 64 x 64, the picture 180 x 120. ----
convert -size 192x128 -seed 5 plasma:fractal -depth 8 -type TrueColor "$tmp/grid.png"
tiles=()
for r in 0 1; do
  for c in 0 1 2; do
    convert "$tmp/grid.png" -crop 64x64+$((c * 64))+$((r * 64)) +repage "$tmp/t$r$c.png"
    heif-enc -q 60 "$tmp/t$r$c.png" -o "$tmp/t$r$c.heic" >/dev/null
    tiles+=("$tmp/t$r$c.heic")
  done
done
python3 heif/make_grid_heic.py 3 2 180 120 heif/grid.heic "${tiles[@]}"
# The same as a portrait photo: a quarter turn clockwise (irot 3) with an Exif Orientation 6
# saying so too; and irot 1 with imir 1 (EXIF's orientation 7, the transverse).
python3 heif/make_grid_heic.py --irot 3 --exif-orientation 6 3 2 180 120 heif/grid_o6.heic "${tiles[@]}"
python3 heif/make_grid_heic.py --irot 1 --imir 1 3 2 180 120 heif/grid_o7.heic "${tiles[@]}"

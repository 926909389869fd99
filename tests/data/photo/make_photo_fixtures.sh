#!/usr/bin/env bash
# Makes the photo fixtures of this folder (see README.md). Run once by hand; the tests only read
# the results. Needs: imagemagick, libimage-exiftool-perl, liblcms2-utils (jpgicc, tificc),
# colord-data, icc-profiles-free, libgs-common (ps_cmyk.icc).
set -euo pipefail
cd "$(dirname "$0")"
colord=/usr/share/color/icc/colord
free=/usr/share/color/icc
gs=/usr/share/color/icc/ghostscript
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# ---- Orientation: one picture with a distinct mark in three corners, stored eight ways. ----
mkdir -p orient
convert -size 40x24 xc:white -fill red -draw "rectangle 0,0 9,5" -fill lime -draw "rectangle 30,0 39,5" \
  -fill blue -draw "rectangle 30,18 39,23" -type TrueColor "$tmp/base.png"
convert "$tmp/base.png" -quality 100 -sampling-factor 1x1 "$tmp/base.jpg"
for o in 1 2 3 4 5 6 7 8; do
  cp "$tmp/base.jpg" "orient/o$o.jpg"
  exiftool -q -overwrite_original -n -Orientation=$o "orient/o$o.jpg"
  convert "orient/o$o.jpg" -auto-orient "orient/o$o.jpg.expected.png"
  cp "$tmp/base.png" "orient/o$o.png"
  exiftool -q -q -overwrite_original -n -Orientation=$o "orient/o$o.png"   # an eXIf chunk
  convert "$tmp/base.png" -type TrueColor -depth 8 -compress none "orient/o$o.tif"
  exiftool -q -overwrite_original -n -Orientation=$o "orient/o$o.tif"      # tag 274
  # The PNG and TIFF hold the same lossless samples; ImageMagick turns the TIFF by its tag.
  convert "orient/o$o.tif" -auto-orient "orient/o$o.expected.png"
done
# Values outside 1..8 mean no rotation: they read as o1.jpg.
for o in 0 9; do
  cp "$tmp/base.jpg" "orient/bad$o.jpg"
  exiftool -q -overwrite_original -n -Orientation=$o "orient/bad$o.jpg"
done

# ---- Colour: a photo-like picture with embedded profiles, and Little CMS's own conversions. ----
mkdir -p colour
convert -size 64x48 -seed 7 plasma:fractal -quality 92 "$tmp/plasma.jpg"
embed() { cp "$1" "$3"; exiftool -q -overwrite_original "-icc_profile<=$2" "$3"; }
for pair in "adobe:$colord/AdobeRGB1998.icc" "prophoto:$colord/ProPhotoRGB.icc" "widegamut:$colord/WideGamutRGB.icc"; do
  name=${pair%%:*}
  embed "$tmp/plasma.jpg" "${pair#*:}" "colour/$name.jpg"
  jpgicc -q 100 "colour/$name.jpg" "$tmp/$name.ref.jpg" >/dev/null 2>&1
  convert "$tmp/$name.ref.jpg" "colour/$name.expected.png"
done
# CMYK (Adobe-inverted, as ImageMagick writes it): with a profile through it, without one by the
# plain formula, which ImageMagick uses as well.
convert "$tmp/plasma.jpg" -colorspace CMYK -quality 95 colour/cmyk.jpg
embed colour/cmyk.jpg "$gs/ps_cmyk.icc" colour/cmyk_profile.jpg
jpgicc -q 100 colour/cmyk_profile.jpg "$tmp/cmyk.ref.jpg" >/dev/null 2>&1
convert "$tmp/cmyk.ref.jpg" colour/cmyk_profile.expected.png
convert colour/cmyk.jpg -colorspace sRGB colour/cmyk.expected.png
# Grey JPEG with a grey profile.
convert "$tmp/plasma.jpg" -colorspace Gray -quality 95 "$tmp/grey.jpg"
embed "$tmp/grey.jpg" "$free/Gray-CIE_L.icc" colour/grey.jpg
jpgicc -q 100 colour/grey.jpg "$tmp/grey.ref.jpg" >/dev/null 2>&1
convert "$tmp/grey.ref.jpg" -type TrueColor colour/grey.expected.png
# PNG (8 and 16 bits) and TIFF with ProPhoto RGB, against tificc on TIFFs of the same samples.
convert -size 64x48 -seed 9 plasma:fractal -depth 16 "$tmp/plasma16.tif"
convert "$tmp/plasma16.tif" -profile "$colord/ProPhotoRGB.icc" colour/prophoto16.png
convert "$tmp/plasma16.tif" -profile "$colord/ProPhotoRGB.icc" -compress none "$tmp/prophoto16.tif"
tificc "$tmp/prophoto16.tif" "$tmp/prophoto16.ref.tif" >/dev/null 2>&1
convert "$tmp/prophoto16.ref.tif" colour/prophoto16.expected.png
convert "$tmp/plasma16.tif" -depth 8 -profile "$colord/ProPhotoRGB.icc" -compress none colour/prophoto.tif
convert colour/prophoto.tif colour/prophoto8.png
tificc colour/prophoto.tif "$tmp/prophoto8.ref.tif" >/dev/null 2>&1
convert "$tmp/prophoto8.ref.tif" colour/prophoto8.expected.png
# Upside down and in Adobe RGB at once.
embed orient/o3.jpg "$colord/AdobeRGB1998.icc" colour/adobe_o3.jpg
# Every ICC profile the fixtures embed, for the display-profile test and as fuzzing seeds.
mkdir -p profiles
cp "$colord/AdobeRGB1998.icc" profiles/

#!/usr/bin/env bash
# CPU time (user + system) of `vistrel-cli info` (which decodes the whole picture as the viewer
# does) beside the library's own command-line decoder on the same 24-megapixel picture, made here
# from one photo-like source, runs interleaved so that a busy machine slows both alike. Prints
# medians and their ratio per format. The AVIF and HEIF decoders write raw YUV (y4m), so their
# figures leave out the colour conversion that ours includes; djxl writes a PPM file, both decode on
# two threads. The camera RAW row develops a 6000 x 4000 DNG (written by the fixtures' make_dng on
# libtiff) with the same LibRaw settings as `dcraw_emu -w -o 1`, which also writes its PPM.
#   bench/foreign/decode_vs_library.sh BUILD_DIR [RUNS] [FORMAT...]     (formats: tiff webp avif heif jxl raw)
# Needs: ImageMagick's convert, bc, and per format its tools (libtiff-tools; webp; libavif-bin;
# libheif-examples; libjxl-tools; gcc, libtiff-dev and libraw-bin).
set -euo pipefail
build=${1:?usage: decode_vs_library.sh BUILD_DIR [RUNS] [FORMAT...]}
runs=${2:-9}
shift 2 || shift $#
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(tiff webp avif heif jxl raw)
cli="$build/src/cli/vistrel-cli"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$tmp}

# Fractal colour with grain: entropy like a camera photo (the RAW row writes its own sensor data).
needs_photo=0
for format in "${formats[@]}"; do [ "$format" = raw ] || needs_photo=1; done
[ "$needs_photo" = 0 ] || convert -size 6000x4000 plasma:fractal -blur 0x1 -attenuate 0.5 +noise Gaussian -depth 8 "$tmp/photo.ppm"

cpu() {
  local TIMEFORMAT='%3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f\n", $1 + $2 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

compare() {  # name file reference-command...
  local name=$1 file=$2
  shift 2
  : > "$tmp/ours"; : > "$tmp/theirs"
  for _ in $(seq "$runs"); do
    cpu "$cli" info "$file" >> "$tmp/ours"
    cpu "$@" >> "$tmp/theirs"
  done
  local ours theirs
  ours=$(median < "$tmp/ours"); theirs=$(median < "$tmp/theirs")
  printf '%-22s vistrel-cli %6.3f s   %-14s %6.3f s   ratio %s\n' "$name" "$ours" "$(basename "$1")" "$theirs" \
    "$(echo "scale=3; $ours / $theirs" | bc)"
}

for format in "${formats[@]}"; do
  case $format in
    tiff)
      pnmtotiff -none "$tmp/photo.ppm" > "$tmp/plain.tif" 2>/dev/null
      tiffcp -c zip "$tmp/plain.tif" "$tmp/photo.tif"
      tiffcp -c packbits "$tmp/plain.tif" "$tmp/packbits.tif"
      tiffcp -c jpeg -r 16 "$tmp/plain.tif" "$tmp/jpeg.tif"
      compare "TIFF deflate" "$tmp/photo.tif" tiffcp -c none "$tmp/photo.tif" "$tmp/out.tif"
      compare "TIFF packbits" "$tmp/packbits.tif" tiffcp -c none "$tmp/packbits.tif" "$tmp/out.tif"
      compare "TIFF JPEG (to RGBA)" "$tmp/jpeg.tif" tiff2rgba -c none "$tmp/jpeg.tif" "$tmp/out.tif"
      ;;
    webp)
      cwebp -quiet -q 90 "$tmp/photo.ppm" -o "$tmp/lossy.webp" 2>/dev/null || convert "$tmp/photo.ppm" -quality 90 "$tmp/lossy.webp"
      compare "WebP lossy" "$tmp/lossy.webp" dwebp -quiet "$tmp/lossy.webp" -ppm -o "$tmp/out.ppm"
      ;;
    avif)
      convert "$tmp/photo.ppm" "$tmp/photo.png"
      avifenc -s 8 --min 20 --max 30 -j 2 "$tmp/photo.png" "$tmp/photo.avif" >/dev/null
      compare "AVIF 8-bit" "$tmp/photo.avif" avifdec --codec dav1d -j 2 "$tmp/photo.avif" "$tmp/out.y4m"
      ;;
    heif)
      convert "$tmp/photo.ppm" "$tmp/photo.png"
      heif-enc -q 80 "$tmp/photo.png" -o "$tmp/photo.heic" >/dev/null
      compare "HEIC 8-bit" "$tmp/photo.heic" heif-convert "$tmp/photo.heic" "$tmp/out.y4m"
      ;;
    jxl)
      cjxl "$tmp/photo.ppm" "$tmp/lossy.jxl" -d 1 -e 3 --num_threads=2 --quiet 2>/dev/null
      compare "JPEG XL lossy" "$tmp/lossy.jxl" djxl "$tmp/lossy.jxl" "$tmp/out.ppm" --num_threads=2 --quiet
      cjxl "$tmp/photo.ppm" "$tmp/lossless.jxl" -d 0 -e 2 --num_threads=2 --quiet 2>/dev/null
      compare "JPEG XL lossless" "$tmp/lossless.jxl" djxl "$tmp/lossless.jxl" "$tmp/out.ppm" --num_threads=2 --quiet
      ;;
    raw)
      root=$(cd "$(dirname "$0")/../.." && pwd)
      gcc -O2 -o "$tmp/make_dng" "$root/tests/data/foreign/raw/make_dng.c" -ltiff -lm
      "$tmp/make_dng" dng 6000 4000 1 "$tmp/photo.dng"
      compare "DNG 24 MP developed" "$tmp/photo.dng" dcraw_emu -w -o 1 -Z "$tmp/out.ppm" "$tmp/photo.dng"
      ;;
    *) echo "unknown format $format" >&2; exit 2 ;;
  esac
done

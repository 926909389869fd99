#!/bin/sh
# Loading speed of our TIFF (LZW, predictor 2) and PCX readers beside libtiff's tiffcp and
# ImageMagick, on 24-megapixel pictures made here. MB/s counts decoded 24-bit pixel bytes.
#   bench/own/compare.sh <build folder> [work folder]
set -eu
build=${1:?usage: compare.sh <build folder> [work folder]}
work=${2:-$(mktemp -d)}
bench="$build/bench/own/bench_own_readers"
convert=/usr/bin/convert
width=6000 height=4000
bytes=$((width * height * 3))

if [ ! -f "$work/big.tif" ]; then
  # A smooth picture with some fine detail, so that LZW compresses as on a photograph.
  "$convert" -size ${width}x${height} gradient:navy-orange \( -size ${width}x${height} xc: -seed 7 +noise Gaussian -colorspace gray \) \
    -compose blend -define compose:args=15 -composite -depth 8 "$work/big.ppm"
  "$convert" "$work/big.ppm" -compress none "$work/big_none.tif"
  tiffcp -c lzw:2 "$work/big_none.tif" "$work/big.tif"
  "$convert" "$work/big.ppm" "$work/big.pcx"
fi
ls -l "$work/big.tif" "$work/big.pcx"

# Seconds (with fractions) one command takes, best of three.
best_of_three() {
  best=""
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
rate() { echo "scale=1; $bytes / 1000000 / $1" | bc -l; }

echo "== ours (Google Benchmark)"
VISTREL_BENCH_TIFF="$work/big.tif" VISTREL_BENCH_PCX="$work/big.pcx" "$bench" --benchmark_counters_tabular=true

t=$(best_of_three tiffcp -c none "$work/big.tif" "$work/out.tif")
echo "tiffcp -c none (LZW decode + raw write):  $t s  $(rate "$t") MB/s"
t=$(best_of_three "$convert" "$work/big.tif" null:)
echo "ImageMagick convert big.tif null:         $t s  $(rate "$t") MB/s"
t=$(best_of_three "$convert" "$work/big.pcx" null:)
echo "ImageMagick convert big.pcx null:         $t s  $(rate "$t") MB/s"
rm -f "$work/out.tif"

#!/bin/bash
# Thumbnail export against vipsthumbnail (libvips-tools) and ImageMagick's mogrify: COUNT photos of
# 4000x3000 (12 megapixels) to 150x150 JPEG at quality 90, in one run of this script.
#   bench/thumbs/compare.sh [path/to/vistrel-cli] [runs] [count] [distinct]
# The corpus is made here, in a temporary folder: `distinct` (default 10) photo-like pictures
# (ImageMagick plasma, enlarged, with grain) saved as JPEG quality 90, each copied until there are
# `count` files (default 200); making every file distinct would take minutes of ImageMagick time
# and changes nothing for the decoders. Each tool gets the same files and an empty output folder;
# the figures are the best wall-clock and CPU (user + system) seconds of `runs` runs (default 3).
#   vistrel-cli thumbs --style 11 (plain) and --style 4 (the dialog's default, "Trace")
#   vipsthumbnail --size 150x150 -o OUT/tn_%s.jpg[Q=90]
#   mogrify -define jpeg:size=300x300 -thumbnail 150x150 -quality 90 -path OUT
# All three decode at a reduced DCT scale (libvips and ImageMagick through their JPEG shrink-on-load
# hints), so this compares whole pipelines: reading, decoding, scaling, encoding and writing.
set -euo pipefail

TOP=$(cd "$(dirname "$0")/../.." && pwd)
CLI=${1:-$TOP/build-test/src/cli/vistrel-cli}
RUNS=${2:-3}
COUNT=${3:-200}
DISTINCT=${4:-10}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for tool in vipsthumbnail mogrify convert bc; do
  command -v "$tool" > /dev/null || { echo "missing: $tool (apt-get install libvips-tools imagemagick bc)"; exit 1; }
done
[ -x "$CLI" ] || { echo "missing: $CLI (build the vistrel-cli target)"; exit 1; }

echo "making $COUNT photos of 4000x3000 ($DISTINCT distinct)..."
mkdir -p "$WORK/in"
for i in $(seq 1 "$DISTINCT"); do
  convert -size 1000x750 -seed "$i" plasma:fractal -resize '4000x3000!' -attenuate 0.4 +noise Gaussian \
    -quality 90 "$WORK/base$i.jpg"
done
for i in $(seq 1 "$COUNT"); do
  cp "$WORK/base$(( (i - 1) % DISTINCT + 1 )).jpg" "$WORK/in/photo$(printf %03d "$i").jpg"
done
files=("$WORK"/in/*.jpg)
echo "corpus: ${#files[@]} files, $(du -sh "$WORK/in" | cut -f1); processors: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"

source "$(dirname "$0")/../best_of_runs.sh"
# Each run starts with an empty output folder.
before_each_run() { rm -rf "$WORK/out"; mkdir -p "$WORK/out"; }

printf '%-28s %10s %10s %12s %8s\n' tool "wall s" "cpu s" "images/s" written
report() {
  local name=$1 wall cpu made
  shift
  read -r wall cpu < <(best_of_runs "$@")
  made=$(find "$WORK/out" -type f | wc -l)
  printf '%-28s %10.2f %10.2f %12.1f %8d\n' "$name" "$wall" "$cpu" "$(echo "${#files[@]} / $wall" | bc -l)" "$made"
}

report "vistrel-cli (plain)" "$CLI" thumbs --out "$WORK/out" --style 11 "${files[@]}"
report "vistrel-cli (Trace)" "$CLI" thumbs --out "$WORK/out" --style 4 "${files[@]}"
report "vistrel-cli (plain, 1 thread)" "$CLI" thumbs --out "$WORK/out" --style 11 --threads 1 "${files[@]}"
report "vipsthumbnail" vipsthumbnail --size 150x150 -o "$WORK/out/tn_%s.jpg[Q=90]" "${files[@]}"
report "mogrify -thumbnail" mogrify -path "$WORK/out" -define jpeg:size=300x300 -thumbnail 150x150 -quality 90 \
  "${files[@]}"

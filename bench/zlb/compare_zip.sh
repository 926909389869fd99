#!/bin/bash
# Image-library packing and extraction beside zip -9 and unzip, on a photo-heavy mixed set made
# here: generated JPEG photos (bench/make_photo_corpus.sh, CORPUS_MB, default 480) plus two large
# files of other kinds (an uncompressed BMP scan and a text log), so that one large source sits
# among many small ones. The runs of both sides are interleaved; medians of RUNS runs (default
# 3) and throughputs in MB/s of source bytes are printed with the machine's load. The library's
# bytes are checked to be the same on every run.
#   bench/zlb/compare_zip.sh BUILD_DIR [WORK_DIR] [RUNS]
set -euo pipefail
BUILD=${1:?build folder}
WORK=${2:-/tmp/vistrel-zlb-compare}
RUNS=${3:-3}
MB=${CORPUS_MB:-480}
CLI=$BUILD/src/cli/vistrel-cli
CORPUS=$WORK/corpus
mkdir -p "$WORK"
source "$(dirname "$0")/../median_of_runs.sh"
rm -f "$WORK"/*.times

sh "$(dirname "$0")/../make_photo_corpus.sh" "$WORK" "$CORPUS" "$MB"
if [ ! -f "$CORPUS/scan.bmp" ]; then
  convert -seed 7 -size 5000x3000 plasma:fractal -blur 0x2 "$CORPUS/scan.bmp"
  for i in $(seq 200000); do echo "$i $(( i * 7919 % 104729 )) frame ok"; done > "$CORPUS/capture.log"
fi
BYTES=$(find "$CORPUS" -type f ! -name .done -printf '%s\n' | awk '{s += $1} END {print s}')
FILES=("$CORPUS"/*.jpg "$CORPUS/scan.bmp" "$CORPUS/capture.log")
echo "set: ${#FILES[@]} files, $BYTES bytes"

# Sources and targets stay in the page cache: both sides read and write the same amounts.
before_each_run() { rm -rf "$WORK/out.iLib" "$WORK/out.zip" "$WORK/unpacked"; }

echo "before: $(machine_load)"
reference=""
for _ in $(seq "$RUNS"); do
  timed_run ours_pack "$CLI" ilib create "$WORK/out.iLib" "${FILES[@]}"
  sum=$(md5sum < "$WORK/out.iLib")
  if [ -n "$reference" ] && [ "$sum" != "$reference" ]; then echo "library bytes differ between runs" >&2; exit 1; fi
  reference=$sum
  cp "$WORK/out.iLib" "$WORK/keep.iLib"
  timed_run zip_pack zip -q -9 -j "$WORK/out.zip" "${FILES[@]}"
  cp "$WORK/out.zip" "$WORK/keep.zip"
  timed_run ours_extract "$CLI" ilib extract "$WORK/keep.iLib" "$WORK/unpacked"
  timed_run zip_extract unzip -q "$WORK/keep.zip" -d "$WORK/unpacked"
done
echo "after:  $(machine_load)"
ls -l "$WORK/keep.iLib" "$WORK/keep.zip"
echo "library md5 $reference"

printf '%-8s %10s %10s %10s %10s %10s %10s\n' step "ours wall" "ours cpu" "ours MB/s" "zip wall" "zip cpu" "zip MB/s"
for step in pack extract; do
  read -r ow oc < <(median_of "ours_$step")
  read -r zw zc < <(median_of "zip_$step")
  printf '%-8s %10.2f %10.2f %10.1f %10.2f %10.2f %10.1f\n' "$step" "$ow" "$oc" "$(echo "$BYTES / $ow / 1000000" | bc -l)" \
    "$zw" "$zc" "$(echo "$BYTES / $zw / 1000000" | bc -l)"
done

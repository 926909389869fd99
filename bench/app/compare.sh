#!/usr/bin/env bash
# Reference figures beside bench_viewer: `find` over a folder of 20,000 files and djpeg's decode
# of a 24-megapixel JPEG.   bench/app/compare.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/folder"
(cd "$tmp/folder" && for i in $(seq 0 19999); do : > "Picture $(( (i * 7919) % 20000 )).jpg"; done)
convert -size 6000x4000 gradient:red-blue -attenuate 0.3 +noise Gaussian -quality 90 "$tmp/photo.jpg"
echo "find over 20,000 files:"
TIMEFORMAT='  %3R s'
time (for i in 1 2 3 4 5 6 7 8 9 10; do find "$tmp/folder" -maxdepth 1 -type f > /dev/null; done; )
echo "  (ten runs)"
echo "djpeg of the 24-megapixel photo (ten runs):"
time (for i in 1 2 3 4 5 6 7 8 9 10; do djpeg -bmp "$tmp/photo.jpg" > /dev/null; done)
echo "bench_viewer on the same photo:"
VISTREL_BENCH_JPEG="$tmp/photo.jpg" "$build/bench/app/bench_viewer" --benchmark_filter='Load|Start'
"$build/bench/app/bench_viewer" --benchmark_filter=Scan

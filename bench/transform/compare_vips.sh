#!/bin/bash
# The resampler end to end beside libvips, Mitchell kernel, two threads on each side:
#   24 MP (6000x4000) to 1500x1000: vistrel-cli resize (BMP in and out) beside `vips reduce`;
#   24 MP to 12000x8000:            vistrel-cli resize (BMP in and out) beside `vips resize`;
# libvips reads and writes its own format (.v), which costs it next to nothing. The runs of the
# two sides are interleaved and the medians of RUNS runs (default 5) are printed, with the load
# of the machine before and after.
#   bench/transform/compare_vips.sh BUILD_DIR [RUNS]
set -euo pipefail
BUILD=${1:?build folder}
RUNS=${2:-5}
CLI=$BUILD/src/cli/vistrel-cli
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/../median_of_runs.sh"
export VIPS_CONCURRENCY=2

echo "making a 6000x4000 input..."
convert -size 6000x4000 -seed 1 gradient:'#204080-#e0c060' -attenuate 0.3 +noise Gaussian -depth 8 "$WORK/in.ppm"
convert "$WORK/in.ppm" "$WORK/in.bmp"
vips copy "$WORK/in.ppm" "$WORK/in.v"
rm "$WORK/in.ppm"

echo "before: $(machine_load)"
for _ in $(seq "$RUNS"); do
  timed_run ours_shrink "$CLI" resize "$WORK/in.bmp" "$WORK/out.bmp" 1500 1000 --filter MitchellFilter
  timed_run vips_shrink vips reduce "$WORK/in.v" "$WORK/out.v" 4 4 --kernel mitchell
  rm -f "$WORK/out.bmp" "$WORK/out.v"
  timed_run ours_enlarge "$CLI" resize "$WORK/in.bmp" "$WORK/out.bmp" 12000 8000 --filter MitchellFilter
  timed_run vips_enlarge vips resize "$WORK/in.v" "$WORK/out.v" 2 --kernel mitchell
  rm -f "$WORK/out.bmp" "$WORK/out.v"
done
echo "after:  $(machine_load)"

printf '%-22s %10s %10s %10s %10s %8s\n' case "ours wall" "ours cpu" "vips wall" "vips cpu" ratio
for c in shrink enlarge; do
  read -r ow oc < <(median_of "ours_$c")
  read -r vw vc < <(median_of "vips_$c")
  printf '%-22s %10.3f %10.3f %10.3f %10.3f %8.2f\n' "$c (median of $RUNS)" "$ow" "$oc" "$vw" "$vc" \
    "$(echo "$ow / $vw" | bc -l)"
done

#!/bin/bash
# Times ImageMagick's resize on the sizes bench_transform uses (6000x4000 to 1500x1000 and to
# 12000x8000, Mitchell and Lanczos), with one thread (MAGICK_THREAD_LIMIT=1) and with its default
# threads, and then runs our benchmark for the same cases.
#   bench/transform/compare.sh [path/to/bench_transform] [runs]
# ImageMagick's figures are the best of `runs` (default 3) minus the time to read the input and
# write nothing, so that both sides time the resampling only. Debian's policy limits ImageMagick
# to 256 MiB of memory, which would push the 12000x8000 result to a disk cache; a private policy
# with larger limits is used instead.
set -euo pipefail

BENCH=${1:-}
RUNS=${2:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

sed -e 's/name="memory" value="[^"]*"/name="memory" value="4GiB"/' \
    -e 's/name="map" value="[^"]*"/name="map" value="4GiB"/' \
    -e 's/name="disk" value="[^"]*"/name="disk" value="8GiB"/' \
    -e 's/name="area" value="[^"]*"/name="area" value="1GP"/' \
    /etc/ImageMagick-6/policy.xml > "$WORK/policy.xml"
export MAGICK_CONFIGURE_PATH=$WORK

echo "making a 6000x4000 input..."
convert -size 6000x4000 -seed 1 gradient:'#204080-#e0c060' -attenuate 0.3 +noise Gaussian -depth 8 "$WORK/in.mpc"

source "$(dirname "$0")/../best_of_runs.sh"

printf '%-10s %-10s %-8s %12s %12s\n' filter size threads "resize wall" "resize cpu"
for threads in 1 default; do
  if [ "$threads" = 1 ]; then export MAGICK_THREAD_LIMIT=1; else unset MAGICK_THREAD_LIMIT; fi
  read -r base_wall base_cpu < <(best_of_runs convert "$WORK/in.mpc" -depth 8 null:)
  for filter in Mitchell Lanczos; do
    for size in 1500x1000 12000x8000; do
      read -r wall cpu < <(best_of_runs convert "$WORK/in.mpc" -filter "$filter" -resize "$size!" -depth 8 null:)
      printf '%-10s %-10s %-8s %12.3f %12.3f\n' "$filter" "$size" "$threads" \
        "$(echo "$wall - $base_wall" | bc -l)" "$(echo "$cpu - $base_cpu" | bc -l)"
    done
  done
done

if [ -n "$BENCH" ]; then
  "$BENCH" --benchmark_filter=BM_Resample --benchmark_min_time=1
fi

#!/bin/bash
# CRC-32 of 500 MB of pictures by the image collection tool, beside reading the same files with
# `cat` to /dev/null. The files are incompressible (like JPEG data) and made here; a catalogue
# that matches none of them makes the run hash every file and copy nothing. Both sides run with
# the files in the page cache; the figures are the best of RUNS runs (default 5), wall clock and
# CPU (user + system).
#   bench/collect/compare.sh BUILD_DIR [RUNS]
set -euo pipefail
BUILD=${1:?build folder}
RUNS=${2:-5}
CLI=$BUILD/src/cli/vistrel-cli
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

mkdir "$WORK/pics"
for i in $(seq -w 0 99); do head -c 5242880 /dev/urandom > "$WORK/pics/photo$i.jpg"; done
echo 'nothing.jpg,1,00000000,none' > "$WORK/none.csv"
cat "$WORK"/pics/* > /dev/null

source "$(dirname "$0")/../best_of_runs.sh"

read -r cat_wall cat_cpu < <(best_of_runs sh -c "cat '$WORK'/pics/* > /dev/null")
read -r crc_wall crc_cpu < <(best_of_runs "$CLI" collect --root "$WORK/coll" "$WORK/none.csv" -- "$WORK"/pics/*)
printf '%-28s %8s %8s\n' "" "wall s" "cpu s"
printf '%-28s %8.3f %8.3f\n' "cat > /dev/null" "$cat_wall" "$cat_cpu"
printf '%-28s %8.3f %8.3f\n' "vistrel-cli collect (CRC)" "$crc_wall" "$crc_cpu"
awk -v a="$crc_wall" -v b="$cat_wall" 'BEGIN { printf "ratio (wall): %.2f\n", a / b }'
if [ -x "$BUILD/bench/collect/bench_collect" ]; then "$BUILD/bench/collect/bench_collect"; fi

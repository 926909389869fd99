#!/bin/bash
# Peak memory and time of vistrel-cli on a 24-megapixel bitmap (6000 x 4000, 24 bits: 72 MB of
# pixels) beside vistrel-cli-qt (the picture layer's route) and cp, measured by GNU time -v in one
# run: info, convert to BMP, resize to half and a flip. The goal is a peak of at most 1.3 times
# the decoded picture.
#   bench/cli/memory.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: memory.sh BUILD_DIR}
cli="$build/src/cli/vistrel-cli"
qt="$build/src/cli/vistrel-cli-qt"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/../median_of_runs.sh"  # machine_load
python3 - "$WORK/big.bmp" <<'PY'
import struct, sys
w, h = 6000, 4000
stride = (w * 3 + 3) // 4 * 4
with open(sys.argv[1], "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + stride * h, 0, 0, 54))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, stride * h, 0, 0, 0, 0))
    row = bytes((x * 7 + 13) & 0xFF for x in range(stride))
    for y in range(h):
        f.write(row[y % 3:] + row[:y % 3])
PY
picture_mb=$(( 6000 * 4000 * 3 / 1000000 ))
echo "$(machine_load); decoded picture ${picture_mb} MB"
measure() {
  local label=$1
  shift
  /usr/bin/time -v -o "$WORK/time" "$@" > /dev/null 2> "$WORK/err" || { cat "$WORK/err" >&2; echo "failed: $*" >&2; exit 1; }
  awk -v label="$label" -v mb="$picture_mb" '
    /Maximum resident set size/ { rss = $NF / 1000 }
    /Elapsed \(wall clock\)/ { n = split($NF, t, ":"); wall = t[n] + (n > 1 ? t[n - 1] * 60 : 0) }
    END { printf "%-34s %6.2f s  peak %6.0f MB  %4.2f x picture\n", label, wall, rss, rss / mb }' "$WORK/time"
}
measure "cp" cp "$WORK/big.bmp" "$WORK/copy.bmp"
for program in "$cli" "$qt"; do
  name=$(basename "$program")
  measure "$name info" "$program" info "$WORK/big.bmp"
  measure "$name convert to BMP" "$program" convert "$WORK/big.bmp" "$WORK/out-$name.bmp"
  measure "$name resize 3000x2000 to BMP" "$program" resize "$WORK/big.bmp" "$WORK/half.bmp" 3000 2000
  measure "$name transform --flip-h to BMP" "$program" transform "$WORK/big.bmp" "$WORK/flip.bmp" --flip-h
done
for program in "$cli" "$qt"; do
  cmp "$WORK/out-$(basename "$program").bmp" "$WORK/big.bmp" && echo "$(basename "$program") convert to BMP: the same bytes as the source"
done

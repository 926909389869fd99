#!/bin/bash
# vistrel-cli's start beside djpeg's: `vistrel-cli --help` against `djpeg -version` (the goal: at most
# three times as long), the same for vistrel-cli-qt (every command on the picture layer, as
# vistrel-cli was before it started without Qt), and `info` and `convert` of a small BMP through both.
# Timed by hyperfine in one run, medians compared.
#   bench/cli/startup.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: startup.sh BUILD_DIR}
cli="$build/src/cli/vistrel-cli"
qt="$build/src/cli/vistrel-cli-qt"
for program in "$cli" "$qt" /usr/bin/djpeg /usr/bin/hyperfine; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/../median_of_runs.sh"  # machine_load
cp "$(dirname "$0")/../../tests/data/bmp/bmp24.bmp" "$WORK/small.bmp"

hyperfine --shell=none --warmup 20 --runs "${RUNS:-300}" --export-json "$WORK/times.json" \
  "djpeg -version" \
  "$cli --help" \
  "$qt --help" \
  "$cli info $WORK/small.bmp" \
  "$qt info $WORK/small.bmp" \
  "$cli convert $WORK/small.bmp $WORK/out.png" \
  "$qt convert $WORK/small.bmp $WORK/out.png" > /dev/null

echo "$(machine_load)"
python3 - "$WORK/times.json" "$build" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
for r in results:
    name = r["command"].replace(sys.argv[2] + "/src/cli/", "").split(" /tmp")[0]
    print(f"{name:28s} median {r['median'] * 1000:7.2f} ms  mean {r['mean'] * 1000:7.2f} ms  "
          f"{r['median'] / base:5.2f} x djpeg -version")
PY

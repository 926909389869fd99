#!/bin/bash
# vistrel-cli's start beside djpeg's: `vistrel-cli --help` against `djpeg -version` (the goal: at most
# three times as long), the same for vistrel-cli-qt (every command on the picture layer, as
# vistrel-cli was before it started without Qt), and `info` and `convert` of a small BMP through both.
# Timed by hyperfine in one run (wall and user + system time), medians compared.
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

# Rounds of a few runs each, so that a change of load on a shared machine hits every command alike;
# the wall medians are taken over the runs of all rounds, the cpu (user + system) over the rounds' means.
for round in $(seq "${ROUNDS:-15}"); do
  hyperfine --shell=none --warmup 3 --runs "${RUNS:-20}" --export-json "$WORK/round$round.json" \
    "djpeg -version" \
    "$cli --help" \
    "$qt --help" \
    "$cli info $WORK/small.bmp" \
    "$qt info $WORK/small.bmp" \
    "$cli convert $WORK/small.bmp $WORK/out.png" \
    "$qt convert $WORK/small.bmp $WORK/out.png" > /dev/null 2>&1
done

echo "$(machine_load)"
python3 - "$build" "$WORK"/round*.json <<'PY'
import json, statistics, sys
runs, cpu = {}, {}
for path in sys.argv[2:]:
    for r in json.load(open(path))["results"]:
        name = r["command"].replace(sys.argv[1] + "/src/cli/", "").split(" /tmp")[0]
        runs.setdefault(name, []).extend(r["times"])
        cpu.setdefault(name, []).append(r["user"] + r["system"])  # a mean per round
base = statistics.median(runs["djpeg -version"])
base_cpu = statistics.median(cpu["djpeg -version"])
for name in runs:
    wall = statistics.median(runs[name])
    c = statistics.median(cpu[name])
    print(f"{name:24s} wall median {wall * 1000:7.2f} ms ({wall / base:6.2f} x djpeg)  "
          f"cpu {c * 1000:6.2f} ms ({c / base_cpu:6.2f} x djpeg)  {len(runs[name])} runs")
PY

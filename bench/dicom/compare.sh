#!/bin/bash
# Times our reader against dcmtk on the same 4096 x 4096 16-bit file:
#   bench_dicom         ReadDicomFile (read, list, scale to 8 bits, make the bitmap)
#   dcmdump +W DIR      read the file and write its pixel data to DIR
# usage: bench/dicom/compare.sh BUILD_DIR [RUNS]
set -eu
build=${1:?usage: compare.sh BUILD_DIR [RUNS]}
runs=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/bench_4096x4096_16bit.dicom"

VISTREL_BENCH_DICOM="$file" "$build/bench/dicom/bench_dicom" --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true
dcmdump -q "$file" > /dev/null  # the generated file must be valid for dcmtk too

mkdir "$work/raw"
# Wall time and CPU time (user + system) over all runs; on a busy machine compare the CPU column
# with the CPU column of bench_dicom.
TIMEFORMAT="dcmdump +W: $runs runs: real %R s, user %U s, sys %S s (divide by $runs for one run)"
time {
  i=0
  while [ "$i" -lt "$runs" ]; do
    dcmdump -q +W "$work/raw" "$file" > /dev/null
    i=$((i + 1))
  done
}

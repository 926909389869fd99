#!/bin/bash
# Times the reading of one 512 x 512 16-bit frame, JPEG lossless and JPEG 2000 lossless, against
# the tools that decompress the same files in the same run:
#   bench_dicom (BM_ReadJpegLossless512, BM_ReadJpeg2000Lossless512): ReadDicomFile, the whole
#       read with GDCM's decode (in a process of its own), the pixel meaning and the bitmap; the
#       cpu_ms counter is the CPU time per read of both processes
#   dcmdjpeg IN OUT, gdcmconv --raw IN OUT: a process that reads, decodes and writes the file;
#       best CPU time (user + system) of RUNS runs, start-up included
#   vistrel-cli dicom FILE: our whole process the same way (start-up, listing, decode, bitmap)
# usage: bench/dicom/compare_compressed.sh BUILD_DIR [RUNS]
set -eu
build=${1:?usage: compare_compressed.sh BUILD_DIR [RUNS]}
RUNS=${2:-10}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "$0")/../best_of_runs.sh"

# A CT-like slice: smooth rings and a ramp with noise in 12 bits, so that the coders have
# something real to do.
python3 - "$WORK/ct.raw" <<'PY'
import math, random, struct, sys
random.seed(25)
out = bytearray()
for y in range(512):
    for x in range(512):
        r = math.hypot(x - 256, y - 256)
        v = 1024 + 800 * math.cos(r / 12.0) * math.exp(-r / 300.0) + 2 * x + random.randint(-20, 20)
        out += struct.pack('<H', max(0, min(4095, int(v))))
open(sys.argv[1], 'wb').write(out)
PY
cat > "$WORK/ct.dump" <<DUMP
(0008,0016) UI =CTImageStorage
(0008,0018) UI [1.2.826.0.1.3680043.2.1143.25.99]
(0028,0002) US 1
(0028,0004) CS [MONOCHROME2]
(0028,0010) US 512
(0028,0011) US 512
(0028,0100) US 16
(0028,0101) US 12
(0028,0102) US 11
(0028,0103) US 0
(7fe0,0010) OW =$WORK/ct.raw
DUMP
dump2dcm +te "$WORK/ct.dump" "$WORK/ct.dcm"
dcmcjpeg +e1 "$WORK/ct.dcm" "$WORK/jpeg_lossless.dcm"
gdcmconv --j2k "$WORK/ct.dcm" "$WORK/j2k.dcm"
ls -l "$WORK"/jpeg_lossless.dcm "$WORK"/j2k.dcm | awk '{print $5, $9}'

VISTREL_BENCH_DICOM_JPEG_LOSSLESS="$WORK/jpeg_lossless.dcm" VISTREL_BENCH_DICOM_J2K="$WORK/j2k.dcm" \
  "$build/bench/dicom/bench_dicom" --benchmark_filter='512' --benchmark_repetitions="$RUNS" \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'Benchmark|_mean|_median'

# GNU time counts in hundredths of a second, so each timed run is 10 processes one after another.
ten() { for _ in 1 2 3 4 5 6 7 8 9 10; do "$@" > /dev/null 2>&1; done; }
export -f ten
timed() {  # timed LABEL CMD...: CPU and wall time of one process, best of RUNS runs of ten
  local label=$1 wall cpu
  shift
  read -r wall cpu < <(best_of_runs bash -c 'ten "$@"' _ "$@")
  awk -v l="$label" -v w="$wall" -v c="$cpu" 'BEGIN { printf "%-36s wall %.1f ms, cpu %.1f ms per process\n", l, w * 100, c * 100 }'
}
timed "dcmdjpeg (JPEG lossless)" dcmdjpeg "$WORK/jpeg_lossless.dcm" "$WORK/out1.dcm"
timed "gdcmconv --raw (JPEG lossless)" gdcmconv --raw "$WORK/jpeg_lossless.dcm" "$WORK/out2.dcm"
timed "vistrel-cli dicom (JPEG lossless)" "$build/src/cli/vistrel-cli" dicom "$WORK/jpeg_lossless.dcm"
timed "gdcmconv --raw (JPEG 2000)" gdcmconv --raw "$WORK/j2k.dcm" "$WORK/out3.dcm"
timed "vistrel-cli dicom (JPEG 2000)" "$build/src/cli/vistrel-cli" dicom "$WORK/j2k.dcm"

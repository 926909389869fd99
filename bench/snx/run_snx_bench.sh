#!/bin/sh
# Exportable-set benchmark: builds a corpus of generated JPEG photos (CORPUS_MB, default 500), then
# compares vistrel-cli snx create with zip -9 and snx extract with unzip on the same files, with
# wall time and peak resident size of each, and runs bench_snx (one thread against all).
#   bench/snx/run_snx_bench.sh BUILD_DIR [WORK_DIR]
set -eu
BUILD=${1:?build folder}
WORK=${2:-/tmp/vistrel-snx-bench}
MB=${CORPUS_MB:-500}
CORPUS=$WORK/corpus
CLI=$BUILD/src/cli/vistrel-cli
mkdir -p "$WORK"
sh "$(dirname "$0")/../make_photo_corpus.sh" "$WORK" "$CORPUS" "$MB"

# Prints "seconds peak-KB" of a command; its output is discarded.
measure() { /usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -1; }
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

cat "$CORPUS"/*.jpg > /dev/null  # the same warm cache for every run
rm -f "$WORK/corpus.zip" "$WORK/corpus.snx"
set -- $(cd "$WORK" && measure zip -q -9 -r corpus.zip corpus); zip_s=$1; zip_kb=$2
set -- $(XDG_RUNTIME_DIR=$WORK measure "$CLI" snx create "$WORK/corpus.snx" "$CORPUS/*.jpg"); snx_s=$1; snx_kb=$2
echo "Backup:  zip -9 ${zip_s} s (${zip_kb} KB peak)   snx create ${snx_s} s (${snx_kb} KB peak)   zip/snx time $(ratio "$zip_s" "$snx_s")"

rm -rf "$WORK/unzipped" "$WORK/extracted"
set -- $(measure unzip -q "$WORK/corpus.zip" -d "$WORK/unzipped"); unzip_s=$1; unzip_kb=$2
mkdir -p "$WORK/extracted"
set -- $(XDG_RUNTIME_DIR=$WORK measure "$CLI" snx extract "$WORK/corpus.snx" "$WORK/extracted"); ext_s=$1; ext_kb=$2
echo "Restore: unzip ${unzip_s} s (${unzip_kb} KB peak)   snx extract ${ext_s} s (${ext_kb} KB peak)   unzip/snx time $(ratio "$unzip_s" "$ext_s")"
diff -r "$CORPUS" "$WORK/extracted" -x .done >/dev/null && echo "extracted files equal the corpus"
ls -l "$WORK/corpus.zip" "$WORK/corpus.snx"
rm -rf "$WORK/unzipped" "$WORK/extracted"

if [ -x "$BUILD/bench/snx/bench_snx" ]; then
  VISTREL_SNX_CORPUS=$CORPUS VISTREL_SNX_WORK=$WORK "$BUILD/bench/snx/bench_snx"
  rm -rf "$WORK/restored" "$WORK/bench.snx"
fi

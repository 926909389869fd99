#!/bin/sh
# Image-library benchmark: builds a corpus of generated JPEG photos (CORPUS_MB, default 200),
# then times bench_zlb against zip -9 -r, unzip and cat + CRC on the same files.
#   bench/zlb/run_zlb_bench.sh BUILD_DIR [WORK_DIR]
set -eu
BUILD=${1:?build folder}
WORK=${2:-/tmp/vistrel-zlb-bench}
MB=${CORPUS_MB:-200}
CORPUS=$WORK/corpus
mkdir -p "$WORK"
sh "$(dirname "$0")/../make_photo_corpus.sh" "$WORK" "$CORPUS" "$MB"

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }

rm -f "$WORK/corpus.zip"
echo "zip -9 -r:  $(cd "$WORK" && seconds zip -q -9 -r corpus.zip corpus) s"
rm -rf "$WORK/unzipped"
echo "unzip:      $(seconds unzip -q "$WORK/corpus.zip" -d "$WORK/unzipped") s"
rm -rf "$WORK/unzipped"

rm -f "$WORK/corpus.iLib"
VISTREL_ZLB_CORPUS=$CORPUS VISTREL_ZLB_WORK=$WORK "$BUILD/bench/zlb/bench_zlb"
echo "cat > /dev/null of the library: $(seconds sh -c "cat '$WORK/corpus.iLib' > /dev/null") s"
ls -l "$WORK/corpus.zip" "$WORK/corpus.iLib"

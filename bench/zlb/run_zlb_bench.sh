#!/bin/sh
# Image-library benchmark: builds a corpus of generated JPEG photos (CORPUS_MB, default 200),
# then times bench_zlb against zip -9 -r, unzip and cat + CRC on the same files.
#   bench/zlb/run_zlb_bench.sh BUILD_DIR [WORK_DIR]
set -eu
BUILD=${1:?build folder}
WORK=${2:-/tmp/vistrel-zlb-bench}
MB=${CORPUS_MB:-200}
CORPUS=$WORK/corpus
mkdir -p "$CORPUS"

if [ ! -f "$CORPUS/.done" ]; then
  # Four fractal bases with noise (photo-like entropy), encoded at several JPEG qualities, then
  # lossless jpegtran transforms of those until the corpus reaches its size.
  i=0
  for b in 1 2 3 4; do
    convert -seed $b -size 2400x1600 plasma:fractal -attenuate 0.4 +noise Gaussian "$WORK/base.ppm"
    for q in 86 90 93 96; do
      cjpeg -quality $q "$WORK/base.ppm" > "$WORK/q$b-$q.jpg"
    done
  done
  rm -f "$WORK/base.ppm"
  while [ "$(du -sm "$CORPUS" | cut -f1)" -lt "$MB" ]; do
    for src in "$WORK"/q*.jpg; do
      case $((i % 6)) in
        0) t="-flip horizontal" ;; 1) t="-flip vertical" ;; 2) t="-rotate 90" ;;
        3) t="-rotate 180" ;; 4) t="-rotate 270" ;; *) t="-transpose" ;;
      esac
      jpegtran -copy none $t -crop 1440x1376+$((i % 7 * 16))+$((i % 5 * 16)) "$src" > "$CORPUS/photo$(printf %04d $i).jpg"
      i=$((i + 1))
    done
  done
  rm -f "$WORK"/q*.jpg
  touch "$CORPUS/.done"
fi
echo "corpus: $(ls "$CORPUS" | wc -l) files, $(du -sm "$CORPUS" | cut -f1) MB"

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

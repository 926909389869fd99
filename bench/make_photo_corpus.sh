#!/bin/sh
# Makes a corpus of photo-like JPEG files for the container benchmarks, once per folder: four
# fractal bases with noise (photo-like entropy), encoded at several JPEG qualities, then lossless
# jpegtran transforms of those until the corpus reaches MB megabytes.
#   bench/make_photo_corpus.sh WORK_DIR CORPUS_DIR MB
# Needs ImageMagick's convert, cjpeg and jpegtran (libjpeg-turbo-progs).
set -eu
WORK=${1:?work folder}
CORPUS=${2:?corpus folder}
MB=${3:?size in MB}
mkdir -p "$CORPUS"
if [ ! -f "$CORPUS/.done" ]; then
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

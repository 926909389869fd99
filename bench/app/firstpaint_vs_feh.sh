#!/usr/bin/env bash
# Milliseconds from starting the viewer with a photo on its command line to the picture on the
# screen, beside feh on the same file in the same run (runs interleaved, on a private Xvfb
# display). firstpaint.c starts a program and waits for a pixel of its window to show the colour
# of the solid block in the photo's middle. The photo: a 24-megapixel JPEG (jpg) or lossy WebP
# (webp), or a 12-megapixel HEIC (heic; 4032 x 3024, heif-enc -q 80), also with a 320-pixel
# embedded thumbnail as phones write them (heic-thumb), which the quick paint may take instead.
#   bench/app/firstpaint_vs_feh.sh BUILD_DIR [RUNS] [jpg|webp|heic|heic-thumb]
# Needs: Xvfb (xvfb), feh, a C compiler and Xlib headers (libx11-dev), ImageMagick's convert, bc;
# cwebp (webp) or heif-enc (libheif-examples) for those formats.
set -euo pipefail
build=${1:?usage: firstpaint_vs_feh.sh BUILD_DIR [RUNS]}
runs=${2:-10}
format=${3:-jpg}
here=$(cd "$(dirname "$0")" && pwd)
viewer="$build/src/app/vistrel"
for tool in Xvfb feh cc convert bc timeout; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }; done
tmp=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT

cc -O2 -o "$tmp/firstpaint" "$here/firstpaint.c" -lX11
# Fractal colour with grain (entropy like a camera photo) and a green block in the middle half.
size=6000x4000 block='rectangle 2000,1300 4000,2700'
case $format in heic*) size=4032x3024 block='rectangle 1000,750 3000,2250' ;; esac
convert -size $size plasma:fractal -blur 0x1 -attenuate 0.5 +noise Gaussian \
  -fill '#20c040' -draw "$block" -quality 90 -sampling-factor 2x2 "$tmp/photo.jpg"
photo="$tmp/photo.${format%-thumb}"
case $format in
  jpg) ;;
  webp) cwebp -quiet -q 90 "$tmp/photo.jpg" -o "$photo" ;;
  heic) heif-enc -q 80 "$tmp/photo.jpg" -o "$photo" >/dev/null ;;
  heic-thumb) heif-enc -q 80 -t 320 "$tmp/photo.jpg" -o "$photo" >/dev/null ;;
  *) echo "unknown format $format" >&2; exit 2 ;;
esac
ls -l "$photo"

# A display of our own, on a number nobody else uses (other benches may run beside this one).
start_display() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  xvfb=""
  for _ in $(seq 20); do
    n=$((200 + RANDOM % 700))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
    xvfb=$!
    for _ in $(seq 200); do [ -S "/tmp/.X11-unix/X$n" ] && break; kill -0 "$xvfb" 2>/dev/null || break; sleep 0.05; done
    if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb" 2>/dev/null; then export DISPLAY=":$n"; return; fi
    xvfb=""
  done
  echo "Xvfb did not start" >&2
  exit 1
}
start_display
# The viewer keeps its settings and data in the temporary folder; both windows are 872 x 643.
export VISTREL_CONFIG_HOME="$tmp/config" VISTREL_DATA_DIR="$tmp/data" XDG_RUNTIME_DIR="$tmp"
mkdir -p "$tmp/config" "$tmp/data"
# The block's middle lies at (436, 321) in both windows: ours fitted at the top left (872 x 581
# over the toolbar; 775 x 581 for the HEIC), feh's fitted and centred: inside the block either way.
x=436 y=321

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: > "$tmp/ours"; : > "$tmp/feh"
# One measurement; a display that went away (seen on shared machines) is started again.
measure() {
  local out status
  for _ in 1 2 3; do
    status=0
    out=$(timeout 60 "$tmp/firstpaint" $x $y 20c040 20000 -- "$@") || status=$?
    if [ "$status" -eq 0 ]; then echo "$out"; return; fi
    [ "$status" -eq 2 ] || { echo "no picture within 20 s (status $status): $*" >&2; exit 1; }
    start_display
  done
  exit 1
}
for _ in $(seq "$runs"); do
  measure "$viewer" "$photo" >> "$tmp/ours"
  measure feh -g 872x643 --scale-down "$photo" >> "$tmp/feh"
done
ours=$(median < "$tmp/ours")
theirs=$(median < "$tmp/feh")
echo "$(basename "$photo"): $(identify -format '%w x %h' "$photo" 2>/dev/null || true)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)   (other work on the machine slows both sides)"
echo "vistrel  ms: $(tr '\n' ' ' < "$tmp/ours")  median $ours"
echo "feh      ms: $(tr '\n' ' ' < "$tmp/feh")  median $theirs"
printf 'ratio vistrel/feh  %.2f   (%d interleaved runs each)\n' "$(echo "$ours / $theirs" | bc -l)" "$runs"

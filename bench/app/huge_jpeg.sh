#!/usr/bin/env bash
# Huge JPEGs in the viewer: milliseconds from start to the fitted picture on the screen and the
# peak resident memory, shown in parts (the default) beside the whole decode (the budget raised
# past the picture) in the same run, runs interleaved, on a private Xvfb display. The pictures are
# made here: a 20000 x 13334 (267 MP) and a 22500 x 33300 (749 MP) JPEG, fractal colour with a
# green block in the middle that firstpaint.c waits for.
#   bench/app/huge_jpeg.sh BUILD_DIR [RUNS]
# Needs: Xvfb, a C compiler and Xlib headers, ImageMagick's convert, vips, GNU time.
set -euo pipefail
build=${1:?usage: huge_jpeg.sh BUILD_DIR [RUNS]}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
viewer="$build/src/app/vistrel"
for tool in Xvfb cc convert vips /usr/bin/time timeout; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }; done
tmp=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
cc -O2 -o "$tmp/firstpaint" "$here/firstpaint.c" -lX11

# A small picture enlarged by vips, which streams: neither tool holds the big one.
make_jpeg() {  # name small_w small_h factor_x factor_y
  convert -size "$2x$3" -seed 3 plasma:fractal -blur 0x1 -fill '#20c040' \
    -draw "rectangle $(($2 * 2 / 5)),$(($3 * 2 / 5)) $(($2 * 3 / 5)),$(($3 * 3 / 5))" "$tmp/small.png"
  # Each in a folder of its own: reading ahead finds no neighbour to decode meanwhile.
  mkdir -p "$tmp/${1%.jpg}"
  vips resize "$tmp/small.png" "$tmp/${1%.jpg}/$1[Q=85]" "$4" --vscale "$5"
  echo "$1: $(vipsheader "$tmp/${1%.jpg}/$1" | cut -d' ' -f2), $(($(stat -c %s "$tmp/${1%.jpg}/$1") / 1024)) KB"
}
make_jpeg p267.jpg 2500 1667 8 7.9988
make_jpeg p749.jpg 2250 3330 10 10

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
export VISTREL_DATA_DIR="$tmp/data" XDG_RUNTIME_DIR="$tmp"
mkdir -p "$tmp/data" "$tmp/parts/Software/Tamberlyn" "$tmp/whole/Software/Tamberlyn"
# The whole decode: a budget past any picture.
printf '[Main]\nHugePicture.MegaBytes=1048576\n' > "$tmp/whole/Software/Tamberlyn/Vistrel.ini"

# One run: "ms peak_KB cpu_s" (CPU of the viewer and its decoder: user + system), or "refused ..."
# when no picture came within 20 s. The picture's
# middle: the default window's picture area (872 x 581 under the toolbar) holds the fitted picture
# at its top left.
measure() {  # config picture x y
  local out status=0
  out=$(VISTREL_CONFIG_HOME="$tmp/$1" /usr/bin/time -f '%M %U %S' -o "$tmp/rss" \
    timeout 60 "$tmp/firstpaint" "$3" "$4" 20c040 20000 -- "$viewer" "$tmp/$2" 2>/dev/null) || status=$?
  [ "$status" -eq 0 ] || out=refused
  echo "$out $(tail -1 "$tmp/rss" | awk '{ printf "%d %.2f", $1, $2 + $3 }')"
}
for picture in "p267/p267.jpg 436 321" "p749/p749.jpg 196 321"; do
  set -- $picture
  : > "$tmp/parts.txt"; : > "$tmp/whole.txt"
  for _ in $(seq "$runs"); do
    measure parts "$1" "$2" "$3" >> "$tmp/parts.txt"
    measure whole "$1" "$2" "$3" >> "$tmp/whole.txt"
  done
  for mode in parts whole; do
    printf '%s %-6s ms / peak MB / CPU s:' "$1" "$mode"
    while read -r ms kb cpu; do printf '  %s / %d / %s' "$ms" $((kb / 1024)) "$cpu"; done < "$tmp/$mode.txt"
    echo
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)   (other work on the machine slows both sides)"

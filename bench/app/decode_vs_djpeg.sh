#!/usr/bin/env bash
# CPU time (user + system) and page faults of `vistrel-cli info` (which decodes the whole picture
# as the viewer does) beside `djpeg -outfile /dev/null` on the same 24-megapixel photo, runs
# interleaved so that a busy machine slows both alike. Prints medians and their ratio.
#   bench/app/decode_vs_djpeg.sh BUILD_DIR [RUNS] [PHOTO.jpg]
# Needs: djpeg (libjpeg-turbo-progs), ImageMagick's convert (to make the photo), GNU time, bc.
set -euo pipefail
build=${1:?usage: decode_vs_djpeg.sh BUILD_DIR [RUNS] [PHOTO.jpg]}
runs=${2:-15}
photo=${3:-}
cli="$build/src/cli/vistrel-cli"
for tool in djpeg /usr/bin/time bc; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }; done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ -z "$photo" ]; then
  command -v convert >/dev/null || { echo "needs ImageMagick's convert to make the photo" >&2; exit 2; }
  photo="$tmp/photo24.jpg"
  # Fractal colour with grain: entropy like a camera photo (about 7 MB at quality 90).
  convert -size 6000x4000 plasma:fractal -blur 0x1 -attenuate 0.5 +noise Gaussian -quality 90 \
    -sampling-factor 2x2 "$photo"
fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$tmp}
ls -l "$photo"

# One run: "cpu_seconds minor_faults". The shell's own timing has millisecond resolution
# (GNU time's has ten); GNU time counts the page faults.
measure() {
  local TIMEFORMAT='%3U %3S'
  { time "$@" >/dev/null 2>&1; } 2> "$tmp/cpu"
  /usr/bin/time -f '%R' -o "$tmp/faults" "$@" >/dev/null 2>&1
  echo "$(awk '{ printf "%.3f", $1 + $2 }' "$tmp/cpu") $(cat "$tmp/faults")"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$tmp/ours"; : > "$tmp/djpeg"
for _ in $(seq "$runs"); do
  measure "$cli" info "$photo" >> "$tmp/ours"
  measure djpeg -outfile /dev/null "$photo" >> "$tmp/djpeg"
done
ours=$(cut -d' ' -f1 "$tmp/ours" | median)
theirs=$(cut -d' ' -f1 "$tmp/djpeg" | median)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)   (other work on the machine inflates both sides)"
printf 'vistrel-cli info   median %.3f s CPU   page faults %s\n' "$ours" "$(cut -d' ' -f2 "$tmp/ours" | median)"
printf 'djpeg              median %.3f s CPU   page faults %s\n' "$theirs" "$(cut -d' ' -f2 "$tmp/djpeg" | median)"
printf 'ratio ours/djpeg   %.2f   (%d interleaved runs each)\n' "$(echo "$ours / $theirs" | bc -l)" "$runs"

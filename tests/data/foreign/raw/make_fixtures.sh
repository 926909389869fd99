#!/bin/sh
# Regenerates the DNG fixtures (run by hand, never at test time; see README.md). Run from this
# folder; needs gcc, libtiff-dev 4.5, libjpeg-turbo-progs (cjpeg), ImageMagick and python3.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
gcc -O1 -o "$tmp/make_dng" make_dng.c -ltiff -lm
"$tmp/make_dng" scene 48 32 "$tmp/scene.ppm"
cjpeg -quality 90 "$tmp/scene.ppm" > "$tmp/scene.jpg"
"$tmp/make_dng" scene 24 16 "$tmp/small.ppm"
cjpeg -quality 90 "$tmp/small.ppm" > "$tmp/small.jpg"

"$tmp/make_dng" dng 96 64 1 jpeg_preview.dng "$tmp/scene.jpg"
"$tmp/make_dng" dng 96 64 6 rgb_preview_cw.dng "$tmp/scene.ppm"   # Orientation 6: LibRaw flip 6
"$tmp/make_dng" dng 96 64 8 jpeg_preview_ccw.dng "$tmp/scene.jpg" # Orientation 8: flip 5
"$tmp/make_dng" dng 96 64 3 jpeg_preview_180.dng "$tmp/scene.jpg" # Orientation 3: flip 3
"$tmp/make_dng" dng 96 64 1 no_preview.dng
"$tmp/make_dng" dng 96 64 1 small_preview.dng "$tmp/small.jpg"   # a quarter of the sensor's size
# A preview unlike the sensor's picture (plain magenta, by ImageMagick): tells which one was used.
convert -size 48x32 xc:'#E020D0' -depth 8 "$tmp/magenta.ppm"
cjpeg -quality 90 "$tmp/magenta.ppm" > "$tmp/magenta.jpg"
"$tmp/make_dng" dng 96 64 1 magenta_preview.dng "$tmp/magenta.jpg"

mkdir -p must_fail
head -c 600 jpeg_preview.dng > must_fail/truncated_header.dng      # cut inside IFD0's values
printf 'not a camera file\n' > must_fail/not_raw.dng
# libtiff writes each IFD after its data, so a file cut short loses the sensor IFD. The sensor
# data running past the end is made instead: its strip moved to 2000 bytes before the end.
cp jpeg_preview.dng must_fail/sensor_past_end.dng
./patch_dng.py must_fail/sensor_past_end.dng 273=END-2000
# The sensor IFD claiming 30000 x 20000 samples (the data stays 96 x 64).
cp jpeg_preview.dng must_fail/huge.dng
./patch_dng.py must_fail/huge.dng 256=30000 257=20000
# IFD0's Compression tag (0x0103) renamed 0xB103: LibRaw takes the preview for a planar one, and
# LibRaw 0.20.2's unpack_thumb then corrupts the heap (simple_dcraw -e aborts). Found by the
# damage test.
cp rgb_preview_cw.dng must_fail/layer_preview.dng
python3 - must_fail/layer_preview.dng <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
ifd0 = struct.unpack_from('<I', data, 4)[0]
for i in range(struct.unpack_from('<H', data, ifd0)[0]):
    if struct.unpack_from('<H', data, ifd0 + 2 + 12 * i)[0] == 0x0103:
        struct.pack_into('<H', data, ifd0 + 2 + 12 * i, 0xB103)
open(sys.argv[1], 'wb').write(data)
PY

#!/usr/bin/env python3
"""Writes the hand-made source pictures the fixtures are encoded from (run once by hand, see README.md)."""
W, H = 13, 7  # odd width, so rows need padding

def ppm(name, px):
    with open(name, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (W, H) + bytes(px))

ppm('source_rgb.ppm', [v for y in range(H) for x in range(W)
                       for v in ((x * 19 + y * 7) % 256, (y * 37 + x * 3) % 256, (x * y * 11 + 50) % 256)])
pal16 = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255),
         (255, 0, 255), (128, 0, 0), (0, 128, 0), (0, 0, 128), (128, 128, 0), (0, 128, 128), (128, 0, 128),
         (192, 192, 192), (64, 64, 64)]
ppm('source_16.ppm', [v for y in range(H) for x in range(W) for v in pal16[(x + 2 * y) % 16]])
ppm('source_bw.ppm', [v for y in range(H) for x in range(W) for v in ((255,) * 3 if (x * x + y) % 3 else (0,) * 3)])
with open('source_mask.pgm', 'wb') as f:
    f.write(b'P5\n%d %d\n255\n' % (W, H) + bytes(255 if (x + y) % 4 == 0 else 0 for y in range(H) for x in range(W)))

# 200 x 3 stripes for the WBMP fixture whose width needs a two-byte integer
rb = (200 + 7) // 8
rows = bytearray()
for y in range(3):
    row = bytearray(rb)
    for x in range(200):
        if (x // (y + 3)) % 2:
            row[x // 8] |= 0x80 >> (x % 8)
    rows += row
with open('wide.pbm', 'wb') as f:
    f.write(b'P4\n200 3\n' + bytes(rows))

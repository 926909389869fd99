#!/usr/bin/env python3
"""Assembles the Targa fixtures that no installed tool writes (run once by hand, see README.md)."""
import struct

src = open('tga2_rgb.tga', 'rb').read()
w, h = struct.unpack_from('<HH', src, 12)
px = src[18 + src[0]:]
pixels = [px[3 * i:3 * i + 3] for i in range(w * h)]  # bottom row first, blue green red

def c16(p):
    b, g, r = p
    return struct.pack('<H', 0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))

def header(kind, bits, descriptor, cmap=(0, 0, 0, 0)):
    ctype, first, length, esize = cmap
    return struct.pack('<BBBHHBHHHHBB', 0, ctype, kind, first, length, esize, 0, 0, w, h, bits, descriptor)

# true colour 16 bits (attribute bit set), bottom row first
with open('tga2_rgb16.tga', 'wb') as f:
    f.write(header(2, 16, 0x01) + b''.join(c16(p) for p in pixels))

# colour-mapped with 16-bit map entries starting at index 4, rows top first, right to left
colors = sorted(set(pixels))[:200]
index = {c: i + 4 for i, c in enumerate(colors)}
rows = [pixels[y * w:(y + 1) * w] for y in range(h)]
data = b''
for row in reversed(rows):           # top row first
    for p in reversed(row):          # right to left
        data += bytes([index.get(p, 250)])   # 250 lies outside the map: black
with open('tga1_map16_topright.tga', 'wb') as f:
    f.write(header(1, 8, 0x30, (1, 4, len(colors), 16)) + b''.join(c16(c) for c in colors) + data)

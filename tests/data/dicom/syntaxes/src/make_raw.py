#!/usr/bin/env python3
# Writes the self-made pixel data of the DICOM syntax fixtures (little-endian raw samples) into src/.
import math, struct, sys

def ct(w=64, h=64):
    # Signed 12-bit samples (bits 12..15 hold junk that readers must ignore): a ramp from -2048 to
    # 2047 across the rows plus a bright disc, like a CT slice before rescaling.
    out = bytearray()
    for y in range(h):
        for x in range(w):
            v = -2048 + (x * 4095) // (w - 1)
            if (x - 40) ** 2 + (y - 24) ** 2 < 144:
                v = 1500 - 8 * y
            v = max(-2048, min(2047, v))
            raw = (v & 0x0FFF) | (((x + y) & 0xF) << 12)
            out += struct.pack('<H', raw)
    return out

def mono12(w=64, h=48):
    # Unsigned 12-bit samples: a diagonal ramp with a dark square.
    out = bytearray()
    for y in range(h):
        for x in range(w):
            v = ((x + 2 * y) * 4095) // (w - 1 + 2 * (h - 1))
            if 10 <= x < 22 and 10 <= y < 22:
                v = 200
            out += struct.pack('<H', v)
    return out

def grey8(w=64, h=48, frames=1):
    out = bytearray()
    for f in range(frames):
        for y in range(h):
            for x in range(w):
                out.append((x * 3 + y * 2 + f * 60) % 256)
    return out

def rgb(w=64, h=48, planar=False):
    px = []
    for y in range(h):
        for x in range(w):
            r = (x * 255) // (w - 1)
            g = (y * 255) // (h - 1)
            b = 255 if (x // 8 + y // 8) % 2 else 40
            px.append((r, g, b))
    if not planar:
        return bytes(c for p in px for c in p)
    return bytes(p[0] for p in px) + bytes(p[1] for p in px) + bytes(p[2] for p in px)

def palette():
    # 8-bit indices and three 256-entry 16-bit tables (red rises, green falls, blue a triangle).
    idx = bytes(((x * 4 + y) % 256) for y in range(32) for x in range(48))
    red = b''.join(struct.pack('<H', i * 257) for i in range(256))
    green = b''.join(struct.pack('<H', (255 - i) * 257) for i in range(256))
    blue = b''.join(struct.pack('<H', (2 * i if i < 128 else 2 * (255 - i)) * 257) for i in range(256))
    return idx, red, green, blue

files = {
    'ct_signed.raw': ct(),
    'mono12.raw': mono12(),
    'grey8.raw': grey8(),
    'grey8_4frames.raw': grey8(32, 24, 4),
    'rgb_planar0.raw': rgb(),
    'rgb_planar1.raw': rgb(planar=True),
}
idx, red, green, blue = palette()
files.update({'palette_index.raw': idx, 'palette_red.raw': red, 'palette_green.raw': green, 'palette_blue.raw': blue})
for name, data in files.items():
    with open('src/' + name, 'wb') as f:
        f.write(data)

#!/usr/bin/env python3
"""Assembles the bitmap fixtures that no installed tool writes (run once by hand, see README.md)."""
import struct

def bmp(name, w, h, bpp, comp, pixels, palette=b'', masks=b'', header=40):
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bpp, comp, len(pixels), 2835, 2835,
                       len(palette) // 4, 0)
    if header > 40:  # V4/V5 carry the masks inside the header
        info = info + masks + b'\0' * (header - 40 - len(masks))
        masks = b''
    off = 14 + len(info) + len(masks) + len(palette)
    with open(name, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', off + len(pixels), 0, 0, off) + info + masks + palette + pixels)

src = open('bmp24.bmp', 'rb').read()
off = struct.unpack_from('<I', src, 10)[0]
w, h = struct.unpack_from('<ii', src, 18)
stride = (w * 3 + 3) & ~3
rows = [src[off + i * stride: off + i * stride + w * 3] for i in range(h)]  # bottom row first

# 24 bits stored top row first (negative height)
bmp('top_down24.bmp', w, -h, 24, 0, b''.join(r + b'\0' * (stride - w * 3) for r in reversed(rows)))

# 32 bits BI_RGB (fourth byte unused)
px = b''
for r in rows:
    for x in range(w):
        px += r[3 * x:3 * x + 3] + b'\x00'
bmp('bmp32_rgb.bmp', w, h, 32, 0, px)

# 16 bits with 4-4-4 bit fields (not a layout a bitmap keeps: converted to 24 bits)
px = b''
for r in rows:
    line = b''
    for x in range(w):
        b, g, rd = r[3 * x], r[3 * x + 1], r[3 * x + 2]
        line += struct.pack('<H', ((rd >> 4) << 8) | ((g >> 4) << 4) | (b >> 4))
    px += line + b'\0' * ((-len(line)) % 4)
bmp('bmp16_444.bmp', w, h, 16, 3, px, masks=struct.pack('<III', 0xF00, 0x0F0, 0x00F))

# 32 bits with the channels in blue-green-red order, in a V5 header (converted to 24 bits)
px = b''
for r in rows:
    for x in range(w):
        b, g, rd = r[3 * x], r[3 * x + 1], r[3 * x + 2]
        px += bytes((rd, g, b, 0))
bmp('bmp32_bgr_v5.bmp', w, h, 32, 3, px, masks=struct.pack('<IIII', 0xFF, 0xFF00, 0xFF0000, 0), header=124)

pal16 = b''.join(bytes((b, g, r, 0)) for r, g, b in [
    (0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255),
    (128, 0, 0), (0, 128, 0), (0, 0, 128), (128, 128, 0), (0, 128, 128), (128, 0, 128), (192, 192, 192), (64, 64, 64)])

# RLE8, 13x7: encoded runs, absolute runs (odd length: padded), delta, early end of line, end of bitmap
rle8 = bytes([
    5, 2, 0, 3, 1, 3, 4, 0, 5, 5, 0, 0,          # row 0: 5x2, abs(1,3,4)+pad, 5x5, EOL
    13, 7, 0, 0,                                  # row 1
    0, 4, 9, 10, 11, 12, 2, 1, 0, 2, 3, 1, 2, 14, 0, 0,  # row 2: abs(4), 2x1, delta(+3,+1) -> row 3 x=9, 2x14, EOL
    3, 15, 0, 0,                                  # row 4: 3x15 then EOL
    0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0, 0,  # row 5: abs(13)+pad, EOL
    4, 8, 0, 1])                                  # row 6: 4x8, end of bitmap
bmp('rle8_delta.bmp', 13, 7, 8, 1, rle8, palette=pal16)

# RLE4, 13x7: two-colour runs, absolute runs with odd counts, delta, end of bitmap
rle4 = bytes([
    13, 0x12, 0, 0,                               # row 0: alternating 1,2
    0, 5, 0x34, 0x56, 0x70, 0, 8, 0x99, 0, 0,     # row 1: abs(3,4,5,6,7) (3 bytes, padded to 4), 8x9, EOL
    0, 2, 4, 0, 6, 0xAB, 0, 0,                    # row 2: delta(+4,0), 6x(A,B), EOL
    0, 3, 0xCD, 0xE0, 0, 0,                       # row 3: abs(C,D,E) (2 bytes, no pad), EOL
    0, 2, 2, 1, 4, 0xF0, 0, 0,                    # delta(+2,+1) -> row 4 x=2, 4x(F,0), EOL
    7, 0x55, 0, 0,                                # row 5
    13, 0x31, 0, 1])                              # row 6, end of bitmap
bmp('rle4_delta.bmp', 13, 7, 4, 2, rle4, palette=pal16)

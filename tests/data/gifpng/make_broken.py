#!/usr/bin/env python3
# Writes the hand-made broken fixtures of this folder (run once by hand, see README.md).
import struct
import zlib


def gif(screen, left, top, index):
    """A GIF with a 2-colour global palette and one 1x1 frame holding `index` (LZW code size 2)."""
    out = b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0x80, 0, 0)
    out += bytes([0, 0, 0, 255, 255, 255])
    out += b"\x2c" + struct.pack("<HHHHB", left, top, 1, 1, 0)
    # Codes of 3 bits, least significant first: clear (4), the index, end of information (5).
    bits = 4 | (index << 3) | (5 << 6)
    out += bytes([2, 2, bits & 0xFF, bits >> 8, 0])
    return out + b"\x3b"


open("outside.gif", "wb").write(gif((1, 1), 5, 0, 1))
open("bad_index.gif", "wb").write(gif((1, 1), 0, 0, 3))
open("one_pixel.gif", "wb").write(gif((1, 1), 0, 0, 1))
anim = open("anim.gif", "rb").read()
open("truncated.gif", "wb").write(anim[: len(anim) // 2])
mng = bytearray(open("anim.mng", "rb").read())
# Damage the MHDR chunk's data check value.
mng[8 + 8 + 28] ^= 0xFF
open("corrupt.mng", "wb").write(bytes(mng))
open("truncated.mng", "wb").write(open("anim.mng", "rb").read()[:60])

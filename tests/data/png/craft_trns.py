#!/usr/bin/env python3
"""Writes the PNG fixtures whose tRNS chunk ImageMagick cannot be told to write."""
import struct
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(name, width, height, depth, colour_type, rows, extra=b""):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    with open(name, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# Palette of four colours, tRNS for the first three: clear red, half green, opaque blue; white has none.
palette = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
png("trns_palette.png", 4, 2, 8, 3, [bytes([0, 1, 2, 3]), bytes([3, 2, 1, 0])],
    chunk(b"PLTE", palette) + chunk(b"tRNS", bytes([0, 128, 255])))

# 8-bit RGB whose colour (10, 20, 30) is transparent.
key = bytes([10, 20, 30])
other = bytes([200, 100, 50])
png("trns_rgb.png", 3, 2, 8, 2, [key + other + key, other + key + other], chunk(b"tRNS", struct.pack(">HHH", 10, 20, 30)))

# 16-bit grey whose level 0x1234 is transparent; the others are kept at 16 bits.
levels = [0x1234, 0x8000, 0xFFFF, 0x0101, 0x1234, 0x7F7F]
png("trns_grey16.png", 3, 2, 16, 0, [struct.pack(">HHH", *levels[:3]), struct.pack(">HHH", *levels[3:])],
    chunk(b"tRNS", struct.pack(">H", 0x1234)))

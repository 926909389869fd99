#!/usr/bin/env python3
"""Writes the WMF fixtures of tests/formats/vector record by record (see ../README.md).
Their rendering is judged by libwmf's wmf2gd, not by the player under test."""
import struct


def rec(function, *words, raw=b""):
    body = b"".join(struct.pack("<h" if w < 0 else "<H", w) for w in words) + raw
    if len(body) % 2:
        body += b"\0"
    return struct.pack("<IH", 3 + len(body) // 2, function) + body


def wmf(records, objects, placeable=None):
    body = b"".join(records) + rec(0x0000)
    maxrec = max(struct.unpack("<I", r[:4])[0] for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(body) // 2, objects, maxrec, 0)
    out = header + body
    if placeable:
        left, top, right, bottom, inch = placeable
        ph = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, left, top, right, bottom, inch, 0)
        checksum = 0
        for i in range(0, 20, 2):
            checksum ^= struct.unpack("<H", ph[i:i + 2])[0]
        out = ph + struct.pack("<H", checksum) + out
    return out


def colorref(r, g, b):
    return [r | (g << 8), b]


def pen(style, width, r, g, b):
    return rec(0x02FA, style, width, 0, *colorref(r, g, b))


def brush(style, r, g, b, hatch=0):
    return rec(0x02FC, style, *colorref(r, g, b), hatch)


def box(function, left, top, right, bottom):
    return rec(function, bottom, right, top, left)


shapes = [
    rec(0x020B, 0, 0),            # SetWindowOrg y, x
    rec(0x020C, 1000, 2000),      # SetWindowExt: 2000 x 1000 logical units on 200 x 100 pixels
    pen(0, 10, 0, 0, 0),          # object 0: black pen, one pixel
    brush(0, 255, 0, 0),          # object 1: red brush
    rec(0x012D, 0), rec(0x012D, 1),
    box(0x041B, 100, 100, 900, 600),      # red rectangle (10,10)-(90,60) in pixels
    brush(0, 0, 0, 255),          # object 2: blue brush
    rec(0x012D, 2),
    box(0x0418, 1100, 100, 1900, 900),    # blue disc
    rec(0x01F0, 1),               # delete the red brush: slot 1 is free again
    pen(0, 50, 0, 160, 0),        # object 1: thick green pen
    rec(0x012D, 1),
    rec(0x0214, 800, 100),        # MoveTo (100, 800)
    rec(0x0213, 800, 900),        # LineTo (900, 800): green line at y = 80 px
    brush(0, 255, 255, 0),        # object 3: yellow
    rec(0x012D, 3),
    rec(0x0324, 3, 200, 650, 400, 650, 300, 750),  # yellow triangle
]
placeable = wmf(shapes, 4, placeable=(0, 0, 2000, 1000, 960))

plain = wmf([
    rec(0x020B, 0, 0),
    rec(0x020C, 200, 400),
    brush(0, 0, 128, 0),
    rec(0x012D, 0),
    rec(0x0106, 1),
    box(0x041B, 200, 0, 400, 100),   # green right half of the top half
], 1)

# A red rectangle, then a record that claims far more words than the file holds.
truncated_body = wmf([
    rec(0x020B, 0, 0),
    rec(0x020C, 100, 100),
    brush(0, 255, 0, 0),
    rec(0x012D, 0),
    box(0x041B, 0, 0, 50, 100),
], 1, placeable=(0, 0, 100, 100, 96))
truncated = truncated_body[:-6] + struct.pack("<IH", 100000, 0x041B) + struct.pack("<hhhh", 100, 100, 0, 50)

# Object indexes outside the table, a selection of an empty slot and a short rectangle record.
bad_objects = wmf([
    rec(0x020B, 0, 0),
    rec(0x020C, 100, 100),
    rec(0x012D, 40000),
    rec(0x01F0, 7),
    rec(0x012D, 0),
    brush(0, 0, 0, 255),
    brush(0, 255, 0, 0),             # the table has one slot: this one finds none
    rec(0x012D, 0),
    box(0x041B, 0, 0, 100, 100),     # blue everywhere
    rec(0x041B, 5, 5),               # too short: playback ends here
    brush(0, 0, 255, 0),
], 1, placeable=(0, 0, 100, 100, 96))



def region(bands):
    """CreateRegion from bands (top, bottom, [(left, right), ...]) in logical units."""
    scans = b""
    for top, bottom, spans in bands:
        xs = [v for span in spans for v in span]
        scans += struct.pack("<HHH", len(xs), top, bottom) + struct.pack("<%dH" % len(xs), *xs) + struct.pack("<H", len(xs))
    lefts = [l for _, _, spans in bands for l, _ in spans]
    rights = [r for _, _, spans in bands for _, r in spans]
    bounds = struct.pack("<hhhh", min(lefts), bands[0][0], max(rights), bands[-1][1])
    maxscan = max(len(spans) * 2 for _, _, spans in bands)
    head = struct.pack("<HHIHHH", 0, 6, 0, 22 + len(scans), len(bands), maxscan)
    return rec(0x06FF, raw=head + bounds + scans)


# Regions: a blue square filled through FillRegion with a two-pixel green frame from FrameRegion,
# and on the right a red rectangle clipped to a step-shaped region by SelectClipRegion.
regions = wmf([
    rec(0x020B, 0, 0),
    rec(0x020C, 1000, 2000),
    region([(100, 900, [(100, 900)])]),                            # object 0: square 10..90 px
    region([(100, 500, [(1100, 1500)]), (500, 900, [(1500, 1900)])]),  # object 1: step
    brush(0, 0, 0, 255),                                           # object 2: blue
    brush(0, 0, 160, 0),                                           # object 3: green
    rec(0x0228, 0, 2),                                             # FillRegion(square, blue)
    rec(0x0429, 0, 3, 20, 20),                                     # FrameRegion(square, green, h, w)
    pen(5, 0, 0, 0, 0),                                            # object 4: null pen
    brush(0, 255, 0, 0),                                           # object 5: red
    rec(0x012D, 4), rec(0x012D, 5),
    rec(0x012C, 1),                                                # SelectClipRegion(step)
    box(0x041B, 1000, 0, 2000, 1000),                              # red, seen only in the step
], 6, placeable=(0, 0, 2000, 1000, 960))

# An old-style pattern brush: an 8 x 8 monochrome bitmap of vertical stripes, four pixels of 1
# bits then four of 0 bits, filling a rectangle with a null pen.
stripes = struct.pack("<hhhhBBI", 0, 8, 8, 2, 1, 1, 0) + bytes(18) + bytes([0xF0, 0]) * 8
pattern = wmf([
    rec(0x020B, 0, 0),
    rec(0x020C, 100, 100),
    pen(5, 0, 0, 0, 0),                 # object 0: null pen
    rec(0x01F9, raw=stripes),           # object 1: the pattern brush
    rec(0x012D, 0), rec(0x012D, 1),
    box(0x041B, 0, 0, 64, 32),
], 2, placeable=(0, 0, 100, 100, 96))

for name, data in [("wmf_shapes.wmf", placeable), ("wmf_plain.wmf", plain),
                   ("wmf_truncated.wmf", truncated), ("wmf_bad_objects.wmf", bad_objects),
                   ("wmf_regions.wmf", regions), ("wmf_pattern.wmf", pattern)]:
    with open(name, "wb") as f:
        f.write(data)

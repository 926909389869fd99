#!/usr/bin/env python3
"""Joins single-tile HEIC files made by heif-enc into one grid image, as iPhones store their
photos: hidden 'hvc1' tile items, a 'grid' primary item naming them through 'dimg' references,
and an output size smaller than the tiles together (the right and bottom tiles are cropped).

    make_grid_heic.py [--irot A] [--imir M] [--exif-orientation N]
                      COLUMNS ROWS OUT_WIDTH OUT_HEIGHT OUT.heic TILE.heic...   (tiles row by row)

--irot and --imir give the grid the rotation (A quarter turns anticlockwise) and mirroring (M: 0
top and bottom, 1 left and right) a portrait photo carries; --exif-orientation adds an Exif item
whose Orientation tag says N, as cameras write one beside them.

libheif 1.15's API writes no grid items, and the 'ispe' it writes beside irot has the turned
size where the format wants the stored one, so the boxes are written here; the tiles' coded data
and their 'hvcC' configurations are copied from heif-enc's files unchanged."""
import argparse
import struct


def boxes(data, start=0, end=None):
    end = len(data) if end is None else end
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
            header = 16
        elif size == 0:
            size = end - at
        yield kind.decode("latin-1"), at, at + header, at + size
        at += size


def child(data, start, end, name):
    for kind, box, body, stop in boxes(data, start, end):
        if kind == name:
            return box, body, stop
    raise SystemExit("no %s box" % name)


def read_tile(path):
    """The primary item's coded bytes and its properties' boxes (hvcC, ispe, colr, pixi ...)."""
    data = open(path, "rb").read()
    _, meta, meta_end = child(data, 0, len(data), "meta")
    meta += 4  # version and flags
    _, pitm, _ = child(data, meta, meta_end, "pitm")
    primary = struct.unpack(">H", data[pitm + 4:pitm + 6])[0]
    _, iloc, _ = child(data, meta, meta_end, "iloc")
    version = data[iloc]
    sizes = data[iloc + 4] << 8 | data[iloc + 5]
    offset_size, length_size, base_size = sizes >> 12, sizes >> 8 & 15, sizes >> 4 & 15
    index_size = sizes & 15 if version in (1, 2) else 0
    at = iloc + 6
    count = struct.unpack(">H", data[at:at + 2])[0]
    at += 2

    def number(n):
        nonlocal at
        value = int.from_bytes(data[at:at + n], "big") if n else 0
        at += n
        return value

    coded = None
    for _ in range(count):
        item = number(2)
        method = number(2) & 15 if version in (1, 2) else 0
        number(2)  # data reference index
        base = number(base_size)
        parts = []
        for _ in range(number(2)):
            number(index_size)
            offset, length = number(offset_size), number(length_size)
            parts.append(data[base + offset:base + offset + length])
        if item == primary:
            if method != 0:
                raise SystemExit("%s: the coded data is not in the file's mdat" % path)
            coded = b"".join(parts)
    _, iprp, iprp_end = child(data, meta, meta_end, "iprp")
    _, ipco, ipco_end = child(data, iprp, iprp_end, "ipco")
    properties = [data[box:stop] for _, box, _, stop in boxes(data, ipco, ipco_end)]
    _, ipma, _ = child(data, iprp, iprp_end, "ipma")
    ipma_version, ipma_flags = data[ipma], int.from_bytes(data[ipma + 1:ipma + 4], "big")
    at = ipma + 4
    linked = []
    for _ in range(number(4)):
        item = number(4 if ipma_version >= 1 else 2)
        for _ in range(number(1)):
            raw = number(2 if ipma_flags & 1 else 1)
            index = raw & (0x7FFF if ipma_flags & 1 else 0x7F)
            if item == primary:
                linked.append((properties[index - 1], bool(raw & (0x8000 if ipma_flags & 1 else 0x80))))
    return coded, linked


def box(kind, body):
    return struct.pack(">I4s", 8 + len(body), kind.encode()) + body


def full_box(kind, version, flags, body):
    return box(kind, struct.pack(">I", version << 24 | flags) + body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--irot", type=int)
    parser.add_argument("--imir", type=int)
    parser.add_argument("--exif-orientation", type=int)
    parser.add_argument("columns", type=int)
    parser.add_argument("rows", type=int)
    parser.add_argument("width", type=int)
    parser.add_argument("height", type=int)
    parser.add_argument("out")
    parser.add_argument("tiles", nargs="+")
    a = parser.parse_args()
    columns, rows, width, height, out = a.columns, a.rows, a.width, a.height, a.out
    tiles = [read_tile(p) for p in a.tiles]
    if len(tiles) != columns * rows:
        raise SystemExit("%d tiles given for a %d x %d grid" % (len(tiles), columns, rows))
    tile_ids = list(range(2, 2 + len(tiles)))
    exif_id = 2 + len(tiles)
    # The Exif item: a 4-byte offset to the TIFF header, then a TIFF structure with one IFD0 entry.
    exif = b""
    if a.exif_orientation:
        exif = struct.pack(">I", 0) + b"II*\0" + struct.pack("<IHHHIHHI", 8, 1, 274, 3, 1, a.exif_orientation, 0, 0)

    # Properties: each distinct box once; the grid gets its own ispe and the tiles' colour box.
    ipco = []
    def index_of(prop):
        if prop not in ipco:
            ipco.append(prop)
        return ipco.index(prop) + 1
    grid_props = [(index_of(full_box("ispe", 0, 0, struct.pack(">II", width, height))), False)]
    for prop, _ in tiles[0][1]:
        if prop[4:8] == b"colr":
            grid_props.append((index_of(prop), False))
    # Transformations are essential properties, applied in this order.
    if a.irot is not None:
        grid_props.append((index_of(box("irot", bytes([a.irot & 3]))), True))
    if a.imir is not None:
        grid_props.append((index_of(box("imir", bytes([a.imir & 1]))), True))
    associations = [(1, grid_props)]
    for item, (_, linked) in zip(tile_ids, tiles):
        associations.append((item, [(index_of(p), essential) for p, essential in linked]))
    ipma_body = struct.pack(">I", len(associations))
    for item, props in associations:
        ipma_body += struct.pack(">HB", item, len(props))
        ipma_body += bytes((0x80 if essential else 0) | index for index, essential in props)
    iprp = box("iprp", box("ipco", b"".join(ipco)) + full_box("ipma", 0, 0, ipma_body))

    # The grid descriptor: version 0, 16-bit output size.
    grid = struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, width, height)
    infe = [full_box("infe", 2, 0, struct.pack(">HH", 1, 0) + b"grid" + b"\0")]
    infe += [full_box("infe", 2, 1, struct.pack(">HH", item, 0) + b"hvc1" + b"\0") for item in tile_ids]  # hidden
    if exif:
        infe.append(full_box("infe", 2, 0, struct.pack(">HH", exif_id, 0) + b"Exif" + b"\0"))
    iinf = full_box("iinf", 0, 0, struct.pack(">H", len(infe)) + b"".join(infe))
    references = box("dimg", struct.pack(">HH", 1, len(tile_ids)) + b"".join(struct.pack(">H", i) for i in tile_ids))
    if exif:
        references += box("cdsc", struct.pack(">HHH", exif_id, 1, 1))  # the Exif item describes the grid
    iref = full_box("iref", 0, 0, references)
    hdlr = full_box("hdlr", 0, 0, struct.pack(">I4s12x", 0, b"pict") + b"\0")
    pitm = full_box("pitm", 0, 0, struct.pack(">H", 1))
    idat = box("idat", grid)
    ftyp = box("ftyp", b"heic" + struct.pack(">I", 0) + b"mif1heic")

    def iloc(mdat_start):
        body = struct.pack(">BBH", 0x44, 0x00, 1 + len(tiles) + (1 if exif else 0))
        body += struct.pack(">HHHHII", 1, 1, 0, 1, 0, len(grid))  # construction method 1: idat
        at = mdat_start
        for item, (coded, _) in zip(tile_ids, tiles):
            body += struct.pack(">HHHHII", item, 0, 0, 1, at, len(coded))
            at += len(coded)
        if exif:
            body += struct.pack(">HHHHII", exif_id, 0, 0, 1, at, len(exif))
        return full_box("iloc", 1, 0, body)

    def meta(mdat_start):
        return full_box("meta", 0, 0, hdlr + pitm + iloc(mdat_start) + iinf + iref + iprp + idat)

    head = ftyp + meta(0)
    mdat_start = len(head) + 8  # the iloc's size does not depend on the offsets it holds
    head = ftyp + meta(mdat_start)
    with open(out, "wb") as f:
        f.write(head + box("mdat", b"".join(coded for coded, _ in tiles) + exif))


main()

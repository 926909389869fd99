#!/usr/bin/env python3
"""Rewrites values of the sensor IFD (the first SubIFD) of a little-endian DNG in place.

    patch_dng.py FILE TAG=VALUE ...   VALUE may be END-n: n bytes before the end of the file
"""
import struct
import sys

path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
assert data[:4] == b'II*\0'
ifd0 = struct.unpack_from('<I', data, 4)[0]


def entries(ifd):
    count = struct.unpack_from('<H', data, ifd)[0]
    for i in range(count):
        yield ifd + 2 + 12 * i


sub = None
for e in entries(ifd0):
    tag, typ, n, value = struct.unpack_from('<HHII', data, e)
    if tag == 330:  # SubIFDs, one inline offset
        sub = value
assert sub is not None
for arg in sys.argv[2:]:
    tag, value = arg.split('=')
    value = len(data) - int(value[4:]) if value.startswith('END-') else int(value)
    for e in entries(sub):
        t, typ, n, _ = struct.unpack_from('<HHII', data, e)
        if t == int(tag):
            assert n == 1
            struct.pack_into('<H' if typ == 3 else '<I', data, e + 8, value)
            break
    else:
        sys.exit('tag %s not in the sensor IFD' % tag)
open(path, 'wb').write(data)

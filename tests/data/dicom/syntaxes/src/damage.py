#!/usr/bin/env python3
# damage.py IN OUT MODE: copies a DICOM file with encapsulated pixel data, damaged.
#   long-fragment: the last fragment's item length made far larger than the file
#   zero-fragment: the bytes of every fragment after the offset table set to zero (the JPEG
#                  markers are gone, the lengths are right)
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
mode = sys.argv[3]
pixel = data.rindex(b'\xe0\x7f\x10\x00OB\x00\x00\xff\xff\xff\xff')
pos = pixel + 12
items = []
while pos + 8 <= len(data):
    group, element, length = struct.unpack_from('<HHI', data, pos)
    if (group, element) == (0xFFFE, 0xE0DD):
        break
    items.append((pos, length))
    pos += 8 + length
if mode == 'long-fragment':
    struct.pack_into('<I', data, items[-1][0] + 4, 0x7FFFFFF0)
elif mode == 'zero-fragment':
    for at, length in items[1:]:
        data[at + 8:at + 8 + length] = bytes(length)
open(sys.argv[2], 'wb').write(data)

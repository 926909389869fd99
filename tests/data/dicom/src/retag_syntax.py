#!/usr/bin/env python3
# retag_syntax.py IN OUT UID: copies a DICOM file whose meta group is explicit VR little endian,
# giving (0002,0010) another transfer syntax UID (the group length follows); the data set is kept.
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
uid = sys.argv[3].encode() + (b'\0' if len(sys.argv[3]) % 2 else b'')
at = data.index(b'\x02\x00\x10\x00UI')
old = struct.unpack_from('<H', data, at + 6)[0]
data[at + 6:at + 8 + old] = struct.pack('<H', len(uid)) + uid
gl = data.index(b'\x02\x00\x00\x00UL')
struct.pack_into('<I', data, gl + 8, struct.unpack_from('<I', data, gl + 8)[0] + len(uid) - old)
open(sys.argv[2], 'wb').write(data)

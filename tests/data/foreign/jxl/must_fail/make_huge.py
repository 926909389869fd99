# Rewrites the size header of a bare JPEG XL codestream (FF 0A, then the bits least significant
# first) to 20000 x 20000, keeping every bit after it.
import sys
src, dst = sys.argv[1], sys.argv[2]
data = open(src, 'rb').read()
assert data[:2] == b'\xff\x0a'
bits = [(b >> i) & 1 for b in data[2:] for i in range(8)]
pos = 0
def read(n):
    global pos
    v = sum(bits[pos + i] << i for i in range(n)); pos += n; return v
small = read(1)
if small:
    read(5); ratio = read(3)
    if ratio == 0: read(5)
else:
    for _ in range(2):
        sel = read(2); read([9, 13, 18, 30][sel])
        if _ == 0:
            ratio = read(3)
            if ratio != 0: break
def put(v, n): return [(v >> i) & 1 for i in range(n)]
new = put(0, 1) + put(2, 2) + put(20000 - 1, 18) + put(1, 3)  # not small, 18-bit height, ratio 1:1
out = new + bits[pos:]
out += [0] * (-len(out) % 8)
open(dst, 'wb').write(b'\xff\x0a' + bytes(sum(out[i + j] << j for j in range(8)) for i in range(0, len(out), 8)))

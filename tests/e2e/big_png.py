#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A large RGB PNG, as a scanner makes of a page at a high resolution: W x H,
# soft grey-green stripes; written a row at a time so that it never exists
# whole in memory:  big_png.py W H OUT
import struct, sys, zlib
w, h, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def chunk(f, kind, data):
    f.write(struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))
with open(out, 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n')
    chunk(f, b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
    z = zlib.compressobj(1)
    first = bytes([0]) + bytes((x * 7 + (x >> 5)) & 0xff for x in range(w * 3))
    same = bytes([2]) + bytes(w * 3)  # each row as the one above (filter Up)
    data = bytearray(z.compress(first))
    for y in range(1, h):
        data += z.compress(same)
        if len(data) > 1 << 20:
            chunk(f, b'IDAT', bytes(data)); data = bytearray()
    data += z.flush()
    chunk(f, b'IDAT', bytes(data))
    chunk(f, b'IEND', b'')

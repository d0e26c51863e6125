#!/usr/bin/env python3
"""Tiles a GIF's first image over a larger screen: bench/tile_gif.py IN OUT WIDTH HEIGHT.

The tiles are copies of the image's compressed data, each with an image descriptor of its
own at its place on the new logical screen (the last row and column of tiles are moved in
so that they end at its edge, over their neighbours): a picture of any size in a moment,
with the colours and texture of the input, for memory measurements.
"""
import struct
import sys


def table_bytes(flags):
    """The size of the colour table a screen or image descriptor's flags announce."""
    return 3 << ((flags & 7) + 1) if flags & 0x80 else 0


def main():
    src, dst, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    gif = open(src, 'rb').read()
    pos = 13 + table_bytes(gif[10])
    head = gif[:6] + struct.pack('<HH', width, height) + gif[10:pos]

    def after_blocks(p):  # past a sequence of data sub-blocks and its terminator
        while gif[p]:
            p += gif[p] + 1
        return p + 1

    while gif[pos] == 0x21:  # extensions before the first image
        pos = after_blocks(pos + 2)
    if gif[pos] != 0x2C:
        sys.exit('tile_gif.py: no image in ' + src)
    w, h = struct.unpack('<HH', gif[pos + 5:pos + 9])
    data = pos + 10 + table_bytes(gif[pos + 9])
    # The descriptor's flags and local table, the LZW minimum code size and the data.
    image = gif[pos + 9:data + 1] + gif[data + 1:after_blocks(data + 1)]
    out = [head]
    for top in sorted({*range(0, max(height - h, 0), h), max(height - h, 0)}):
        for left in sorted({*range(0, max(width - w, 0), w), max(width - w, 0)}):
            out += [b'\x2c', struct.pack('<HHHH', left, top, w, h), image]
    out.append(b'\x3b')
    open(dst, 'wb').write(b''.join(out))


main()

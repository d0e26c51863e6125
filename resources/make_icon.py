#!/usr/bin/env python3
"""Draws the viewer's icon (a framed landscape: sky, sun, two hills) and writes it as a
32x32, 16-colour .ico file with its mask. Run once; the result is committed as viewer.ico:

    python3 resources/make_icon.py resources/viewer.ico
"""
import struct
import sys

SIZE = 32
# The 16 colours of the classic VGA set, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, DARK_GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)


def draw():
    pixels = [[0] * SIZE for _ in range(SIZE)]
    mask = [[1] * SIZE for _ in range(SIZE)]  # 1 = transparent
    for y in range(1, 31):
        for x in range(1, 31):
            # Rounded outer corners stay transparent.
            corner = min(x - 1, 30 - x) + min(y - 1, 30 - y)
            if corner < 1:
                continue
            mask[y][x] = 0
            if x < 4 or x > 27 or y < 4 or y > 27:
                # The frame: light at the top and left, shaded at the bottom and right.
                lit = (x < 4 and y < 28 - (x - 1)) or (y < 4 and x < 28 - (y - 1))
                pixels[y][x] = OLIVE if lit else DARK_RED
                if x in (1, 30) or y in (1, 30):
                    pixels[y][x] = BLACK
                continue
            if x == 4 or x == 27 or y == 4 or y == 27:
                pixels[y][x] = BLACK  # the inner edge of the frame
                continue
            pixels[y][x] = CYAN  # the sky
            if (x - 21) ** 2 + (y - 9) ** 2 <= 9:
                pixels[y][x] = YELLOW  # the sun
            if 4 * y >= 48 + 3 * abs(x - 11):
                pixels[y][x] = DARK_GREEN  # the far hill
            if 2 * y >= 36 + abs(x - 21):
                pixels[y][x] = GREEN  # the near hill
    return pixels, mask


def ico(pixels, mask):
    xor_rows = []
    and_rows = []
    for y in reversed(range(SIZE)):  # bitmap rows are stored bottom-up
        row = bytearray()
        for x in range(0, SIZE, 2):
            row.append(pixels[y][x] << 4 | pixels[y][x + 1])
        xor_rows.append(bytes(row))
        bits = bytearray(SIZE // 8)
        for x in range(SIZE):
            if mask[y][x]:
                bits[x // 8] |= 0x80 >> (x % 8)
        and_rows.append(bytes(bits))
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, 2 * SIZE, 1, 4, 0, 0, 0, 0, 16, 0)
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    image = header + colours + b''.join(xor_rows) + b''.join(and_rows)
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == '__main__':
    with open(sys.argv[1], 'wb') as f:
        f.write(ico(*draw()))

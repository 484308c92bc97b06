#!/usr/bin/env python3
# Draws the program's icon, a handheld with a recovery arrow on its screen, as a Windows .ico:
# 48, 32 and 16 px, each at 4, 8 and 24 bits per pixel with a transparency mask; or as a PNG of
# any size with smooth edges, for the Linux desktop.
"""Usage: make_icon.py OUTPUT.ico  (the committed copy is ui/recovery.ico)
       make_icon.py --png SIZE OUTPUT.png"""

import math
import struct
import sys
import zlib

SIZES = (48, 32, 16)
DEPTHS = (4, 8, 24)
SUPERSAMPLE = 4

BODY = (52, 62, 80)
BODY_EDGE = (120, 132, 150)
SCREEN = (28, 132, 196)
ARROW = (250, 250, 250)
KEYS = (240, 150, 40)


def rounded_rect(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2 and left <= x <= right and top <= y <= bottom


def arrow(x, y):
    """A ring three quarters round with a head at its open end: the recovery mark."""
    cx, cy, radius, half_width = 0.5, 0.35, 0.13, 0.035
    dx, dy = x - cx, y - cy
    angle = math.degrees(math.atan2(-dy, dx)) % 360
    on_ring = abs(math.hypot(dx, dy) - radius) <= half_width and not 20 <= angle <= 95
    # The head: a triangle pointing down at the ring's end near 20 degrees.
    tip_x, tip_y = cx + radius * math.cos(math.radians(20)), cy - radius * math.sin(math.radians(20))
    hx, hy = x - tip_x, y - (tip_y - 0.02)
    in_head = -0.07 <= hx <= 0.07 and 0 <= hy <= 0.09 - abs(hx) * 1.2
    return on_ring or in_head


def sample(x, y):
    """Colour and coverage of one point of the unit square."""
    if not rounded_rect(x, y, 0.18, 0.03, 0.82, 0.97, 0.1):
        return None
    if not rounded_rect(x, y, 0.215, 0.065, 0.785, 0.935, 0.075):
        return BODY_EDGE
    if 0.27 <= x <= 0.73 and 0.12 <= y <= 0.58:
        return ARROW if arrow(x, y) else SCREEN
    for kx, ky, kr in ((0.37, 0.76, 0.075), (0.6, 0.7, 0.045), (0.66, 0.81, 0.045)):
        if math.hypot(x - kx, y - ky) <= kr:
            return KEYS
    return BODY


def coverage(size):
    """Rows top to bottom of (r, g, b, covered samples), or None where nothing is covered."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = []
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    colour = sample((px + (sx + 0.5) / SUPERSAMPLE) / size,
                                    (py + (sy + 0.5) / SUPERSAMPLE) / size)
                    if colour:
                        hits.append(colour)
            if not hits:
                row.append(None)
            else:
                row.append(tuple(sum(c[i] for c in hits) // len(hits) for i in range(3)) +
                           (len(hits),))
        rows.append(row)
    return rows


def render(size):
    """Rows top to bottom of (r, g, b) or None for a transparent pixel."""
    return [[None if pixel is None or pixel[3] * 2 < SUPERSAMPLE * SUPERSAMPLE else pixel[:3]
             for pixel in row] for row in coverage(size)]


def png(size):
    """An RGBA PNG whose edge pixels are as opaque as the share of the pixel the icon covers."""
    raw = bytearray()
    for row in coverage(size):
        raw.append(0)  # no filter
        for pixel in row:
            if pixel is None:
                raw += bytes(4)
            else:
                raw += bytes(pixel[:3]) + bytes((pixel[3] * 255 // (SUPERSAMPLE * SUPERSAMPLE),))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
CUBE = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
PALETTE256 = CUBE + [(v * 255 // 39,) * 3 for v in range(40)]


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)))


def stride(bits_per_row):
    return (bits_per_row + 31) // 32 * 4


def image(size, depth):
    """One icon image: BITMAPINFOHEADER, palette, colour bits, mask bits, rows bottom up."""
    rows = render(size)
    palette = {4: VGA16, 8: PALETTE256, 24: []}[depth]
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride(size * depth))
        bits = bytearray(stride(size))
        for px, colour in enumerate(row):
            if colour is None:
                bits[px // 8] |= 0x80 >> (px % 8)
                colour = (0, 0, 0)
            if depth == 24:
                line[px * 3:px * 3 + 3] = bytes((colour[2], colour[1], colour[0]))
            elif depth == 8:
                line[px] = nearest(palette, colour)
            else:
                line[px // 2] |= nearest(palette, colour) << (4 if px % 2 == 0 else 0)
        xor += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, depth, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    quads = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + quads + bytes(xor) + bytes(mask)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--png" and sys.argv[2].isdigit():
        with open(sys.argv[3], "wb") as f:
            f.write(png(int(sys.argv[2])))
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    images = [(size, depth, image(size, depth)) for size in SIZES for depth in DEPTHS]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, depth, data in images:
        colours = 16 if depth == 4 else 0
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, depth, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()

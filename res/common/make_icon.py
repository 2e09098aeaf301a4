#!/usr/bin/env python3
"""Draws the programs' icon, a magnifier over a network card, as two 16-colour palette PNGs.

Run by hand when the picture changes; the PNGs it writes are committed beside it.
"""
import struct
import sys
import zlib
from pathlib import Path

# The classic 16-colour palette; indices below name the entries the picture uses.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, DARK_GREEN, DARK_CYAN = 0, 2, 6
SILVER, GREY, YELLOW, CYAN, WHITE, CLEAR = 7, 8, 11, 14, 15, 13  # magenta is the transparent key


def draw(size):
    s = size / 32.0
    px = [[CLEAR] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, c):
        for y in range(max(0, round(y0 * s)), min(size, round(y1 * s))):
            for x in range(max(0, round(x0 * s)), min(size, round(x1 * s))):
                px[y][x] = c

    # The card: a green board with a darker rim, a chip, gold edge contacts and an RJ45 socket.
    rect(1, 9, 31, 26, BLACK)
    rect(2, 10, 30, 25, DARK_GREEN)
    rect(4, 19, 12, 25, BLACK)
    rect(5, 20, 11, 24, GREY)
    for x in range(4, 24, 4):
        rect(x, 26, x + 2, 30, YELLOW)
    rect(24, 10, 31, 18, BLACK)
    rect(25, 11, 30, 17, SILVER)
    rect(26, 13, 29, 17, BLACK)

    # The magnifier: a ring with a cyan lens and a glint, and a thick handle down to the right.
    cx, cy, r_out, r_in = 11.5 * s, 9.5 * s, 8.5 * s, 6.0 * s
    hx0, hy0, hx1, hy1, half = cx + 5.0 * s, cy + 5.0 * s, 27.0 * s, 25.0 * s, 1.6 * s
    for y in range(size):
        for x in range(size):
            fx, fy = x + 0.5, y + 0.5
            d2 = (fx - cx) ** 2 + (fy - cy) ** 2
            if d2 <= r_in ** 2:
                px[y][x] = WHITE if (fx - cx) + (fy - cy) < -3.5 * s else CYAN
            elif d2 <= r_out ** 2:
                px[y][x] = BLACK
            else:
                vx, vy = hx1 - hx0, hy1 - hy0
                t = max(0.0, min(1.0, ((fx - hx0) * vx + (fy - hy0) * vy) / (vx * vx + vy * vy)))
                dist = ((fx - hx0 - t * vx) ** 2 + (fy - hy0 - t * vy) ** 2) ** 0.5
                if dist <= half:
                    px[y][x] = DARK_CYAN if dist <= half - max(1.0, s * 0.9) else BLACK
    return px


def png(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for i in range(0, width, 2):
            hi = row[i]
            lo = row[i + 1] if i + 1 < width else 0
            raw.append((hi << 4) | lo)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    trns = bytes(0 if i == CLEAR else 255 for i in range(CLEAR + 1))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
            + chunk(b"tRNS", trns)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    for size in (32, 16):
        (out / f"mainframe_{size}.png").write_bytes(png(draw(size)))


if __name__ == "__main__":
    main()

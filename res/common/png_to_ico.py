#!/usr/bin/env python3
"""Writes a Windows icon file from 16-colour palette PNGs: one 4-bit image per PNG, in the given
order, each a palette bitmap with its transparency as the AND mask, as Explorer and LoadIcon
read them on every version.

Usage: png_to_ico.py OUT.ico IMAGE.png...
"""
import struct
import sys
import zlib


def chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at = 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        yield data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length


def unfilter(raw, stride, height):
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - 1] if i > 0 else 0
            b = prev[i]
            c = prev[i - 1] if i > 0 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown PNG filter {kind}")
        rows.append(line)
        prev = line
    return rows


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    idat, palette, alpha = b"", None, b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 4 or colour != 3 or interlace != 0:
                raise ValueError(f"{path}: a 4-bit palette PNG without interlacing is needed")
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat += body
    rows = unfilter(zlib.decompress(idat), (width + 1) // 2, height)
    pixels = [[(row[x // 2] >> (4 if x % 2 == 0 else 0)) & 0x0F for x in range(width)] for row in rows]
    clear = {i for i, a in enumerate(alpha) if a == 0}
    return width, height, palette, pixels, clear


def bitmap(width, height, palette, pixels, clear):
    """The icon image: BITMAPINFOHEADER (twice the height: colours and mask), palette, rows."""
    colours = (palette + [(0, 0, 0)] * 16)[:16]
    xor_stride = ((width * 4 + 31) // 32) * 4
    and_stride = ((width + 31) // 32) * 4
    xor, mask = bytearray(), bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, index in enumerate(row):
            if index in clear:
                index = 0  # black under a set mask bit leaves the screen as it is
                bits[x // 8] |= 0x80 >> (x % 8)
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        xor += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    return header + table + bytes(xor) + bytes(mask)


def main():
    out, images = sys.argv[1], [read_png(p) for p in sys.argv[2:]]
    if not images:
        sys.exit(__doc__)
    bodies = [bitmap(*image) for image in images]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (width, height, *_), body in zip(images, bodies):
        data += struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(body), offset)
        offset += len(body)
    with open(out, "wb") as f:
        f.write(data + b"".join(bodies))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Puts screenshots side by side at half size: grid.py OUT.png COLUMNS A.png B.png ...

The game writes plain PNGs; a grid of half-size shots keeps the committed docs small."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    pos, idat, w, h, ct = 8, b"", 0, 0, 0
    while pos < len(data):
        ln = struct.unpack(">I", data[pos:pos + 4])[0]
        typ, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + ln]
        pos += 12 + ln
        if typ == b"IHDR":
            w, h, _, ct = struct.unpack(">IIBB", body[:10])
        elif typ == b"IDAT":
            idat += body
    raw, bpp = zlib.decompress(idat), (4 if ct == 6 else 3)
    stride, rows, prev, i = w * bpp, [], bytearray(w * bpp), 0
    for _ in range(h):
        f = raw[i]
        i += 1
        line = bytearray(raw[i:i + stride])
        i += stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def main():
    out, cols, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    imgs = [read_png(f) for f in files]
    w, h = imgs[0][0] // 2, imgs[0][1] // 2
    nrows = (len(imgs) + cols - 1) // cols
    canvas = [bytearray(w * cols * 3) for _ in range(h * nrows)]
    for k, (iw, ih, bpp, rows) in enumerate(imgs):
        ox, oy = (k % cols) * w, (k // cols) * h
        for y in range(h):
            r = rows[y * 2]
            dst = canvas[oy + y]
            for x in range(w):
                s = x * 2 * bpp
                dst[(ox + x) * 3:(ox + x) * 3 + 3] = r[s:s + 3]
    raw = b"".join(b"\x00" + bytes(r) for r in canvas)

    def chunk(t, b):
        return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xffffffff)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w * cols, h * nrows, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    open(out, "wb").write(png)


if __name__ == "__main__":
    main()

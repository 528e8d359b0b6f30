#!/usr/bin/env python3
"""Compares two screenshots of the same size: diff.py A.png B.png [OUT.png] [--tolerance N]

Prints how many pixels differ by more than N (0 unless given) in any channel, the largest difference
and the box around the differing pixels. With OUT.png it writes a picture of where they differ: the
first shot dimmed to grey, differing pixels in red, brighter the larger the difference. Exits 1 when
any pixel differs by more than N, 2 when the shots cannot be compared."""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from grid import read_png  # noqa: E402


def write_png(path, w, h, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(t, b):
        return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xffffffff)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    args, tolerance = [], 0
    it = iter(sys.argv[1:])
    for a in it:
        if a == "--tolerance":
            tolerance = int(next(it, "0"))
        else:
            args.append(a)
    if len(args) not in (2, 3):
        print(__doc__.splitlines()[0], file=sys.stderr)
        return 2
    (wa, ha, ba, ra), (wb, hb, bb, rb) = read_png(args[0]), read_png(args[1])
    if (wa, ha) != (wb, hb):
        print(f"sizes differ: {wa}x{ha} and {wb}x{hb}", file=sys.stderr)
        return 2
    differing, largest = 0, 0
    box = [wa, ha, -1, -1]
    out = [] if len(args) == 3 else None
    for y in range(ha):
        a, b = ra[y], rb[y]
        row = bytearray(wa * 3) if out is not None else None
        if a == b and ba == bb:
            if row is not None:
                for x in range(wa):
                    g = (a[x * ba] + a[x * ba + 1] + a[x * ba + 2]) // 9 + 40
                    row[x * 3:x * 3 + 3] = bytes((g, g, g))
                out.append(row)
            continue
        for x in range(wa):
            pa, pb = x * ba, x * bb
            d = max(abs(a[pa + c] - b[pb + c]) for c in range(3))
            if d > tolerance:
                differing += 1
                largest = max(largest, d)
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
            if row is not None:
                if d > tolerance:
                    row[x * 3:x * 3 + 3] = bytes((min(255, 128 + d * 4), 0, 0))
                else:
                    g = (a[pa] + a[pa + 1] + a[pa + 2]) // 9 + 40
                    row[x * 3:x * 3 + 3] = bytes((g, g, g))
        if row is not None:
            out.append(row)
    share = 100.0 * differing / (wa * ha)
    print(f"{differing} of {wa * ha} pixels differ by more than {tolerance} ({share:.3f} %), "
          f"largest difference {largest}" +
          (f", within x {box[0]}..{box[2]}, y {box[1]}..{box[3]}" if differing else ""))
    if out is not None:
        write_png(args[2], wa, ha, out)
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())

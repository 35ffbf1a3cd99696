#!/usr/bin/env python3
"""Checks that imgdump reads PNG and BMP files written here, by an encoder independent of
the program's own code (Python's zlib and the filters and interlacing written out below),
and dumps the pixels the formats define. Argument: the folder holding the built tools."""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

TOOL = os.path.join(sys.argv[1], "imgdump")
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(name, data):
    body = name + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def pack(samples, depth):
    if depth >= 8:
        n = depth // 8
        return b"".join(s.to_bytes(n, "big") for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc, bits = (acc << depth) | s, bits + depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def png(width, height, depth, ctype, interlace, pixels, extra=b""):
    """pixels[y][x] is a tuple of samples."""
    bpp = max(1, CHANNELS[ctype] * depth // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw = bytearray()
    for x0, y0, dx, dy in passes:
        prev = None
        for n, y in enumerate(range(y0, height, dy)):
            row = pack([s for x in range(x0, width, dx) for s in pixels[y][x]], depth)
            if not row:
                break
            prev = prev or bytes(len(row))
            f = n % 5
            raw.append(f)
            for i, v in enumerate(row):
                a = row[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][f]
                raw.append((v - pred) & 255)
            prev = row
    ihdr = struct.pack(">IIBBBBB", width, height, depth, ctype, 0, 0, interlace)
    data = zlib.compress(bytes(raw))
    # The image data split over two chunks.
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", data[:7]) +
            chunk(b"IDAT", data[7:]) + chunk(b"IEND", b""))


def bmp(width, height, bits, rows, palette=b"", compression=0):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(rows), 0, 0, 0, 0)
    off = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", off + len(rows), 0, 0, off) + header + palette + rows


def dump(path):
    r = subprocess.run([TOOL, path], capture_output=True, timeout=60)
    if r.returncode != 0:
        raise RuntimeError(r.stderr.decode(errors="replace"))
    head, _, data = r.stdout.partition(b"ENDHDR\n")
    fields = dict(line.split(" ", 1) for line in head.decode().splitlines()[1:])
    return int(fields["WIDTH"]), int(fields["HEIGHT"]), data


def png_cases(rnd):
    """(name, bytes, expected RGBA rows)"""
    cases = []
    w, h = 11, 9
    for ctype, depth in [(0, 1), (0, 4), (0, 16), (2, 8), (2, 16), (3, 2), (4, 8), (6, 16)]:
        for interlace in (0, 1):
            limit = 1 << depth
            pal = [(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(limit)] if ctype == 3 else []
            pixels = [[tuple(rnd.randrange(limit) for _ in range(CHANNELS[ctype])) for _ in range(w)] for _ in range(h)]
            extra = chunk(b"PLTE", bytes(c for p in pal for c in p)) if pal else b""
            # Palette images get partial transparency for their first entries.
            alphas = [rnd.randrange(256) for _ in range(2)] if pal else []
            if alphas:
                extra += chunk(b"tRNS", bytes(alphas))
            top = depth - 8 if depth > 8 else 0
            expect = bytearray()
            for row in pixels:
                for p in row:
                    if ctype in (0, 4):
                        g = p[0] * 255 // (limit - 1) if depth < 8 else p[0] >> top
                        a = p[1] >> top if ctype == 4 else 255
                        expect += bytes((g, g, g, a))
                    elif ctype == 3:
                        a = alphas[p[0]] if p[0] < len(alphas) else 255
                        last_zero = max([i for i, v in enumerate(alphas) if v == 0], default=-1)
                        expect += bytes((0, 0, 0, 0)) if p[0] == last_zero else bytes(pal[p[0]] + (a,))
                    else:
                        a = p[3] >> top if ctype == 6 else 255
                        expect += bytes((p[0] >> top, p[1] >> top, p[2] >> top, a))
            cases.append((f"png type {ctype} depth {depth} interlace {interlace}", ".png",
                          png(w, h, depth, ctype, interlace, pixels, extra), w, h, bytes(expect)))
    return cases


def bmp_cases():
    cases = []
    # 24 bits, bottom-up, rows padded to 4 bytes.
    rows = bytes([1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0])
    cases.append(("bmp 24 bits", ".bmp", bmp(2, 2, 24, rows), 2, 2,
                  bytes([9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255])))
    # RLE8: a run, an absolute run, end of line, end of bitmap.
    palette = b"".join(struct.pack("<I", i * 0x010101) for i in range(256))
    rle = bytes([3, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1])
    grey = [1, 2, 3, 7, 7, 7]
    cases.append(("bmp rle8", ".bmp", bmp(3, 2, 8, rle, palette, 1), 3, 2,
                  b"".join(bytes((g, g, g, 255)) for g in grey)))
    # 32-bit bit fields with red in the low byte.
    masks = struct.pack("<III", 0xFF, 0xFF00, 0xFF0000)
    header = struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 32, 3, 4, 0, 0, 0, 0) + masks
    off = 14 + len(header)
    data = b"BM" + struct.pack("<IHHI", off + 4, 0, 0, off) + header + bytes([10, 20, 30, 0])
    cases.append(("bmp bit fields", ".bmp", data, 1, 1, bytes([10, 20, 30, 255])))
    return cases


def main():
    failures = []
    rnd = random.Random(12)
    with tempfile.TemporaryDirectory() as tmp:
        for name, ext, data, w, h, expect in png_cases(rnd) + bmp_cases():
            path = os.path.join(tmp, "case" + ext)
            with open(path, "wb") as f:
                f.write(data)
            try:
                gw, gh, got = dump(path)
            except Exception as e:  # noqa: BLE001 - reported below
                failures.append(f"{name}: {e}")
                continue
            if (gw, gh) != (w, h) or got != expect:
                at = next((i // 4 for i in range(min(len(got), len(expect))) if got[i] != expect[i]), None)
                failures.append(f"{name}: size {gw}x{gh}, first differing pixel {at}")
    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

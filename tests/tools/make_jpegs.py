#!/usr/bin/env python3
"""JPEG images for the JPEG loader tests, compressed by cjpeg (libjpeg-turbo-progs) from
pictures generated here; some are patched afterwards byte by byte.

make_jpegs.py FOLDER NAME...   writes the named files (without ".jpg") into FOLDER:
  colour       203 x 131 colour picture, baseline
  progressive  the same picture, progressive
  grey         203 x 131 greyscale picture
  truncated    colour cut off after 55 % of its bytes
  corrupt      colour with 300 bytes of its scan data overwritten, after 60 % of its bytes
  badscan      progressive with an impossible spectral selection in its second scan
               (the header is fine; libjpeg fails once it reads the scans)
  cmyk         a CMYK JPEG made by ImageMagick
  big          4000 x 3000 colour picture
  iccsplit     colour with a 100000-byte ICC profile over two APP2 segments, stored in the
               order 2, 1, after a FlashPix APP2 segment; the profile is iccsplit.icc
  iccgap       iccsplit without its first ICC segment
"""
import os
import random
import shutil
import struct
import subprocess
import sys

W, H = 203, 131


def colour_picture(w, h):
    """Gradients with a checker pattern and some noise: real detail in every channel."""
    rnd = random.Random(7)
    out = bytearray()
    for y in range(h):
        for x in range(w):
            c = 40 if ((x // 16) + (y // 16)) % 2 else 0
            out += bytes(((x * 255 // w + c) & 255, (y * 255 // h) & 255,
                          ((x + y) * 2 + rnd.randrange(24)) & 255))
    return b"P6\n%d %d\n255\n" % (w, h) + bytes(out)


def grey_picture(w, h):
    out = bytearray(((x * 7 + y * 3) ^ (x * y)) & 255 for y in range(h) for x in range(w))
    return b"P5\n%d %d\n255\n" % (w, h) + bytes(out)


def big_picture(w, h):
    """A gradient row with a few repeated bands: fast to make, still real image data."""
    row = bytes(v for x in range(w) for v in ((x * 3) & 255, (x // 16) & 255, (255 - x) & 255))
    band = bytes(v for x in range(w) for v in (x & 255, 128, (x * 5) & 255))
    rows = [band if (y // 100) % 2 else row for y in range(h)]
    return b"P6\n%d %d\n255\n" % (w, h) + b"".join(rows)


def cjpeg(picture, *args):
    return subprocess.run(["cjpeg", "-quality", "90", *args], input=picture,
                          stdout=subprocess.PIPE, check=True).stdout


def segments(data):
    """(offset, marker, total size) of every segment before the first scan's data."""
    out, pos = [], 2
    while pos < len(data):
        assert data[pos] == 0xFF
        marker = data[pos + 1]
        length, = struct.unpack_from(">H", data, pos + 2)
        out.append((pos, marker, length + 2))
        if marker == 0xDA:
            break
        pos += length + 2
    return out


def sos_offsets(data):
    """Offsets of every start-of-scan marker (a 0xFF 0xDA pair is never inside scan data)."""
    return [i for i in range(len(data) - 1) if data[i] == 0xFF and data[i + 1] == 0xDA]


def icc_profile():
    rnd = random.Random(11)
    return bytes(rnd.randrange(256) for _ in range(100000))


def make(folder, name, cache):
    def colour():
        if "colour" not in cache:
            cache["colour"] = cjpeg(colour_picture(W, H))
        return cache["colour"]

    def progressive():
        if "progressive" not in cache:
            cache["progressive"] = cjpeg(colour_picture(W, H), "-progressive")
        return cache["progressive"]

    def icc_split():
        profile = icc_profile()
        path = os.path.join(folder, "iccsplit.icc")
        with open(path, "wb") as f:
            f.write(profile)
        data = cjpeg(colour_picture(W, H), "-icc", path)
        app2 = [s for s in segments(data) if s[1] == 0xE2]
        assert len(app2) == 2, app2
        first, second = (data[o:o + n] for o, _, n in app2)
        flashpix = b"\xFF\xE2" + struct.pack(">H", 2 + 12) + b"FPXR\x00\x00\x01\x02\x03\x04\x05\x06"
        start, end = app2[0][0], app2[1][0] + app2[1][2]
        return data[:start] + flashpix + second + first + data[end:], data[:start] + flashpix + second + data[end:]

    if name == "colour":
        out = colour()
    elif name == "progressive":
        out = progressive()
    elif name == "grey":
        out = cjpeg(grey_picture(W, H))
    elif name == "truncated":
        out = colour()[:len(colour()) * 55 // 100]
    elif name == "corrupt":
        out = bytearray(colour())
        start = len(out) * 6 // 10
        out[start:start + 300] = b"\x5A" * 300
        out = bytes(out)
    elif name == "badscan":
        out = bytearray(progressive())
        sos = sos_offsets(out)[1]
        count = out[sos + 4]
        ss = sos + 5 + 2 * count
        out[ss], out[ss + 1] = 0, 5  # a DC scan (Ss 0) must end at Se 0
        out = bytes(out)
    elif name == "cmyk":
        ppm = os.path.join(folder, "cmyk-source.ppm")
        with open(ppm, "wb") as f:
            f.write(colour_picture(W, H))
        # The real ImageMagick, not a stand-in earlier on PATH.
        convert = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else shutil.which("convert")
        target = os.path.join(folder, "cmyk.jpg")
        subprocess.run([convert, ppm, "-colorspace", "CMYK", target], check=True)
        return
    elif name == "big":
        out = cjpeg(big_picture(4000, 3000))
    elif name == "iccsplit":
        out = icc_split()[0]
    elif name == "iccgap":
        out = icc_split()[1]
    else:
        raise SystemExit("unknown fixture " + name)
    with open(os.path.join(folder, name + ".jpg"), "wb") as f:
        f.write(out)


def main():
    folder, names = sys.argv[1], sys.argv[2:]
    cache = {}
    for name in names:
        make(folder, name, cache)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Glyph-cache streams for the glyph cache tests, written with struct from synthetic glyphs.

glyphcache.py OUT   writes into folder OUT:
  good.bin            font key "Synth:" holding a square (index 36) and a triangle (index 37)
  <damage>.bin        variants a reader must refuse (see DAMAGED below)

Layout, little-endian without padding: GlyphCount i32, KeyLength i32, Key (UTF-16LE); per glyph
Index u16, LeftBearing, BlackWidth, RightBearing, Ascent, Descent i32, Size f32, PointCount
i32; per point X f32, Y f32, Kind i32.
"""
import os
import struct
import sys

MOVE, LINE, BREAK = 0, 1, 9


def key_bytes(key):
    return struct.pack("<i", len(key)) + key.encode("utf-16-le")


def glyph(index, a, b, c, ascent, descent, size, points, point_count=None):
    data = struct.pack("<H5ifi", index, a, b, c, ascent, descent, size,
                       len(points) if point_count is None else point_count)
    for x, y, kind in points:
        data += struct.pack("<ffi", x, y, kind)
    return data


# A square from (2, -8) to (12, 2) and a triangle, in pixels at size 72, y down.
SQUARE = [(2, -8, MOVE), (12, -8, LINE), (12, 2, LINE), (2, 2, LINE), (2, -8, LINE), (0, 0, BREAK)]
TRIANGLE = [(1, 2, MOVE), (7, 2, LINE), (4, -8, LINE), (0, 0, BREAK)]


def stream(glyphs, key="Synth:", count=None):
    return struct.pack("<i", len(glyphs) if count is None else count) + key_bytes(key) + b"".join(glyphs)


def good():
    return stream([glyph(36, 2, 10, 3, 8, 2, 72.0, SQUARE), glyph(37, 1, 6, 1, 8, 2, 72.0, TRIANGLE)])


def padded(data, size):
    return data + bytes(max(0, size - len(data)))


DAMAGED = {
    "negative_glyph_count": stream([], count=-1),
    "huge_glyph_count": padded(stream([], count=1 << 30), 100),
    "negative_key_length": struct.pack("<ii", 0, -2),
    "key_past_end": struct.pack("<ii", 0, 1000) + "Synth:".encode("utf-16-le"),
    "huge_point_count": padded(stream([glyph(36, 2, 10, 3, 8, 2, 72.0, [], point_count=1 << 30)]), 100),
    "negative_point_count": stream([glyph(36, 2, 10, 3, 8, 2, 72.0, [], point_count=-3)]),
    "kind_5": stream([glyph(36, 2, 10, 3, 8, 2, 72.0, [(0, 0, MOVE), (1, 1, 5)])]),
    "nan_coordinate": stream([glyph(36, 2, 10, 3, 8, 2, 72.0, [(0, float("nan"), MOVE)])]),
    "infinite_coordinate": stream([glyph(36, 2, 10, 3, 8, 2, 72.0, [(float("inf"), 0, MOVE)])]),
    "nan_size": stream([glyph(36, 2, 10, 3, 8, 2, float("nan"), SQUARE)]),
    "metrics_overflow": stream([glyph(36, 0x7FFFFFFF, 10, 3, 8, 2, 72.0, SQUARE)]),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "good.bin"), "wb") as f:
        f.write(good())
    for name, data in DAMAGED.items():
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

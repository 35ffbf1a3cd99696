#!/usr/bin/env python3
"""Reads the head, hhea, OS/2 and post tables of a TrueType/OpenType file with struct and
writes their metric fields, one "name value" a line, to <folder>/tables.txt.

Usage: font_tables.py <folder> <font file>"""
import os
import struct
import sys


def main():
    folder, path = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _check, offset, _length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = offset
    out = {}
    head = tables[b"head"]
    out["unitsPerEm"] = struct.unpack(">H", data[head + 18:head + 20])[0]
    hhea = tables[b"hhea"]
    out["ascender"], out["descender"] = struct.unpack(">hh", data[hhea + 4:hhea + 8])
    os2 = tables.get(b"OS/2")
    if os2 is not None:
        out["yStrikeoutSize"], out["yStrikeoutPosition"] = struct.unpack(">hh", data[os2 + 26:os2 + 30])
        out["usWinAscent"], out["usWinDescent"] = struct.unpack(">HH", data[os2 + 74:os2 + 78])
    post = tables.get(b"post")
    if post is not None:
        out["underlinePosition"], out["underlineThickness"] = struct.unpack(">hh", data[post + 8:post + 12])
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "tables.txt"), "w") as f:
        for k, v in out.items():
            f.write(f"{k} {v}\n")


if __name__ == "__main__":
    main()

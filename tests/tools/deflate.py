#!/usr/bin/env python3
"""Compressed fixtures for the inflate tests, made with Python's zlib.

deflate.py raw|zlib IN OUT     raw deflate (no header) or zlib-wrapped data of file IN
deflate.py zdict IN OUT        zlib-wrapped data that needs a preset dictionary
deflate.py zeros MIB OUT       raw deflate of MIB mebibytes of zero bytes
"""
import sys
import zlib


def main():
    mode, source, target = sys.argv[1:4]
    if mode == "zeros":
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        block = bytes(1 << 20)
        first = c.compress(block) + c.flush(zlib.Z_FULL_FLUSH)
        # After a full flush the compressor starts afresh, so every further mebibyte of zeros
        # compresses to the same bytes: repeat them instead of compressing gigabytes.
        repeat = c.compress(block) + c.flush(zlib.Z_FULL_FLUSH)
        data = first + repeat * (int(source) - 1) + c.flush()
    else:
        with open(source, "rb") as f:
            payload = f.read()
        if mode == "raw":
            c = zlib.compressobj(6, zlib.DEFLATED, -15)
        elif mode == "zlib":
            c = zlib.compressobj(6, zlib.DEFLATED, 15)
        elif mode == "zdict":
            c = zlib.compressobj(6, zlib.DEFLATED, 15, zdict=b"preset dictionary words")
        else:
            sys.exit("unknown mode " + mode)
        data = c.compress(payload) + c.flush()
    with open(target, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()

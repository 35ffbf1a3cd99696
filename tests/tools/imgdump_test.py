#!/usr/bin/env python3
"""Checks the imgdump tool's failures: each exits 1 with a message on standard error and
writes nothing to standard output; a file a loader declines comes with the loader's reason
(the log goes to standard error). Argument: the folder holding the built tools."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

TOOL = os.path.join(sys.argv[1], "imgdump")


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=60)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        unknown = os.path.join(tmp, "picture.nosuchformat")
        with open(unknown, "wb") as f:
            f.write(b"not an image")
        cases = [
            ("no arguments", [], b"usage"),
            ("too many arguments", [unknown, "0", "1"], b"usage"),
            ("missing file", [os.path.join(tmp, "missing.png")], b"cannot open"),
            ("no loader reads it", [unknown], b"no image loader"),
            ("level not a number", [unknown, "x"], b"LEVEL"),
            ("negative level", [unknown, "-1"], b"LEVEL"),
            ("level past the chain", [unknown, "32"], b"LEVEL"),
        ]
        for name, args, text in cases:
            r = run(*args)
            if r.returncode != 1 or r.stdout or not r.stderr.startswith(b"imgdump: ") or text not in r.stderr:
                failures.append(f"{name}: exit {r.returncode}, stdout {r.stdout[:80]!r}, stderr {r.stderr[:200]!r}")

        # A PNG that ends after its image data, without its end chunk: the decoder's own text,
        # then the tool's verdict.
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) +
               chunk(b"IDAT", zlib.compress(bytes(4 * 13))))
        cut = os.path.join(tmp, "cut.png")
        with open(cut, "wb") as f:
            f.write(png)
        r = run(cut)
        reason = (b"This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected "
                  b"end of the file.")
        lines = r.stderr.splitlines()
        said = [line for line in lines if line.startswith(b"PNG " + cut.encode() + b": ") and line.endswith(reason)]
        if (r.returncode != 1 or r.stdout or len(said) != 1 or
                lines[-1] != b"imgdump: no image loader can read " + cut.encode()):
            failures.append(f"cut-off PNG: exit {r.returncode}, stderr {r.stderr[:400]!r}")
    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

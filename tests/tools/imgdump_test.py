#!/usr/bin/env python3
"""Checks the imgdump tool's failures: each exits 1 with a message on standard error and
writes nothing to standard output. Argument: the folder holding the built tools."""
import os
import subprocess
import sys
import tempfile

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
    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

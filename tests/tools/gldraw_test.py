#!/usr/bin/env python3
"""Checks the gldraw tool: every built-in shader under every blend kind against numpy (within
1), its usage errors (exit 2) and an unreadable image (exit 1 with the reason). Argument: the
folder holding the built tools."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np

TOOL = os.path.join(sys.argv[1], "gldraw")
SHADERS = ["color", "texture", "texturecolor", "texturealpha", "premulcolor", "premulalpha"]
CLEAR = 0xC0305070
QUAD_COLOR = 0xA0FF8040
# 4 x 4 straight-alpha image, alphas 0 and 255 included (RGBA rows).
IMAGE = np.array([
    [[255, 0, 0, 255], [0, 255, 0, 128], [0, 0, 255, 0], [255, 255, 255, 64]],
    [[10, 20, 30, 255], [200, 100, 50, 200], [255, 255, 0, 32], [0, 255, 255, 255]],
    [[128, 128, 128, 128], [90, 10, 250, 0], [40, 200, 120, 160], [255, 0, 255, 96]],
    [[0, 0, 0, 255], [255, 128, 0, 16], [30, 60, 90, 240], [250, 250, 250, 8]],
], dtype=np.int64)


def write_png(path, rgba):
    h, w = rgba.shape[:2]
    raw = b"".join(b"\0" + bytes(rgba[y].astype(np.uint8).flatten()) for y in range(h))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def read_pam(data):
    header, _, body = data.partition(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in header.split(b"\n")[1:] if b" " in line)
    w, h = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    assert fields[b"TUPLTYPE"] == b"RGB_ALPHA", fields
    return np.frombuffer(body, dtype=np.uint8).reshape(h, w, 4).astype(np.int64)


def argb(v):
    return np.array([(v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24], dtype=np.float64) / 255.0


def shader(name, t, c):
    if name == "color":
        return c
    if name == "texture":
        return t
    if name == "texturecolor":
        return t * c
    if name == "texturealpha":
        return np.concatenate([t[:3], [t[3] * c[3]]])
    if t[3] <= 0:  # the premultiplied shaders: alpha 0 is transparent black
        return np.zeros(4)
    if name == "premulcolor":
        s = np.concatenate([t[:3] / t[3], [t[3]]]) * c
        return np.concatenate([s[:3] * s[3], [s[3]]])
    a = t[3] * c[3]
    return np.concatenate([t[:3] / t[3] * a, [a]])


def blend(kind, s, d):
    s = np.clip(s, 0, 1)
    a = s[3]
    if kind == 0:
        return np.concatenate([s[:3] * a + d[:3] * (1 - a), [a + d[3] * (1 - a)]])
    if kind == 1:
        return s + d * (1 - a)
    return s


def expected(kind):
    w, h = 1 + 5 * len(SHADERS), 6
    out = np.tile(argb(CLEAR), (h, w, 1))
    c = argb(QUAD_COLOR)
    for i, name in enumerate(SHADERS):
        for y in range(4):
            for x in range(4):
                px = IMAGE[y, x].astype(np.float64)
                if name.startswith("premul"):  # gldraw premultiplies, rounding to nearest
                    px[:3] = (IMAGE[y, x, :3] * IMAGE[y, x, 3] + 127) // 255
                t = np.array([px[0], px[1], px[2], px[3]]) / 255.0
                out[1 + y, 1 + 5 * i + x] = blend(kind, shader(name, t, c), out[1 + y, 1 + 5 * i + x])
    return np.clip(np.rint(out * 255), 0, 255).astype(np.int64)


def run(*args):
    return subprocess.run([TOOL, *map(str, args)], capture_output=True, timeout=100)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        image = os.path.join(tmp, "image.png")
        write_png(image, IMAGE)
        for kind in (0, 1, 2):
            args = [1 + 5 * len(SHADERS), 6, "--clear", f"{CLEAR:08X}"]
            for i, name in enumerate(SHADERS):
                args += ["--quad", name, kind, 1 + 5 * i, 1, 5 + 5 * i, 5, f"{QUAD_COLOR:08X}"]
                if name != "color":
                    args.append(image)
            r = run(*args)
            if r.returncode != 0:
                failures.append(f"blend {kind}: exit {r.returncode}: {r.stderr[:300]!r}")
                continue
            got, want = read_pam(r.stdout), expected(kind)
            diff = np.abs(got - want)
            if diff.max() > 1:
                y, x, ch = np.unravel_index(np.argmax(diff), diff.shape)
                failures.append(f"blend {kind}: off by {diff.max()} at ({x}, {y}) channel {ch}: "
                                f"{got[y, x].tolist()} against {want[y, x].tolist()}")

        usage = [
            ("no arguments", []),
            ("zero width", [0, 4]),
            ("unknown shader", [4, 4, "--quad", "sepia", 0, 0, 0, 4, 4, "FFFFFFFF", image]),
            ("blend kind 3", [4, 4, "--quad", "color", 3, 0, 0, 4, 4, "FFFFFFFF"]),
            ("texture without image", [4, 4, "--quad", "texture", 0, 0, 0, 4, 4, "FFFFFFFF"]),
            ("bad clear colour", [4, 4, "--clear", "red"]),
            ("unknown option", [4, 4, "--bogus"]),
        ]
        for name, args in usage:
            r = run(*args)
            if r.returncode != 2 or r.stdout or b"usage" not in r.stderr:
                failures.append(f"{name}: exit {r.returncode}, stderr {r.stderr[:200]!r}")

        missing = os.path.join(tmp, "missing.png")
        r = run(4, 4, "--quad", "texture", 0, 0, 0, 4, 4, "FFFFFFFF", missing)
        if r.returncode != 1 or r.stdout or b"cannot open" not in r.stderr or missing.encode() not in r.stderr:
            failures.append(f"missing image: exit {r.returncode}, stderr {r.stderr[:200]!r}")
    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

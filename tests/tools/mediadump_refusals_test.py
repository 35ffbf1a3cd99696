#!/usr/bin/env python3
"""Checks that mediadump refuses damaged audio quickly, with the reader's reason on standard
error and exit status 1: WAVs declaring 2,000,000,000 Hz, 1 Hz and 524,288,128 Hz, WAVs whose
sample width no decoder reads (0, 255 and 65535 bits). A WAV at 125 Hz (a rate the converter
cannot take whole) ends without an assertion. And imgdump declines a 36-byte lossless WebP whose
header declares 11,040 x 3,841 pixels quickly and in bounded memory. "Quickly" counts the
processor time the tool used, which a busy machine does not stretch as it does the wall clock.
Argument: the folder holding the built tools."""
import os
import resource
import struct
import subprocess
import sys
import tempfile

TOOLS = os.path.abspath(sys.argv[1])
MEDIADUMP = os.path.join(TOOLS, "mediadump")
IMGDUMP = os.path.join(TOOLS, "imgdump")


def wav(rate, channels, bits, data):
    align = max((channels * bits + 7) // 8, 1)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, (rate * align) & 0xFFFFFFFF, align & 0xFFFF, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def children_cpu():
    """The processor seconds (user and system) of the children waited for so far."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def main():
    failures = []

    def check(cond, text):
        if not cond:
            failures.append(text)

    noise = bytes((i * 7919 >> 3) & 0xFF for i in range(65536))
    cases = (
        # name, rate, bits, status, a reason on standard error
        ("rate2g", 2000000000, 16, 1, b"2000000000 Hz"),
        ("rate524m", 524288128, 16, 1, b"524288128 Hz"),
        ("rate1", 1, 16, 1, b"declares 1 Hz"),
        ("bits0", 44100, 0, 1, b"no decoder"),
        ("bits255", 44100, 255, 1, b"no decoder"),
        ("bits65535", 44100, 65535, 1, b"no decoder"),
    )
    with tempfile.TemporaryDirectory() as tmp:
        for name, rate, bits, status, reason in cases:
            path = os.path.join(tmp, name + ".wav")
            with open(path, "wb") as f:
                f.write(wav(rate, 2, bits, noise))
            began = children_cpu()
            r = subprocess.run([MEDIADUMP, "audio", path], capture_output=True, timeout=60)
            took = children_cpu() - began
            check(r.returncode == status, "%s: exit %d, expected %d; %s" % (name, r.returncode, status, r.stderr[-400:]))
            check(reason in r.stderr, "%s: %r not on standard error: %s" % (name, reason, r.stderr[-400:]))
            check(b"ssert" not in r.stderr, "%s: an assertion: %s" % (name, r.stderr[-400:]))
            check(took < 10, "%s: took %.1f s of processor time" % (name, took))
        # 125 Hz: played by another converter or refused, never an assertion.
        path = os.path.join(tmp, "rate125.wav")
        with open(path, "wb") as f:
            f.write(wav(125, 2, 16, noise[:4000]))
        r = subprocess.run([MEDIADUMP, "audio", path], capture_output=True, timeout=60)
        check(r.returncode in (0, 1) and b"ssert" not in r.stderr, "rate125: exit %d %s" % (r.returncode, r.stderr[-400:]))

        # A lossless WebP of 40 x 30 whose header says 11,040 x 3,841 (the VP8L signature byte,
        # then width - 1 and height - 1 in 14 bits each).
        small = os.path.join(tmp, "small.webp")
        subprocess.run(["convert", "-size", "40x30", "xc:red", "-define", "webp:lossless=true", small], check=True)
        with open(small, "rb") as f:
            webp = bytearray(f.read())
        bits = struct.unpack("<I", webp[21:25])[0] & ~((1 << 28) - 1)
        webp[21:25] = struct.pack("<I", bits | (11040 - 1) | ((3841 - 1) << 14))
        huge = os.path.join(tmp, "huge.webp")
        with open(huge, "wb") as f:
            f.write(webp)
        began = children_cpu()
        r = subprocess.run([IMGDUMP, huge], capture_output=True, timeout=60)
        took = children_cpu() - began
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        check(r.returncode == 1 and b"declined" in r.stderr, "huge.webp: exit %d %s" % (r.returncode, r.stderr[-400:]))
        check(took < 5, "huge.webp: took %.1f s of processor time" % took)
        # Decoded, it took 455 MB in a release build; declined, the tool (sanitizers included)
        # stays far below.
        check(peak < 300 * 1024, "huge.webp: %d KB at the peak" % peak)

    for f in failures:
        print("FAIL:", f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

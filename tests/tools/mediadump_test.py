#!/usr/bin/env python3
"""Checks the mediadump tool: "audio" prints a 44100 Hz 16-bit stereo WAVE file's data bytes
(from START_MS on), as ffmpeg decodes them, and failures exit 1 or 2 with a message.
Argument: the folder holding the built tools."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

TOOL = os.path.join(sys.argv[1], "mediadump")


def wav(rate, channels, bits, data, extra_chunk=b""):
    align = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra_chunk
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=60)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        frames = 44100 + 12345
        data = b"".join(struct.pack("<hh", (i * 37) % 65536 - 32768, (i * -53) % 65536 - 32768) for i in range(frames))
        stereo = os.path.join(tmp, "stereo.wav")
        with open(stereo, "wb") as f:
            # An odd-sized chunk with its pad byte before the data.
            f.write(wav(44100, 2, 16, data, extra_chunk=b"LIST" + struct.pack("<I", 5) + b"INFOx\0"))
        eight = os.path.join(tmp, "eight.wav")
        with open(eight, "wb") as f:
            f.write(wav(44100, 2, 8, bytes(range(256)) * 4))
        text = os.path.join(tmp, "notes.txt")
        with open(text, "wb") as f:
            f.write(b"not audio at all, but long enough to be looked at by every reader")

        for args, want in ((["audio", stereo], data), (["audio", stereo, "500"], data[22050 * 4:])):
            r = run(*args)
            if r.returncode != 0 or r.stdout != want:
                failures.append(f"{args}: exit {r.returncode}, {len(r.stdout)} bytes (want {len(want)}), "
                                f"stderr {r.stderr[:200]!r}")

        if shutil.which("ffmpeg"):
            ref = subprocess.run(["ffmpeg", "-v", "error", "-i", stereo, "-f", "s16le", "-ac", "2", "-ar", "44100", "-"],
                                 capture_output=True, timeout=60)
            if ref.returncode != 0 or ref.stdout != run("audio", stereo).stdout:
                failures.append(f"differs from ffmpeg's decoding (ffmpeg exit {ref.returncode})")

        cases = [
            ("no arguments", [], 2, b"usage"),
            ("unknown command", ["video", stereo], 2, b"usage"),
            ("too many arguments", ["audio", stereo, "1", "2"], 2, b"usage"),
            ("START_MS not a number", ["audio", stereo, "x1"], 2, b"START_MS"),
            ("missing file", ["audio", os.path.join(tmp, "missing.wav")], 1, b"cannot open"),
            ("not audio", ["audio", text], 1, b"cannot open"),
            ("8-bit without a converter", ["audio", eight], 1, b"cannot convert"),
        ]
        for name, args, status, part in cases:
            r = run(*args)
            if r.returncode != status or r.stdout or not r.stderr.startswith(b"mediadump: ") or part not in r.stderr:
                failures.append(f"{name}: exit {r.returncode}, stdout {r.stdout[:80]!r}, stderr {r.stderr[:200]!r}")
    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the mediadump tool: "audio" prints a 44100 Hz 16-bit stereo WAVE file's data bytes
(from START_MS on), as ffmpeg decodes them; "composite" prints the mix of a composite
description that cross-fades two WAVE files, as computed here; failures exit 1 or 2 with a
message.
Argument: the folder holding the built tools."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

TOOL = os.path.abspath(os.path.join(sys.argv[1], "mediadump"))


def wav(rate, channels, bits, data, extra_chunk=b""):
    align = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra_chunk
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def run(*args, cwd=None):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=60, cwd=cwd)


COMPOSITE_ID = "9213AB40-17BB-458F-9C4C-1806F44BEB65"


def description(ini):
    """A composite description of the INI text (lines joined by newlines), escaped."""
    return COMPOSITE_ID + ini.replace("\\", "\\\\").replace("\n", "\\n") + "\\n"


def check_composite(tmp, failures):
    """Item a (2 s) fades out over its last 500 ms while item b (2 s, from 1500 ms) fades in:
    each sample is scaled by its envelope's straight ramp, truncated, and the two summed."""
    frames = 88200
    a = [((i * 13) % 40000 - 20000, 7000) for i in range(frames)]
    b = [(9000, (i * 29) % 30000 - 15000) for i in range(frames)]
    for name, samples in (("a.wav", a), ("b.wav", b)):
        with open(os.path.join(tmp, name), "wb") as f:
            f.write(wav(44100, 2, 16, b"".join(struct.pack("<hh", l, r) for l, r in samples)))
    ini = "\n".join([
        "[Main]", "Duration=3500",
        "[0]", "FileName=a.wav", "TimeLine=0", "BeginTime=0", "Duration=2000", "FadeCount=1",
        "[Vol_0_0_0]", "0=1500", "1=1000", "[Vol_0_0_1]", "0=2000", "1=0",
        "[1]", "FileName=b.wav", "TimeLine=1500", "BeginTime=0", "Duration=2000", "FadeCount=1",
        "[Vol_1_0_0]", "0=0", "1=0", "[Vol_1_0_1]", "0=500", "1=1000",
    ])
    text = os.path.join(tmp, "mix.txt")
    with open(text, "w", encoding="utf-8", newline="") as f:
        f.write(description(ini) + "\r\nsecond line ignored\r\n")

    def scale(s, v):
        f = int(round(v * 65536))
        return int(s * f / 65536)

    def mix(start):
        want = []
        for k in range(start, 154350):  # to 3500 ms
            left = right = 0
            if k < frames:
                v = 1.0 if k < 66150 else (frames - k) / 22050
                la, ra = scale(a[k][0], v), scale(a[k][1], v)
                if start and k - start < 441:  # a file entered in its middle fades in over 10 ms
                    la, ra = scale(la, (k - start) / 441), scale(ra, (k - start) / 441)
                left += la
                right += ra
            j = k - 66150
            if 0 <= j < frames:
                v = min(1.0, j / 22050)
                left += scale(b[j][0], v)
                right += scale(b[j][1], v)
            want.append((max(-32768, min(32767, left)), max(-32768, min(32767, right))))
        return want

    for start in (0, 1000):
        r = run("composite", text, *([str(start)] if start else []), cwd=tmp)
        got = struct.unpack(f"<{len(r.stdout) // 2}h", r.stdout)
        expect = mix(start * 441 // 10)
        if r.returncode != 0 or len(got) != len(expect) * 2:
            failures.append(f"composite from {start}: exit {r.returncode}, {len(r.stdout)} bytes, stderr {r.stderr[:200]!r}")
            continue
        worst = max(max(abs(got[2 * i] - l), abs(got[2 * i + 1] - rr)) for i, (l, rr) in enumerate(expect))
        if worst > 2:
            failures.append(f"composite from {start}: differs from the computed mix by up to {worst}")

    plain = os.path.join(tmp, "plain.txt")
    with open(plain, "w") as f:
        f.write("a.wav\n")
    return [
        ("composite of a plain file name", ["composite", plain], 1, b"no loadable composite"),
        ("composite past its end", ["composite", text, "3500"], 1, b"no loadable composite"),
        ("composite text missing", ["composite", os.path.join(tmp, "none.txt")], 1, b"cannot open"),
    ]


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
            # 8-bit samples are decoded (and widened) by FFmpeg.
            ref = subprocess.run(["ffmpeg", "-v", "error", "-i", eight, "-f", "s16le", "-ac", "2", "-ar", "44100", "-"],
                                 capture_output=True, timeout=60)
            if ref.returncode != 0 or ref.stdout != run("audio", eight).stdout:
                failures.append(f"8-bit differs from ffmpeg's decoding (ffmpeg exit {ref.returncode})")

        composite_cases = check_composite(tmp, failures)
        cases = composite_cases + [
            ("no arguments", [], 2, b"usage"),
            ("unknown command", ["video", stereo], 2, b"usage"),
            ("too many arguments", ["audio", stereo, "1", "2"], 2, b"usage"),
            ("START_MS not a number", ["audio", stereo, "x1"], 2, b"START_MS"),
            ("missing file", ["audio", os.path.join(tmp, "missing.wav")], 1, b"cannot open"),
            ("not audio", ["audio", text], 1, b"cannot open"),
            # The program's log comes before the tool's own line: the reader's reason shows.
            ("not audio, the reason", ["audio", text], 1, b"No audio source for"),
        ]
        for name, args, status, part in cases:
            r = run(*args)
            last = (r.stderr.splitlines() or [b""])[-1]
            if r.returncode != status or r.stdout or not last.startswith(b"mediadump: ") or part not in r.stderr:
                failures.append(f"{name}: exit {r.returncode}, stdout {r.stdout[:80]!r}, stderr {r.stderr[:200]!r}")
    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks "mediadump audio" on files the decoders read (FLAC, WAV and Vorbis through FFmpeg,
AAC through FFmpeg and the swresample converter) against the ffmpeg tool's decoding to 44100 Hz
16-bit stereo: FLAC and a 44100 Hz 16-bit WAV byte for byte; AAC and Vorbis the same sound,
the same length within a few frames and, once aligned (the converter's priming delays its
output by a few frames), within a small tolerance.
Argument: the folder holding the built tools."""
import array
import os
import subprocess
import sys

import fixture_cache

TOOL = os.path.abspath(os.path.join(sys.argv[1], "mediadump"))


def samples(data):
    a = array.array("h")
    a.frombytes(data[: len(data) // 2 * 2])
    if sys.byteorder != "little":
        a.byteswap()
    return a


def reference(path):
    return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-ac", "2", "-ar", "44100",
                           "-"], check=True, capture_output=True).stdout


def ours(path):
    r = subprocess.run([TOOL, "audio", path], capture_output=True, timeout=120)
    if r.returncode != 0:
        raise AssertionError("mediadump audio %s: %d %s" % (path, r.returncode, r.stderr.decode(errors="replace")))
    return r.stdout


def aligned_difference(a, b, max_lag=64):
    """The lag (in frames, of a behind b) whose left channels agree best over a middle window,
    and the largest sample difference over the whole overlap at that lag."""
    la, lb = a[0::2], b[0::2]
    start, length = 20000, 8000
    best = None
    for lag in range(-max_lag, max_lag + 1):
        e = max(abs(la[start + lag + i] - lb[start + i]) for i in range(0, length, 3))
        if best is None or e < best[1]:
            best = (lag, e)
    lag = best[0]
    worst = 0
    frames = min(len(la) - max(lag, 0), len(lb) - max(-lag, 0))
    for i in range(2 * max_lag, frames - 2 * max_lag):
        for c in (0, 1):
            worst = max(worst, abs(a[2 * (i + max(lag, 0)) + c] - b[2 * (i + max(-lag, 0)) + c]))
    return lag, worst


def main():
    failures = []
    # The files are made once per build tree (fixture_cache.py).
    files = fixture_cache.script_output(os.path.dirname(TOOL), "make_audio.py")
    for name in ("flac44k.flac", "s16_44k.wav"):
        path = os.path.join(files, name)
        got, want = ours(path), reference(path)
        if got != want:
            failures.append("%s: %d bytes differ from ffmpeg's %d" % (name, len(got), len(want)))
    for name, tolerance in (("aac48k.mp4", 8), ("vorbis.ogg", 8)):
        path = os.path.join(files, name)
        got, want = samples(ours(path)), samples(reference(path))
        if abs(len(got) - len(want)) > 2 * 8:
            failures.append("%s: %d frames, ffmpeg %d" % (name, len(got) // 2, len(want) // 2))
            continue
        lag, worst = aligned_difference(got, want)
        if abs(lag) > 32 or worst > tolerance:
            failures.append("%s: lag %d frames, largest difference %d" % (name, lag, worst))
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

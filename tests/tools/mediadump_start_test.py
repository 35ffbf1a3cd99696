#!/usr/bin/env python3
"""Checks that audio started inside a file begins at the asked time in every format: mediadump's
"audio FILE 1500" equals its decode from 0 cut at 1,500 ms (sample 66,150 at 44100 Hz) within
one sample, and its first samples match within the format's decoder tolerance (exactly for
FLAC). The clips (a
chirp per channel, so that every lag shows) are made with the ffmpeg tool: WAV at 48 kHz, FLAC,
Vorbis, AAC in MP4, Opus, MP3.
Argument: the folder holding the built tools."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np  # noqa: E402

TOOLS = os.path.abspath(sys.argv[1])
MEDIADUMP = os.path.join(TOOLS, "mediadump")
START = 66150  # 1,500 ms at 44100 Hz

# name: (rate, codec arguments, largest difference allowed in the first 2,048 samples)
CLIPS = {
    "pcm48k.wav": (48000, ["-c:a", "pcm_s16le"], 0),
    "clip.flac": (44100, ["-c:a", "flac"], 0),
    "clip.ogg": (44100, ["-c:a", "libvorbis", "-q:a", "6"], 2),
    "clip.m4a": (48000, ["-c:a", "aac", "-b:a", "192k"], 2),
    "clip.opus": (48000, ["-c:a", "libopus", "-b:a", "128k"], 2),
    "clip.mp3": (44100, ["-c:a", "libmp3lame", "-b:a", "192k"], 2),
}


def decode(path, *start):
    r = subprocess.run([MEDIADUMP, "audio", path, *start], capture_output=True, timeout=120)
    if r.returncode != 0:
        return None, r.stderr.decode(errors="replace")[-300:]
    return np.frombuffer(r.stdout, dtype="<i2").reshape(-1, 2).astype(np.int64), ""


def best_lag(full, part, at, span=4096, reach=3000):
    """The lag of part's frames [at, at + span) in full (relative to START) with the least error."""
    want = part[at:at + span]
    errors = []
    for lag in range(-reach, reach + 1):
        b = START + at + lag
        if b < 0 or b + span > len(full):
            continue
        errors.append((float(np.mean((full[b:b + span] - want) ** 2)), lag))
    return min(errors)[1]


def main():
    failures = []

    def check(cond, text):
        if not cond:
            failures.append(text)

    with tempfile.TemporaryDirectory() as tmp:
        for name, (rate, codec, tolerance) in CLIPS.items():
            path = os.path.join(tmp, name)
            subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "aevalsrc=0.4*sin(2*PI*(150+200*t)*t)|0.3*sin(2*PI*(700-90*t)*t):s=%d:d=3" % rate,
                            *codec, path], check=True)
            full, why = decode(path)
            part, why2 = decode(path, "1500")
            if full is None or part is None:
                check(False, "%s: mediadump failed: %s%s" % (name, why, why2))
                continue
            for at in (0, 4096, 30000):
                lag = best_lag(full, part, at)
                check(abs(lag) <= 1, "%s: the audio from 1,500 ms lags the decode from 0 by %d samples at %d"
                      % (name, lag, at))
            # A 48 kHz clip is resampled: the resampler starts from silence, and its first 32
            # samples fade in (the decode from 0 has its own fade at time 0).
            skip = 32 if rate != 44100 else 0
            head = np.abs(part[skip:2048] - full[START + skip:START + 2048]).max()
            check(head <= tolerance, "%s: the first samples differ by up to %d (allowed %d)" % (name, head, tolerance))
            check(abs(len(part) - (len(full) - START)) <= 1, "%s: %d frames from 1,500 ms, %d after it from 0"
                  % (name, len(part), len(full) - START))

    for f in failures:
        print("FAIL:", f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

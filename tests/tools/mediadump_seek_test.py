#!/usr/bin/env python3
"""Checks frame jumps of mediadump's FFmpeg frame source in containers without an index (MPEG-TS,
M2TS, MPEG-PS) and in Matroska with a start offset: frame N's planes equal ffmpeg's frame N
(decoded from the start) byte for byte, for frames inside a GOP, just after a key frame, at the
last frame; a frame past the end gives the last frame. Also the frame counts "info" reports.
Argument: the folder holding the built tools."""
import os
import subprocess
import sys

import fixture_cache

TOOLS = os.path.abspath(sys.argv[1])
MEDIADUMP = os.path.join(TOOLS, "mediadump")

# file: (frame count, frames to ask for); a number past the count must give the last frame.
CASES = {
    "h264.ts": (120, (0, 1, 45, 59, 60, 61, 104, 119, 130)),
    "h264.m2ts": (100, (0, 40, 45, 50, 51, 95, 99, 150)),
    "mpeg2.mpg": (50, (0, 5, 12, 13, 30, 49, 60)),
    "offset.mkv": (100, (0, 10, 49, 50, 51, 99, 120)),
}


def all_frames(path, frame_bytes):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f",
                          "rawvideo", "-pix_fmt", "yuv420p", "-"], capture_output=True, check=True).stdout
    return [raw[i:i + frame_bytes] for i in range(0, len(raw), frame_bytes)]


def main():
    failures = []

    def check(cond, text):
        if not cond:
            failures.append(text)

    # The videos are made once per build tree (fixture_cache.py).
    videos = fixture_cache.script_output(TOOLS, "make_seek_videos.py")
    for name, (count, numbers) in CASES.items():
        path = os.path.join(videos, name)
        frames = all_frames(path, 160 * 120 * 3 // 2)
        check(len(frames) == count, "%s: ffmpeg decoded %d frames, expected %d" % (name, len(frames), count))
        for n in numbers:
            r = subprocess.run([MEDIADUMP, "planes", path, str(n)], capture_output=True, timeout=60)
            want = frames[min(n, len(frames) - 1)]
            if r.returncode != 0:
                check(False, "%s frame %d: exit %d %s" % (name, n, r.returncode, r.stderr[-300:]))
                continue
            same = [i for i, f in enumerate(frames) if f == r.stdout]
            check(r.stdout == want, "%s frame %d: got ffmpeg's frame %s" % (name, n, same or "none"))
        r = subprocess.run([MEDIADUMP, "info", path], capture_output=True, timeout=60)
        check(("FrameCount=%d\n" % count) in r.stdout.decode(),
              "%s info:\n%s" % (name, r.stdout.decode() + r.stderr.decode()[-300:]))

    for f in failures:
        print("FAIL:", f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

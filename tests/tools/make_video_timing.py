#!/usr/bin/env python3
"""Fixtures of video timing, made with the ffmpeg tool (160 x 120 testsrc2, H.264 yuv420p).

make_video_timing.py FOLDER   writes into FOLDER:
  vfr.mp4       7 s recorded at 30 fps whose rate drops to 10 fps between 2 s and 5 s (every
                third frame kept there, at its own time), as phones record: 150 frames, their
                times on the 30 fps grid; the container's average rate is 150 / 7 fps
  vfr.mkv       the same stream in Matroska (times in whole milliseconds)
  vfr.webm      the same frames at the same times as VP8 in WebM, whose rate reads 30 fps
  vfr_times.txt the frame times of vfr.mp4 in microseconds, one a line, in order
  longgop.mp4   14 s at 30 fps with a key frame at 0 s and at 10 s only, and B-frames
"""
import os
import sys

from ffmpeg_run import ffmpeg


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    x264 = ["-c:v", "libx264", "-pix_fmt", "yuv420p"]
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-t", "7",
           "-vf", r"select='lt(t\,2)+gte(t\,5)+not(mod(n\,3))'", "-fps_mode", "vfr", *x264, "-g", "30",
           p("vfr.mp4"))
    ffmpeg("-i", p("vfr.mp4"), "-c", "copy", p("vfr.mkv"))
    ffmpeg("-i", p("vfr.mp4"), "-fps_mode", "passthrough", "-c:v", "libvpx", "-b:v", "300k", p("vfr.webm"))
    # The frames 0 .. 59 at n / 30 s, 60, 63 .. 147 at n / 30 s, 150 .. 209 at n / 30 s.
    kept = [n for n in range(210) if n < 60 or n >= 150 or n % 3 == 0]
    with open(p("vfr_times.txt"), "w") as f:
        f.write("".join("%d\n" % round(n * 1000000 / 30) for n in kept))
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-t", "14", *x264, "-g", "300",
           "-keyint_min", "300", "-bf", "2", "-x264-params", "scenecut=0", p("longgop.mp4"))


if __name__ == "__main__":
    main()

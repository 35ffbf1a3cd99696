#!/usr/bin/env python3
"""Video clips of four kinds for the looping-show memory checks, made with the ffmpeg tool.

make_loop_videos.py FOLDER [WIDTH HEIGHT SECONDS]   writes into FOLDER (default 320 x 180, 2 s):
  h264.mp4   testsrc2 at 25 fps, H.264 yuv420p with a 1 kHz AAC track
  vp9.webm   testsrc2 at 25 fps, VP9 yuv420p
  mpeg4.avi  testsrc2 at 25 fps, MPEG-4 part 2
  anim.gif   testsrc2 at 10 fps, half the size, a GIF that loops
"""
import os
import sys

from ffmpeg_run import ffmpeg


def main(argv):
    if len(argv) not in (1, 4):
        print("usage: make_loop_videos.py FOLDER [WIDTH HEIGHT SECONDS]", file=sys.stderr)
        return 2
    out = argv[0]
    width, height, seconds = (int(argv[1]), int(argv[2]), argv[3]) if len(argv) == 4 else (320, 180, "2")
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    src = ["-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=25" % (width, height)]
    ffmpeg(*src, "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100", "-t", seconds,
           "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", p("h264.mp4"))
    ffmpeg(*src, "-t", seconds, "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "1M",
           "-pix_fmt", "yuv420p", p("vp9.webm"))
    ffmpeg(*src, "-t", seconds, "-c:v", "mpeg4", "-q:v", "5", p("mpeg4.avi"))
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=10" % (width // 2, height // 2), "-t", seconds,
           "-loop", "0", p("anim.gif"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

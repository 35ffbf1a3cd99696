#!/usr/bin/env python3
"""Fixtures of frame jumps in containers without an index (and one with a start offset), made
with the ffmpeg tool.

make_seek_videos.py FOLDER   writes into FOLDER (160 x 120 testsrc each):
  h264.ts     120 frames at 29.97 fps, H.264 with B-frames, a key frame every 60 frames, in
              MPEG-TS whose timestamps start 1.47 s late
  h264.m2ts   100 frames at 25 fps, H.264, a key frame every 50 frames, in M2TS
  mpeg2.mpg   50 frames at 25 fps, MPEG-2 video, a key frame every 12 frames, in MPEG-PS
  offset.mkv  100 frames at 25 fps, H.264, a key frame every 50 frames, in Matroska starting
              at 3.2 s
"""
import os
import sys

from ffmpeg_run import ffmpeg


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    src = lambda rate, n: ["-f", "lavfi", "-i", "testsrc=size=160x120:rate=" + rate, "-frames:v", str(n)]
    x264 = lambda gop: ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", str(gop), "-x264-params", "scenecut=0"]
    ffmpeg(*src("30000/1001", 120), *x264(60), "-bf", "2", "-output_ts_offset", "1.47", "-f", "mpegts", p("h264.ts"))
    ffmpeg(*src("25", 100), *x264(50), "-f", "mpegts", "-mpegts_m2ts_mode", "1", p("h264.m2ts"))
    ffmpeg(*src("25", 50), "-c:v", "mpeg2video", "-g", "12", "-f", "mpeg", p("mpeg2.mpg"))
    ffmpeg(*src("25", 100), *x264(50), "-output_ts_offset", "3.2", p("offset.mkv"))


if __name__ == "__main__":
    main()

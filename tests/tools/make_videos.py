#!/usr/bin/env python3
"""Video fixtures for the FFmpeg demuxer and frame conversion tests, made with the ffmpeg tool.

make_videos.py FOLDER   writes into FOLDER:
  h264.mp4            320 x 240, 25 fps, 1 s of testsrc, H.264 yuv420p, with a 1 kHz AAC track
  yuv420p.nut         2 frames of testsrc, raw yuv420p in NUT (each packet is one raw frame)
  yuv420p10le.nut     the same frames as raw yuv420p10le
  nv12.nut            the same frames as raw nv12
  rgba.nut            the same frames as raw rgba
  odd.nut             1 frame of 1919 x 1079, raw yuv420p
  tags.mkv            1 s, MPEG-4 video in Matroska with title (UTF-8 accents), author, year, track
  badyear.mkv         like tags.mkv with year "abc"
  x.mp4               4096 random bytes
and the references of the conversions (first frame of each, -sws_flags bicubic, raw video):
  ref_10bit_yuv420p.raw   yuv420p10le.nut as yuv420p
  ref_bgr24.raw           yuv420p.nut as bgr24
  ref_bgra.raw            yuv420p.nut as bgra
"""
import os
import random
import sys

from ffmpeg_run import ffmpeg

TITLE = "Café Noël à l'été"


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    src = ["-f", "lavfi", "-i", "testsrc=size=320x240:rate=25"]
    ffmpeg(*src, "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100", "-t", "1",
           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", p("h264.mp4"))
    for fmt in ("yuv420p", "yuv420p10le", "nv12", "rgba"):
        ffmpeg(*src, "-frames:v", "2", "-c:v", "rawvideo", "-pix_fmt", fmt, "-f", "nut", p(fmt + ".nut"))
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=1919x1079:rate=25", "-frames:v", "1", "-c:v", "rawvideo",
           "-pix_fmt", "yuv420p", "-f", "nut", p("odd.nut"))
    for name, year in (("tags.mkv", "2021"), ("badyear.mkv", "abc")):
        ffmpeg(*src, "-t", "1", "-c:v", "mpeg4", "-metadata", "title=" + TITLE, "-metadata", "author=Ann Smith",
               "-metadata", "year=" + year, "-metadata", "track=7", p(name))
    rnd = random.Random(37)
    with open(p("x.mp4"), "wb") as f:
        f.write(bytes(rnd.randrange(256) for _ in range(4096)))
    refs = (("yuv420p10le.nut", "yuv420p", "ref_10bit_yuv420p.raw"), ("yuv420p.nut", "bgr24", "ref_bgr24.raw"),
            ("yuv420p.nut", "bgra", "ref_bgra.raw"))
    for src_name, fmt, name in refs:
        ffmpeg("-i", p(src_name), "-frames:v", "1", "-pix_fmt", fmt, "-sws_flags", "bicubic", "-f", "rawvideo",
               p(name))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Videos of colour patches with the colour tags cameras and encoders write, made with
ImageMagick and the ffmpeg tool: five patches side by side, red, green, blue, white and dark grey
(#202020), each a fifth of the width, converted to YUV by the matrix and range the file says (or,
untagged, by the matrix its size implies) and coded as two frames.

make_video_colors.py FOLDER   writes into FOLDER:
  bt709_480.mp4       640 x 480 H.264 tagged BT.709 (the tag, not the size, decides)
  bt601_720.mp4       1280 x 720 H.264 tagged SMPTE 170M (BT.601)
  bt470bg_720.mkv     1280 x 720 H.264 tagged BT.470BG (BT.601)
  untagged_720.mp4    1280 x 720 H.264 without tags, BT.709
  untagged_480.mp4    640 x 480 H.264 without tags, BT.601
  bt2020_720.mp4      1280 x 720 H.264 tagged BT.2020 non-constant luminance
  full_709_720.mp4    1280 x 720 H.264 full range tagged BT.709 (decodes as yuvj420p)
  mjpeg_720.avi       1280 x 720 MJPEG (full range BT.601, decodes as yuvj420p)
"""
import os
import subprocess
import sys

PATCHES = ("red", "lime", "blue", "white", "#202020")


def run(*args):
    subprocess.run(args, check=True)


def ffmpeg(*args):
    run("ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *args)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    png = p("patches.png")
    run("convert", *[a for c in PATCHES for a in ("-size", "8x8", "xc:" + c)], "+append", png)
    # name, size, matrix of the conversion, range, the tags written (none: untagged), codec
    videos = (
        ("bt709_480.mp4", "640:480", "bt709", "tv", ["-colorspace", "bt709"], "libx264"),
        ("bt601_720.mp4", "1280:720", "bt601", "tv", ["-colorspace", "smpte170m"], "libx264"),
        ("bt470bg_720.mkv", "1280:720", "bt601", "tv", ["-colorspace", "bt470bg"], "libx264"),
        ("untagged_720.mp4", "1280:720", "bt709", "tv", [], "libx264"),
        ("untagged_480.mp4", "640:480", "bt601", "tv", [], "libx264"),
        ("bt2020_720.mp4", "1280:720", "bt2020", "tv", ["-colorspace", "bt2020nc"], "libx264"),
        ("full_709_720.mp4", "1280:720", "bt709", "pc", ["-colorspace", "bt709", "-color_range", "pc"], "libx264"),
        ("mjpeg_720.avi", "1280:720", "bt601", "pc", [], "mjpeg"),
    )
    for name, size, matrix, rng, tags, codec in videos:
        fmt = "yuvj420p" if rng == "pc" else "yuv420p"
        ffmpeg("-loop", "1", "-i", png, "-vf",
               f"scale={size}:flags=neighbor,format=rgb24,"
               f"scale=out_color_matrix={matrix}:out_range={rng},format={fmt}",
               "-frames:v", "2", "-r", "25", "-c:v", codec, *(["-q:v", "2"] if codec == "mjpeg" else []),
               *tags, p(name))
    os.remove(png)


if __name__ == "__main__":
    main()

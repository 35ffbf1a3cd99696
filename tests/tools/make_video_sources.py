#!/usr/bin/env python3
"""Fixtures of the video decoder, the FFmpeg frame source and the FFmpeg still loader, made with
the ffmpeg tool and ImageMagick.

make_video_sources.py FOLDER   writes into FOLDER:
  gop.mp4         100 frames of testsrc, 320 x 240 at 25 fps, H.264 yuv420p, one key frame
                  (GOP 250) and B-frames
  cover.mp4       1 s of H.264 with a PNG cover; its "udta" atom moved before the "trak" atoms,
                  so the cover is the first stream
  audio.m4a       1 s of AAC, no video
  interlaced.mp4  20 frames of H.264 at 50 fps coded interlaced (-flags +ildct+ilme)
  rot90.mp4       gop.mp4's first second re-muxed with rotate=90; rot270.mp4 with rotate=270
  mpeg2.mpg, mpeg4.avi, hevc.mkv, vp9.webm, vp8.webm, mjpeg.avi
                  5 frames of 64 x 48 in each codec (mjpeg.avi decodes as yuvj420p)
  alpha.webp      32 x 16, a red-to-blue gradient whose alpha runs from 0 to 255 across, and
                  alpha.pam its pixels as ImageMagick reads them
  jpeg.tif        a JPEG-compressed TIFF
  lzw.tif         an LZW-compressed TIFF of 40 x 30, and lzw.pam its pixels as ImageMagick reads them
  pages.tif       three pages of 8 x 8: red, green, blue
  notvideo.mp4    4096 bytes of noise
  huge.webm       one VP8 frame of 64 x 48 whose headers declare 15,098 x 15,098
  huge.webp       a lossless WebP of 40 x 30 whose header declares 11,040 x 3,841
  large.webp      a real 4,000 x 3,000 lossy WebP (a gradient)
"""
import os
import random
import struct
import subprocess
import sys

from ffmpeg_run import ffmpeg


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def atoms(data, start, end):
    """(type, start, size) of the atoms between start and end."""
    out = []
    pos = start
    while pos + 8 <= end:
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if size < 8:
            break
        out.append((kind, pos, size))
        pos += size
    return out


def move_udta_first(path):
    """Moves moov's "udta" child in front of its first "trak" (moov's size stays, so the
    chunk offsets into mdat stay valid)."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    moov = next(a for a in atoms(data, 0, len(data)) if a[0] == b"moov")
    children = atoms(data, moov[1] + 8, moov[1] + moov[2])
    udta = next(c for c in children if c[0] == b"udta")
    rest = [c for c in children if c[0] != b"udta"]
    first_trak = next(i for i, c in enumerate(rest) if c[0] == b"trak")
    order = rest[:first_trak] + [udta] + rest[first_trak:]
    body = b"".join(bytes(data[c[1]:c[1] + c[2]]) for c in order)
    data[moov[1] + 8:moov[1] + moov[2]] = body
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    src = ["-f", "lavfi", "-i", "testsrc=size=320x240:rate=25"]
    ffmpeg(*src, "-frames:v", "100", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "250", "-bf", "2",
           "-x264-params", "scenecut=0", p("gop.mp4"))
    ffmpeg("-f", "lavfi", "-i", "color=c=red:size=32x32:d=1", "-frames:v", "1", p("cover.png"))
    ffmpeg(*src, "-i", p("cover.png"), "-t", "1", "-map", "0:v", "-map", "1:v", "-c:v:0", "libx264",
           "-pix_fmt", "yuv420p", "-c:v:1", "png", "-disposition:v:1", "attached_pic", p("cover.mp4"))
    move_udta_first(p("cover.mp4"))
    os.remove(p("cover.png"))
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1", "-c:a", "aac", p("audio.m4a"))
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x240:rate=50", "-frames:v", "20", "-c:v", "libx264",
           "-pix_fmt", "yuv420p", "-flags", "+ildct+ilme", "-r", "50", p("interlaced.mp4"))
    for angle in (90, 270):
        ffmpeg("-i", p("gop.mp4"), "-t", "1", "-c", "copy", "-metadata:s:v:0", "rotate=%d" % angle,
               p("rot%d.mp4" % angle))
    small = ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", "5"]
    ffmpeg(*small, "-c:v", "mpeg2video", p("mpeg2.mpg"))
    ffmpeg(*small, "-c:v", "mpeg4", p("mpeg4.avi"))
    ffmpeg(*small, "-c:v", "libx265", "-x265-params", "log-level=error", p("hevc.mkv"))
    ffmpeg(*small, "-c:v", "libvpx-vp9", p("vp9.webm"))
    ffmpeg(*small, "-c:v", "libvpx", p("vp8.webm"))
    ffmpeg(*small, "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", p("mjpeg.avi"))
    convert("-size", "16x32", "gradient:red-blue", "-rotate", "90", "(", "-size", "16x32", "gradient:black-white",
            "-rotate", "-90", ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite",
            "-define", "webp:lossless=true", p("alpha.webp"))
    convert(p("alpha.webp"), "-depth", "8", p("alpha.pam"))
    convert("-size", "64x48", "gradient:yellow-navy", "-compress", "jpeg", p("jpeg.tif"))
    convert("-size", "40x30", "-seed", "7", "plasma:fractal", "-depth", "8", "-compress", "lzw", p("lzw.tif"))
    convert(p("lzw.tif"), "-alpha", "on", "-depth", "8", p("lzw.pam"))
    convert("-size", "8x8", "xc:red", "xc:lime", "xc:blue", "-compress", "none", p("pages.tif"))
    # Pictures whose headers declare far more pixels than their few bytes hold.
    ffmpeg(*small[:4], "-frames:v", "1", "-c:v", "libvpx", p("small.ivf"))
    with open(p("small.ivf"), "rb") as f:
        ivf = bytearray(f.read())
    ivf[12:16] = struct.pack("<HH", 15098, 15098)
    key = ivf.find(b"\x9d\x01\x2a")
    ivf[key + 3:key + 7] = struct.pack("<HH", 15098, 15098)
    with open(p("huge.ivf"), "wb") as f:
        f.write(ivf)
    ffmpeg("-i", p("huge.ivf"), "-c", "copy", p("huge.webm"))
    for name in ("small.ivf", "huge.ivf"):
        os.remove(p(name))
    convert("-size", "40x30", "xc:red", "-define", "webp:lossless=true", p("small.webp"))
    with open(p("small.webp"), "rb") as f:
        webp = bytearray(f.read())
    os.remove(p("small.webp"))
    # VP8L: the signature byte, then width - 1 and height - 1 in 14 bits each.
    bits = struct.unpack("<I", webp[21:25])[0] & ~((1 << 28) - 1)
    webp[21:25] = struct.pack("<I", bits | (11040 - 1) | ((3841 - 1) << 14))
    with open(p("huge.webp"), "wb") as f:
        f.write(webp)
    convert("-size", "4000x3000", "gradient:navy-gold", "-quality", "50", p("large.webp"))
    rnd = random.Random(42)
    with open(p("notvideo.mp4"), "wb") as f:
        f.write(bytes(rnd.randrange(256) for _ in range(4096)))


if __name__ == "__main__":
    main()

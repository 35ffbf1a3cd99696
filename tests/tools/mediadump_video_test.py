#!/usr/bin/env python3
"""Checks mediadump's frame-source commands against the ffmpeg tool and ImageMagick: "frame"
pictures (FFmpeg sources and GIFs of one delay against ffmpeg within 1 per channel, GIF frames of
every disposal against ImageMagick's -coalesce), "planes" bytes against ffmpeg's yuv420p output,
"info" lines, the exit statuses; and imgdump's decode of an LZW TIFF through FFmpeg against
ImageMagick's within 1.
Argument: the folder holding the built tools."""
import os
import subprocess
import sys
import tempfile

import fixture_cache

TOOLS = os.path.abspath(sys.argv[1])
MEDIADUMP = os.path.join(TOOLS, "mediadump")
IMGDUMP = os.path.join(TOOLS, "imgdump")


def run(tool, *args):
    return subprocess.run([tool, *args], capture_output=True, timeout=60)


def pam(data):
    """(width, height, RGBA bytes) of an 8-bit RGB_ALPHA PAM."""
    end = data.index(b"ENDHDR\n") + 7
    head = dict(line.split(" ", 1) for line in data[:end].decode().splitlines() if " " in line)
    assert head["TUPLTYPE"] == "RGB_ALPHA" and head["MAXVAL"] == "255", head
    return int(head["WIDTH"]), int(head["HEIGHT"]), data[end:]


def differing(ours, ref, tolerance):
    """Pixels that differ by more than tolerance in a channel; two transparent pixels match."""
    (w1, h1, a), (w2, h2, b) = ours, ref
    if (w1, h1) != (w2, h2):
        return "size %dx%d, expected %dx%d" % (w1, h1, w2, h2)
    bad = 0
    for i in range(0, len(a), 4):
        if a[i + 3] == 0 and b[i + 3] == 0:
            continue
        if max(abs(a[i + k] - b[i + k]) for k in range(4)) > tolerance:
            bad += 1
    return "%d pixels differ" % bad if bad else None


def ffmpeg_frame(path, n):
    out = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-noautorotate", "-i", path, "-vf",
                          "select=eq(n\\,%d)" % n, "-fps_mode", "passthrough", "-frames:v", "1", "-pix_fmt", "rgba",
                          "-sws_flags", "bicubic", "-c:v", "pam", "-f", "image2pipe", "-"],
                         capture_output=True, check=True).stdout
    return pam(out)


def ffmpeg_yuv(path, n):
    return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf", "select=eq(n\\,%d)" % n,
                           "-fps_mode", "passthrough", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"],
                          capture_output=True, check=True).stdout


def coalesced(path, folder):
    """ImageMagick's composed frames of a GIF."""
    subprocess.run(["convert", path, "-coalesce", "-alpha", "on", "-depth", "8",
                    os.path.join(folder, "im_%d.pam")], check=True)
    frames = []
    while os.path.exists(os.path.join(folder, "im_%d.pam" % len(frames))):
        with open(os.path.join(folder, "im_%d.pam" % len(frames)), "rb") as f:
            frames.append(pam(f.read()))
    for i in range(len(frames)):
        os.remove(os.path.join(folder, "im_%d.pam" % i))
    return frames


def main():
    failures = []

    def check(cond, text):
        if not cond:
            failures.append(text)

    with tempfile.TemporaryDirectory() as tmp:
        # The sources are made once per build tree (fixture_cache.py).
        videos = fixture_cache.script_output(TOOLS, "make_video_sources.py")
        gifs = fixture_cache.script_output(TOOLS, "make_gifs.py")
        v = lambda name: os.path.join(videos, name)
        g = lambda name: os.path.join(gifs, name + ".gif")

        def frame(path, n):
            r = run(MEDIADUMP, "frame", path, str(n))
            check(r.returncode == 0, "frame %s %d: exit %d %s" % (path, n, r.returncode, r.stderr[-300:]))
            return pam(r.stdout) if r.returncode == 0 else None

        # FFmpeg sources and GIFs of one delay: ffmpeg's own picture.
        for path, n in ((v("gop.mp4"), 0), (v("gop.mp4"), 37), (v("gop.mp4"), 99), (v("rot90.mp4"), 5),
                        (v("mjpeg.avi"), 2), (g("zerodelay10"), 0), (g("zerodelay10"), 7), (g("dispose1"), 1)):
            ours = frame(path, n)
            if ours:
                why = differing(ours, ffmpeg_frame(path, n), 1)
                check(why is None, "frame %s %d against ffmpeg: %s" % (os.path.basename(path), n, why))
        # GIF frames of disposals 0, 1 and 2: ImageMagick's composed frames.
        for name, count in (("disposals", 7), ("dispose2", 3)):
            refs = coalesced(g(name), tmp)
            check(len(refs) == count, "ImageMagick gave %d frames of %s" % (len(refs), name))
            for n, ref in enumerate(refs):
                ours = frame(g(name), n)
                if ours:
                    why = differing(ours, ref, 0)
                    check(why is None, "frame %s %d against -coalesce: %s" % (name, n, why))
        # Frame 3 of delays 10, 20, 30 (300 ms) is GIF frame 2; red 3 is palette index 3.
        ours = frame(g("delays123"), 3)
        check(ours and ours[2][:4] == bytes([3, 6, 252, 255]), "delays123 frame 3 is not GIF frame 2")

        # Planes: yuv420p bytes as ffmpeg writes them; a GIF's BGRA plane.
        for n in (0, 10, 57, 99):
            r = run(MEDIADUMP, "planes", v("gop.mp4"), str(n))
            check(r.returncode == 0 and r.stdout == ffmpeg_yuv(v("gop.mp4"), n), "planes gop.mp4 %d differ" % n)
        r = run(MEDIADUMP, "planes", g("zerodelay10"), "4")
        check(r.stdout == bytes([251, 8, 4, 255]) * 4, "planes zerodelay10 4: %r" % r.stdout[:16])

        # Info lines in the record's order.
        r = run(MEDIADUMP, "info", v("gop.mp4"))
        want = ("Width=320\nHeight=240\nAspectKind=1\nInterlaced=0\nTopFieldFirst=0\nFrameRate=25\nFrameRateNum=25\n"
                "FrameRateDen=1\nHasAlpha=0\nDurationMs=0\nFrameCount=100\nCodecName=H264\nRotation=0\n"
                "PixelFormat=YUV420P\nHardware=0\n")
        check(r.stdout.decode() == want, "info gop.mp4:\n" + r.stdout.decode())
        r = run(MEDIADUMP, "info", v("interlaced.mp4"))
        check("Interlaced=1\n" in r.stdout.decode() and "FrameRate=25\n" in r.stdout.decode() and
              "FrameCount=10\n" in r.stdout.decode(), "info interlaced.mp4:\n" + r.stdout.decode())
        r = run(MEDIADUMP, "info", g("delays123"))
        want = ("Width=2\nHeight=2\nAspectKind=0\nInterlaced=0\nTopFieldFirst=0\nFrameRate=10\nFrameRateNum=0\n"
                "FrameRateDen=0\nHasAlpha=1\nDurationMs=600\nFrameCount=6\nCodecName=GIF\nRotation=0\n"
                "PixelFormat=PF_BGRA8\nHardware=0\n")
        check(r.stdout.decode() == want, "info delays123.gif:\n" + r.stdout.decode())
        r = run(MEDIADUMP, "info", v("rot270.mp4"))
        check("Rotation=90\n" in r.stdout.decode(), "info rot270.mp4:\n" + r.stdout.decode())

        # No source, and usage errors.
        for args, status in ((("info", v("audio.m4a")), 1), (("frame", g("single"), "0"), 1),
                             (("frame", v("notvideo.mp4"), "0"), 1), (("frame", v("gop.mp4"), "x"), 2),
                             (("planes", v("gop.mp4")), 2)):
            r = run(MEDIADUMP, *args)
            check(r.returncode == status, "%s: exit %d, expected %d" % (" ".join(args), r.returncode, status))

        # imgdump: an LZW TIFF through FFmpeg matches ImageMagick's decode.
        r = run(IMGDUMP, v("lzw.tif"))
        check(r.returncode == 0, "imgdump lzw.tif: exit %d %s" % (r.returncode, r.stderr[-300:]))
        if r.returncode == 0:
            with open(v("lzw.pam"), "rb") as f:
                why = differing(pam(r.stdout), pam(f.read()), 1)
            check(why is None, "imgdump lzw.tif against ImageMagick: %s" % why)

    for f in failures:
        print("FAIL:", f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

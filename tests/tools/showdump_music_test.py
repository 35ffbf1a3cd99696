#!/usr/bin/env python3
"""Checks showdump --music on shows written by showwriter.py: the music model's switches, the
main play list with its description, and each slide with its comment, as exact lines; a show
whose music is disabled; the same project packed; usage errors. Argument: the folder holding
the built tools."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(sys.argv[1], "showdump")
WRITER = os.path.join(HERE, "showwriter.py")

SLIDE_EFFECT = "object TheEffect:AnEffect\n  ref=dissolve\n  time=1000\nend\n"

# Two tracks: a.mp3 fades in and cross-fades into b.mp3 at half volume; c.ogg follows a pause.
# Slide 2 has a spoken comment after a pause, fading out, and a video read from disk.
PROJECT = (
    "[Main]\nopt_fullyplaysound=1\nobject TheEffect:AnEffect\n  time=1000\nend\n"
    "object Tunes:Music\n"
    "  object o:TMusicOptions\n    IsRepeat=1\n  end\n"
    "  object t1:TMusicTrack\n"
    "    object a:TMusicItem\n      FileName=a.mp3\n      Duration=10000\n      FadeIn=500\n    end\n"
    "    object b:TMusicItem\n      FileName=b.mp3\n      Duration=6000\n      CrossMode=0\n      Cross=2000\n"
    "      Volume=50\n    end\n"
    "  end\n"
    "  object t2:TMusicTrack\n"
    "    object c:TMusicItem\n      FileName=music\\c.ogg\n      Duration=4000\n      CrossMode=1\n"
    "      Pause=1500\n    end\n"
    "  end\n"
    "end\n"
    "[Times]\nopt_slidescount=3\nopt_synchpos1=5000\nopt_synchpos2=12000\nopt_synchpos3=20000\n"
    "[Slide1]\n" + SLIDE_EFFECT +
    "[Slide2]\n" + SLIDE_EFFECT +
    "object Music:Music\n  object s:TSoundComment\n    FileName=voice.mp3\n    Duration=9000\n    Pause=500\n"
    "    FadeOut=1000\n  end\nend\n"
    "object v:Video\n  FileName=clip.mp4\n  Duration=3000\n  StartVYKTime=250\n  LoadFromDisk=1\nend\n"
    "[Slide3]\n" + SLIDE_EFFECT)

EXPECTED = (
    "music\t1\t0\t1\t0\n"
    "playlist\t1\t14000\t1\n"
    "entry\t0\t0\t0\t14000\n"
    "composite\t14000\n"
    "item\t0\t0\t0\t10000\ta.mp3\n"
    "fade\t0\t0\t0:0,500:1000\n"
    "fade\t0\t1\t8000:1000,10000:0\n"
    "item\t1\t8000\t0\t6000\tb.mp3\n"
    "fade\t1\t0\t0:500,6000:500\n"
    "fade\t1\t1\t0:0,2000:1000\n"
    "item\t2\t1500\t0\t4000\tmusic\\c.ogg\n"
    "slide\t1\t0\t5000\t1\t0\n"
    "slide\t2\t5000\t12000\t2\t9500\n"
    "composite\t9500\n"
    "item\t0\t500\t0\t9500\tvoice.mp3\n"
    "fade\t0\t0\t8500:1000,9500:0\n"
    "item\t1\t250\t0\t3000\tLoadFromDisk:clip.mp4\n"
    "slide\t3\t12000\t20000\t0\t0\n").encode()

# The same show with the music switched off and a sync mode that is not read then.
DISABLED = PROJECT.replace("object Tunes:Music\n", "object Tunes:Music\n  music_disable=1\n").replace(
    "[Main]\n", "[Main]\nopt_syncmode=1\n")


def write(path, *args):
    subprocess.run([sys.executable, WRITER, path, *args], check=True, timeout=120)
    return path


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=60)


def main():
    failures = []

    def check(name, cond, detail=""):
        if not cond:
            failures.append(f"{name}: {detail}")

    with tempfile.TemporaryDirectory() as tmp:
        folder = write(os.path.join(tmp, "folder"), "--folder", "--entry", "Project.vyk", "0", PROJECT)
        disabled = write(os.path.join(tmp, "disabled"), "--folder", "--entry", "Project.vyk", "0", DISABLED)
        packed = write(os.path.join(tmp, "packed.show"), "--entry", "Project.vyk", "1", PROJECT)
        for name, args, out in [
            ("folder", ["--folder", os.path.join(folder, "Project.vyk"), "--music"], EXPECTED),
            ("packed", [packed, "--music"], EXPECTED),
            ("disabled", ["--folder", os.path.join(disabled, "Project.vyk"), "--music"],
             b"music\t0\t0\t0\t0\nplaylist\t0\t0\t0\n"),
        ]:
            r = run(*args)
            check(name, r.returncode == 0 and r.stdout == out and not r.stderr,
                  f"exit {r.returncode}, {r.stdout!r}, {r.stderr!r}")

        for name, args in [("music and timeline", [packed, "--music", "--timeline"]),
                           ("music and entry", [packed, "--music", "--entry", "Project.vyk"]),
                           ("music twice", [packed, "--music", "--music"])]:
            r = run(*args)
            check(name, r.returncode == 2 and not r.stdout and b"usage" in r.stderr, f"exit {r.returncode}, {r.stderr!r}")

    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

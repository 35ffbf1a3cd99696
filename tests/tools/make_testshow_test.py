#!/usr/bin/env python3
"""Checks make_testshow.py through showdump: a show written packed, as a folder and appended to
a program opens, gives back the written slide times with --timeline and its files with
--entry; the project text is laid out as shows store it; a bad description
is a usage error; the transition catalogue, objects nested in sections, a written slide count
and a show without project come out as the player reads them. Then the main road of
mainroad.py: every variant opens (or fails) through showdump as it should, expect.json agrees
with the shows' timelines and projects, and the media, skins, button set and stand-ins it names
are there; the demo of scripts/make-demo opens in both forms with every transition family
enabled. Argument: the folder holding the built tools."""
import json
import os
import re
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

from demo_checks import check_demo
from mainroad_checks import ShowDumps, check_mainroad

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(sys.argv[1], "showdump")
MAKER = os.path.join(HERE, "make_testshow.py")

DESC = {
    "main": {"opt_repeat": "stop", "opt_scr_width": 1280, "opt_scr_height": 720, "opt_fcp": True},
    "effect_time": 1500,
    "slides": [
        {"duration": 4000, "effect": "dissolve", "transition": 1000,
         "objects": [{"type": "Box", "name": "Red", "keys": {"Size": "300,200", "Color1": "#FF0000"},
                      "keyframes": [{"Time": 0, "Opacity": 100}, {"Time": 2000, "Opacity": 50}],
                      "objects": [{"type": "Image", "keys": {"ImageName": "logo.png"}}]}]},
        {"duration": 3000, "keys": {"Pers_EndAction": "pause"}},
        {"end": 12500, "keys": {"Pers_RunApp": 1, "RunAppFN": "x.sh"}},
    ],
    "sections": {"dialog_help": {"keys": {"help": 1, "DialogPause": 0},
                                 "objects": [{"type": "Box", "keys": {"GUID": "{given}"}}]}},
    "files": {"logo.png": {"png": [4, 2, "#80FF0000"]}, "notes.txt": {"text": "not a picture"},
              "graded.png": {"png": [2, 2, "#00FF00"], "icc": "profile bytes"},
              "big.bin": {"pattern": 70000}},
}


def make(out, *args, desc=DESC):
    return subprocess.run([sys.executable, MAKER, out, "--json", json.dumps(desc), *args],
                          capture_output=True, timeout=120)


def dump(*args):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=60)


# A custom transition from the catalogue, music in "Main", a sound comment nested in a slide and
# a family's parameters.
SECTIONS_DESC = {
    "main": {"opt_repeat": "stop"},
    "effect_time": 1200,
    "effects": [{"type": "custom", "name": "Drop", "keys": {"slide_1": "drop"}}],
    "main_objects": [{"type": "Music", "objects": [{"type": "TMusicTrack", "objects": [
        {"type": "TMusicItem", "keys": {"FileName": "song.mp3", "Duration": 6000}}]}]}],
    "slides": [{"duration": 3000, "effect": "Drop", "transition": 700},
               {"duration": 3000, "effect": "push", "transition": 900, "effect_keys": {"direction": "0100"},
                "nested": [{"type": "Music", "objects": [{"type": "TSoundComment",
                                                          "keys": {"FileName": "hello.wav", "Duration": 1500}}]}]}],
    "sections": {"effect_drop": {"keys": {"CustomEffTime": 700}, "objects": [{"type": "Image"}]}},
}


def check_sections(tmp, check):
    out = os.path.join(tmp, "sections")
    r = make(out, desc=SECTIONS_DESC)
    check("sections written", r.returncode == 0, r.stderr)
    show = os.path.join(out, "show.vyk")
    r = dump(show, "--timeline")
    check("catalogue timeline", r.stdout == b"0\t0\t3000\t700\t900\n1\t3000\t6000\t900\t0\n", r.stdout)
    music = dump(show, "--music").stdout.decode()
    check("music item", "\tsong.mp3" in music and "playlist\t1\t6000" in music, music)
    check("sound comment", re.search(r"slide\t2\t3000\t6000\t.*\n.*\n.*\thello.wav", music) is not None, music)
    lines = dump(show, "--entry", "Project.vyk").stdout[3:].decode().split("\r\n")
    main_part = lines[:lines.index("[Times]")]
    check("catalogue inside the main effect", main_part[2:5] == ["object TheEffect: AnEffect", "  time=1200",
                                                                 "  object Drop: custom"], main_part)
    check("music after the main effect", any(l.startswith("object TMusic") or l.startswith("object Music")
                                             for l in main_part if not l.startswith(" ")), main_part)
    slide2 = lines[lines.index("[Slide2]"):lines.index("[effect_drop]")]
    check("family parameters", slide2[1:5] == ["object TheEffect: AnEffect", "  ref=push", "  time=900",
                                               "  direction=0100"], slide2)

    r = make(os.path.join(tmp, "nocount"), desc={"slidescount": 0, "slides": [{}, {}]})
    r = dump(os.path.join(tmp, "nocount", "show.vyk"), "--timeline")
    check("written slide count", r.returncode == 0 and r.stdout == b"", r.stdout)
    sys.path.insert(0, HERE)
    import make_testshow
    bare = make_testshow.write(os.path.join(tmp, "bare"), {"slides": [{}], "files": {"a.txt": {"text": "a"}}},
                               project=False, writer_args=["--strucpos", "absent"])
    r = dump(bare, "--timeline")
    check("without project refused", r.returncode == 1 and b"Executable SlideShow Open Error" in r.stderr, r.stderr)


def main():
    failures = []

    def check(name, cond, detail=""):
        if not cond:
            failures.append(f"{name}: {detail}")

    timeline = b"0\t0\t4000\t1000\t0\n1\t4000\t7000\t0\t0\n2\t7000\t12500\t0\t0\n"
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "player.exe")
        with open(exe, "wb") as f:
            f.write(b"MZ" + b"\x90" * 300)
        layouts = [
            ("packed", [], [os.path.join(tmp, "packed", "show.vyk")]),
            ("folder", ["--folder"], ["--folder", os.path.join(tmp, "folder", "show", "Project.vyk")]),
            ("exe", ["--exe", exe], [os.path.join(tmp, "exe", "show.exe")]),
        ]
        # The three shows are written first, then read: the reads run together (ShowDumps).
        with ThreadPoolExecutor(3) as pool:
            written = list(pool.map(lambda layout: make(os.path.join(tmp, layout[0]), *layout[1]), layouts))
        packed = os.path.join(tmp, "packed", "show.vyk")
        layout_dump = ShowDumps(TOOL)
        layout_dump.prefetch([((*opened, *query), None) for _, _, opened in layouts
                              for query in (("--timeline",), ("--entry", "logo.png"), ("--entry", "NOTES.TXT"),
                                            ("--entry", "big.bin"))] +
                             [((packed, "--entry", name), None) for name in ("Project.vyk", "graded.png")])
        for (name, args, opened), r in zip(layouts, written):
            check(name + " written", r.returncode == 0 and not r.stdout, f"exit {r.returncode}, {r.stderr!r}")
            r = layout_dump(*opened, "--timeline")
            check(name + " timeline", r.returncode == 0 and r.stdout == timeline, f"{r.stdout!r} {r.stderr!r}")
            r = layout_dump(*opened, "--entry", "logo.png")
            check(name + " png", r.returncode == 0 and r.stdout.startswith(b"\x89PNG\r\n\x1a\n"), r.stderr)
            r = layout_dump(*opened, "--entry", "NOTES.TXT")
            check(name + " text", r.stdout == b"not a picture", f"{r.stdout!r} {r.stderr!r}")
            r = layout_dump(*opened, "--entry", "big.bin")
            check(name + " pattern", len(r.stdout) == 70000, f"{len(r.stdout)} bytes")

        project = layout_dump(packed, "--entry", "Project.vyk").stdout
        graded = layout_dump(packed, "--entry", "graded.png").stdout
        size = int.from_bytes(graded[33:37], "big")
        check("icc", graded[37:47] == b"iCCPtest\x00\x00" and
              zlib.decompress(graded[47:41 + size]) == b"profile bytes", graded[:60])
        check("bom", project.startswith(b"\xef\xbb\xbf[Main]\r\n"), project[:20])
        text = project[3:].decode("utf-8")
        check("crlf only", "\n" not in text.replace("\r\n", ""), "a bare line feed")
        lines = text.split("\r\n")
        check("bool as 1", "opt_fcp=1" in lines, lines[:6])
        # Every nested object but the key frames carries an upper-case GUID on its first line.
        for i, line in enumerate(lines):
            stripped = line.strip()
            if not stripped.startswith("object "):
                continue
            kind = stripped.split(":")[1].strip()
            has_guid = lines[i + 1].strip().startswith("GUID={")
            want = kind not in ("KeyPoint", "AnEffect")
            check("guid of " + stripped, has_guid == want, lines[i + 1])
        check("given guid kept", "    GUID={given}" in lines and lines.count("    GUID={given}") == 1, "")
        # Objects sit inside the slide's root container, nested by two spaces.
        start = lines.index("[Slide1]")
        body = lines[start:lines.index("[Slide2]")]
        masked = [l.split("{")[0] if "GUID={" in l else l for l in body]
        want = ["[Slide1]", "object TheEffect: AnEffect", "  ref=dissolve", "  time=1000", "end",
                "object Container: Root", "  GUID=", "  object Red: Box", "    GUID=", "    Size=300,200",
                "    Color1=#FF0000", "    object K: KeyPoint", "      Time=0", "      Opacity=100", "    end",
                "    object K: KeyPoint", "      Time=2000", "      Opacity=50", "    end",
                "    object Image1: Image", "      GUID=", "      ImageName=logo.png", "    end", "  end", "end"]
        check("nesting", masked == want, masked)
        check("slide keys", "Pers_EndAction=pause" in lines and "RunAppFN=x.sh" in lines, "")

        named = make(os.path.join(tmp, "named"), "--name", "other.vyk", desc={"slides": [{}]})
        r = dump(os.path.join(tmp, "named", "other.vyk"), "--timeline")
        check("default slide", named.returncode == 0 and r.stdout == b"0\t0\t5000\t0\t0\n", f"{r.stdout!r}")

        for bad in ({"slides": [{"objects": [3]}]}, {"files": {"a": {}}}, {"files": {"a": {"png": [0, 1, "#FFFFFF"]}}},
                    [1, 2]):
            r = make(os.path.join(tmp, "bad"), desc=bad)
            check("refused " + json.dumps(bad), r.returncode == 2 and r.stderr.startswith(b"make_testshow.py:"),
                  f"exit {r.returncode} {r.stderr!r}")

        check_sections(tmp, check)
        check_mainroad(tmp, TOOL, check)
        check_demo(TOOL, check)

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks make_testshow.py through showdump: a show written packed, as a folder and appended to
a program opens, gives back the written slide times with --timeline and its files with
--entry; the project text is laid out as shows store it; a bad description
is a usage error. Argument: the folder holding the built tools."""
import json
import os
import subprocess
import sys
import tempfile
import zlib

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
        for name, args, opened in layouts:
            r = make(os.path.join(tmp, name), *args)
            check(name + " written", r.returncode == 0 and not r.stdout, f"exit {r.returncode}, {r.stderr!r}")
            r = dump(*opened, "--timeline")
            check(name + " timeline", r.returncode == 0 and r.stdout == timeline, f"{r.stdout!r} {r.stderr!r}")
            r = dump(*opened, "--entry", "logo.png")
            check(name + " png", r.returncode == 0 and r.stdout.startswith(b"\x89PNG\r\n\x1a\n"), r.stderr)
            r = dump(*opened, "--entry", "NOTES.TXT")
            check(name + " text", r.stdout == b"not a picture", f"{r.stdout!r} {r.stderr!r}")
            r = dump(*opened, "--entry", "big.bin")
            check(name + " pattern", len(r.stdout) == 70000, f"{len(r.stdout)} bytes")

        packed = os.path.join(tmp, "packed", "show.vyk")
        project = dump(packed, "--entry", "Project.vyk").stdout
        graded = dump(packed, "--entry", "graded.png").stdout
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

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

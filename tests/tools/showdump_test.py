#!/usr/bin/env python3
"""Checks the showdump tool on shows written by showwriter.py: the listing, the bytes of
entries of each pack method, and the failures (exit 1 with the system's text on standard
error, exit 2 for usage). Argument: the folder holding the built tools."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(sys.argv[1], "showdump")
WRITER = os.path.join(HERE, "showwriter.py")


def write(path, *args):
    subprocess.run([sys.executable, WRITER, path, *args], check=True, timeout=120)
    return path


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=60)


def pattern(n):
    return bytes(((i * 7 + i // 251) & 255) for i in range(n))


def main():
    failures = []

    def check(name, cond, detail=""):
        if not cond:
            failures.append(f"{name}: {detail}")

    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "player.exe")
        with open(exe, "wb") as f:
            f.write(b"MZ" + b"\x90" * 500)
        show = write(os.path.join(tmp, "show.exe"), "--exe", exe, "--vykversion", "9",
                     "--entry", "Project.vyk", "1", "[Main]\r\nminorversion=34\r\n",
                     "--entry", "a[1].jpg", "0", "#3000",
                     "--entry", "b.bin", "2", "#4000",
                     "--entry", "c.dat", "1", "#70000",
                     "--entry", "odd", "7", "seven",
                     "--entry", "nopm", "0", "xyz", "--no-pm", "nopm",
                     "--entry", "nosize", "0", "q", "--no-sz", "nosize",
                     "--raw-entry", "broken", "1", "not deflate data")
        r = run(show)
        expected = ("Project.vyk\t%d\t1\na<1>.jpg\t3000\t0\nb.bin\t4000\t2\nc.dat\t%d\t1\nodd\t5\t7\n"
                    "nopm\t3\t0\nbroken\t16\t1\n")
        # The stored sizes of the deflated entries come from the directory: read them back.
        lines = r.stdout.decode("utf-8").split("\n")
        sizes = {l.split("\t")[0]: l.split("\t")[1] for l in lines if l}
        want = expected % (int(sizes.get("Project.vyk", 0)), int(sizes.get("c.dat", 0)))
        check("listing", r.returncode == 0 and r.stdout.decode() == want and not r.stderr,
              f"exit {r.returncode}, {r.stdout!r}, {r.stderr!r}")

        for name, data in [("a[1].jpg", pattern(3000)), ("A[1].JPG", pattern(3000)), ("b.bin", pattern(4000)),
                           ("c.dat", pattern(70000)), ("odd", b"seven"), ("nopm", b"xyz"),
                           ("Project.vyk", b"[Main]\r\nminorversion=34\r\n")]:
            r = run(show, "--entry", name)
            check("entry " + name, r.returncode == 0 and r.stdout == data and not r.stderr,
                  f"exit {r.returncode}, {len(r.stdout)} bytes, {r.stderr!r}")

        plain = os.path.join(tmp, "plain.bin")
        with open(plain, "wb") as f:
            f.write(b"no show here" * 10)
        modified = write(os.path.join(tmp, "moved.exe"), "--exe", exe, "--insert", "3", "--entry", "a", "0", "x")
        damaged = write(os.path.join(tmp, "damaged.show"), "--strucpos", "abc", "--allowmodify", "1")
        outside = write(os.path.join(tmp, "outside.show"), "--entry", "Project.vyk", "0", "[Main]\n",
                        "--entry", "a", "0", "x", "--set", "a", "_ps", "5000")
        noproject = write(os.path.join(tmp, "noproject.show"), "--entry", "a", "0", "x")
        decreasing = write(os.path.join(tmp, "decreasing.show"), "--entry", "Project.vyk", "0",
                           "[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=4000\n")
        baddir = os.path.join(tmp, "baddir.show")
        with open(baddir, "wb") as f:
            f.write(b"\xff" * 20 + (0).to_bytes(8, "little") + b".dne")
        cases = [
            ("missing file", [os.path.join(tmp, "missing.show")], b"Slideshow File not Found"),
            ("no trailer", [plain], b"Can`t Load Show"),
            ("moved show", [modified], b"Slide-show File Modified"),
            ("damaged", [damaged], b"Slide-show File Damaged"),
            ("directory not deflate", [baddir], None),
            ("entry missing", [show, "--entry", "nothing.png"], b"Entry not found: nothing.png"),
            ("entry without size", [show, "--entry", "nosize"], b"Entry not found: nosize"),
            ("entry outside the file", [outside, "--entry", "a"], b"Insufficient Source Size"),
            ("entry not deflate", [show, "--entry", "broken"], None),
            ("no project", [noproject], b"Executable SlideShow Open Error"),
            ("project folder missing", ["--folder", os.path.join(tmp, "none", "Project.vyk")],
             b"Can`t Load .vyk File"),
        ]
        for name, args, text in cases:
            r = run(*args)
            ok = r.returncode == 1 and r.stderr.endswith(b"\n") and (text is None or r.stderr == text + b"\n")
            if name != "entry not deflate":
                ok = ok and not r.stdout
            check(name, ok and r.stderr.strip() != b"", f"exit {r.returncode}, {r.stdout[:60]!r}, {r.stderr!r}")

        r = run(decreasing, "--timeline")
        check("decreasing ends: a damaged show", r.returncode == 1 and not r.stdout and
              r.stderr == b"Can`t Load Show\n", f"{r.returncode} {r.stderr!r}")

        # The timeline of a repeating two-slide show with 1500 ms transitions, packed and as a
        # folder; entries through "FileMap" and, in a folder, through a "|" suffix.
        slide = "object TheEffect:AnEffect\n  ref=dissolve\n  time=1500\nend\n"
        project = ("[Main]\nobject TheEffect:AnEffect\n  time=1500\nend\n[FileMap]\n;\"alias.txt\"=\"real.txt\"\n"
                   "[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=9000\n"
                   "[Slide1]\n" + slide + "[Slide2]\n" + slide)
        two = write(os.path.join(tmp, "two.show"), "--entry", "Project.vyk", "1", project,
                    "--entry", "real.txt", "0", "REAL")
        folder = write(os.path.join(tmp, "folder"), "--folder", "--entry", "Project.vyk", "0", project,
                       "--entry", "a.png", "0", "PNG")
        timeline = b"0\t0\t5000\t1500\t1500\n1\t5000\t9000\t1500\t1500\n"
        for name, args, out in [
            ("timeline", [two, "--timeline"], timeline),
            ("folder timeline", ["--folder", os.path.join(folder, "Project.vyk"), "--timeline"], timeline),
            ("folder listing", ["--folder", os.path.join(folder, "Project.vyk")], b""),
            ("redirected entry", [two, "--entry", "ALIAS.TXT"], b"REAL"),
            ("folder entry with suffix",
             ["--folder", os.path.join(folder, "Project.vyk"), "--entry", os.path.join(folder, "a.png") + "|7"], b"PNG"),
        ]:
            r = run(*args)
            check(name, r.returncode == 0 and r.stdout == out and not r.stderr, f"exit {r.returncode}, {r.stdout!r}, {r.stderr!r}")

        for name, args in [("no arguments", []), ("two files", [show, show]), ("entry without name", [show, "--entry"]),
                           ("unknown option", [show, "--bogus"]), ("folder without file", ["--folder"])]:
            r = run(*args)
            check(name, r.returncode == 2 and not r.stdout and b"usage" in r.stderr, f"exit {r.returncode}, {r.stderr!r}")

    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

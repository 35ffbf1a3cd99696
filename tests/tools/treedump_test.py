#!/usr/bin/env python3
"""Checks the treedump tool: the dump is the saved form of the document, --get finds values,
and failures exit 1 with a message. Argument: the folder holding the built tools."""
import os
import subprocess
import sys
import tempfile

TOOL = os.path.join(sys.argv[1], "treedump")

SOURCE = (b"top=1\n"
          b"[Main]\n"
          b"title = Caf\xc3\xa9 \n"
          b"object Btn:Button\n"
          b"x=1\n"
          b"END\n"
          b"; note\n"
          b"[main]\n"
          b"more=2\n")

SAVED = (b"\xef\xbb\xbftop=1\r\n"
         b"[Main]\r\n"
         b"title=Caf\xc3\xa9\r\n"
         b"object Btn:Button\r\n"
         b"  x=1\r\n"
         b"end\r\n"
         b"; note\r\n"
         b"more=2\r\n")


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=60)


def main():
    failures = []

    def check(name, cond, detail=b""):
        if not cond:
            failures.append(f"{name}: {detail[:400]!r}")

    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "show.ini")
        with open(src, "wb") as f:
            f.write(SOURCE)

        r = run(src)
        check("dump exit", r.returncode == 0, r.stderr)
        check("dump bytes", r.stdout == SAVED, r.stdout)

        # The dump reads back to itself.
        again = os.path.join(tmp, "again.ini")
        with open(again, "wb") as f:
            f.write(r.stdout)
        r = run(again)
        check("dump of dump", r.stdout == SAVED, r.stdout)

        for path, value in [("Main:title", "Café\n"), ("MAIN:more", "2\n"), (":top", "1\n"),
                            ("top", "1\n"), ("Main:Btn:x", "1\n")]:
            r = run(src, "--get", path)
            check(f"get {path}", r.returncode == 0 and r.stdout.decode() == value, r.stdout + r.stderr)

        for args, message in [((src, "--get", "Main:missing"), b"no value at Main:missing"),
                              ((os.path.join(tmp, "absent.ini"),), b"cannot read"),
                              ((), b"usage")]:
            r = run(*args)
            check(f"failure {args}", r.returncode == 1 and message in r.stderr and r.stdout == b"", r.stderr)

        deep = os.path.join(tmp, "deep.ini")
        with open(deep, "wb") as f:
            f.write(b"object a\n" * 5000)
        r = run(deep)
        check("too deep", r.returncode == 1 and b"cannot read" in r.stderr, r.stderr)

    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

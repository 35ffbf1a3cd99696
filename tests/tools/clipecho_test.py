#!/usr/bin/env python3
"""X11 test of the clipboard and the file dialog's owner: clipecho under Xvfb on SDL's X11
driver. xclip reads the program's text and puts its own, which the program reads and notices as
one change; an open dialog owned by a window attaches zenity (a stand-in that records its
arguments) to that window's X11 id. Argument: the folder holding the built tools. Re-runs itself
under xvfb-run when no display is given; exits 77 (skipped) when xvfb-run or xclip is missing."""
import os
import shutil
import subprocess
import sys
import tempfile

from xvfb_session import inside_xvfb, rerun_under_xvfb

TOOLS = sys.argv[1]
SKIPPED = 77


def main():
    if not inside_xvfb("CLIPECHO_INNER"):
        if not shutil.which("xvfb-run") or not shutil.which("xclip"):
            print("xvfb-run or xclip missing: skipped")
            return SKIPPED
        return rerun_under_xvfb(__file__, "CLIPECHO_INNER", [TOOLS], 110, "1280x1024x24")
    with tempfile.TemporaryDirectory() as tmp:
        bindir = os.path.join(tmp, "bin")
        os.mkdir(bindir)
        stand_in = os.path.join(bindir, "zenity")
        with open(stand_in, "w") as f:
            f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + tmp + "/args'\necho /tmp/chosen.vyk\n")
        os.chmod(stand_in, 0o755)
        # SDL's X11 driver leaves an allocation of the D-Bus library behind at exit.
        supp = os.path.join(tmp, "clipecho.supp")
        with open(supp, "w") as f:
            f.write("leak:libdbus-1.so\n")
        env = dict(os.environ, SDL_VIDEODRIVER="x11", PATH=bindir + ":" + os.environ["PATH"],
                   LSAN_OPTIONS=f"suppressions={supp}")
        run = subprocess.run([os.path.join(TOOLS, "clipecho"), tmp], env=env, timeout=90,
                             capture_output=True, text=True)
        print(run.stdout)
        print(run.stderr, file=sys.stderr)
        if run.returncode != 0:
            print("clipecho failed:", run.returncode)
            return 1
        found = dict(line.split(" ", 1) for line in run.stdout.splitlines() if " " in line)
        with open(os.path.join(tmp, "args")) as f:
            args = f.read().splitlines()
    failures = []

    def expect(what, got, wanted):
        if got != wanted:
            failures.append(f"{what}: got {got!r}, wanted {wanted!r}")

    expect("changes after the program's own text", found.get("changes-after-own-set"), "1")
    expect("xclip reading the program's text", found.get("xclip-read"), "from the program \u2713")
    expect("the program reading xclip's text", found.get("gettext"), "from xclip")
    expect("changes after xclip took the clipboard", found.get("changes-after-xclip"), "1")
    expect("dialog result", found.get("dialog"), "1")
    window = found.get("x11-window", "0")
    if window == "0":
        failures.append("the owner window has no X11 id")
    expect("zenity arguments", args[:3], ["--file-selection", "--modal", "--attach=" + window])
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

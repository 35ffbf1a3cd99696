#!/usr/bin/env python3
"""Window test of the toolkit's message box on SDL: dialogprobe msgbox under Xvfb on SDL's X11
driver, driven by xdotool and xclose. Return, Escape, a click on a button's reported rectangle
and the window manager's close request give the expected answers; Shift+Tab, Space and Return
flip the check box; and a screenshot of the box's client area equals the box dialogprobe draws
headless (--dump) at the same DPI within 3 per channel. dialogprobe inputbox: text typed with
xdotool reaches the focused edit through SDL's text input (in password mode too) and Return
answers it; Escape and the close request cancel. Argument: the folder holding the built
tools. Re-runs itself under xvfb-run when no display is given; exits 77 (skipped) when xvfb-run
or xdotool is missing."""
import os
import shutil
import subprocess
import sys
import time

from xvfb_session import ToolProcess, inside_xvfb, rerun_under_xvfb, wait_for, xdo

TOOLS = sys.argv[1]
PROBE = os.path.join(TOOLS, "dialogprobe")
XCLOSE = os.path.join(TOOLS, "xclose")
SKIPPED = 77
TOLERANCE = 3
# How long one expected line may take to appear (a loaded machine under the sanitizers).
LINE_TIMEOUT = 20.0
YES_NO_CANCEL = ["--default", "0", "--cancel", "2", "Replace the file?", "Yes", "No", "Cancel"]


class Probe(ToolProcess):
    """One dialogprobe msgbox process whose output lines are read from a file."""

    def __init__(self, caption, args, env, tmp, kind="msgbox"):
        super().__init__(caption, [PROBE, kind, "--caption", caption, *args], env, tmp)
        self.caption = caption

    def value(self, key):
        """The fields of the first line starting with key."""
        for line in self.lines():
            parts = line.split()
            if parts and parts[0] == key:
                return parts[1:]
        return None

    def wait_line(self, key):
        if not wait_for(lambda: self.value(key) is not None, LINE_TIMEOUT):
            raise RuntimeError(f"{self.caption}: no {key!r} line within {LINE_TIMEOUT} s: {self.lines()}")
        return self.value(key)

    def find_window(self):
        self.wait_line("ready")
        if not self.search_window(LINE_TIMEOUT):
            raise RuntimeError(f"the window {self.caption!r} was not found by its name")
        xdo("windowfocus", "--sync", self.window)
        return self.window

    def button(self, index):
        for line in self.lines():
            parts = line.split()
            if parts[:2] == ["button", str(index)]:
                return tuple(map(int, parts[2:]))
        raise RuntimeError(f"{self.caption}: no button {index}")

    def finish(self):
        code = self.proc.wait(timeout=60)
        return code, self.lines()


def run_cases(kind, cases, env, tmp, failures):
    """Each case (caption, arguments, action on the shown box, lines wanted) in a probe of its own."""
    for caption, args, act, want in cases:
        p = Probe(caption, args, env, tmp, kind=kind)
        try:
            p.find_window()
            act(p)
            code, lines = p.finish()
            if code != 0:
                failures.append(f"{caption}: exit {code}")
            for w in want:
                if w not in lines:
                    failures.append(f"{caption}: missing {w!r} in {lines}")
        except (RuntimeError, subprocess.SubprocessError) as e:
            failures.append(f"{caption}: {e}")
        finally:
            p.close()


def usage_errors(failures):
    for args in ([], ["inputless"], ["msgbox"], ["msgbox", "--icon", "9", "t"], ["msgbox", "--dpi", "96,96", "t"],
                 ["msgbox", "--checked", "t"], ["msgbox", "--bogus", "t"], ["msgbox", "--palette", "grey", "t"],
                 ["inputbox", "--bogus"], ["inputbox", "--label"], ["inputbox", "stray"]):
        r = subprocess.run([PROBE, *args], capture_output=True, timeout=30)
        if r.returncode != 2:
            failures.append(f"dialogprobe {args}: exit {r.returncode}, expected 2")


def answers(env, tmp, failures):
    """Each way of closing the box gives its answer."""
    def click_button_1(p):
        x, y, w, h = p.button(1)
        xdo("mousemove", str(x + w // 2), str(y + h // 2))
        xdo("click", "1")

    cases = [
        ("boxreturn", YES_NO_CANCEL, lambda p: xdo("key", "Return"), ["result 0"]),
        ("boxescape", YES_NO_CANCEL, lambda p: xdo("key", "Escape"), ["result 2"]),
        ("boxclick", YES_NO_CANCEL, click_button_1, ["result 1"]),
        ("boxxclose", YES_NO_CANCEL, lambda p: subprocess.run([XCLOSE, p.window], check=True, timeout=30),
         ["result 2"]),
        ("boxcheck", ["--check", "Do not ask again", *YES_NO_CANCEL],
         lambda p: [xdo("key", k) for k in ("shift+Tab", "space", "Return")],
         ["result 0", "checked 1"]),
    ]
    run_cases("msgbox", cases, env, tmp, failures)


def input_box_answers(env, tmp, failures):
    """Typed text arrives in the input box's edit, which has the focus as the box shows."""
    cases = [
        ("inpassword", ["--label", "Enter password:", "--password"],
         lambda p: [xdo("type", "--delay", "50", "Secret 1"), xdo("key", "Return")], ["ok Secret 1"]),
        ("inreplace", ["--label", "Name:", "--text", "old"],
         lambda p: [xdo("type", "--delay", "50", "new"), xdo("key", "Return")], ["ok new"]),
        ("inescape", ["--label", "Enter password:", "--password", "--text", "kept"],
         lambda p: [xdo("type", "--delay", "50", "abc"), xdo("key", "Escape")], ["cancel"]),
        ("inxclose", ["--label", "Name:"], lambda p: subprocess.run([XCLOSE, p.window], check=True, timeout=30),
         ["cancel"]),
        ("inchoices", ["--label", "Pick:", "--choices", "One|Two|Three", "--text", "Two"],
         lambda p: xdo("key", "Return"), ["ok Two"]),
    ]
    run_cases("inputbox", cases, env, tmp, failures)


def read_pam(path):
    with open(path, "rb") as f:
        data = f.read()
    header, _, body = data.partition(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in header.splitlines()[1:] if b" " in line)
    return int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), body


def screenshot_matches_dump(env, tmp, failures):
    """The box on X11 and the box drawn headless at the reported DPI are the same picture."""
    args = ["--icon", "2", "--check", "Remember & apply", *YES_NO_CANCEL[:4],
            "Save && Exit\rThe second paragraph is long enough to be wrapped onto a further line by the box.",
            "Yes", "No", "Cancel"]
    p = Probe("boxshot", args, env, tmp)
    dump = os.path.join(tmp, f"dialogprobe-{os.getpid()}.pam")
    try:
        p.find_window()
        dpi = p.value("dpi")
        x, y, w, h = map(int, p.value("client"))
        r = subprocess.run([PROBE, "msgbox", "--caption", "boxshot", "--dump", dump, "--dpi", f"{dpi[0]},{dpi[1]}",
                            *args], env=env, capture_output=True, timeout=60)
        if r.returncode != 0:
            failures.append(f"--dump: exit {r.returncode} {r.stderr[-400:]}")
            return
        dw, dh, body = read_pam(dump)
        if (dw, dh) != (w, h):
            failures.append(f"the dump is {dw}x{dh}, the window's client area {w}x{h}")
            return
        bad = None
        # A loaded machine may take a while to show the window's pixels.
        end = time.monotonic() + 30
        while time.monotonic() < end:
            shot = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                                  capture_output=True, timeout=30).stdout
            if len(shot) == w * h * 3:
                bad = [(i % w, i // w) for i in range(w * h)
                       if any(abs(shot[3 * i + c] - body[4 * i + c]) > TOLERANCE for c in range(3))]
                if not bad:
                    break
            time.sleep(0.2)
        if bad is None or bad:
            failures.append(f"screenshot and dump differ at {len(bad or [])} pixels, first {(bad or [])[:5]}")
        xdo("key", "Escape")
        p.finish()
    except (RuntimeError, subprocess.SubprocessError) as e:
        failures.append(f"boxshot: {e}")
    finally:
        p.close()
        if os.path.exists(dump):
            os.unlink(dump)


def main():
    failures = []
    usage_errors(failures)
    tmp = os.environ.get("TMPDIR", "/tmp")
    # SDL's X11 driver leaves an allocation of the D-Bus library behind at exit.
    supp = os.path.join(tmp, f"dialogprobe-{os.getpid()}.supp")
    with open(supp, "w") as f:
        f.write("leak:libdbus-1.so\n")
    env = dict(os.environ, SDL_VIDEODRIVER="x11", LSAN_OPTIONS=f"suppressions={supp}")
    try:
        answers(env, tmp, failures)
        input_box_answers(env, tmp, failures)
        screenshot_matches_dump(env, tmp, failures)
    finally:
        os.unlink(supp)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    if not inside_xvfb("DIALOGPROBE_INNER"):
        missing = [p for p in ("xvfb-run", "xdotool") if not shutil.which(p)]
        if missing:
            print(f"SKIP: {' and '.join(missing)} not installed (scripts/setup installs them)")
            sys.exit(SKIPPED)
        sys.exit(rerun_under_xvfb(__file__, "DIALOGPROBE_INNER", [TOOLS], 350))
    sys.exit(main())

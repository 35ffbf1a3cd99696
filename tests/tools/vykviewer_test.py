#!/usr/bin/env python3
"""Process runs of the player vykviewer, without a window to look at (SDL's offscreen driver,
or no display at all): a short show whose end closes the player plays to its end with status 0
and, with "-filelog", a log holding the start banner, the open's lines and no stop banner; run
without a sound device, that log says so with SDL's reason and names the show's music files
that are missing or cannot be decoded, and no good one; a
copy of the player with the show appended plays it without arguments; without a display the
player says so once on standard error and plays on; every show that cannot be opened gives its
error text on standard error and status 1, and no show at all the usage line (an argument not
taken as a show is named); a copy run as a screen saver while another runs ends with status 1
too, saying why; an exception that ends the program (at
start-up, in a thread, while the show opens) gives status 2 after its text went to the log, and
a display of 15 bits per pixel the colour-depth warning and status 1 before any log exists (the
playerprobe tool runs the player's start-up in those states). Argument: the folder holding the
built tools (the player is two folders up). Runs that do not depend on each other run at once,
each from a link of its own (a program path holds its own instance lock): a run mostly waits for
the sanitised player to start, longest on a busy machine."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import wave
from concurrent.futures import ThreadPoolExecutor

TOOLS = sys.argv[1]
PLAYER = os.path.normpath(os.path.join(TOOLS, "..", "..", "vykviewer"))
PROBE = os.path.join(TOOLS, "playerprobe")
MAKE_TESTSHOW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_testshow.py")
# One run may take this long: a sanitised player starting its fonts, GL on a software renderer
# and the show's loader on a loaded machine (times VYK_TEST_TIME_SCALE, 3 under ThreadSanitizer).
# A show here lasts one second.
RUN_TIMEOUT = 90 * float(os.environ.get("VYK_TEST_TIME_SCALE", "1"))
BANNER_RULE = "=" * 64
USAGE = "Usage: vykviewer SHOW.vykav [options] | vykviewer -filename FOLDER/Project.vyk [options]"
NO_DISPLAY = "No display: playing without a window."
ERROR_CAPTION = "vykviewer Error: "

# A 320 x 180 window of two 500 ms slides; its end closes the player.
MAIN = {"minorversion": 34, "opt_scr_full": 0, "opt_withoutborder": 0, "opt_scr_width": 320,
        "opt_scr_height": 180, "opt_repeat": "close", "opt_pausewheninactive": 0}
SLIDES = [
    {"duration": 500, "objects": [{"type": "Box", "keys": {"Size": "320,180", "Color1": "#2040C0"}}]},
    {"duration": 500, "objects": [{"type": "Box", "keys": {"Size": "320,180", "Color1": "#C04020"}}]},
]
# The close show's music: a good file, a missing one and one that is no sound.
MUSIC_FILES = ("good.wav", "missing.mp3", "garbage.mp3")
SOUND_FAILURES = ("Cannot open ", "No audio source for ")


def make_show(out, name, main=None, slides=SLIDES, layout=(), desc=None):
    desc = {"main": {**MAIN, **(main or {})}, "slides": slides, **(desc or {})}
    subprocess.run([sys.executable, MAKE_TESTSHOW, out, "--json", json.dumps(desc), "--name", name, *layout],
                   check=True, capture_output=True, timeout=120)
    return os.path.join(out, name)


def place(src, folder, name):
    """A hard link of src in folder (a copy across file systems): a program's "-filelog" log is
    written beside the program file."""
    dst = os.path.join(folder, name)
    try:
        os.link(src, dst)
    except OSError:
        shutil.copy2(src, dst)
    return dst


def run(argv, cwd, env=None):
    """The status and standard error of a run; status None when it did not end in time."""
    try:
        r = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired as e:
        return None, f"did not end within {RUN_TIMEOUT} s; standard error so far: " + \
            (e.stderr or b"").decode("utf-8", "replace")
    return r.returncode, r.stderr.decode("utf-8", "replace")


def read_log(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read().decode("utf-8-sig", "replace").replace("\r\n", "\n").split("\n")


def music_desc(tmp):
    """The close show's music track and files (good.wav: half a second of silence)."""
    good = os.path.join(tmp, "good.wav")
    with wave.open(good, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(bytes(44100 * 2))
    items = [{"type": "TMusicItem", "name": f"Item{i}", "keys": {"FileName": name, "Duration": 500}}
             for i, name in enumerate(MUSIC_FILES)]
    return {"main_objects": [{"type": "Music", "name": "Tunes",
                              "objects": [{"type": "TMusicTrack", "name": "Track", "objects": items}]}],
            "files": {"good.wav": {"path": good}, "garbage.mp3": {"text": "no sound in this text"}}}


def check_plays(tmp, player, check):
    """A show that closes the player at its end: status 0, the log of the run. Run without a
    sound device: the log says why, and names each music file that cannot be played."""
    show = make_show(tmp, "close.vykav", desc=music_desc(tmp))
    env = dict(os.environ, SDL_AUDIODRIVER="no-such-driver")
    # The same show with "-log" at the same time, by a copy of its own (its log file is its own).
    folder = os.path.join(tmp, "with-log")
    os.makedirs(folder)
    with ThreadPoolExecutor(2) as pool:
        with_log = pool.submit(run, [place(player, folder, "vykviewer"), show, "-log"], tmp, env)
        status, err = run([player, show, "-filelog"], tmp, env)
        log_status, log_err = with_log.result()
    check("close show", status == 0, f"status {status}, standard error {err!r}")
    # Standard error holds only what the user is told: nothing on a run that went well. The
    # debugger output (the FFmpeg libraries' line) goes there with "-log" only.
    check("close show: standard error quiet", err == "", repr(err))
    lines = read_log(os.path.splitext(player)[0] + ".log")
    if lines is None:
        check("close show: log", False, "no log written beside the player")
        return
    texts = [line.strip() for line in lines if line.strip()]
    check("log starts with the banner", texts[:1] == [BANNER_RULE] and len(texts) > 3 and
          texts[1] == "Program : " + player and texts[2].startswith("started : ") and texts[3] == BANNER_RULE,
          repr(texts[:4]))
    # The open's lines, in order; the posted open names no file.
    opened = [line for line in lines if line in ("DragDrop FN: ", "Init Ok", "Init Finish")]
    check("log holds the open's lines", opened == ["DragDrop FN: ", "Init Ok", "Init Finish"], repr(texts[-20:]))
    check("no stop banner", texts.count(BANNER_RULE) == 2, repr(texts[-6:]))
    check("no sound device: the reason in the log", any(t.startswith("No sound device: ") and len(t) > 17 for t in texts),
          repr(texts[:12]))
    for name, bad in (("missing.mp3", True), ("garbage.mp3", True), ("good.wav", False)):
        named = [t for t in texts if any(t.startswith(f + name) for f in SOUND_FAILURES)]
        check(f"no sound device: {name} {'named' if bad else 'not named'} as failing", bool(named) == bad, repr(named))
    check("close show with -log", log_status == 0, f"status {log_status}")
    for line in (BANNER_RULE, "FFMpeg Inited from : System", "Init Finish"):
        check(f"-log: {line!r} on standard error", line in log_err.splitlines(), repr(log_err[-600:]))


def check_self_running(tmp, check):
    """A copy of the player with the show appended, started without arguments."""
    folder = os.path.join(tmp, "selfrun")
    os.makedirs(folder)
    exe = make_show(folder, "Show", layout=("--exe", PLAYER))
    os.chmod(exe, 0o755)
    status, err = run([exe], folder)
    check("self-running copy plays its show", status == 0, f"status {status}, standard error {err!r}")
    check("self-running copy: no usage line", USAGE not in err, err)


def check_no_display(tmp, player, check):
    """No display: SDL asked for X11 fails; asked for nothing, SDL falls back to a driver that
    shows nothing (looking for a Wayland compositor too, where none can be without a runtime
    folder). Either way the player says so once, and nothing else, and plays the show to its
    end."""
    show = os.path.join(tmp, "close.vykav")
    variants = (("X11 asked for", "x11"), ("no driver asked for", None))

    def run_without_display(variant):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")}
        if variant[1]:
            env["SDL_VIDEODRIVER"] = variant[1]
        folder = os.path.join(tmp, "nodisplay-" + (variant[1] or "none"))
        os.makedirs(folder)
        return run([place(player, folder, "vykviewer"), show], tmp, env)

    with ThreadPoolExecutor(len(variants)) as pool:
        runs = list(pool.map(run_without_display, variants))
    for (name, driver), (status, err) in zip(variants, runs):
        check(f"no display, {name}: the show plays to its end", status == 0, f"status {status}, standard error {err!r}")
        check(f"no display, {name}: said once, nothing else", err == NO_DISPLAY + "\n", repr(err))


def check_open_errors(tmp, player, check):
    """Each show that cannot be opened: its text on standard error, status 1, in a folder of
    its own (no show around to fall back on)."""
    def folder(name):
        path = os.path.join(tmp, "errors", name)
        os.makedirs(path)
        return path

    cases = []
    f = folder("missing")
    cases.append(("missing packed show", f, ["missing.vykav"],
                  [ERROR_CAPTION + 'Slideshow File not Found\n"', 'missing.vykav" or "/']))
    f = folder("notrailer")
    with open(os.path.join(f, "broken.vykav"), "wb") as out:
        out.write(b"not a show at all\n" * 64)
    cases.append(("file without trailer", f, ["broken.vykav"],
                  [ERROR_CAPTION + 'Can`t Load Show\n"', '"' + os.path.join(f, "broken.vykav") + '"\n']))
    f = folder("noproject")
    project = os.path.join(f, "empty", "Project.vyk")
    os.makedirs(os.path.dirname(project))
    cases.append(("project that does not open", f, ["-filename", project],
                  [ERROR_CAPTION + f'Can`t Load .vyk File\n"{project}"\n']))
    f = folder("v35")
    cases.append(("newer format", f, [make_show(f, "v35.vykav", {"minorversion": 35})],
                  ["Quorvane Player: Quorvane Player is out of date. Download and install the new version.\n"
                   'Buttons: "Download new Quorvane Player", "Close"\n']))
    f = folder("v32")
    cases.append(("older format", f, [make_show(f, "v32.vykav", {"minorversion": 32})],
                  ["Quorvane Player: This show file is out of date and is not supported by Quorvane Player.\n"
                   'Buttons: "Close"\n']))
    f = folder("noslides")
    empty = make_show(f, "empty.vykav", slides=[])
    cases.append(("no slides", f, [empty], [ERROR_CAPTION + f'No Slides in Presentation\n"{empty}"\n']))
    # Slide times that do not fit together and a missing slide section: damaged shows.
    for name, desc in (("decreasing slide ends", {"slides": [{"end": 1000}, {"end": 500}]}),
                       ("slide count past the ends written", {"slides": SLIDES, "slidescount": 3}),
                       ("no slide section", {"slides": SLIDES, "slidescount": 3, "times": {"opt_synchpos3": 1500}})):
        f = folder(name.replace(" ", "_"))
        show = make_show(f, "damaged.vykav", desc=desc)
        cases.append((name, f, [show], [ERROR_CAPTION + f'Can`t Load Show\n"{show}"\n']))
    # Boxes nested 300 deep: a project that does not load is a damaged show too.
    box = {"type": "Box"}
    for _ in range(300):
        box = {"type": "Box", "objects": [box]}
    f = folder("deep")
    show = make_show(f, "deep.vykav", slides=[{"duration": 500, "objects": [box]}])
    cases.append(("objects nested too deeply", f, [show], [ERROR_CAPTION + f'Can`t Load Show\n"{show}"\n']))
    f = folder("password")
    cases.append(("password show", f, [make_show(f, "pass.vykav", {"opt_usepass": 1, "opt_pass": "secret"})],
                  ["Password required: no display to ask on"]))
    f = folder("noshow")
    cases.append(("no show named", f, [], [USAGE]))
    # Arguments the player does not take as shows are named, not the player's own file.
    f = folder("dat")
    shutil.copyfile(os.path.join(tmp, "close.vykav"), os.path.join(f, "show.dat"))
    cases.append(("a show without a show's extension", f, ["show.dat"],
                  [ERROR_CAPTION + 'Not a Show File (a show\'s name ends in .vykav, .vkshow or .exe)\n"show.dat"\n']))
    f = folder("dash")
    shutil.copyfile(os.path.join(tmp, "close.vykav"), os.path.join(f, "-dash.vykav"))
    cases.append(("a show whose name begins with a dash", f, ["-dash.vykav"],
                  [ERROR_CAPTION + 'Read as an Option, not as a Show File: write "./-dash.vykav" to open it\n'
                   '"-dash.vykav"\n']))

    def run_case(numbered):
        k, (_, cwd, args, _) = numbered
        programs = os.path.join(tmp, "errors-programs", str(k))
        os.makedirs(programs)
        return run([place(player, programs, "vykviewer"), *args], cwd)

    with ThreadPoolExecutor(4) as pool:
        runs = list(pool.map(run_case, enumerate(cases)))
    for (name, cwd, args, texts), (status, err) in zip(cases, runs):
        check(f"{name}: status", status == 1, f"status {status}, standard error {err!r}")
        for text in texts:
            check(f"{name}: {text!r} on standard error", text in err, repr(err))


def start_until_open(argv, cwd, log):
    """Starts argv (with "-filelog", whose log is log) and waits until its log says the show
    opened or it ended; gives the process and whether the show opened."""
    if os.path.exists(log):
        os.remove(log)
    proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + RUN_TIMEOUT
    while "Init Ok" not in (read_log(log) or []) and proc.poll() is None and time.monotonic() < deadline:
        time.sleep(0.1)
    return proc, "Init Ok" in (read_log(log) or [])


def check_screen_saver(tmp, check):
    """A self-running copy of the player named as a screen saver ("saver.scr" with the show
    appended, which plays it over and over), started with "/s": while another such copy runs
    it ends at once with status 1 and says why on standard error (no usage line: it names no
    show, its own file holds it); once that one has ended, the same command opens the show."""
    folder = os.path.join(tmp, "saver")
    os.makedirs(folder)
    saver = make_show(folder, "saver.scr", layout=("--exe", PLAYER))
    os.chmod(saver, 0o755)
    log = os.path.join(folder, "saver.log")
    first, opened = start_until_open([saver, "/s", "-filelog"], folder, log)
    try:
        check("screen saver: the first copy opens its show", opened and first.poll() is None,
              f"status {first.poll()}, log {read_log(log)!r}")
        status, err = run([saver, "/s"], folder)
        check("screen saver already running: status 1", status == 1, f"status {status}, standard error {err!r}")
        check("screen saver already running: the reason on standard error",
              "A screen saver runs already\n" in err and USAGE not in err, repr(err))
    finally:
        first.kill()
        first.wait()
    again, opened = start_until_open([saver, "/s", "-filelog"], folder, log)
    again.kill()
    again.wait()
    check("screen saver after the other ended: opens its show", opened, repr(read_log(log)))


def check_probes(tmp, check):
    tool = place(PROBE, tmp, "playerprobe")
    log = os.path.join(tmp, "playerprobe.log")
    # An exception while the show of the command line opens ends the run too (it must not
    # leave the loop running with no show and no window).
    for mode, args, line in (
            ("throw", [], "Exception: runtime_error: playerprobe: thrown at start-up"),
            ("thread", [], "Program terminated: runtime_error: playerprobe: thrown in a thread"),
            ("open", [os.path.join(tmp, "close.vykav")], "Exception: runtime_error: playerprobe: thrown while the show opens")):
        status, err = run([tool, mode, *args, "-filelog"], tmp)
        check(f"{mode}: status 2", status == 2, f"status {status}, standard error {err!r}")
        lines = read_log(log) or []
        check(f"{mode}: the exception in the log", line in [t.strip() for t in lines], repr(lines[-5:]))
    os.remove(log)
    status, err = run([tool, "depth15", os.path.join(tmp, "close.vykav"), "-filelog"], tmp)
    check("15-bit display: status 1", status == 1, f"status {status}, standard error {err!r}")
    check("15-bit display: the warning", "playerprobe Error: Currently you have 256 or 16 colors display mode.\n"
          "Set True color or High color display mode.\n" in err, repr(err))
    check("15-bit display: no log", not os.path.exists(log), "a log was written")


def main():
    failures = []

    def check(name, cond, detail=""):
        if not cond:
            failures.append(f"{name}: {detail}")

    with tempfile.TemporaryDirectory() as tmp:
        player = place(PLAYER, tmp, "vykviewer")
        check_plays(tmp, player, check)
        check_no_display(tmp, player, check)
        check_self_running(tmp, check)
        check_open_errors(tmp, player, check)
        check_screen_saver(tmp, check)
        check_probes(tmp, check)
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

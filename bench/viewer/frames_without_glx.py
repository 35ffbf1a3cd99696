#!/usr/bin/env python3
"""Frames per second and CPU a frame on an X display without GLX, against one with GLX.

  bench/viewer/frames_without_glx.py PLAYER [--runs R] [--seconds S] [--probe PATH]

Plays one 1280 x 720 show in a window in PLAYER (a built vykviewer) on two Xvfb screens of
1920 x 1080 x 24 started side by side: one with GLX (the player draws through the window
system's GL context and swaps its frames into the window) and one without (-extension GLX: the
player draws off screen through EGL and puts its frames into the window's surface). The show
loops through eight slides of 2.5 s, each coming in by a 1 s transition (dissolves and pushes
in turn) and each with a picture zooming the whole time, so that every frame differs from the
last. For each of R runs (default 5) it plays the show on both screens in turn (the first
screen alternating from run to run), waits 3 s, then for S seconds (default 20) counts the
window's screen updates (bench_screen_updates, built with the benchmarks beside PLAYER's bench/
folder: X11's DAMAGE extension) and the CPU time of the player's process and of its X server
(/proc), and prints per run and screen the frames per second, the player's CPU milliseconds a
frame and the server's, the machine's load average over the last minute, and the ratios of the
screen without GLX to the one with it: frames per second, and CPU a frame. At the end the same
ratios' medians and extremes over the runs. The player's log must say the way its frames took
(through GL windows, or off screen): a run where it does not counts as failed. Exit status 0; 1
when a run failed; 77 when Xvfb, xdotool or the probe is missing.
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tests", "tools")
sys.path.insert(0, TOOLS)

from player_runs import linked_player  # noqa: E402

SKIPPED = 77
CAPTION = "Frames without GLX"
W, H = 1280, 720
SLIDES, SLIDE_MS, TRANSITION_MS = 8, 2500, 1000
WARM_UP = 3.0
# What the log says for each way frames reach the window.
WAYS = {"glx": "of the window system; frames are swapped into the windows",
        "noglx": "off screen through EGL; frames reach the windows as pixels through their software surfaces"}
SERVER_ARGS = {"glx": [], "noglx": ["-extension", "GLX"]}
COLORS = ["#1E3A8A", "#166534", "#7C2D12", "#581C87", "#0F766E", "#9F1239", "#A16207", "#334155"]


def place(cx, cy):
    """The "Position" key frame value that centres an object at (cx, cy) of the design."""
    return "%g,%g" % ((cx - W / 2) * 200 / W, (cy - H / 2) * 200 / H)


def make_show(folder):
    slides = []
    for i in range(SLIDES):
        effect = {"effect": "dissolve"} if i % 2 == 0 else {"effect": "push", "effect_keys": {"direction": "0100"}}
        slides.append(dict(effect, duration=SLIDE_MS, transition=TRANSITION_MS, objects=[
            {"type": "Box", "keys": {"Size": f"{W},{H}", "FitMode": "None", "Color1": COLORS[i]},
             "keyframes": [{"Time": 0, "Position": place(W / 2, H / 2)}]},
            {"type": "Image", "keys": {"ImageName": f"pic{i}.png", "FitMode": "None"},
             "keyframes": [{"Time": 0, "Position": place(W / 2, H / 2), "ScaleX": 60, "ScaleY": 60, "Angle": -5},
                           {"Time": SLIDE_MS, "Position": place(W / 2, H / 2), "ScaleX": 90, "ScaleY": 90,
                            "Angle": 5}]}]))
    desc = {"main": {"minorversion": 33, "opt_scr_width": W, "opt_scr_height": H, "opt_scr_full": 0,
                     "opt_withoutborder": 0, "opt_scr_caption": CAPTION, "opt_pausewheninactive": 0,
                     "opt_repeat": "repeat", "opt_hidecursor": 1, "ColorManagement": ""},
            "slides": slides,
            "files": {f"pic{i}.png": {"png": [800, 500, COLORS[(i + 3) % SLIDES]]} for i in range(SLIDES)}}
    subprocess.run([sys.executable, os.path.join(TOOLS, "make_testshow.py"), folder, "--json", json.dumps(desc),
                    "--name", "frames.vykav"], check=True, timeout=120)
    return os.path.join(folder, "frames.vykav")


class Server:
    """An Xvfb of its own on a free display (-displayfd), for the life of the object."""

    def __init__(self, kind, work):
        self.kind = kind
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-noreset",
                                      "-nolisten", "tcp", *SERVER_ARGS[kind]], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, f"{kind}.xvfb"), "w"),
                                     start_new_session=True)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError(f"Xvfb ({kind}) did not start")
        self.display = ":" + number

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def cpu_ms(pid):
    """The CPU time (user and system) of a process so far, in ms."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def find_window(env, proc, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end and proc.poll() is None:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{CAPTION}$"], env=env,
                           capture_output=True, text=True, timeout=20)
        if r.stdout.split():
            return r.stdout.split()[0]
        time.sleep(0.2)
    return None


def play(args, server, show, work, name):
    """One measured play on `server`; a dict of its figures, or None (said why) when it failed."""
    env = dict(os.environ, DISPLAY=server.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
               DBUS_SESSION_BUS_ADDRESS="disabled:")
    for key in ("WAYLAND_DISPLAY", "LIBGL_ALWAYS_INDIRECT"):
        env.pop(key, None)
    log = os.path.join(work, "vykviewer.log")
    if os.path.exists(log):
        os.unlink(log)
    with open(os.path.join(work, name + ".err"), "wb") as err:
        player = subprocess.Popen([args.player, "-filelog", show], env=env, cwd=work, stdout=subprocess.DEVNULL,
                                  stderr=err, stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        window = find_window(env, player)
        if not window:
            print(f"{name}: no window", flush=True)
            return None
        time.sleep(WARM_UP)
        t0, cpu0, srv0 = time.monotonic() * 1000, cpu_ms(player.pid), cpu_ms(server.proc.pid)
        probe = subprocess.run([args.probe, window, str(args.seconds)], env=env, capture_output=True, text=True,
                               timeout=args.seconds + 60)
        t1, cpu1, srv1 = time.monotonic() * 1000, cpu_ms(player.pid), cpu_ms(server.proc.pid)
        load = os.getloadavg()[0]
    finally:
        player.send_signal(signal.SIGTERM)
        try:
            player.wait(timeout=60)
        except subprocess.TimeoutExpired:
            player.kill()
            player.wait()
    if probe.returncode != 0:
        print(f"{name}: the probe failed: {probe.stderr.strip()}", flush=True)
        return None
    updates = [float(line.split()[1]) for line in probe.stdout.splitlines() if line.startswith("update ")]
    frames = sum(t0 <= t <= t1 for t in updates)
    with open(log, encoding="utf-8", errors="replace") as f:
        said = WAYS[server.kind] in f.read()
    if not said or frames == 0:
        print(f"{name}: {'no frame' if said else 'the log does not say: ' + WAYS[server.kind]}", flush=True)
        return None
    seconds = (t1 - t0) / 1000
    return {"fps": frames / seconds, "cpu": (cpu1 - cpu0) / frames, "server": (srv1 - srv0) / frames, "load": load}


def spread(values):
    return f"{statistics.median(values):.2f} ({min(values):.2f} .. {max(values):.2f})"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("player")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--probe", default="")
    args = ap.parse_args()
    args.probe = args.probe or os.path.join(os.path.dirname(os.path.abspath(args.player)), "bench",
                                            "bench_screen_updates")
    for tool, what in ((shutil.which("Xvfb"), "Xvfb"), (shutil.which("xdotool"), "xdotool"),
                       (args.probe if os.access(args.probe, os.X_OK) else None, "the probe (build the benchmarks)")):
        if not tool:
            print(f"SKIP: no {what}")
            return SKIPPED
    work = tempfile.mkdtemp(prefix="frames-without-glx-")
    servers = []
    try:
        show = make_show(work)
        args.player = linked_player(args.player, work)
        servers = [Server("glx", work), Server("noglx", work)]
        fps_ratios, cpu_ratios, failed = [], [], 0
        for run in range(1, args.runs + 1):
            order = servers if run % 2 else servers[::-1]
            got = {s.kind: play(args, s, show, work, f"run {run} {s.kind}") for s in order}
            for kind in ("glx", "noglx"):
                g = got[kind]
                if g:
                    print(f"run {run} {'with' if kind == 'glx' else 'without'} GLX: {g['fps']:.1f} fps, "
                          f"{g['cpu']:.1f} ms CPU a frame (X server {g['server']:.1f} ms); load {g['load']:.1f}",
                          flush=True)
            if not got["glx"] or not got["noglx"]:
                failed += 1
                continue
            fps_ratios.append(got["noglx"]["fps"] / got["glx"]["fps"])
            cpu_ratios.append(got["noglx"]["cpu"] / got["glx"]["cpu"])
            print(f"run {run} without GLX against with: {fps_ratios[-1]:.2f}x the frames per second, "
                  f"{cpu_ratios[-1]:.2f}x the CPU a frame", flush=True)
        if fps_ratios:
            print(f"without GLX against with, median (extremes) over {len(fps_ratios)} runs: frames per second "
                  f"{spread(fps_ratios)}x, CPU a frame {spread(cpu_ratios)}x")
        return 1 if failed else 0
    finally:
        for s in servers:
            s.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

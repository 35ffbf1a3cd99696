#!/usr/bin/env python3
"""How far a video's pictures are from its sound, through a sound server, idle or beside busy
processes.

  bench/viewer/lip_sync.py PLAYER [--server pulseaudio|pipewire] [--busy N] [--runs R]
                                  [--reference] [--probe PATH] [--keep DIR]

Plays a show of one slide holding a 12 s clip (1280 x 720, 30 fps H.264 with AAC sound, as
cameras and phones record: black, with a white flash of 200 ms and a 1 kHz beep of 100 ms at the
start of each second) full screen in PLAYER (a built vykviewer) on an Xvfb screen of 1920 x 1080
(SDL's X11 driver, GL on llvmpipe), through a sound server of its own (tests/tools/sound_server.py,
default PulseAudio) with a null sink, while N processes (default 0) spin beside it. The probe
(bench_lipsync_probe, built with the benchmarks beside PLAYER's bench/ folder) watches the middle
pixel of the screen and records the sink's monitor on one clock: each flash's onset on screen
less its beep's onset in the sound is that second's offset, positive when the picture comes
after the sound. Broadcast practice holds the sound to at most 45 ms ahead of the picture and
125 ms behind it: an offset within -125 ... +45 ms is in step.

For each of R runs (default 3) it prints the offsets, one for each beep heard (a second whose
flash never reached the screen as "-"); of those after the first beep their median and extremes
and how many of the eleven seconds are in step (the clip's first picture shows while the show
starts, before any sound, in every player); how far apart the flashes and the beeps came (each
should be 1000 ms); and the machine's load average. At the end the same over all runs. An
offset beyond 500 ms cannot be told from the next second's. --reference plays the clip in ffplay
on the same screen and server, run for run, as the reference. --keep DIR leaves the probe's
record of each run there (NAME.probe: "flash T", "dark T" and "beep T" lines, T in ms on the
monotonic clock). Exit status 0; 77 when Xvfb, ffmpeg, the probe or the server is missing or
cannot start.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tests", "tools")
sys.path.insert(0, TOOLS)

import sound_server  # noqa: E402
from player_runs import Busy, linked_player, player_env, start_server  # noqa: E402
from xvfb_session import end_session, inside_xvfb, rerun_under_xvfb  # noqa: E402

MARKER = "VYK_LIPSYNC_INNER"
SCREEN_W, SCREEN_H = 1920, 1080
CLIP_SECONDS = 12
FLASH_MS, BEEP_MS = 200, 100
# The broadcast window of the offset (picture after sound positive).
EARLIEST, LATEST = -125, 45
# How long a run may take in all (a loaded machine starts slowly).
RUN_TIMEOUT = 180
# A flash and a beep further apart than this are not one second's.
PAIR_MS = 500


def clip(path):
    """The 12 s clip: black with a white flash, silence with a 1 kHz beep, at each second."""
    video = (f"color=c=black:s=1280x720:r=30:d={CLIP_SECONDS},"
             f"drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t+0.001\\,1)\\,{FLASH_MS / 1000})'")
    audio = (f"sine=frequency=1000:sample_rate=44100:duration={CLIP_SECONDS},"
             f"volume=volume=0:enable='gte(mod(t\\,1)\\,{BEEP_MS / 1000})',pan=stereo|c0=c0|c1=c0")
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", video, "-f", "lavfi",
                    "-i", audio, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", path],
                   check=True, timeout=300)


def show(folder, clip_path):
    desc = {"main": {"minorversion": 33, "opt_scr_width": 1280, "opt_scr_height": 720, "opt_scr_full": 1,
                     "opt_scr_caption": "Lip sync", "opt_pausewheninactive": 0, "opt_repeat": "close",
                     "opt_hidecursor": 1, "ColorManagement": ""},
            "slides": [{"duration": CLIP_SECONDS * 1000 + 1000, "effect": "quick", "transition": 0, "objects": [
                {"type": "Box", "name": "Ground", "keys": {"Size": "1280,720", "Color1": "#000000"}},
                {"type": "Video", "name": "Clip",
                 "keys": {"FileName": "clip.mp4", "Duration": CLIP_SECONDS * 1000, "FitMode": "PlaceInto"}}]}],
            "files": {"clip.mp4": {"path": clip_path}}}
    subprocess.run([sys.executable, os.path.join(TOOLS, "make_testshow.py"), folder, "--json", json.dumps(desc),
                    "--name", "lipsync.vykav"], check=True, timeout=120)
    return os.path.join(folder, "lipsync.vykav")


def play(argv, env, probe, work, name, keep):
    """Runs argv beside the probe until it ends; the probe's (flashes, beeps) in ms."""
    out = os.path.join(work, name + ".probe")
    with open(out, "w") as f:
        watch = subprocess.Popen([probe, str(RUN_TIMEOUT), f"{sound_server.SINK}.monitor", str(SCREEN_W // 2),
                                  str(SCREEN_H // 2)], stdout=f, stderr=subprocess.DEVNULL, env=env,
                                 start_new_session=True)
        try:
            with open(os.path.join(work, name + ".err"), "wb") as err:
                subprocess.run(argv, env=env, cwd=work, stdout=subprocess.DEVNULL, stderr=err,
                               stdin=subprocess.DEVNULL, timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            print(f"{name}: did not end within {RUN_TIMEOUT} s", flush=True)
        finally:
            end_session(watch)
    if keep:
        shutil.copy2(out, keep)
    flashes, beeps = [], []
    with open(out) as f:
        for line in f:
            kind, _, t = line.partition(" ")
            if kind == "flash":
                flashes.append(float(t))
            elif kind == "beep":
                beeps.append(float(t))
    return flashes, beeps


def offsets(flashes, beeps):
    """Per beep (a second of the clip): its flash's onset less its own, or None."""
    result = []
    for b in beeps:
        near = [f for f in flashes if abs(f - b) <= PAIR_MS]
        result.append(min(near, key=lambda f: abs(f - b)) - b if near else None)
    return result


def spacing(times):
    d = [b - a for a, b in zip(times, times[1:])]
    return f"{min(d):.0f} .. {max(d):.0f}" if d else "-"


def summary(found, seconds):
    """The median and extremes of the offsets found, and how many of `seconds` are in step."""
    if not found:
        return "no flash found"
    inside = sum(EARLIEST <= o <= LATEST for o in found)
    return (f"median {statistics.median(found):+.0f} ms, {min(found):+.0f} .. {max(found):+.0f}, "
            f"{inside} of {seconds} in step")


def report(name, flashes, beeps):
    per = offsets(flashes, beeps)
    # The first second is left out: its picture shows before the show starts.
    found = [o for o in per[1:] if o is not None]
    text = " ".join("-" if o is None else f"{o:+.0f}" for o in per)
    print(f"{name}: offsets [{text}]; {summary(found, CLIP_SECONDS - 1)}; flashes {spacing(flashes)} ms apart, "
          f"beeps {spacing(beeps)} ms apart ({len(beeps)} heard); load {os.getloadavg()[0]:.0f}", flush=True)
    return found


def inner(args):
    probe = args.probe or os.path.join(os.path.dirname(os.path.abspath(args.player)), "bench", "bench_lipsync_probe")
    for tool, what in ((probe, "the probe (build the benchmarks)"), (shutil.which("ffmpeg"), "ffmpeg")):
        if not tool or not os.access(tool, os.X_OK):
            print(f"SKIP: no {what}")
            return sound_server.SKIPPED
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    if args.reference and not shutil.which("ffplay"):
        print("SKIP: no ffplay for the reference")
        return sound_server.SKIPPED
    work = tempfile.mkdtemp(prefix="lipsync-")
    busy = Busy(args.busy)
    try:
        clip_path = os.path.join(work, "clip.mp4")
        clip(clip_path)
        path = show(work, clip_path)
        player = linked_player(args.player, work)
        server = start_server(args.server, work)
        if server is None:
            return sound_server.SKIPPED
        busy.start()
        ours, theirs = [], []
        with server:
            env = player_env(server)
            # No session bus: nothing is autolaunched for the player through the display.
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(work, "no-bus")
            for run in range(1, args.runs + 1):
                ours += report(f"run {run}", *play([player, "-filelog", path], env, probe, work, f"run{run}", args.keep))
                if args.reference:
                    theirs += report(f"run {run} ffplay", *play(
                        ["ffplay", "-hide_banner", "-loglevel", "error", "-autoexit", "-fs", clip_path], env, probe,
                        work, f"ffplay{run}", args.keep))
        print(f"{args.server}, {args.busy} busy: {summary(ours, (CLIP_SECONDS - 1) * args.runs)}")
        if args.reference:
            print(f"ffplay: {summary(theirs, (CLIP_SECONDS - 1) * args.runs)}")
        return 0
    finally:
        busy.stop()
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("player")
    ap.add_argument("--server", default="pulseaudio", choices=sound_server.KINDS)
    ap.add_argument("--busy", type=int, default=0)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--reference", action="store_true")
    ap.add_argument("--probe", default="")
    ap.add_argument("--keep", default="")
    args = ap.parse_args()
    if inside_xvfb(MARKER):
        return inner(args)
    if not shutil.which("xvfb-run"):
        print("SKIP: no xvfb-run")
        return sound_server.SKIPPED
    return rerun_under_xvfb(__file__, MARKER, sys.argv[1:], RUN_TIMEOUT * args.runs * 3 + 600,
                            screen=f"{SCREEN_W}x{SCREEN_H}x24")


if __name__ == "__main__":
    sys.exit(main())

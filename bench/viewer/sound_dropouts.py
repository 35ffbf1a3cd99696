#!/usr/bin/env python3
"""Dropouts of the player's sound through a sound server on a busy machine.

  bench/viewer/sound_dropouts.py PLAYER [--server pulseaudio|pipewire] [--busy N] [--seconds S]
                                        [--runs R] [--latency MS] [--driver NAME]

Plays a show of S seconds (default 30: slides of one colour each, 3 s apart, coming in by 1 s
dissolves; music: a 440 Hz tone without a break, keeping to the timeline) in PLAYER (a built
vykviewer) without a display (the headless backend, GL on llvmpipe), through a sound server of
its own (tests/tools/sound_server.py, default PulseAudio) with a null sink whose monitor it
records, while N processes (default 2 x the cores) spin beside it. Every silent stretch of the
recording between the tone's first and last sound is a dropout. For each of R runs (default 3)
it prints the dropouts, the sound they lost in all and the longest (ms), how often the player's
log says its device stopped taking sound (a busy machine must not make it think so), the
machine's load average, and at the end the totals. --latency MS asks the server for MS of queued sound in place
of the player's own choice (PULSE_LATENCY_MSEC, which the player leaves alone when it is set:
23 is what SDL asks for by itself with the player's period), --driver picks SDL's driver
(SDL_AUDIODRIVER; by default SDL picks, PulseAudio's driver on either server). Exit status 0; 77
when the server cannot start.
"""
import argparse
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tests", "tools")
sys.path.insert(0, TOOLS)
from system_python import require  # noqa: E402

require("numpy")
import numpy as np  # noqa: E402

import sound_server  # noqa: E402
from player_runs import Busy, linked_player, player_env, start_server  # noqa: E402

SLIDE_MS = 3000
COLORS = ["#C00000", "#00A000", "#0000C0", "#C0C000", "#00C0C0", "#C000C0", "#808080", "#FF8000"]
# The recording's windows: 2 ms; one is silent below a tenth of the tone's level.
WINDOW = sound_server.RATE // 500
SILENT = 0.1


def tone(path, seconds):
    """A 440 Hz stereo tone of `seconds` as a WAVE file: 2205 frames hold 22 whole cycles."""
    cycle = b"".join(struct.pack("<hh", v, v) for v in
                     (int(8000 * math.sin(2 * math.pi * 440 * i / sound_server.RATE)) for i in range(2205)))
    frames = int(seconds * sound_server.RATE)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(sound_server.RATE)
        w.writeframes(cycle * (frames // 2205) + cycle[:frames % 2205 * 4])


def show(folder, seconds):
    music = os.path.join(folder, "tone.wav")
    tone(music, seconds + 2)
    slides = max(1, int(seconds * 1000) // SLIDE_MS)
    desc = {"main": {"minorversion": 33, "opt_scr_width": 1280, "opt_scr_height": 720, "opt_scr_full": 0,
                     "opt_withoutborder": 0, "opt_scr_caption": "Dropouts", "opt_pausewheninactive": 0,
                     "opt_repeat": "close", "ColorManagement": "", "opt_syncmode": 1},
            "effect_time": 1000,
            "main_objects": [{"type": "Music", "name": "Tunes", "objects": [
                {"type": "TMusicTrack", "name": "Track", "objects": [
                    {"type": "TMusicItem", "name": "Song",
                     "keys": {"FileName": "tone.wav", "Duration": slides * SLIDE_MS}}]}]}],
            "slides": [{"duration": SLIDE_MS, "effect": "dissolve", "transition": 1000,
                        "objects": [{"type": "Box", "name": "Fill%d" % i,
                                     "keys": {"Size": "1280,720", "Color1": COLORS[i % len(COLORS)]}}]}
                       for i in range(slides)],
            "files": {"tone.wav": {"path": music}}}
    subprocess.run([sys.executable, os.path.join(TOOLS, "make_testshow.py"), folder, "--json", json.dumps(desc),
                    "--name", "dropouts.vykav"], check=True, timeout=120)
    return os.path.join(folder, "dropouts.vykav")


def dropouts(path):
    """(count, ms lost, longest ms, ms between the tone's first and last sound)."""
    a = np.fromfile(path, dtype="<i2")
    a = a[:len(a) // 2 * 2].reshape(-1, 2).astype(np.float64).mean(axis=1)
    n = len(a) // WINDOW
    if n == 0:
        return 0, 0.0, 0.0, 0.0
    rms = np.sqrt((a[:n * WINDOW].reshape(n, WINDOW) ** 2).mean(axis=1))
    loud = rms[rms > 100]
    if loud.size == 0:
        return 0, 0.0, 0.0, 0.0
    sounding = rms > SILENT * float(np.median(loud))
    idx = np.flatnonzero(sounding)
    inside = ~sounding[idx[0]:idx[-1] + 1]
    m = np.concatenate([[0], inside.astype(np.int8), [0]])
    lengths = (np.flatnonzero(np.diff(m) == -1) - np.flatnonzero(np.diff(m) == 1)) * 1000.0 * WINDOW / sound_server.RATE
    span = (idx[-1] - idx[0] + 1) * 1000.0 * WINDOW / sound_server.RATE
    return len(lengths), float(lengths.sum()), float(lengths.max()) if len(lengths) else 0.0, span


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("player")
    ap.add_argument("--server", default="pulseaudio", choices=sound_server.KINDS)
    ap.add_argument("--busy", type=int, default=2 * (os.cpu_count() or 2))
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--latency", type=int, default=0)
    ap.add_argument("--driver", default="")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="dropouts-")
    busy = Busy(args.busy)
    try:
        path = show(work, args.seconds)
        player = linked_player(args.player, work)
        server = start_server(args.server, work)
        if server is None:
            return sound_server.SKIPPED
        busy.start()
        totals = [0, 0.0, 0.0]
        with server:
            env = player_env(server, "DISPLAY")
            if args.latency:
                env["PULSE_LATENCY_MSEC"] = str(args.latency)
            if args.driver:
                env["SDL_AUDIODRIVER"] = args.driver
            for run in range(1, args.runs + 1):
                recording = os.path.join(work, f"run{run}.raw")
                rec = server.record(recording)
                log = os.path.join(work, "vykviewer.log")
                if os.path.exists(log):
                    os.unlink(log)
                r = subprocess.run([player, "-filelog", path], env=env, cwd=work, capture_output=True,
                                   timeout=args.seconds * 10 + 120)
                # The watch must not take a busy machine for a device that stopped taking sound.
                with open(log, encoding="utf-8", errors="replace") as f:
                    stalls = sum("stopped taking sound" in line for line in f)
                rec.stop()
                server.recordings.remove(rec)
                count, lost, longest, span = dropouts(recording)
                totals = [totals[0] + count, totals[1] + lost, max(totals[2], longest)]
                print(f"run {run}: {count} dropouts, {lost:.0f} ms lost, longest {longest:.0f} ms, "
                      f"{span / 1000:.1f} s of sound, {stalls} stalls seen, load {os.getloadavg()[0]:.0f}, "
                      f"exit {r.returncode}", flush=True)
        latency = f"{args.latency} ms" if args.latency else "the player's"
        print(f"{args.server}, {args.busy} busy, latency {latency}: {totals[0]} dropouts in {args.runs} runs, {totals[1]:.0f} ms lost, "
              f"longest {totals[2]:.0f} ms")
        return 0
    finally:
        busy.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

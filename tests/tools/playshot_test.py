#!/usr/bin/env python3
"""Screenshots of whole shows played by the player itself (playshot, headless GL):
- the main-road show of mainroad.py, packed and as a folder started from another working folder,
  plays to its end with status 0; a shot in each slide's still part holds the colours and the
  region boundaries expect.json gives, the clip's region the frame `mediadump frame` decodes at
  that time, text regions the text colour; shots in the middle of each dissolve hold the mix of
  the two slides' colours;
- three shots inside a 3000 ms push show the boundary between the slides moving in the push's
  direction, at the place the push has reached; a time after the show's end is reported as a
  missing shot (status 3) while the others are written, and a run past the tool's time limit ends
  there with status 3;
- the demo of scripts/make-demo, shot in the middle of a transition, differs from both
  neighbouring slides' still shots;
- a show that cannot be opened ends with the player's status 1; usage errors give status 4
  before anything plays.
The main road's media and the demo are made once per build tree (fixture_cache.py).
Argument: the folder holding the built tools."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import fixture_cache
import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np

TOOLS = os.path.abspath(sys.argv[1])
PLAYSHOT = os.path.join(TOOLS, "playshot")
MEDIADUMP = os.path.join(TOOLS, "mediadump")
HERE = os.path.dirname(os.path.abspath(__file__))
MAINROAD = os.path.join(HERE, "mainroad.py")
MAKE_DEMO = fixture_cache.MAKE_DEMO
# A whole show plays in real time; a loaded machine under the sanitizers draws slowly. The tool's
# own limit comes first, so that it reports what it was waiting for. Both times
# VYK_TEST_TIME_SCALE (3 under ThreadSanitizer).
TIME_SCALE = float(os.environ.get("VYK_TEST_TIME_SCALE", "1"))
TOOL_LIMIT = round(200 * TIME_SCALE)
RUN_TIMEOUT = 240 * TIME_SCALE
# Per channel: a flat colour as drawn, and a mix of two.
COLOR_TOL = 12
MIX_TOL = 20
# Share of a region's pixels that must hold its colour (text, a cursor or a seam may cross it).
COLOR_SHARE = 0.9
# How far a push may be from the share of its time gone (it may ease in and out).
PUSH_TOL = 0.15
# Mean difference (per channel, over 16 x 16 blocks) between the clip's region and its frame.
VIDEO_TOL = 4.0


def read_pam(path):
    with open(path, "rb") as f:
        data = f.read()
    header, _, body = data.partition(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in header.split(b"\n")[1:] if b" " in line)
    w, h = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    return np.frombuffer(body[:w * h * 4], dtype=np.uint8).reshape(h, w, 4)[:, :, :3].astype(np.int64)


def rgb(text):
    return np.array([int(text[i:i + 2], 16) for i in (1, 3, 5)], dtype=np.int64)


def playshot(times, out, args, cwd=None):
    """Runs playshot; (status, stdout, stderr) as text."""
    cmd = [PLAYSHOT, "--at", ",".join(str(t) for t in times), "--out", out, "--timeout", str(TOOL_LIMIT), *args]
    r = subprocess.run(cmd, capture_output=True, timeout=RUN_TIMEOUT, cwd=cwd)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


class Shot:
    """One written frame and the scale from design pixels to its pixels."""

    def __init__(self, path, design):
        self.px = read_pam(path)
        self.h, self.w = self.px.shape[:2]
        self.sx, self.sy = self.w / design[0], self.h / design[1]

    def box(self, rect, inset=0):
        """The pixels of a design rectangle [l, t, r, b), shrunk by `inset` shot pixels."""
        l, t = int(round(rect[0] * self.sx)) + inset, int(round(rect[1] * self.sy)) + inset
        r, b = int(round(rect[2] * self.sx)) - inset, int(round(rect[3] * self.sy)) - inset
        return self.px[max(t, 0):max(b, t + 1), max(l, 0):max(r, l + 1)]

    def share(self, rect, color, tol, inset=2):
        """The share of the rectangle's pixels within `tol` of `color`."""
        area = self.box(rect, inset)
        return float(np.mean(np.all(np.abs(area - color) <= tol, axis=2))) if area.size else 0.0


def intersects(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def check_edges(shot, region, color, what, failures):
    """A box's colour stops at its boundary: each side's edge, found by walking outward from the
    region's middle, lies at the object's bounds (within 2 design pixels)."""
    rect, bounds = region["rect"], region["bounds"]
    cx, cy = (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2
    px = shot.px

    def holds(x, y):
        x, y = int(x * shot.sx), int(y * shot.sy)
        return 0 <= x < shot.w and 0 <= y < shot.h and bool(np.all(np.abs(px[y, x] - color) <= COLOR_TOL))

    sides = [("left", rect[0], -1, 0, 0), ("right", rect[2] - 1, 1, 0, 2), ("top", rect[1], 0, -1, 1),
             ("bottom", rect[3] - 1, 0, 1, 3)]
    for name, start, dx, dy, index in sides:
        x, y = (start, cy) if dx else (cx, start)
        steps = 0
        while holds(x + dx, y + dy) and steps < 256:
            x, y, steps = x + dx, y + dy, steps + 1
        edge = (x if dx else y) + (1 if dx + dy > 0 else 0)
        if abs(edge - bounds[index]) > 2:
            failures.append(f"{what}: {name} edge at {edge}, the object's is at {bounds[index]}")


def frame_at(clip, ms):
    """The clip's frame index shown `ms` after its start, and the frame rate."""
    info = subprocess.run([MEDIADUMP, "info", clip], capture_output=True, timeout=60, text=True).stdout
    fields = dict(line.split("=", 1) for line in info.splitlines() if "=" in line)
    rate = int(fields["FrameRateNum"]) / int(fields["FrameRateDen"])
    return int(ms * rate / 1000), rate


def decoded_frame(clip, n):
    with tempfile.NamedTemporaryFile(suffix=".pam") as f:
        subprocess.run([MEDIADUMP, "frame", clip, str(n)], stdout=f, stderr=subprocess.DEVNULL, timeout=60, check=True)
        return read_pam(f.name)


def blocks(a, n=16):
    h, w = a.shape[0] // n * n, a.shape[1] // n * n
    return a[:h, :w].reshape(h // n, n, w // n, n, 3).mean(axis=(1, 3))


def video_time(slide, region, media):
    """A time in the slide's still part in the middle of one of the clip's frames, so that no
    rounding decides which frame shows."""
    mid = (slide["still"][0] + slide["still"][1]) // 2
    n, rate = frame_at(os.path.join(media, region["clip"]), mid - region["clip_start"])
    return region["clip_start"] + int((n + 0.5) * 1000 / rate)


def check_video(shot, region, time, media, what, failures):
    clip = os.path.join(media, region["clip"])
    n, _ = frame_at(clip, time - region["clip_start"])
    area = shot.box(region["rect"])
    diffs = {}
    for k in (n - 5, n, n + 5):
        if k < 0:
            continue
        frame = decoded_frame(clip, k)
        if frame.shape != area.shape:
            failures.append(f"{what}: the clip's region is {area.shape[1]}x{area.shape[0]}, "
                            f"its frames {frame.shape[1]}x{frame.shape[0]}")
            return
        diffs[k] = float(np.abs(blocks(area) - blocks(frame)).mean())
    if diffs[n] > VIDEO_TOL or any(diffs[k] <= diffs[n] for k in diffs if k != n):
        failures.append(f"{what}: the clip's region against frames {diffs} (frame {n} expected)")


def slide_shot_time(slide, media):
    for region in slide["regions"]:
        if region.get("kind") == "video":
            return video_time(slide, region, media)
    return (slide["still"][0] + slide["still"][1]) // 2


def check_slide(shot, slide, time, expect, media, form, failures):
    avoid = expect.get("avoid", [])
    for region in slide["regions"]:
        kind, rect = region.get("kind"), region["rect"]
        what = f"{form}: slide {slide['index']} at {time} ms, {region['name']}"
        if any(intersects(rect, a) for a in avoid):
            continue
        if kind == "box":
            color = rgb(region["color"])
            got = shot.share(rect, color, COLOR_TOL)
            if got < COLOR_SHARE:
                mean = shot.box(rect, 2).reshape(-1, 3).mean(axis=0).round().astype(int).tolist()
                failures.append(f"{what}: {got:.0%} of it is {region['color']} (mean {mean})")
            elif "bounds" in region:
                check_edges(shot, region, color, what, failures)
        elif kind == "text":
            if shot.share(rect, rgb(region["color"]), 40, inset=0) == 0:
                failures.append(f"{what}: no pixel of the text colour {region['color']}")
        elif kind == "video":
            check_video(shot, region, time, media, what, failures)


def dissolve_checks(expect):
    """(time, slide, [(rect, colour expected, name)]) in the middle of each dissolve: where both
    slides hold a box of the same name, the mix of the two colours."""
    slides = {s["index"]: s for s in expect["slides"]}
    out = []
    for t in expect["transitions"]:
        if t["kind"] != "dissolve":
            continue
        time = (t["start"] + t["end"]) // 2
        into, before = slides[t["into"]], slides.get(t["into"] - 1)
        checks = []
        for region in into["regions"]:
            if region.get("kind") != "box":
                continue
            if before is None:
                other_rect, other = region["rect"], rgb(t["from_color"])
            else:
                match = [r for r in before["regions"] if r["name"] == region["name"] and r.get("kind") == "box"]
                if not match:
                    continue
                other_rect, other = match[0]["rect"], rgb(match[0]["color"])
            a, b = region["rect"], other_rect
            both = [max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])]
            if both[0] < both[2] and both[1] < both[3]:
                checks.append((both, (rgb(region["color"]) + other) / 2, region["name"]))
        out.append((time, into, checks))
    return out


def main_road(tmp, out, failures):
    with open(os.path.join(out, "expect.json")) as f:
        expect = json.load(f)
    media = os.path.join(out, expect.get("media", "media"))
    design = expect["design"]
    still = [(slide_shot_time(s, media), s) for s in expect["slides"]]
    mixes = dissolve_checks(expect)
    times = sorted({t for t, _ in still} | {t for t, _, _ in mixes})
    # The folder show from a working folder that holds none of its media.
    elsewhere = os.path.join(tmp, "elsewhere")
    os.makedirs(elsewhere)
    forms = [("packed", [os.path.join(out, expect["files"]["mainroad"])], None),
             ("folder", ["-filename", os.path.join(out, expect["files"]["folder"])], elsewhere)]
    # Each form plays the whole show in real time: both play at once.
    with ThreadPoolExecutor(len(forms)) as pool:
        runs = list(pool.map(lambda form: playshot(times, os.path.join(tmp, "shots-" + form[0]), form[1], form[2]),
                             forms))
    for (form, args, cwd), (status, stdout, stderr) in zip(forms, runs):
        shots = os.path.join(tmp, "shots-" + form)
        if status != 0:
            failures.append(f"{form}: exit {status}, expected 0; {stderr[-600:]!r}")
            continue
        for time, slide in still:
            check_slide(Shot(os.path.join(shots, f"{time}.pam"), design), slide, time, expect, media, form,
                        failures)
        for time, slide, checks in mixes:
            shot = Shot(os.path.join(shots, f"{time}.pam"), design)
            for rect, color, name in checks:
                if shot.share(rect, color, MIX_TOL) < COLOR_SHARE:
                    mean = shot.box(rect, 2).reshape(-1, 3).mean(axis=0).round().astype(int).tolist()
                    failures.append(f"{form}: {name} in the middle of the dissolve into slide {slide['index']} "
                                    f"({time} ms) is {mean}, expected the mix {color.round().astype(int).tolist()}")


def boundary(shot, band, from_color, to_color, vertical):
    """Where the two slides meet along a band of rows (a band of columns when `vertical`): the
    first and the last line of the band holding the incoming slide's colour, and the first and
    the last holding the outgoing one's. None for a side whose colour is not there."""
    area = shot.box(band)
    lines = np.median(area, axis=1 if vertical else 0)  # one colour per row (vertical) or column
    near = lambda c: np.all(np.abs(lines - c) <= COLOR_TOL, axis=1)  # noqa: E731
    to_at, from_at = np.nonzero(near(to_color))[0], np.nonzero(near(from_color))[0]
    span = lambda a: (int(a.min()), int(a.max())) if a.size else None  # noqa: E731
    return span(to_at), span(from_at)


def long_push(tmp, out, failures):
    """Three shots inside the 3000 ms push of the "longpush" show, played from shortly before it."""
    with open(os.path.join(out, "expect.json")) as f:
        expect = json.load(f)
    push = expect["longpush"]
    start, end, direction = push["start"], push["end"], push["direction"]
    quarters = [start + (end - start) * k // 4 for k in (1, 2, 3)]
    # Never reached: the show ends first, and that shot is reported missing.
    late = expect["slides"][-1]["end"] + 60000
    shots = os.path.join(tmp, "shots-longpush")
    status, _, stderr = playshot(quarters + [late], shots,
                                 [os.path.join(out, expect["files"]["longpush"]), "-time", str(start - 500)])
    if status != 3 or "1 of 4 shots not taken" not in stderr or os.path.exists(os.path.join(shots, f"{late}.pam")):
        failures.append(f"longpush with a time after the end: exit {status}, expected 3; {stderr[-400:]!r}")
    # A run that cannot finish in time ends at the tool's limit, not at the test's.
    r = subprocess.run([PLAYSHOT, "--at", str(late), "--out", os.path.join(tmp, "shots-limit"), "--timeout", "2",
                        os.path.join(out, expect["files"]["longpush"])], capture_output=True, timeout=60)
    if r.returncode != 3 or b"time limit" not in r.stderr:
        failures.append(f"longpush with a 2 s limit: exit {r.returncode}, expected 3; {r.stderr[-300:]!r}")
    vertical = direction in ("up", "down")
    w, h = expect["design"]
    # A band of the slides' fills: the bottom of the design above the navigation bar's area.
    band = [0, 560, w, 580] if not vertical else [560, 0, 580, h]
    from_color, to_color = rgb(push["from_color"]), rgb(push["to_color"])
    places = []
    for k, time in enumerate(quarters, 1):
        path = os.path.join(shots, f"{time}.pam")
        if not os.path.exists(path):
            failures.append(f"longpush: no shot at {time} ms")
            return
        shot = Shot(path, expect["design"])
        incoming, outgoing = boundary(shot, band, from_color, to_color, vertical)
        what = f"longpush at {time} ms ({k}/4 of the push, boundary moving {direction})"
        if not incoming or not outgoing:
            failures.append(f"{what}: the band lacks {'the incoming' if not incoming else 'the outgoing'} slide")
            continue
        # The incoming slide follows the boundary: it lies behind it, the outgoing one ahead.
        if direction in ("right", "down"):
            if incoming[1] >= outgoing[0]:
                failures.append(f"{what}: incoming slide over lines {incoming}, outgoing over {outgoing}")
            places.append((incoming[1] + outgoing[0]) / 2)
        else:
            if outgoing[1] >= incoming[0]:
                failures.append(f"{what}: incoming slide over lines {incoming}, outgoing over {outgoing}")
            places.append((outgoing[1] + incoming[0]) / 2)
    if len(places) == 3:
        forward = direction in ("right", "down")
        if not (places[0] < places[1] < places[2] if forward else places[0] > places[1] > places[2]):
            failures.append(f"longpush: the boundary at {places} does not move {direction}")
        # How far the incoming slide has come, against the share of the push's time gone.
        extent = shot.h if vertical else shot.w
        for k, place in enumerate(places, 1):
            done = place / extent if forward else 1 - place / extent
            if abs(done - k / 4) > PUSH_TOL:
                failures.append(f"longpush: at {k}/4 of its time the push has covered {done:.0%}")


def timeline(show):
    """(start, end, incoming) of each slide, as the show model times it."""
    r = subprocess.run([os.path.join(TOOLS, "showdump"), show, "--timeline"], capture_output=True, text=True,
                       timeout=60, check=True)
    return [tuple(float(v) for v in line.split("\t")[1:4]) for line in r.stdout.splitlines()]


def demo(tmp, failures):
    """The demo's last transition, in the middle, against both neighbouring slides' still parts;
    play starts just before it and runs to the show's end, which closes the player."""
    show = os.path.join(fixture_cache.demo(TOOLS), "demo.vykav")
    slides = timeline(show)
    j = max(i for i, (_, _, incoming) in enumerate(slides) if incoming >= 500 and i > 0)
    (p_start, p_end, p_in), (start, end, incoming) = slides[j - 1], slides[j]
    before = int((p_start + p_in + p_end) / 2)
    middle = int(start + incoming / 2)
    after = int((start + incoming + end) / 2)
    shots = os.path.join(tmp, "shots-demo")
    status, _, stderr = playshot([before, middle, after], shots, [show, "-time", str(before - 500)])
    if status != 0:
        failures.append(f"demo from {before - 500} ms: exit {status}, expected 0; {stderr[-400:]!r}")
        return
    frames = {t: read_pam(os.path.join(shots, f"{t}.pam")) for t in (before, middle, after)}
    for a, b in ((before, middle), (middle, after), (before, after)):
        diff = float(np.abs(frames[a] - frames[b]).mean())
        if diff < 8:
            failures.append(f"demo: the frames at {a} and {b} ms differ by {diff:.1f} on average")


def usage_errors(tmp, failures):
    bad = [
        ("no times", ["--out", tmp, "show.vykav"]),
        ("empty time", ["--at", "100,,200", "--out", tmp, "show.vykav"]),
        ("negative time", ["--at", "-5", "--out", tmp, "show.vykav"]),
        ("time past 32 bits", ["--at", "2147483648", "--out", tmp, "show.vykav"]),
        ("not a number", ["--at", "1s", "--out", tmp, "show.vykav"]),
        ("no folder", ["--at", "100", "show.vykav"]),
        ("no show", ["--at", "100", "--out", tmp]),
        ("zero time limit", ["--at", "100", "--out", tmp, "--timeout", "0", "show.vykav"]),
    ]
    for name, args in bad:
        r = subprocess.run([PLAYSHOT, *args], capture_output=True, timeout=60)
        if r.returncode != 4 or b"usage" not in r.stderr or r.stdout:
            failures.append(f"{name}: exit {r.returncode}, expected 4 with the usage line; {r.stderr[:200]!r}")


def missing_show(tmp, failures):
    """The player's own status wins: a show that cannot be opened is status 1, not a missing shot."""
    shots = os.path.join(tmp, "shots-missing")
    status, _, stderr = playshot([100], shots, [os.path.join(tmp, "absent.vykav")])
    if status != 1 or "absent.vykav" not in stderr or os.listdir(shots):
        failures.append(f"absent show: exit {status}, expected the player's 1; {stderr[-300:]!r}")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        usage_errors(tmp, failures)
        missing_show(tmp, failures)
        shows = os.path.join(tmp, "shows")
        fixture_cache.seed_media(TOOLS, shows)
        subprocess.run([sys.executable, MAINROAD, shows, "--only", "mainroad,folder,longpush"], check=True,
                       timeout=120)
        long_push(tmp, shows, failures)
        main_road(tmp, shows, failures)
        if os.path.exists(MAKE_DEMO):
            demo(tmp, failures)
        else:
            failures.append("scripts/make-demo is missing")
        if failures and os.environ.get("PLAYSHOT_KEEP"):
            keep = os.environ["PLAYSHOT_KEEP"]
            shutil.rmtree(keep, ignore_errors=True)
            shutil.copytree(tmp, keep)
    for f in failures:
        print("FAILED", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

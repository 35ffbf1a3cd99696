"""Checks of the main road (mainroad.py) for make_testshow_test.py: every variant opens, or fails
with the container's text, through showdump; expect.json agrees with the shows' timelines and
project texts; the media, skins, button set and stand-in programs the shows name are there. The
media are the build tree's shared ones (fixture_cache.py), copied in."""
import json
import os
import struct
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import fixture_cache

HERE = os.path.dirname(os.path.abspath(__file__))
MAINROAD = os.path.join(HERE, "mainroad.py")


def _dump(tool, *args, cwd=None):
    return subprocess.run([tool, *args], capture_output=True, timeout=60, cwd=cwd)


class ShowDumps:
    """showdump's results, each run once. A run mostly waits for the sanitised program to start
    (on a busy machine most of all), so the runs a check will ask for are started together,
    four at a time (prefetch), and the checks then read their results in order."""

    def __init__(self, tool):
        self.tool = tool
        self.results = {}

    def prefetch(self, calls):
        """calls: (arguments, working folder or None) pairs."""
        todo = list(dict.fromkeys(c for c in calls if c not in self.results))
        with ThreadPoolExecutor(4) as pool:
            for call, r in zip(todo, pool.map(lambda c: _dump(self.tool, *c[0], cwd=c[1]), todo)):
                self.results[call] = r

    def __call__(self, *args, cwd=None):
        call = (args, cwd)
        if call not in self.results:
            self.results[call] = _dump(self.tool, *args, cwd=cwd)
        return self.results[call]


def _timeline(expect, variant):
    """The timeline showdump must print for a variant, from expect.json."""
    slides = expect["slides"]
    if variant == "longpush":
        slides = slides[:expect["longpush"]["slides"]]
    rows = []
    for k, s in enumerate(slides):
        incoming = s["still"][0] - s["start"]
        if variant == "longpush" and k == 1:
            incoming = expect["longpush"]["end"] - expect["longpush"]["start"]
        if k + 1 < len(slides):
            nxt = slides[k + 1]
            outgoing = nxt["still"][0] - nxt["start"]
            if variant == "longpush" and k == 0:
                outgoing = expect["longpush"]["end"] - expect["longpush"]["start"]
        else:
            outgoing = slides[0]["still"][0] - slides[0]["start"] if variant == "repeat" else 0
        rows.append("%d\t%d\t%d\t%d\t%d\n" % (k, s["start"], s["end"], incoming, outgoing))
    return "".join(rows).encode()


def _sections(project):
    """{section: (keys of the section itself, its whole lines)} of a project text."""
    out, name = {}, None
    for line in project.split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            out[name] = ({}, [])
            continue
        if name is None:
            continue
        out[name][1].append(line)
        if "=" in line and not line.startswith(" "):
            key, value = line.split("=", 1)
            out[name][0][key] = value
    return out


def _effect_of(lines):
    """(ref, time, keys) of a slide's "TheEffect"."""
    start = lines.index("object TheEffect: AnEffect")
    keys = {}
    for line in lines[start + 1:]:
        if line == "end":
            break
        k, v = line.strip().split("=", 1)
        keys[k] = v
    return keys.get("ref"), int(keys.get("time", 0)), keys


def _object_rect(lines, name, design):
    """The rectangle of a box placed by its one key frame: its "Size" centred at "Position"."""
    start = next(i for i, l in enumerate(lines) if l.strip().startswith("object %s:" % name))
    size = position = None
    for line in lines[start + 1:]:
        text = line.strip()
        if text.startswith("Size=") and size is None:
            size = [float(v) for v in text[5:].split(",")]
        if text.startswith("Position="):
            position = [float(v) for v in text[9:].split(",")]
            break
    cx = design[0] / 2 + position[0] * design[0] / 200
    cy = design[1] / 2 + position[1] * design[1] / 200
    return [cx - size[0] / 2, cy - size[1] / 2, cx + size[0] / 2, cy + size[1] / 2]


def _inside(inner, outer):
    return outer[0] <= inner[0] < inner[2] <= outer[2] and outer[1] <= inner[1] < inner[3] <= outer[3]


def _overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def _png_size(data):
    return struct.unpack(">II", data[16:24]) if data.startswith(b"\x89PNG\r\n\x1a\n") else None


def check_mainroad(tmp, tool, check):
    tool = os.path.abspath(tool)
    out = os.path.join(tmp, "mainroad")
    exe = os.path.join(tmp, "player.exe")
    with open(exe, "wb") as f:
        f.write(b"\x7fELF" + b"\0" * 500)
    os.chmod(exe, 0o755)
    try:
        fixture_cache.seed_media(os.path.dirname(tool), out)
    except fixture_cache.FixtureError as e:
        check("mainroad media", False, str(e))
        return
    r = subprocess.run([sys.executable, MAINROAD, out, "--exe", exe], capture_output=True, timeout=300)
    check("mainroad written", r.returncode == 0 and not r.stdout, r.stderr)
    r = subprocess.run([sys.executable, MAINROAD, os.path.join(tmp, "bad"), "--only", "mainroad,nosuch"],
                       capture_output=True, timeout=60)
    check("unknown variant refused", r.returncode == 2 and b"nosuch" in r.stderr, r.stderr)
    with open(os.path.join(out, "expect.json")) as f:
        expect = json.load(f)
    files = expect["files"]
    check("every variant listed", sorted(files) == sorted(
        ["mainroad", "folder", "exe", "v32", "v35", "repeat", "close", "fullscreen", "videoskin", "password", "runapp",
         "runshow", "other", "longpush", "notrailer", "strucpos", "noproject", "noslides", "hidecursor"]), sorted(files))

    dump = ShowDumps(tool)
    broken = ("notrailer", "strucpos", "noproject", "noslides", "other")

    def timeline_args(variant):
        full = os.path.join(out, files[variant])
        return ("--folder", full, "--timeline") if variant == "folder" else (full, "--timeline")

    # A folder show started from another working folder finds its media by the project's folder.
    dump.prefetch([(timeline_args(v), None if v in broken else tmp) for v in files])
    # Timelines: the shows that open agree with expect.json; the broken ones give the texts the
    # player shows.
    for variant, path in sorted(files.items()):
        if variant in broken:
            continue
        r = dump(*timeline_args(variant), cwd=tmp)
        check(variant + " timeline", r.returncode == 0 and r.stdout == _timeline(expect, variant),
              "%r %r" % (r.stdout, r.stderr))
    for variant, text in (("notrailer", b"Can`t Load Show"), ("strucpos", b"Slide-show File Modified"),
                          ("noproject", b"Executable SlideShow Open Error")):
        r = dump(os.path.join(out, files[variant]), "--timeline")
        check(variant + " refused", r.returncode == 1 and text in r.stderr, r.stderr)
    r = dump(os.path.join(out, files["noslides"]), "--timeline")
    check("noslides has none", r.returncode == 0 and r.stdout == b"", r.stdout)
    r = dump(os.path.join(out, files["other"]), "--timeline")
    want = "".join("%d\t%d\t%d\t0\t0\n" % (k, s["start"], s["end"]) for k, s in enumerate(expect["other"]["slides"]))
    check("other timeline", r.stdout == want.encode(), r.stdout)

    # The project texts say what the variants and expect.json say.
    def project_args(variant):
        return (os.path.join(out, files[variant]), "--entry", "Project.vyk")

    def project(variant):
        return _sections(dump(*project_args(variant)).stdout[3:].decode("utf-8"))

    dump.prefetch([(project_args(v), None) for v in ("mainroad", "v32", "v35", "repeat", "close", "fullscreen",
                                                     "videoskin", "password", "runapp", "runshow")])

    road = project("mainroad")
    main = road["Main"][0]
    want_main = {"minorversion": "33", "opt_scr_width": "1280", "opt_scr_height": "720", "opt_scr_full": "0",
                 "opt_withoutborder": "0", "opt_pausewheninactive": "0", "opt_repeat": "stop", "ColorManagement": "",
                 "opt_scr_caption": expect["caption"], "opt_logo_fn": "logo.png", "opt_fcp": "1",
                 "opt_newnavbuttons_count": str(len(expect["navbar"]["actions"]))}
    check("main options", {k: main.get(k) for k in want_main} == want_main, main)
    check("navigation buttons", [main.get("opt_newnavbutton%d" % (n + 1)) for n in range(7)] ==
          expect["navbar"]["actions"], main)
    changes = {"v32": ("minorversion", "32"), "v35": ("minorversion", "35"), "repeat": ("opt_repeat", "repeat"),
               "close": ("opt_repeat", "close"), "fullscreen": ("opt_scr_full", "1"),
               "videoskin": ("opt_nav_inifile", "skins\\video\\video.ini"), "password": ("opt_pass", expect["password"])}
    for variant, (key, value) in changes.items():
        got = project(variant)["Main"][0]
        check(variant + " option", got.get(key) == value and
              all(got.get(k) == v for k, v in main.items() if k != key and not (variant == "password" and k == "opt_usepass")),
              (key, got.get(key)))
    check("password switch", project("password")["Main"][0].get("opt_usepass") == "1", "")
    run_slide = project("runapp")["Slide1"][0]
    check("runapp slide", run_slide.get("Pers_RunApp") == "1" and run_slide.get("RunAppFN", "").startswith("runapp-standin"),
          run_slide)
    check("runshow action", 'Action=runpresentationandreturn("other.vykav")' in
          [l.strip() for l in project("runshow")["Slide1"][1]], "")
    hiding = project("hidecursor")["Main"][0]
    check("hidecursor options", {k: hiding.get(k) for k in ("opt_hidecursor", "opt_hc2_hideinterval", "opt_hidenavbar",
                                                            "opt_nav_hideinterval")} == {
        "opt_hidecursor": "2", "opt_hc2_hideinterval": "3", "opt_hidenavbar": "1", "opt_nav_hideinterval": "5"}, hiding)

    for t in expect["transitions"]:
        ref, time, keys = _effect_of(road["Slide%d" % t["into"]][1])
        want_ref = {"cut": "quick", "custom": None}.get(t["kind"], t["kind"])
        check("transition into %d" % t["into"], (ref == want_ref or (want_ref is None and ref not in
              ("quick", "dissolve", "push"))) and time == t["end"] - t["start"], (ref, time, t))
        if t["kind"] == "push":
            check("push from the right", keys.get("direction") == "0100" and t["direction"] == "left", keys)
        if t["kind"] == "custom":
            check("effect slide", "effect_" + ref in road and "ReplaceWithEffectBuffer=1" in
                  [l.strip() for l in road["effect_" + ref][1]], ref)
    ends = {s["index"]: s["end_action"] for s in expect["slides"]}
    check("end actions", [road["Slide%d" % i][0].get("Pers_EndAction", "timer") for i in range(1, 7)] ==
          [ends[i] for i in range(1, 7)], ends)

    # Regions: inside the design, clear of the overlay, the markers inside their boxes.
    design = expect["design"]
    for s in expect["slides"]:
        for region in s["regions"]:
            rect = region["rect"]
            name = "slide %d %s" % (s["index"], region["name"])
            check(name + " in the design", _inside(rect, [0, 0] + design), rect)
            check(name + " clear of the overlay", not any(_overlaps(rect, a) for a in expect["avoid"]), rect)
            check(name + " described", "color" in region or "colors" in region or region["kind"] in ("video", "action"),
                  region)
        marker = next(r for r in s["regions"] if r["name"] == "marker")
        box = _object_rect(road["Slide%d" % s["index"]][1], "Marker%d" % s["index"], design)
        check("slide %d marker inside its box" % s["index"], _inside(marker["rect"], box), (marker["rect"], box))
        check("slide %d marker bounds" % s["index"], all(abs(a - b) < 0.01 for a, b in zip(marker["bounds"], box)),
              (marker["bounds"], box))
        for place in ("rect_at_start", "rect_at_end"):
            rect = s.get("moving", {}).get(place)
            if rect:
                check("slide %d moving %s" % (s["index"], place), _inside(rect, [0, 0] + design) and
                      not any(_overlaps(rect, a) for a in expect["avoid"] + [marker["bounds"]]), rect)
    mover = _object_rect(road["Slide5"][1], "Mover", design)
    check("mover starts where expect.json says", all(abs(a - b) < 0.01 for a, b in
                                                    zip(mover, expect["slides"][4]["moving"]["rect_at_start"])), mover)
    check("bar in the avoided part", _inside(expect["navbar"]["rect"], expect["avoid"][1]), expect["navbar"])
    check("logo avoided", expect["logo"]["rect"] in expect["avoid"], expect["logo"])

    # Media, skins and the button set as the player asks for them.
    packed = os.path.join(out, files["mainroad"])

    def entry(name):
        return dump(packed, "--entry", name).stdout

    def prefetch_entries(names):
        dump.prefetch([((packed, "--entry", name), None) for name in names])

    skins = (main["opt_nav_inifile"], "skins\\video\\video.ini")
    prefetch_entries(["photo.jpg", "clip.mp4", "comment.wav", "anim.gif|framesatlas", "logo.png",
                      main["PathToButtons"] + "Aqua\\btn.ini", *skins])

    photo = entry("photo.jpg")
    check("photo with EXIF and IPTC", photo.startswith(b"\xff\xd8") and b"Exif\0\0" in photo[:4096] and
          b"Photoshop 3.0\0" in photo and b"Main road photo" in photo, photo[:16])
    check("clip", entry("clip.mp4")[4:8] == b"ftyp", "")
    check("comment", entry("comment.wav")[8:12] == b"WAVE", "")
    check("gif as a sheet", entry("anim.gif|framesatlas").startswith(b"GIF89a"), "")
    check("logo", _png_size(entry("logo.png")) == (200, 100), "")
    btn = entry(main["PathToButtons"] + "Aqua\\btn.ini").decode()
    parts = {line.split("=")[1].split(",")[0] for line in btn.split("\r\n") if line.count(",") == 4}
    check("button set parts", parts == {"Aqua\\normal.png", "Aqua\\hover.png", "Aqua\\click.png"}, parts)
    pictures = {skin: {line.split("=", 1)[1] for line in entry(skin).decode().split("\r\n") if line.startswith("flnm_")}
                for skin in skins}
    prefetch_entries([main["PathToButtons"] + part for part in parts] +
                     [skin.rsplit("\\", 1)[0] + "\\" + p for skin in skins for p in pictures[skin]])
    for part in parts:
        check("button part " + part, _png_size(entry(main["PathToButtons"] + part)) == (90, 30), part)
    for skin in skins:
        folder = skin.rsplit("\\", 1)[0] + "\\"
        check(skin + " pictures", pictures[skin] and all(_png_size(entry(folder + p)) for p in pictures[skin]),
              pictures[skin])
    with open(os.path.join(out, files["folder"]), "rb") as f:
        check("folder project", f.read(3) == b"\xef\xbb\xbf", "")
    check("self-running copy runs", os.access(os.path.join(out, files["exe"]), os.X_OK), "")
    check("folder media beside the project", os.path.exists(os.path.join(out, "mainroad-folder", "photo.jpg")), "")

    # A stand-in records its arguments, one line per run.
    standin = os.path.join(out, "bin", "runapp-standin")
    subprocess.run([standin, "--from", "two words"], check=True, timeout=30)
    subprocess.run([standin], check=True, timeout=30)
    with open(standin + ".log") as f:
        check("stand-in log", f.read() == "--from\ttwo words\n\n", "")

"""Checks of the demo (scripts/make-demo) for make_testshow_test.py: both shows open through
showdump with the same timeline (a title, one slide per transition family, the custom
transition, the cut to the video; about a minute, closing at its end), the window show plays in
a window and the other full screen, every family's parameters enable at least one of its
variants (a family without one is dropped and its slide comes in without a transition) and shows
its character (a mosaic's blocks one by one), the media it names are in the show, and its logo is
the player's icon (viewer/program/resources/mainicon.ico) pixel for pixel, its music keeps to
the timeline (a pause holds it), at the smallest size
the icon file holds that is at least as high as the logo is drawn ("opt_logo_size" hundredths of
the slide's height), and every section that scales its key frames gives the length they were
designed for. The demo is made once per build tree (fixture_cache.py).

For the demo played repeating (e2e_demo_test.py): write_looping_demo writes it so, and
lines_repeated_each_loop finds the lines of the player's log that come back in each of the loops
it is given."""
import functools
import importlib.machinery
import importlib.util
import os
import struct
import subprocess

import fixture_cache
from mainroad_checks import ShowDumps, _png_size, _sections

FAMILIES = ["dissolve", "hourhand", "shapes", "gates", "page", "mosaic", "push", "slide", "curling", "flip", "swap"]
# Families whose variants combine an "action" and a "direction" flag string; the others that
# read "direction" need one direction set; dissolve needs nothing; mosaic needs "appearence"
# above 0, else its blocks all fade at the same moment and it looks like a dissolve.
WITH_ACTION = {"hourhand", "shapes", "curling"}
WITH_DIRECTION = {"hourhand", "shapes", "gates", "page", "push", "slide", "curling", "flip", "swap"}
# The demo's slides: a title, one per family, the custom transition's and the video's.
SLIDES = len(FAMILIES) + 3
# The line the player writes for each slide it makes (then its index, counted on through the
# loops of a repeating show).
MADE = "....................................... "
# Lines of work the player does again in every loop: a slide made, a video decoder opened. Any
# other line that comes back each loop is a fault: a warning about the show's own values is
# written once per show.
LOOP_TRACES = (MADE, "ffmpeg: avcodec_find_decoder: LDecoder.name = ")


@functools.cache
def make_demo():
    """scripts/make-demo as a module (loaded once): the demo's design size and description."""
    loader = importlib.machinery.SourceFileLoader("make_demo", fixture_cache.MAKE_DEMO)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("make_demo", loader))
    loader.exec_module(module)
    return module


def write_looping_demo(tools, out):
    """Writes the demo's window show as one that repeats ("opt_repeat" "repeat", as a kiosk
    plays it) into out, from the demo's media; (its path, the start of the slide its custom
    transition brings in, in ms)."""
    demo = make_demo()
    desc = demo.description(False, os.path.join(fixture_cache.demo(tools), "media"))
    desc["main"]["opt_repeat"] = "repeat"
    path = demo.make_testshow.write(out, desc, name="demo-loop.vykav")
    return path, demo.TITLE_MS + demo.SLIDE_MS * len(FAMILIES)


def _made(line):
    """The index of the slide a log line says the player made; None for any other line."""
    rest = line[len(MADE):]
    return int(rest) if line.startswith(MADE) and rest.lstrip("-").isdigit() else None


def slides_made(log):
    """The indices of the slides the player made, in the order of its log."""
    return [n for n in map(_made, log.splitlines()) if n is not None]


def lines_repeated_each_loop(log, loops, slides=SLIDES):
    """The lines of the log of a show of `slides` slides that repeats which come in each of the
    loops numbered in `loops` (from 0; a line belongs to the loop of the slide made last before
    it), but for LOOP_TRACES. The caller names loops the log holds whole enough to compare: a
    loop the log only enters (a slide or two, then the player's shutdown) shares next to no line
    with the others and would hide a repeated one. [] for fewer than two loops."""
    lines, current = {n: set() for n in loops}, None
    for line in log.splitlines():
        made = _made(line)
        if made is not None:
            current = max(made, 0) // slides
        if current in lines and not line.startswith(LOOP_TRACES):
            lines[current].add(line)
    if len(lines) < 2:
        return []
    return sorted(set.intersection(*lines.values()))


def _effects(project):
    """{slide number: {key: value}} of every slide's "TheEffect"."""
    out, slide, inside = {}, None, False
    for line in project.split("\r\n"):
        if line.startswith("[Slide") and line.endswith("]"):
            slide, inside = int(line[6:-1]), False
        elif line.startswith("["):
            slide = None
        elif slide is not None and line == "object TheEffect: AnEffect":
            inside, out[slide] = True, {}
        elif inside and line == "end":
            inside = False
        elif inside:
            key, value = line.strip().split("=", 1)
            out[slide][key] = value
    return out


def _rgba(source, data=None):
    """The pixels of an image ImageMagick reads (a file, or "png:-" with data on its input), as
    RGBA bytes."""
    r = subprocess.run(["convert", source, "-depth", "8", "rgba:-"], input=data, capture_output=True, timeout=60)
    return r.stdout if r.returncode == 0 else None


def _same_picture(a, b):
    """Whether two RGBA byte strings show the same picture: alpha within 1 everywhere, colour
    within 1 where the pixel is not fully transparent."""
    if a is None or b is None or len(a) != len(b):
        return False
    for i in range(0, len(a), 4):
        if abs(a[i + 3] - b[i + 3]) > 1:
            return False
        if a[i + 3] and b[i + 3] and any(abs(a[i + c] - b[i + c]) > 1 for c in range(3)):
            return False
    return True


def _check_logo(dump, show, project, check):
    """The show's logo is the icon's image of the smallest size not below the logo's drawn
    height: the player draws it without scaling it up."""
    main = _sections(project).get("Main", ({}, []))[0]
    drawn = float(main.get("opt_scr_height", "0")) * float(main.get("opt_logo_size", "0")) / 100
    with open(fixture_cache.DEMO_ICON, "rb") as f:
        icon = f.read()
    sizes = [icon[6 + 16 * n] or 256 for n in range(struct.unpack_from("<H", icon, 4)[0])]
    fitting = [s for s in sizes if s >= drawn]
    size = min(fitting) if fitting else max(sizes)
    logo = dump(show, "--entry", main.get("opt_logo_fn", "")).stdout
    check("demo's logo is %d x %d (drawn %.1f high)" % (size, size, drawn), _png_size(logo) == (size, size),
          _png_size(logo))
    pixels = _rgba("png:-", logo)
    opaque = {pixels[i:i + 3] for i in range(0, len(pixels), 4) if pixels[i + 3] == 255} if pixels else set()
    check("demo's logo is a picture, not a flat colour", len(opaque) > 16, len(opaque))
    check("demo's logo is the player's icon", _same_picture(pixels, _rgba("%s[%d]" % (fixture_cache.DEMO_ICON,
                                                                                         sizes.index(size)))), "")


def check_demo(tool, check):
    tool = os.path.abspath(tool)
    try:
        out = fixture_cache.demo(os.path.dirname(tool))
    except fixture_cache.FixtureError as e:
        check("demo written", False, str(e))
        return
    window, full = os.path.join(out, "demo.vykav"), os.path.join(out, "demo-fullscreen.vykav")
    dump = ShowDumps(tool)
    dump.prefetch([((path, *query), None) for path in (window, full)
                   for query in (("--timeline",), ("--entry", "Project.vyk"))])
    timeline = dump(window, "--timeline").stdout.decode()
    rows = [[float(v) for v in line.split("\t")] for line in timeline.splitlines()]
    check("demo slides", len(rows) == len(FAMILIES) + 3, timeline)
    check("demo length", rows and 55000 <= rows[-1][2] <= 75000 and rows[-1][4] == 0, timeline)
    check("families' transitions", [r[3] for r in rows[1:len(FAMILIES) + 2]] == [2000.0] * (len(FAMILIES) + 1) and
          rows[-1][3] == 0, timeline)
    other = dump(full, "--timeline").stdout.decode()
    check("full-screen demo, same timeline", other == timeline, other)

    def project(path):
        return dump(path, "--entry", "Project.vyk").stdout[3:].decode("utf-8")

    text = project(window)
    lines = text.split("\r\n")
    check("demo closes at its end", "opt_repeat=close" in lines, "")
    # The help says Space pauses and plays: the music keeps to the timeline, so a pause holds it
    # and the arrows move it (background music would play on).
    music = dump(window, "--music").stdout.decode().splitlines()
    check("demo's music keeps to the timeline", music and music[0].split("\t")[:3] == ["music", "1", "1"], music[:1])
    check("demo in a window", "opt_scr_full=0" in lines and "opt_scr_full=1" in project(full).split("\r\n"), "")
    effects = _effects(text)
    for n, family in enumerate(FAMILIES, start=2):
        keys = effects.get(n, {})
        check("slide %d is %s" % (n, family), keys.get("ref") == family and keys.get("time") == "2000", keys)
        if family in WITH_DIRECTION:
            check(family + " has a direction", "1" in keys.get("direction", ""), keys)
        if family in WITH_ACTION:
            check(family + " has an action", "1" in keys.get("action", ""), keys)
        if family == "mosaic":
            check("mosaic's blocks come one by one", keys.get("appearence", "0").isdigit() and
                  int(keys.get("appearence", "0")) > 0, keys)
    custom = effects.get(len(FAMILIES) + 2, {}).get("ref")
    check("custom transition", custom and "[effect_%s]" % custom in lines and
          any(l.strip().startswith("object %s: custom" % custom) for l in lines), custom)
    check("cut to the video", effects.get(len(FAMILIES) + 3, {}).get("ref") == "quick", effects)
    # A section that scales its key frames ("ScaleMode" 1 or 2) says what length they were made
    # for ("ScaleTimes": length, own and next transition); without it the player scales nothing
    # and says so each time it loads the section: each loop of a repeating demo. The demo has
    # such a section: without one this would check nothing.
    scaling = []
    for name, (keys, _) in _sections(text).items():
        mode = keys.get("ScaleMode", "0").strip()
        if mode not in ("1", "2"):
            continue
        scaling.append(name)
        times = [int(v) if v.strip().lstrip("-").isdigit() else 0 for v in keys.get("ScaleTimes", "").split(",")]
        length, _own, following = (times + [0, 0, 0])[:3]
        check("[%s] gives the length its key frames are made for" % name,
              (length if mode == "2" else length + following) != 0, keys.get("ScaleTimes"))
    check("some section of the demo scales its key frames", scaling, "")
    names = {l.strip().split("=", 1)[1] for l in lines
             if l.strip().startswith(("ImageName=", "FileName=", "opt_logo_fn=", "opt_nav_inifile="))}
    dump.prefetch([((window, "--entry", name), None) for name in sorted(names)])
    for name in sorted(names):
        r = dump(window, "--entry", name)
        check("demo holds " + name, r.returncode == 0 and len(r.stdout) > 100, r.stderr)
    _check_logo(dump, window, text, check)

"""Checks of the demo (scripts/make-demo) for make_testshow_test.py: both shows open through
showdump with the same timeline (a title, one slide per transition family, the custom
transition, the cut to the video; about a minute, closing at its end), the window show plays in
a window and the other full screen, every family's parameters enable at least one of its
variants (a family without one is dropped and its slide comes in without a transition) and shows
its character (a mosaic's blocks one by one), and the media it names are in the show. The demo is
made once per build tree (fixture_cache.py)."""
import os

import fixture_cache
from mainroad_checks import ShowDumps

FAMILIES = ["dissolve", "hourhand", "shapes", "gates", "page", "mosaic", "push", "slide", "curling", "flip", "swap"]
# Families whose variants combine an "action" and a "direction" flag string; the others that
# read "direction" need one direction set; dissolve needs nothing; mosaic needs "appearence"
# above 0, else its blocks all fade at the same moment and it looks like a dissolve.
WITH_ACTION = {"hourhand", "shapes", "curling"}
WITH_DIRECTION = {"hourhand", "shapes", "gates", "page", "push", "slide", "curling", "flip", "swap"}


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
    names = {l.strip().split("=", 1)[1] for l in lines
             if l.strip().startswith(("ImageName=", "FileName=", "opt_logo_fn=", "opt_nav_inifile="))}
    dump.prefetch([((window, "--entry", name), None) for name in sorted(names)])
    for name in sorted(names):
        r = dump(window, "--entry", name)
        check("demo holds " + name, r.returncode == 0 and len(r.stdout) > 100, r.stderr)

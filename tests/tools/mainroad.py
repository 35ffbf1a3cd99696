#!/usr/bin/env python3
"""Writes the main-road show, its variants and what a frame of it must show.

  mainroad.py OUT [--only NAME,...] [--exe PATH]

OUT is a folder (made when missing). Without --only every variant below is written; "exe" only
with --exe PATH (the program the show is appended to, a copy of the player). The script prints
nothing; exit 0, 2 on a usage error.

The main road: six slides of 4000 ms (ends 4000 ... 24000) of a 1280 x 720 design in a bordered
window ("opt_scr_full" 0, "opt_withoutborder" 0), caption "Main Road", "opt_pausewheninactive" 0,
"opt_repeat" "stop", colour management off, "minorversion" 33, a logo at the top right, the grid
navigation bar with seven buttons at the bottom, the help dialog "dialog_1_" and the dialog
"Prices". Every slide fills the design with its own colour and holds a marker box in its
upper-left part; the moving and media objects stay right of x = 640 and above y = 600.
  slide 1  dissolves in from the blank slide (0 .. 1000); a key-framed photo, the text
           "<%SlideIndex%>/<%SlidesCount%>", a themed button "nextslide"
  slide 2  pushed in (4000 .. 5000); the frame sheet, the GIF; "Pers_EndAction" "pause": play
           holds at 8000 until the user continues
  slide 3  a custom effect-slide transition (8000 .. 9000); the clip (its time is show time
           minus 8000), a sound comment
  slide 4  a cut at 12000; a viewport with stencil and content, a box whose action opens "Prices"
  slide 5  dissolves in (16000 .. 17000); "Pers_EndAction" "loop" (repeats 17000 .. 20000 until
           the user goes on); an "Aqua" button "gotoslide(2)"
  slide 6  a cut at 20000; a text with a hover colour and an action (next slide)

Variants (NAME: what is written into OUT):
  mainroad     mainroad.vykav, the packed show
  folder       mainroad-folder/Project.vyk with its media as files beside it, named relative to
               the folder ("media\\..."), for a player started from another working folder
  exe          mainroad.exe: the show appended to a copy of --exe PATH (self-running)
  v32, v35     v32.vykav, v35.vykav: "minorversion" 32 (too old) and 35 (too new)
  repeat       repeat.vykav: "opt_repeat" "repeat"
  close        close.vykav: "opt_repeat" "close" (the player ends by itself at 24000)
  fullscreen   fullscreen.vykav: "opt_scr_full" 1
  videoskin    videoskin.vykav: the video navigation bar instead of the grid
  password     password.vykav: "opt_usepass" 1 with "opt_pass" (expect.json "password")
  runapp       runapp.vykav: slide 1 runs the stand-in program bin/runapp-standin
               ("Pers_RunApp" 1), which appends its arguments to bin/runapp-standin.log
  runshow      runshow.vykav: slide 1's marker box runs runpresentationandreturn("other.vykav")
  other        other.vykav: a second show of two 2000 ms slides ("opt_repeat" "stop")
  notrailer    notrailer.vykav: the packed show without its trailer
  strucpos     strucpos.vykav: the directory's "strucpos" does not match its position
  noproject    noproject.vykav: a packed show without "Project.vyk"
  noslides     noslides.vykav: "opt_slidescount" 0
Always: bin/ (stand-in programs that append their arguments, one line per run, to
bin/<name>.log) and expect.json.

expect.json (times in ms, rectangles [left, top, right, bottom) in design pixels):
  "design": [1280, 720]; "caption"; "files": {variant: path relative to OUT};
  "password"; "slides": [{"index" (from 1), "start", "end", "still": [from, to] (the part in
  which nothing but the moving objects changes), "end_action", "regions": [{"name", "rect",
  "color" "#RRGGBB", "kind" ("box", "text": the rectangle holds the text colour somewhere,
  "video": the clip's frame at show time minus "clip_start", "image")}]}];
  "transitions": [{"into" (slide index from 1), "kind" ("dissolve", "push", "custom", "cut"),
  "start", "end", "from_color" and "to_color" (the two slides' fill colours; "#000000" before
  slide 1), "direction" for a push (the way the boundary moves: "left", "right", "up", "down")}];
  "avoid": rectangles where the overlay (logo, navigation bar) may cover the slide.
"""
import argparse
import copy
import json
import os
import stat
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_testshow  # noqa: E402

W, H = 1280, 720
SLIDE_MS = 4000
CAPTION = "Main Road"
PASSWORD = "open sesame"
# Fill colour of each slide and of its marker box.
FILLS = ["#1E3A8A", "#166534", "#7C2D12", "#581C87", "#0F766E", "#9F1239"]
MARKERS = ["#FFD700", "#F97316", "#22D3EE", "#A3E635", "#F472B6", "#E5E7EB"]
# The marker box: 400 x 240 centred at (300, 200).
MARKER_RECT = [100, 80, 500, 320]
# (slide index from 1, kind, length): the transition that starts each slide.
TRANSITIONS = [(1, "dissolve", 1000), (2, "push", 1000), (3, "custom", 1000), (4, "cut", 0),
               (5, "dissolve", 1000), (6, "cut", 0)]
LOGO_SIZE = (200, 100)
STANDINS = ("runapp-standin", "xdg-open", "lp", "launched")


def media_dir(variant):
    """The folder prefix media are named with inside the show."""
    return "media\\" if variant == "folder" else ""


def box(name, rect, color, **keys):
    """A box filling rect (design pixels) at its own size."""
    l, t, r, b = rect
    cx, cy = (l + r) / 2, (t + b) / 2
    pos = "%g,%g" % ((cx - W / 2) * 200 / W, (cy - H / 2) * 200 / H)
    k = {"Size": "%d,%d" % (r - l, b - t), "FitMode": "None", "Position": pos, "Color1": color}
    k.update(keys)
    return {"type": "Box", "name": name, "keys": k}


def background(i):
    return {"type": "Box", "name": "Fill%d" % i, "keys": {"Size": "%d,%d" % (W, H), "Color1": FILLS[i - 1]}}


def effect_keys(kind, length):
    if kind == "cut":
        return {"effect": "quick", "transition": 0}
    if kind == "push":
        return {"effect": "push", "transition": length}
    if kind == "custom":
        # Filled in with the effect-slide transition once the full media land; a dissolve meanwhile.
        return {"effect": "dissolve", "transition": length}
    return {"effect": kind, "transition": length}


def slides(variant, runshow=False):
    out = []
    for i in range(1, 7):
        objects = [background(i)]
        marker_keys = {}
        if i == 4:
            marker_keys["Action"] = "showdialog(Prices)"
        if runshow and i == 1:
            marker_keys["Action"] = 'runpresentationandreturn("other.vykav")'
        objects.append(box("Marker%d" % i, MARKER_RECT, MARKERS[i - 1], **marker_keys))
        slide = {"duration": SLIDE_MS, "objects": objects, "keys": {}}
        slide.update(effect_keys(*TRANSITIONS[i - 1][1:]))
        if i == 2:
            slide["keys"]["Pers_EndAction"] = "pause"
        if i == 5:
            slide["keys"]["Pers_EndAction"] = "loop"
        out.append(slide)
    return out


def main_keys():
    return {
        "minorversion": 33,
        "opt_scr_width": W, "opt_scr_height": H,
        "opt_scr_full": 0, "opt_withoutborder": 0,
        "opt_scr_caption": CAPTION,
        "opt_pausewheninactive": 0,
        "opt_repeat": "stop",
        "ColorManagement": "",
        "opt_logo": 1, "opt_logo_fn": "logo.png", "opt_logo_pos": 6, "opt_logo_size": 10,
        "opt_fcp": 1, "opt_hidecursor": 0, "opt_cp": "Bottom",
    }


def dialogs():
    return {
        "dialog_1_": {"keys": {"help": 1, "DialogPause": 1, "Size": "640,360"},
                      "objects": [{"type": "Box", "name": "HelpFill",
                                   "keys": {"Size": "640,360", "Color1": "#F5F5DC"}}]},
        "dialog_Prices": {"keys": {"DialogPause": 1, "Size": "480,270"},
                          "objects": [{"type": "Box", "name": "PricesFill",
                                       "keys": {"Size": "480,270", "Color1": "#FFFFFF"}}]},
    }


def description(variant):
    desc = {"main": main_keys(), "effect_time": 1000,
            "slides": slides(variant, runshow=variant == "runshow"),
            "sections": dialogs(),
            "files": {"logo.png": {"png": [LOGO_SIZE[0], LOGO_SIZE[1], "#C0FF8000"]}}}
    main = desc["main"]
    if variant == "v32":
        main["minorversion"] = 32
    elif variant == "v35":
        main["minorversion"] = 35
    elif variant in ("repeat", "close"):
        main["opt_repeat"] = variant
    elif variant == "fullscreen":
        main["opt_scr_full"] = 1
    elif variant == "password":
        main["opt_usepass"] = 1
        main["opt_pass"] = PASSWORD
    elif variant == "runapp":
        desc["slides"][0]["keys"].update({"Pers_RunApp": 1, "RunAppFN": "runapp-standin --from mainroad"})
    elif variant == "noslides":
        desc["slidescount"] = 0
    return desc


def other_description():
    return {"main": {"minorversion": 33, "opt_scr_width": W, "opt_scr_height": H, "opt_scr_full": 0,
                     "opt_withoutborder": 0, "opt_repeat": "stop", "opt_pausewheninactive": 0,
                     "opt_scr_caption": "Other Road", "ColorManagement": ""},
            "slides": [{"duration": 2000, "objects": [{"type": "Box", "keys": {"Size": "%d,%d" % (W, H),
                                                                               "Color1": c}}]}
                       for c in ("#404040", "#808080")]}


def slide_expectations():
    out = []
    for i in range(1, 7):
        start, end = (i - 1) * SLIDE_MS, i * SLIDE_MS
        incoming = TRANSITIONS[i - 1][2]
        regions = [
            {"name": "marker", "rect": MARKER_RECT, "color": MARKERS[i - 1], "kind": "box"},
            {"name": "fill", "rect": [100, 360, 600, 560], "color": FILLS[i - 1], "kind": "box"},
        ]
        out.append({"index": i, "start": start, "end": end, "still": [start + incoming, end],
                    "end_action": {2: "pause", 5: "loop"}.get(i, "timer"), "regions": regions})
    return out


def transition_expectations():
    out = []
    for i, kind, length in TRANSITIONS:
        start = (i - 1) * SLIDE_MS
        t = {"into": i, "kind": kind, "start": start, "end": start + length,
             "from_color": FILLS[i - 2] if i > 1 else "#000000", "to_color": FILLS[i - 1]}
        if kind == "push":
            t["direction"] = "left"
        out.append(t)
    return out


def expectations(files):
    lw = round(H * 10 / 100 * LOGO_SIZE[0] / LOGO_SIZE[1])
    return {"design": [W, H], "caption": CAPTION, "files": files, "password": PASSWORD,
            "slides": slide_expectations(), "transitions": transition_expectations(),
            "avoid": [[W - lw, 0, W, round(H * 10 / 100)], [0, 600, W, H]]}


def write_standins(out):
    """Stand-in programs: each appends its arguments, tab-separated, as one line to its log."""
    folder = os.path.join(out, "bin")
    os.makedirs(folder, exist_ok=True)
    for name in STANDINS:
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n# Records one run: its arguments, separated by tabs.\n"
                    "log=\"$(dirname \"$0\")/%s.log\"\n"
                    "(IFS='\t'; printf '%%s\\n' \"$*\") >> \"$log\"\n" % name)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def write_variant(out, name, exe):
    """Writes one variant; returns its path relative to out."""
    if name == "other":
        make_testshow.write(out, other_description(), name="other.vykav")
        return "other.vykav"
    if name == "folder":
        desc = description(name)
        make_testshow.write(out, desc, "folder", name="mainroad-folder")
        return "mainroad-folder/Project.vyk"
    if name == "exe":
        make_testshow.write(out, description(name), "exe", exe=exe, name="mainroad.exe")
        return "mainroad.exe"
    target = ("mainroad" if name == "mainroad" else name) + ".vykav"
    extra = {"notrailer": ["--no-trailer"], "strucpos": ["--strucpos", "12345"]}.get(name, [])
    desc = description(name)
    make_testshow.write(out, desc, name=target, writer_args=extra, project=name != "noproject")
    if name == "runshow":
        write_variant(out, "other", exe)
    return target


VARIANTS = ["mainroad", "folder", "exe", "v32", "v35", "repeat", "close", "fullscreen", "videoskin",
            "password", "runapp", "runshow", "other", "notrailer", "strucpos", "noproject", "noslides"]


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("out")
    p.add_argument("--only")
    p.add_argument("--exe")
    args = p.parse_args(argv)
    names = VARIANTS if not args.only else [n for n in args.only.split(",") if n]
    unknown = [n for n in names if n not in VARIANTS]
    if unknown:
        print("mainroad.py: unknown variant %s" % ", ".join(unknown), file=sys.stderr)
        return 2
    if "exe" in names and not args.exe:
        if args.only:
            print("mainroad.py: the variant exe needs --exe PATH", file=sys.stderr)
            return 2
        names = [n for n in names if n != "exe"]
    os.makedirs(args.out, exist_ok=True)
    write_standins(args.out)
    files = {}
    for name in names:
        files[name] = write_variant(args.out, name, args.exe)
    with open(os.path.join(args.out, "expect.json"), "w") as f:
        json.dump(expectations(files), f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

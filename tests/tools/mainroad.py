#!/usr/bin/env python3
"""Writes the main-road show, its variants and what a frame of it must show.

  mainroad.py OUT [--only NAME,...] [--exe PATH]

OUT is a folder (made when missing). Without --only every variant below is written; "exe" only
with --exe PATH (the program the show is appended to, a copy of the player). The media are made
once into OUT/media (testshow_media.py) and kept there. The script prints nothing; exit 0, 2 on
a usage error.

The main road: six slides of 4000 ms (ends 4000 ... 24000) of a 1280 x 720 design in a bordered
window ("opt_scr_full" 0, "opt_withoutborder" 0), caption "Main Road", "opt_pausewheninactive" 0,
"opt_repeat" "stop", colour management off, "minorversion" 33, music.mp3 for the whole show, the
logo at the top right, the grid navigation bar with its seven buttons at the bottom ("opt_fcp"
1, "opt_hidecursor" 0), a right click opens help ("opt_rightmouse" "Help"), the help dialog
"dialog_1_" and the dialog "Prices" ("dialog_2_" through
"custom_dialog2"). Every slide fills the design with its own colour and holds a 400 x 240 marker
box at (100, 80); the other objects stay right of x = 600 or below the marker, above the bar.
  slide 1  dissolves in from the blank slide (0 .. 1000); the photo (key frames: scale 70 -> 100,
           angle -8 -> 0, opacity 40 -> 100 over 0 .. 3000, centred at (960, 330)), the text
           "<%SlideIndex%>/<%SlidesCount%>" (white, at (300, 440)), a themed button "nextslide"
           at (300, 560)
  slide 2  pushed in from the right (4000 .. 5000); the frame sheet (8 frames of 250 ms) at
           (800.5, 200.5), the GIF (4 frames of 200 ms) at (1000, 420); "Pers_EndAction"
           "pause": play holds at 8000 until the user goes on
  slide 3  the custom effect-slide transition "slidedown" (8000 .. 9000: the outgoing slide
           slides down and uncovers the incoming one); the clip, 640 x 360 at (940, 300), whose
           time is the show time minus 8000; the sound comment comment.wav
  slide 4  a cut at 12000; a viewport (a 200 x 150 white stencil over 400 x 300 of #00C0C0,
           centred at (900, 330)); the marker opens "Prices"
  slide 5  dissolves in (16000 .. 17000); "Pers_EndAction" "loop" (17000 .. 20000 repeats until
           the user goes on); an "Aqua" button "gotoslide(2)" at (300, 480)
  slide 6  a cut at 20000; bg.png as its background; the text "Again" (white, hover yellow,
           "gotofirstslide") at (900, 300)

Variants (NAME: what is written into OUT):
  mainroad     mainroad.vykav, the packed show
  folder       mainroad-folder/Project.vyk with its media as files beside it, named relative to
               the folder, for a player started from another working folder
  exe          mainroad.exe: the show appended to a copy of --exe PATH (self-running; it gets
               PATH's permissions, so a copy of the player can be run)
  v32, v35     v32.vykav, v35.vykav: "minorversion" 32 (too old) and 35 (too new)
  repeat       repeat.vykav: "opt_repeat" "repeat"
  close        close.vykav: "opt_repeat" "close" (the player ends by itself at 24000)
  fullscreen   fullscreen.vykav: "opt_scr_full" 1
  videoskin    videoskin.vykav: the video navigation bar instead of the grid
  password     password.vykav: "opt_usepass" 1 with "opt_pass" (expect.json "password")
  runapp       runapp.vykav: slide 1 runs "runapp-standin --from mainroad" ("Pers_RunApp" 1);
               the program is found on PATH (bin/ holds a stand-in)
  runshow      runshow.vykav: slide 1's marker runs runpresentationandreturn("other.vykav")
               (writes the variant other too)
  other        other.vykav: a second show of two 2000 ms slides ("opt_repeat" "stop")
  longpush     longpush.vykav: slide 2's push lasts 3000 ms (4000 .. 7000); the show ends
               with slide 2 (expect.json "longpush" "slides": 2)
  notrailer    notrailer.vykav: the packed show without its trailer
  strucpos     strucpos.vykav: the directory's "strucpos" does not match its position
  noproject    noproject.vykav: a packed show without "Project.vyk"
  noslides     noslides.vykav: "opt_slidescount" 0
  hidecursor   hidecursor.vykav: the pointer hides after 3 s at rest ("opt_hidecursor" 2,
               "opt_hc2_hideinterval" 3) and the bar after 5 s ("opt_hidenavbar" 1,
               "opt_nav_hideinterval" 5); the bar starts hidden
Always: media/ (the files the shows hold), bin/ (stand-in programs runapp-standin, xdg-open, lp
and launched, each appending its arguments, tab-separated, as one line to bin/<name>.log) and
expect.json.

expect.json (times in ms; rectangles [left, top, right, bottom), right and bottom exclusive, in
design pixels, which are window pixels in the 1280 x 720 window):
  "design", "caption", "files" {variant: path relative to OUT}, "media" (the media folder),
  "password";
  "slides": [{"index" (from 1), "start", "end", "still": [from, to] (after the incoming
    transition), "end_action" ("timer", "pause", "loop"), "regions": [{"name", "rect", "kind",
    ...}]}], where kind is
      "box", "image": the rectangle has "color" "#RRGGBB" (an optional "window" [from, to]
        narrows the times, e.g. while the photo still moves);
      "text": some pixels of the rectangle have "color" (and "hover_color" under the pointer);
      "button": the rectangle has "color", "hover_color" under the pointer; "center" and
        "action" say where a click goes and what it does;
      "action": a click at "center" runs "action";
      "sheet": the rectangle shows "colors"[j], frame j of a sheet of frames "interval" ms long
        counted from "origin": at local time t = show time - origin (t > 0), j = ceil(t /
        interval) - 1 modulo the number of frames (a boundary belongs to the earlier frame);
      "video": the clip "clip" (in "media") at time (show time - "clip_start"), scaled into
        the rectangle;
  "transitions": [{"into" (slide from 1), "kind" ("dissolve", "push", "custom", "cut"),
    "start", "end", "from_color", "to_color" (the two slides' fill colours; "#000000" before
    slide 1), "direction" (the way the boundary between the two slides moves: a push "left", the
    custom transition "down")}]; "longpush": slide 2's transition in the variant longpush, and
    "slides", how many of the main road's slides that variant holds;
  "logo" {"rect", "core", "color"}: "core" shows "color";
  "navbar" {"actions", "size", "slots" (button centres in the bar's pixels), "rect",
    "screen_slots" and "buttons" {action: slot rectangle} (in a 1280 x 720 window), "placement"};
  "videobar" (the variant videoskin) {"rect", "track" [x0, y, x1] (the track's ends on its middle
    row), "knob" (its rectangle at position 0), "knob_centres" [first, last] (the knob centre's
    travel: position 0 to the show's end), "buttons" {play, backward, forward, sound}, "volume"
    [x0, y, x1], "colors"};
  slides[0] "empty_point": a point over no object; slides[4] "moving" {"rect_at_start",
    "rect_at_end", "color", "from", "to"}: a box moving linearly over the looping part;
  "music": the music's file relative to OUT;
  "dialogs" {"help", "Prices": {"rect", "color"}}; "other" {"slides": [{"start", "end",
    "color"}]}; "avoid": rectangles the overlay (logo, navigation bar) may cover.
"""
import argparse
import json
import os
import stat
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_testshow  # noqa: E402
import testshow_media as media  # noqa: E402

W, H = 1280, 720
SLIDE_MS = 4000
CAPTION = "Main Road"
PASSWORD = "open sesame"
FONT = "DejaVu Sans"
# Fill colour of each slide (slide 6 shows bg.png, of the same colour) and of its marker box.
FILLS = ["#1E3A8A", "#166534", "#7C2D12", "#581C87", "#0F766E", media.BG_COLOR]
MARKERS = ["#FFD700", "#F97316", "#22D3EE", "#A3E635", "#F472B6", "#E5E7EB"]
MARKER_RECT = [100, 80, 500, 320]
# The transition that starts each slide: (slide index from 1, kind, length in ms).
TRANSITIONS = [(1, "dissolve", 1000), (2, "push", 1000), (3, "custom", 1000), (4, "cut", 0),
               (5, "dissolve", 1000), (6, "cut", 0)]
# The custom transition: an effect slide whose outgoing image slides down over the incoming one.
CUSTOM_EFFECT = "slidedown"
LOGO_RECT = [1136, 0, 1280, 72]
NAV_SKIN, VIDEO_SKIN = "skins\\grid\\grid.ini", "skins\\video\\video.ini"
TEXT_WHITE, TEXT_HOVER = "#FFFFFF", "#FFFF00"
# Colours of the themed button's fill per state (normal, hover, pressed).
THEME_FILLS = ["#204080", "#40A0E0", "#102040"]
STANDINS = ("runapp-standin", "xdg-open", "lp", "launched")
HELP_RECT, PRICES_RECT = [320, 180, 960, 540], [400, 225, 880, 495]
HELP_COLOR, PRICES_COLOR = "#F5F5DC", "#FFFFFF"
# Slide 5's moving box: its place at the start (17000) and at the end (20000) of the looping part.
MOVER_START, MOVER_END, MOVER_COLOR = [660, 240, 720, 300], [1160, 240, 1220, 300], "#F0E040"
# A point of slide 1 over no object.
EMPTY_POINT = [560, 520]


def place(cx, cy):
    """The "Position" key frame value (percent of half the slide) that centres an object at (cx, cy)."""
    return "%g,%g" % ((cx - W / 2) * 200 / W, (cy - H / 2) * 200 / H)


def at(cx, cy, **keys):
    return [dict({"Time": 0, "Position": place(cx, cy)}, **keys)]


def box(name, rect, color, **keys):
    """A box filling rect (design pixels) at its own size."""
    l, t, r, b = rect
    k = {"Size": "%d,%d" % (r - l, b - t), "FitMode": "None", "Color1": color}
    k.update(keys)
    return {"type": "Box", "name": name, "keys": k, "keyframes": at((l + r) / 2, (t + b) / 2)}


def fill(i):
    return {"type": "Box", "name": "Fill%d" % i, "keys": {"Size": "%d,%d" % (W, H), "Color1": FILLS[i - 1]}}


def text(name, lines, cx, cy, height_percent, color=TEXT_WHITE, **keys):
    k = {"Text": lines, "TextColor": color, "FontName": FONT, "FontStyle": "Bold", "ShadowEnable": 0}
    k.update(keys)
    return {"type": "Text", "name": name, "keys": k,
            "keyframes": at(cx, cy, ScaleX=height_percent, ScaleY=height_percent)}


def theme_color(color):
    """A theme colour text: alpha, blue, green, red."""
    r, g, b = media.rgb(color)
    return "FF%02X%02X%02X" % (b, g, r)


def theme_text():
    states = {}
    for state, color in zip(("None", "Hot", "Pressed"), THEME_FILLS):
        states[state] = {"Border": {"Radius": 0.3, "Width": 0.05, "Color": "FFFFFFFF"},
                         "FillColor": {"FillType": 0, "Color1": theme_color(color)}}
    return json.dumps(dict({"Name": "MainRoad"}, **states), separators=(",", ":"))


def button(name, theme, action, caption, cx, cy):
    return {"type": "Button", "name": name, "keys": {"Theme": theme, "Action": action},
            "keyframes": at(cx, cy, ScaleX=8, ScaleY=8),
            # The caption lets the pointer through, so hover and clicks over the text reach the button.
            "objects": [{"type": "Text", "name": name + "Caption",
                         "keys": {"Text": caption, "FontName": FONT, "ShadowEnable": 0, "TranspForClick": 1},
                         "keyframes": [{"Time": 0}]}]}


def image(name, file_name, cx, cy, keyframes=None, **keys):
    k = {"ImageName": file_name, "FitMode": "None"}
    k.update(keys)
    return {"type": "Image", "name": name, "keys": k, "keyframes": keyframes or at(cx, cy)}


def effect_keys(kind, length):
    return {"cut": {"effect": "quick", "transition": 0},
            "custom": {"effect": CUSTOM_EFFECT, "transition": length},
            # The second "direction" character: the incoming slide enters from the right edge.
            "push": {"effect": "push", "transition": length, "effect_keys": {"direction": "0100"}},
            }.get(kind, {"effect": kind, "transition": length})


def slide_objects(i, runshow):
    objects = [fill(i)] if i != 6 else [{"type": "Image", "name": "Background",
                                         "keys": {"ImageName": "bg.png", "FitMode": "PlaceInto"}}]
    marker_keys = {}
    if i == 4:
        marker_keys["Action"] = 'opendialog("Prices")'
    if runshow and i == 1:
        marker_keys["Action"] = 'runpresentationandreturn("other.vykav")'
    objects.append(box("Marker%d" % i, MARKER_RECT, MARKERS[i - 1], **marker_keys))
    if i == 1:
        objects.append(image("Photo", "photo.jpg", 960, 330, keyframes=[
            {"Time": 0, "Position": place(960, 330), "ScaleX": 70, "ScaleY": 70, "Angle": -8, "Opacity": 40},
            {"Time": 3000, "Position": place(960, 330), "ScaleX": 100, "ScaleY": 100, "Angle": 0, "Opacity": 100}]))
        objects.append(text("Counter", "<%SlideIndex%>/<%SlidesCount%>", 300, 440, 12))
        objects.append(button("Next", "CustomBtn:" + theme_text(), "nextslide", "Next", 300, 560))
    elif i == 2:
        objects.append(image("Sheet", "frames.png", 800.5, 200.5, AnimEnable=1, AnimColumns=4, AnimRows=2,
                             AnimCount=8, AnimInterval=250))
        # The GIF plays as a sheet of its four frames side by side.
        objects.append(image("Gif", "anim.gif", 1000, 420, AnimEnable=1, AnimColumns=4, AnimRows=1, AnimCount=4,
                             AnimInterval=200))
    elif i == 3:
        objects.append({"type": "Video", "name": "Clip", "keys": {"FileName": "clip.mp4", "Duration": 5000, "Mute": 1,
                                                                  "FitMode": "None"},
                        "keyframes": at(940, 300)})
    elif i == 4:
        objects.append({"type": "Viewport", "name": "Window", "keys": {"Size": "400,300", "FitMode": "None"},
                        "keyframes": at(900, 330), "objects": [
                            {"type": "MaskStencil", "name": "Hole", "objects": [
                                {"type": "Box", "name": "HoleShape", "keys": {"Size": "200,150", "FitMode": "None",
                                                                              "Color1": "#FFFFFF"}}]},
                            {"type": "MaskContent", "name": "View", "objects": [
                                {"type": "Box", "name": "ViewFill", "keys": {"Size": "400,300", "FitMode": "None",
                                                                             "Color1": "#00C0C0"}}]}]})
    elif i == 5:
        objects.append(button("Back", "Aqua", "gotoslide(2)", "Slide 2", 300, 480))
        # Moves across the looping part only, so a repeat shows as a jump back.
        l, t, r, b = MOVER_START
        objects.append({"type": "Box", "name": "Mover", "keys": {"Size": "%d,%d" % (r - l, b - t), "FitMode": "None",
                                                                 "Color1": MOVER_COLOR},
                        "keyframes": [{"Origin": "PrevEffectEnd", "Time": 0, "Position": place((l + r) / 2, (t + b) / 2)},
                                      {"Origin": "SlideEnd", "Time": 0,
                                       "Position": place((MOVER_END[0] + MOVER_END[2]) / 2, (t + b) / 2)}]})
    elif i == 6:
        objects.append(text("Again", "Again", 900, 300, 12, TextColorHover=TEXT_HOVER, Action="gotofirstslide"))
    return objects


# The slides of the variant longpush.
LONGPUSH_SLIDES = 2


def slides(variant):
    out = []
    for i, kind, length in TRANSITIONS:
        if variant == "longpush" and i == 2:
            length = 3000
        slide = {"duration": SLIDE_MS, "objects": slide_objects(i, variant == "runshow"), "keys": {}}
        slide.update(effect_keys(kind, length))
        if i == 2:
            slide["keys"]["Pers_EndAction"] = "pause"
        if i == 3:
            slide["nested"] = [{"type": "Music", "name": "Music", "objects": [
                {"type": "TSoundComment", "name": "Comment", "keys": {"FileName": "comment.wav", "Duration": 1500}}]}]
        if i == 5:
            slide["keys"]["Pers_EndAction"] = "loop"
        out.append(slide)
    # The push alone is what that variant is for: it ends after the slide the push brings.
    return out[:LONGPUSH_SLIDES] if variant == "longpush" else out


def main_keys():
    keys = {
        "minorversion": 33,
        "opt_scr_width": W, "opt_scr_height": H,
        "opt_scr_full": 0, "opt_withoutborder": 0,
        "opt_scr_caption": CAPTION,
        "opt_pausewheninactive": 0,
        "opt_repeat": "stop",
        "ColorManagement": "",
        "PathToButtons": "buttons\\",
        "opt_logo": 1, "opt_logo_fn": "logo.png", "opt_logo_pos": 6, "opt_logo_size": 10,
        "opt_fcp": 1, "opt_hidecursor": 0, "opt_cp": "Bottom", "opt_nav_inifile": NAV_SKIN, "opt_nav_showbg": 1,
        "opt_rightmouse": "Help",
        # The music follows the show's clock, so a pause silences it.
        "opt_syncmode": 1,
        "opt_newnavbuttons_count": len(media.NAV_ACTIONS),
        "opt_customdialogscount": 2, "custom_dialog2": "Prices",
    }
    keys.update({"opt_newnavbutton%d" % (n + 1): a for n, a in enumerate(media.NAV_ACTIONS)})
    return keys


def sections():
    buffer_keys = {"Antialiased": 0, "FitMode": "PlaceInto"}
    return {
        "dialog_1_": {"keys": {"help": 1, "DialogPause": 1},
                      "objects": [box("HelpFill", HELP_RECT, HELP_COLOR),
                                  text("HelpText", "Help", 640, 300, 8, color="#202020")]},
        "dialog_2_": {"keys": {"DialogPause": 1},
                      "objects": [box("PricesFill", PRICES_RECT, PRICES_COLOR),
                                  text("PricesText", "Prices", 640, 330, 8, color="#202020")]},
        "effect_" + CUSTOM_EFFECT: {
            "keys": {"CustomEffTime": 1000, "opt_scr_width": W, "opt_scr_height": H, "CoverMode": 1, "ScaleMode": 1},
            "objects": [
                {"type": "Image", "name": "Buffer2", "keys": dict(buffer_keys, ReplaceWithEffectBuffer=2),
                 "keyframes": [{"Time": 0}]},
                {"type": "Image", "name": "Buffer1", "keys": dict(buffer_keys, ReplaceWithEffectBuffer=1),
                 "keyframes": [{"Time": 0, "Position": "0,0"}, {"Origin": "SlideEnd", "Time": 0, "Position": "0,200"}]},
            ]},
    }


def description(variant, media_files):
    desc = {"main": main_keys(), "effect_time": 1000,
            "effects": [{"type": "custom", "name": CUSTOM_EFFECT, "keys": {"slide_1": CUSTOM_EFFECT}}],
            "main_objects": [{"type": "Music", "name": "Tunes", "objects": [
                {"type": "TMusicTrack", "name": "Track", "objects": [
                    {"type": "TMusicItem", "name": "Song", "keys": {"FileName": "music.mp3", "Duration": 6 * SLIDE_MS}}]}]}],
            "slides": slides(variant), "sections": sections(),
            "files": {name: {"path": path} for name, path in media_files}}
    main = desc["main"]
    if variant == "v32":
        main["minorversion"] = 32
    elif variant == "v35":
        main["minorversion"] = 35
    elif variant in ("repeat", "close"):
        main["opt_repeat"] = variant
    elif variant == "fullscreen":
        main["opt_scr_full"] = 1
    elif variant == "videoskin":
        main["opt_nav_inifile"] = VIDEO_SKIN
    elif variant == "password":
        main["opt_usepass"] = 1
        main["opt_pass"] = PASSWORD
    elif variant == "runapp":
        desc["slides"][0]["keys"].update({"Pers_RunApp": 1, "RunAppFN": "runapp-standin --from mainroad"})
    elif variant == "noslides":
        desc["slidescount"] = 0
    elif variant == "hidecursor":
        main.update({"opt_hidecursor": 2, "opt_hc2_hideinterval": 3, "opt_hidenavbar": 1, "opt_nav_hideinterval": 5})
    return desc


def other_description():
    return {"main": {"minorversion": 33, "opt_scr_width": W, "opt_scr_height": H, "opt_scr_full": 0,
                     "opt_withoutborder": 0, "opt_repeat": "stop", "opt_pausewheninactive": 0,
                     "opt_scr_caption": "Other Road", "ColorManagement": ""},
            "slides": [{"duration": 2000, "objects": [{"type": "Box", "keys": {"Size": "%d,%d" % (W, H),
                                                                               "Color1": c}}]}
                       for c in OTHER_FILLS]}


OTHER_FILLS = ["#404040", "#808080"]


def mix(a, b, t):
    ca, cb = media.rgb(a), media.rgb(b)
    return "#%02X%02X%02X" % tuple(round(x + (y - x) * t) for x, y in zip(ca, cb))


def inset(rect, d):
    return [rect[0] + d, rect[1] + d, rect[2] - d, rect[3] - d]


def slide_regions(i):
    regions = [{"name": "marker", "rect": inset(MARKER_RECT, 10), "bounds": MARKER_RECT, "color": MARKERS[i - 1],
                "kind": "box"},
               {"name": "fill", "rect": [100, 360, 200, 400] if i in (1, 5) else [100, 360, 500, 440],
                "color": FILLS[i - 1], "kind": "box"}]
    if i == 1:
        regions += [{"name": "photo", "rect": [940, 320, 980, 340], "color": mix(media.PHOTO_TOP, media.PHOTO_BOTTOM, 0.5),
                     "kind": "image", "window": [3000, 4000]},
                    {"name": "counter", "rect": [200, 400, 400, 480], "color": TEXT_WHITE, "kind": "text",
                     "text": "1/6"},
                    {"name": "next", "rect": [300, 537, 301, 538], "color": THEME_FILLS[0], "kind": "button",
                     "hover_color": THEME_FILLS[1], "center": [300, 560], "action": "nextslide"}]
    elif i == 2:
        regions += [{"name": "sheet", "rect": [760, 170, 840, 230], "kind": "sheet", "colors": media.FRAME_COLORS,
                     "interval": 250, "origin": SLIDE_MS},
                    {"name": "gif", "rect": [960, 390, 1040, 450], "kind": "sheet", "colors": media.GIF_COLORS,
                     "interval": 200, "origin": SLIDE_MS}]
    elif i == 3:
        regions += [{"name": "clip", "rect": [620, 120, 1260, 480], "kind": "video", "clip": "clip.mp4",
                     "clip_start": 2 * SLIDE_MS}]
    elif i == 4:
        regions += [{"name": "viewport", "rect": [860, 300, 940, 360], "bounds": [800, 255, 1000, 405],
                     "color": "#00C0C0", "kind": "box"},
                    {"name": "outside stencil", "rect": [710, 190, 780, 240], "color": FILLS[3], "kind": "box"},
                    {"name": "prices", "rect": MARKER_RECT, "kind": "action", "center": [300, 200],
                     "action": 'opendialog("Prices")'}]
    elif i == 5:
        regions += [{"name": "aqua", "rect": [299, 462, 301, 464], "color": media.AQUA_COLORS["normal"],
                     "kind": "button", "hover_color": media.AQUA_COLORS["hover"], "center": [300, 480],
                     "action": "gotoslide(2)"}]
    elif i == 6:
        regions += [{"name": "again", "rect": [800, 260, 1000, 340], "color": TEXT_WHITE, "kind": "text",
                     "hover_color": TEXT_HOVER, "center": [900, 300], "text": "Again", "action": "gotofirstslide"}]
    return regions


def slide_expectations(variant="mainroad"):
    out = []
    for i, _kind, incoming in TRANSITIONS:
        if variant == "longpush" and i == 2:
            incoming = 3000
        start, end = (i - 1) * SLIDE_MS, i * SLIDE_MS
        slide = {"index": i, "start": start, "end": end, "still": [start + incoming, end],
                 "end_action": {2: "pause", 5: "loop"}.get(i, "timer"), "regions": slide_regions(i)}
        if i == 1:
            slide["empty_point"] = EMPTY_POINT
        if i == 5:
            slide["moving"] = {"rect_at_start": MOVER_START, "rect_at_end": MOVER_END, "color": MOVER_COLOR,
                               "from": start + incoming, "to": end}
        out.append(slide)
    return out


def transition_expectations(variant="mainroad"):
    out = []
    for i, kind, length in TRANSITIONS:
        if variant == "longpush" and i == 2:
            length = 3000
        start = (i - 1) * SLIDE_MS
        t = {"into": i, "kind": kind, "start": start, "end": start + length,
             "from_color": FILLS[i - 2] if i > 1 else "#000000", "to_color": FILLS[i - 1]}
        if kind == "push":
            t["direction"] = "left"
        elif kind == "custom":
            t["direction"] = "down"
        out.append(t)
    return out


NAV_SIZE = [16 + 8 + 44 * len(media.NAV_ACTIONS) + 8 + 16, 48]
# The bar in a 1280 x 720 window: 10 percent of the view's height, centred at the bottom.
NAV_SCALE = H * 0.1 / NAV_SIZE[1]
NAV_RECT = [round((W - NAV_SIZE[0] * NAV_SCALE) / 2), H - round(NAV_SIZE[1] * NAV_SCALE),
            round((W + NAV_SIZE[0] * NAV_SCALE) / 2), H]


def nav_slots():
    """Centres of the grid bar's buttons in the bar's own pixels (side cell 16, insets 8 and 4,
    40-pixel slots each followed by a 4-pixel space) and in a 1280 x 720 window."""
    own = [[16 + 8 + 44 * k + 20, 4 + 20] for k in range(len(media.NAV_ACTIONS))]
    return own, [[round(NAV_RECT[0] + x * NAV_SCALE), round(NAV_RECT[1] + y * NAV_SCALE)] for x, y in own]


def nav_buttons():
    """Each button's 40 x 40 slot in a 1280 x 720 window."""
    half = 20 * NAV_SCALE
    return {a: [round(x - half), round(y - half), round(x + half), round(y + half)]
            for a, (x, y) in zip(media.NAV_ACTIONS, nav_slots()[1])}


def video_bar():
    """The video bar of the variant videoskin in a 1280 x 720 window, from its skin (testshow_media.py):
    the whole width, 48 high at the bottom, at scale 1, with the buttons backward and forward."""
    left, btn, space, digit, right, vol, sound_space, digits_space = 8, 32, 8, 10, 8, 80, 6, 6
    top = H - 48
    track_start = 3 * btn + left + space
    digits_end = W - right - vol - sound_space - btn - digits_space
    track_end = digits_end - digit * 12
    knob = 16
    band = lambda h: [top + (48 - h) // 2, top + (48 + h) // 2]
    return {"rect": [0, top, W, H],
            "track": [track_start, top + 24, track_end],
            "knob": [track_start, band(knob)[0], track_start + knob, band(knob)[1]],
            "knob_centres": [track_start + knob // 2, track_end - knob // 2],
            "buttons": {"play": [left, band(btn)[0], left + btn, band(btn)[1]],
                        "backward": [left + btn, band(btn)[0], left + 2 * btn, band(btn)[1]],
                        "forward": [left + 2 * btn, band(btn)[0], left + 3 * btn, band(btn)[1]],
                        "sound": [digits_end + digits_space, band(btn)[0], digits_end + digits_space + btn,
                                  band(btn)[1]]},
            "volume": [W - right - vol, top + 24, W - right],
            "colors": {"back": media.VIDEO_BACK, "line": media.TRACK_LINE, "knob": media.KNOB_COLOR}}


def expectations(files):
    return {"design": [W, H], "caption": CAPTION, "files": files, "media": "media", "music": "media/music.mp3",
            "password": PASSWORD,
            "slides": slide_expectations(), "transitions": transition_expectations(),
            "longpush": dict(transition_expectations("longpush")[1], slides=LONGPUSH_SLIDES),
            "logo": {"rect": LOGO_RECT, "core": [1150, 15, 1266, 57], "color": media.LOGO_COLOR},
            "navbar": {"actions": media.NAV_ACTIONS, "size": NAV_SIZE, "slots": nav_slots()[0], "rect": NAV_RECT,
                       "screen_slots": nav_slots()[1], "buttons": nav_buttons(), "placement": "Bottom"},
            "videobar": video_bar(),
            "dialogs": {"help": {"rect": inset(HELP_RECT, 10), "color": HELP_COLOR},
                        "Prices": {"rect": inset(PRICES_RECT, 10), "color": PRICES_COLOR}},
            "other": {"slides": [{"start": 2000 * k, "end": 2000 * (k + 1), "color": c}
                                 for k, c in enumerate(OTHER_FILLS)]},
            "avoid": [LOGO_RECT, [0, NAV_RECT[1] - 8, W, H]]}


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


def write_variant(out, name, exe, media_files):
    """Writes one variant; returns its path relative to out."""
    if name == "other":
        make_testshow.write(out, other_description(), name="other.vykav")
        return "other.vykav"
    desc = description(name, media_files)
    if name == "folder":
        make_testshow.write(out, desc, "folder", name="mainroad-folder")
        return "mainroad-folder/Project.vyk"
    # A packed show finds an entry only by its whole name, so the GIF the slide asks for as a
    # sheet of its frames is stored under that name too.
    desc["files"]["anim.gif|framesatlas"] = desc["files"]["anim.gif"]
    if name == "exe":
        target = make_testshow.write(out, desc, "exe", exe=exe, name="mainroad.exe")
        # A self-running show runs as the program it was appended to.
        os.chmod(target, os.stat(exe).st_mode & 0o7777 | stat.S_IRUSR | stat.S_IWUSR)
        return "mainroad.exe"
    target = name + ".vykav"
    extra = {"notrailer": ["--no-trailer"], "strucpos": ["--strucpos", "12345"]}.get(name, [])
    make_testshow.write(out, desc, name=target, writer_args=extra, project=name != "noproject")
    return target


VARIANTS = ["mainroad", "folder", "exe", "v32", "v35", "repeat", "close", "fullscreen", "videoskin",
            "password", "runapp", "runshow", "other", "longpush", "notrailer", "strucpos", "noproject", "noslides",
            "hidecursor"]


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
    if "runshow" in names and "other" not in names:
        names.append("other")
    os.makedirs(args.out, exist_ok=True)
    media_files = media.files(media.make_all(os.path.join(args.out, "media")))
    write_standins(args.out)
    files = {name: write_variant(args.out, name, args.exe, media_files) for name in names}
    with open(os.path.join(args.out, "expect.json"), "w") as f:
        json.dump(expectations(files), f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Writes a test show from a description: its project "Project.vyk" as shows store
it (UTF-8 byte-order mark, CRLF lines, nested "object Name: Type" ... "end" blocks
indented by two spaces, an upper-case "GUID" on every nested object but "KeyPoint", the
objects of a slide inside "object Container: Root"), and its files, laid out by showwriter.py.

  make_testshow.py OUT (--json TEXT | --desc FILE) [--folder | --exe PATH] [--name NAME]

OUT is a folder (made when missing). The show goes to OUT/NAME: a packed show (default NAME
"show.vyk"), with --folder a folder show (default NAME "show"; its project is
OUT/NAME/Project.vyk), with --exe the show appended to a copy of PATH (default NAME
"show.exe"). The script prints nothing; exit 0, 2 on a usage error or a bad description.

The description is a JSON object (or, with --desc, a file holding one or a Python literal):
  "main":      {key: value}       keys of the section "Main" (in this order)
  "effect_time": N                the show's default transition length ("Main"/"TheEffect")
  "effects":   [object]           the transition catalogue: objects inside "Main"/"TheEffect"
  "main_objects": [object]        objects nested in "Main" itself (after "TheEffect"), e.g.
                                  the "Music" object
  "times":     {key: value}       further keys of "Times" (after the count and the ends)
  "slidescount": N                the "opt_slidescount" written (default: the number of slides)
  "slides":    [slide]            slide n goes to the section "Slide<n>", n from 1
  "sections":  {name: section}    further sections (dialogs, ...) after the slides
  "files":     {name: file}       entries of the show besides the project

  slide:   "duration" ms (end = previous end + duration) or "end" ms (default: duration 5000);
           "effect" (reference name), "transition" (ms) and "effect_keys" {key: value} (the
           family's parameters) give the slide's "TheEffect";
           "keys" {key: value} written before the objects; "nested" [object] nested in the
           section itself (a "Music" object with a sound comment); "objects" [object].
  section: "keys" {key: value}; "objects" [object] (inside a root container when given).
  object:  "type" (default "Box"), "name" (default the type and a number), "keys",
           "keyframes" [{key: value}] (each one "object K: KeyPoint"), "objects" [object].
           A "GUID" key given in "keys" replaces the generated one.
  file:    {"png": [w, h, "#RRGGBB" or "#AARRGGBB"]} a solid PNG (with "icc": TEXT an embedded
           profile holding TEXT's bytes),
           {"text": TEXT} the text in UTF-8, {"path": PATH} a file's bytes,
           {"pattern": N} N bytes of showwriter.py's pattern.
  A value true / false is written 1 / 0; numbers and texts as they stand.
"""
import argparse
import ast
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WRITER = os.path.join(HERE, "showwriter.py")


class DescriptionError(Exception):
    pass


def value_text(value):
    if value is True:
        return "1"
    if value is False:
        return "0"
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


class ProjectText:
    """The lines of a project document."""

    def __init__(self):
        self.lines = []
        self.guids = 0

    def keys(self, keys, indent):
        for key, value in (keys or {}).items():
            self.lines.append(" " * indent + "%s=%s" % (key, value_text(value)))

    def obj(self, desc, indent, counter):
        if not isinstance(desc, dict):
            raise DescriptionError("an object must be a JSON object")
        kind = desc.get("type", "Box")
        counter[kind] = counter.get(kind, 0) + 1
        name = desc.get("name", "%s%d" % (kind, counter[kind]))
        self.lines.append(" " * indent + "object %s: %s" % (name, kind))
        keys = dict(desc.get("keys") or {})
        if "GUID" not in keys:
            self.guids += 1
            keys = {"GUID": "{%08X-0000-4000-8000-%012X}" % (self.guids, self.guids), **keys}
        self.keys(keys, indent + 2)
        for frame in desc.get("keyframes") or []:
            self.lines.append(" " * (indent + 2) + "object K: KeyPoint")
            self.keys(frame, indent + 4)
            self.lines.append(" " * (indent + 2) + "end")
        for child in desc.get("objects") or []:
            self.obj(child, indent + 2, counter)
        self.lines.append(" " * indent + "end")

    def container(self, objects):
        counter = {}
        self.guids += 1
        self.lines.append("object Container: Root")
        self.lines.append("  GUID={%08X-0000-4000-8000-%012X}" % (self.guids, self.guids))
        for child in objects:
            self.obj(child, 2, counter)
        self.lines.append("end")

    def section(self, name, keys):
        self.lines.append("[%s]" % name)
        self.keys(keys, 0)

    def data(self):
        return b"\xef\xbb\xbf" + ("\r\n".join(self.lines) + "\r\n").encode("utf-8")


def project_bytes(desc):
    """The project file of the description."""
    if not isinstance(desc, dict):
        raise DescriptionError("the description must be a JSON object")
    text = ProjectText()
    text.section("Main", desc.get("main"))
    counter = {}
    if "effect_time" in desc or desc.get("effects"):
        text.lines.append("object TheEffect: AnEffect")
        if "effect_time" in desc:
            text.lines.append("  time=%s" % value_text(desc["effect_time"]))
        for entry in desc.get("effects") or []:
            text.obj(entry, 2, counter)
        text.lines.append("end")
    for nested in desc.get("main_objects") or []:
        text.obj(nested, 0, counter)
    slides = desc.get("slides") or []
    ends = []
    for slide in slides:
        if "end" in slide:
            ends.append(int(slide["end"]))
        else:
            ends.append((ends[-1] if ends else 0) + int(slide.get("duration", 5000)))
    text.section("Times", {"opt_slidescount": desc.get("slidescount", len(slides))})
    text.keys({"opt_synchpos%d" % (i + 1): end for i, end in enumerate(ends)}, 0)
    text.keys(desc.get("times"), 0)
    for i, slide in enumerate(slides):
        text.section("Slide%d" % (i + 1), slide.get("keys"))
        if "effect" in slide or "transition" in slide:
            text.lines.append("object TheEffect: AnEffect")
            text.lines.append("  ref=%s" % slide.get("effect", "default"))
            if "transition" in slide:
                text.lines.append("  time=%s" % value_text(slide["transition"]))
            text.keys(slide.get("effect_keys"), 2)
            text.lines.append("end")
        for nested in slide.get("nested") or []:
            text.obj(nested, 0, {})
        text.container(slide.get("objects") or [])
    for name, section in (desc.get("sections") or {}).items():
        text.section(name, section.get("keys"))
        if "objects" in section:
            text.container(section["objects"])
    return text.data()


def png_bytes(width, height, color, icc=None):
    """A solid PNG: 8-bit RGB, or RGBA for an "#AARRGGBB" colour; with icc an embedded profile
    holding those bytes (an "iCCP" chunk)."""
    digits = color.lstrip("#")
    if len(digits) not in (6, 8) or width <= 0 or height <= 0:
        raise DescriptionError("bad png description")
    value = int(digits, 16)
    alpha = len(digits) == 8
    rgb = bytes([(value >> 16) & 255, (value >> 8) & 255, value & 255])
    pixel = rgb + bytes([value >> 24]) if alpha else rgb
    raw = (b"\x00" + pixel * width) * height

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    profile = chunk(b"iCCP", b"test\x00\x00" + zlib.compress(icc.encode("utf-8"))) if icc else b""
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + profile + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def file_bytes(desc):
    if "png" in desc:
        w, h, color = desc["png"]
        return png_bytes(int(w), int(h), color, desc.get("icc"))
    if "text" in desc:
        return desc["text"].encode("utf-8")
    if "path" in desc:
        with open(desc["path"], "rb") as f:
            return f.read()
    if "pattern" in desc:
        return None
    raise DescriptionError("a file needs png, text, path or pattern")


def load_description(args):
    if args.json is not None:
        return json.loads(args.json)
    with open(args.desc, encoding="utf-8") as f:
        text = f.read()
    try:
        return json.loads(text)
    except ValueError:
        return ast.literal_eval(text)


def write(out, desc, layout="packed", exe=None, name=None, writer_args=(), project=True):
    """Writes the show of desc into the folder out; returns its path. writer_args go to
    showwriter.py as they stand (--no-trailer, --strucpos ...); without project the show holds
    no "Project.vyk"."""
    os.makedirs(out, exist_ok=True)
    default = {"packed": "show.vyk", "folder": "show", "exe": "show.exe"}[layout]
    target = os.path.join(out, name or default)
    with tempfile.TemporaryDirectory() as tmp:
        entries = [("Project.vyk", project_bytes(desc))] if project else []
        for file_name, file_desc in (desc.get("files") or {}).items():
            entries.append((file_name, file_bytes(file_desc) if "pattern" not in file_desc else file_desc["pattern"]))
        argv = [sys.executable, WRITER, target, *writer_args]
        if layout == "folder":
            argv.append("--folder")
        if layout == "exe":
            argv += ["--exe", exe]
        for i, (entry_name, data) in enumerate(entries):
            if isinstance(data, int):
                content = "#%d" % data
            else:
                path = os.path.join(tmp, "entry%d" % i)
                with open(path, "wb") as f:
                    f.write(data)
                content = "@" + path
            # The project is deflated as packed shows hold it; the media stay as they are.
            argv += ["--entry", entry_name, "1" if entry_name == "Project.vyk" else "0", content]
        subprocess.run(argv, check=True, timeout=120)
    return target


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("out")
    source = p.add_mutually_exclusive_group(required=True)
    source.add_argument("--json")
    source.add_argument("--desc")
    layout = p.add_mutually_exclusive_group()
    layout.add_argument("--folder", action="store_true")
    layout.add_argument("--exe")
    p.add_argument("--name")
    args = p.parse_args(argv)
    try:
        desc = load_description(args)
        write(args.out, desc, "folder" if args.folder else "exe" if args.exe else "packed", args.exe, args.name)
    except (DescriptionError, ValueError, SyntaxError, KeyError, TypeError) as e:
        print("make_testshow.py: %s" % e, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Writes packed shows and project folders for the tests.

A packed show is one file: the entries' bytes, then the directory (raw deflate of a
tree-document text: one section per entry with "_ps", "_sz", "_pm", and the section
"$protection$"), the 8-byte directory position counted from the show start, ".dne", and,
when the show is appended to an executable, the 8-byte length of the show region.

  showwriter.py OUT [options]                     a packed show in the file OUT
  showwriter.py --folder OUT [options]            a project folder OUT: every entry as a file
                                                  (a "\\" in a name makes sub-folders)

Entries (in directory order; any number of each):
  --entry NAME METHOD CONTENT      stored with pack METHOD: 0 as is, 1 raw deflate, 2 XOR with
                                   the container's key, any other number as is
  --raw-entry NAME METHOD CONTENT  CONTENT's bytes written unchanged, METHOD recorded
  CONTENT is "@PATH" (the file's bytes), "#N" (N bytes of a fixed pattern: byte i is
  (i * 7 + i // 251) mod 256) or else the text itself in UTF-8.

Directory:
  --bom                 the directory text starts with a UTF-8 byte-order mark
  --strucpos VALUE      "right" (default: the decimal text of the absolute directory position
                        as a signed 32-bit integer), "exact" (the full 64-bit number), "absent",
                        or any other text written as it stands
  --allowmodify VALUE   writes "$protection$" / "allowmodify" (absent by default)
  --vykversion TEXT     writes "$protection$" / "vykversion"
  --no-ps NAME          leaves "_ps" out of NAME's section
  --no-sz NAME          leaves "_sz" out of NAME's section
  --no-pm NAME          leaves "_pm" out of NAME's section
  --set NAME KEY VALUE  writes KEY = VALUE in NAME's section (replacing a written value)

Placement:
  --exe PATH            the show is appended to a copy of PATH (with the length field)
  --offset N            the show starts at byte N of a sparse file (with the length field)
  --insert N            after writing, N bytes are inserted just before the show region
  --no-trailer          leaves out the directory-position field, ".dne" and the length
  --dirpos N            writes N as the directory-position field
  --length N            writes N as the length field

Several shows in one run:
  showwriter.py --batch FILE       FILE holds one JSON list of arguments per line (as above,
                                   OUT first), each written in turn

Output: the file (or folder); the script prints nothing. Exit 0, 2 on a usage error.
"""
import argparse
import json
import os
import struct
import sys
import zlib

KEY = b"5E3D0F7A2C9B4E61D8A07F3C6B2E9D14"


def pattern(n):
    return bytes(((i * 7 + i // 251) & 255) for i in range(n))


def content_bytes(text):
    if text.startswith("@"):
        with open(text[1:], "rb") as f:
            return f.read()
    if text.startswith("#") and text[1:].isdigit():
        n = int(text[1:])
        block = pattern(251 * 256)
        reps, rest = divmod(n, len(block))
        return block * reps + block[:rest]
    return text.encode("utf-8")


def deflate_raw(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def cipher(data):
    key = KEY * (len(data) // len(KEY) + 1)
    return bytes(a ^ b for a, b in zip(data, key))


def stored_bytes(method, data):
    if method == 1:
        return deflate_raw(data)
    if method == 2:
        return cipher(data)
    return data


def escape_name(name):
    out = []
    for ch in name:
        if ord(ch) < 32:
            out.append("#%02X" % ord(ch))
        elif ch == "[":
            out.append("<")
        elif ch == "]":
            out.append(">")
        else:
            out.append(ch)
    return "".join(out)


def int32_text(value):
    low = value & 0xFFFFFFFF
    return str(low - (1 << 32) if low >= 1 << 31 else low)


class EntryAction(argparse.Action):
    """Keeps --entry and --raw-entry in one list, in command-line order."""

    def __call__(self, parser, namespace, values, option_string=None):
        getattr(namespace, self.dest).append((option_string == "--raw-entry", values))


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("out")
    p.add_argument("--folder", action="store_true")
    p.add_argument("--entry", nargs=3, action=EntryAction, dest="entries", default=[],
                   metavar=("NAME", "METHOD", "CONTENT"))
    p.add_argument("--raw-entry", nargs=3, action=EntryAction, dest="entries", default=[],
                   metavar=("NAME", "METHOD", "CONTENT"))
    p.add_argument("--bom", action="store_true")
    p.add_argument("--strucpos", default="right")
    p.add_argument("--allowmodify")
    p.add_argument("--vykversion")
    p.add_argument("--no-ps", action="append", default=[])
    p.add_argument("--no-sz", action="append", default=[])
    p.add_argument("--no-pm", action="append", default=[])
    p.add_argument("--set", nargs=3, action="append", default=[], metavar=("NAME", "KEY", "VALUE"))
    p.add_argument("--exe")
    p.add_argument("--offset", type=int)
    p.add_argument("--insert", type=int, default=0)
    p.add_argument("--no-trailer", action="store_true")
    p.add_argument("--dirpos", type=int)
    p.add_argument("--length", type=int)
    return p.parse_args(argv)


def entries_of(args):
    """(name, method, stored bytes, plain bytes) in the order given on the command line."""
    items = []
    for raw, (name, method, content) in args.entries:
        m = int(method)
        data = content_bytes(content)
        items.append((name, m, data if raw else stored_bytes(m, data), data))
    return items


def write_folder(args, items):
    os.makedirs(args.out, exist_ok=True)
    for name, _method, _stored, data in items:
        path = os.path.join(args.out, *[part for part in name.replace("\\", "/").split("/") if part])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def write_show(args, items):
    if args.exe:
        with open(args.exe, "rb") as f:
            prefix = f.read()
        start = len(prefix)
    else:
        prefix = b""
        start = args.offset or 0
    appended = bool(args.exe) or args.offset is not None

    body = bytearray()
    sections = []
    for name, method, stored, _data in items:
        keys = {}
        if name not in args.no_ps:
            keys["_ps"] = str(start + len(body))
        if name not in args.no_sz:
            keys["_sz"] = str(len(stored))
        if name not in args.no_pm:
            keys["_pm"] = str(method)
        sections.append([name, keys])
        body += stored
    for name, key, value in args.set:
        for section in sections:
            if section[0] == name:
                section[1][key] = value
    dir_abs = start + len(body)
    protection = {}
    if args.strucpos == "right":
        protection["strucpos"] = int32_text(dir_abs)
    elif args.strucpos == "exact":
        protection["strucpos"] = str(dir_abs)
    elif args.strucpos != "absent":
        protection["strucpos"] = args.strucpos
    if args.allowmodify is not None:
        protection["allowmodify"] = args.allowmodify
    if args.vykversion is not None:
        protection["vykversion"] = args.vykversion

    lines = []
    for name, keys in sections + [["$protection$", protection]]:
        lines.append("[%s]" % (name if name == "$protection$" else escape_name(name)))
        lines.extend("%s=%s" % kv for kv in keys.items())
        lines.append("")
    text = "\r\n".join(lines).encode("utf-8")
    if args.bom:
        text = b"\xef\xbb\xbf" + text
    body += deflate_raw(text)
    if not args.no_trailer:
        rel = dir_abs - start if args.dirpos is None else args.dirpos
        body += struct.pack("<q", rel) + b".dne"
        if appended:
            length = len(body) if args.length is None else args.length
            body += struct.pack("<q", length)

    with open(args.out, "wb") as f:
        f.write(prefix)
        if args.offset is not None and not args.exe:
            f.seek(start)
        f.write(body)
    if args.insert:
        # A show moved after it was written (not meant for sparse files of gigabytes).
        with open(args.out, "rb") as f:
            whole = f.read()
        with open(args.out, "wb") as f:
            f.write(whole[:start] + b"X" * args.insert + whole[start:])


def main(argv):
    if len(argv) == 2 and argv[0] == "--batch":
        with open(argv[1], encoding="utf-8") as f:
            for line in f:
                if line.strip():
                    main(json.loads(line))
        return 0
    args = parse_args(argv)
    items = entries_of(args)
    if args.folder:
        write_folder(args, items)
    else:
        write_show(args, items)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

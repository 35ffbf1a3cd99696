#!/usr/bin/env python3
"""Process runs of the player vykviewer (SDL's offscreen driver) over file names as users' disks
have them: a folder named in Latin-1 bytes (unpacked from an old Windows archive) holding the
player, a packed show and a folder show, each of which plays to its end, and a missing show there
named readably; and "-filelog" where the log file cannot be written, which says so once on
standard error and logs there. Argument: the folder holding the built tools (the player is two
folders up). The helpers are vykviewer_test.py's."""
import os
import shutil
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from vykviewer_test import PLAYER, make_show, place, read_log, run


def check_latin1_folder(tmp, check):
    """A folder named in Latin-1 bytes (unpacked from an old Windows archive) holding the player,
    a packed show and a folder show: each plays to its end (status 0), the player's log is
    written beside it; a show missing there is named with the byte shown as "\\xE9". The runs
    go at once, each from a link of the player of its own (its own log)."""
    staged = os.path.join(tmp, "latin1-staged")
    os.makedirs(staged)
    make_show(staged, "close.vykav")
    make_show(staged, "Proj\u00eat", layout=("--folder",))
    folder = os.path.join(os.fsencode(tmp), b"Caf\xe9")
    os.rename(os.fsencode(staged), folder)
    os.rename(os.path.join(folder, "Proj\u00eat".encode()), os.path.join(folder, b"Proj\xeat"))
    runs = (("packed", [os.path.join(folder, b"close.vykav"), b"-filelog"]),
            ("folder", [b"-filename", os.path.join(folder, b"Proj\xeat", b"Project.vyk"), b"-filelog"]),
            ("missing", [os.path.join(folder, b"gone.vykav")]))

    def run_one(item):
        name, args = item
        player = os.path.join(folder, name.encode())
        try:
            os.link(PLAYER, player)
        except OSError:
            shutil.copy2(PLAYER, player)
        return run([player, *args], tmp)

    with ThreadPoolExecutor(len(runs)) as pool:
        results = list(pool.map(run_one, runs))
    for (name, _), (status, err) in zip(runs[:2], results[:2]):
        check(f"Latin-1 folder, {name} show: plays to its end", status == 0, f"status {status}, standard error {err!r}")
        lines = read_log(os.path.join(folder, name.encode() + b".log")) or []
        check(f"Latin-1 folder, {name} show: opened, logged beside the player", "Init Ok" in lines, repr(lines[-8:]))
    status, err = results[2]
    shown = os.path.join(tmp, "Caf\\xE9", "gone.vykav")
    check("Latin-1 folder, missing show: named readably", status == 1 and
          "missing Error: " + f'Slideshow File not Found\n"{shown}"\n' in err, f"status {status}, standard error {err!r}")


def check_unwritable_log(tmp, check):
    """"-filelog" where the log file cannot be made (a folder without write permission; as root,
    who may write anyway, a folder in the log file's place): one line on standard error says so,
    the log goes there instead, and the show plays."""
    folder = os.path.join(tmp, "readonly")
    os.makedirs(folder)
    player = place(PLAYER, folder, "vykviewer")
    if os.geteuid() == 0:
        os.mkdir(os.path.join(folder, "vykviewer.log"))
    else:
        os.chmod(folder, 0o555)
    try:
        status, err = run([player, os.path.join(tmp, "close.vykav"), "-filelog"], tmp)
    finally:
        os.chmod(folder, 0o755)
    said = [line for line in err.splitlines() if line.startswith("The log file ")]
    log = os.path.join(folder, "vykviewer.log")
    check("unwritable log: the show plays", status == 0, f"status {status}, standard error {err!r}")
    check("unwritable log: said once", len(said) == 1 and said[0].startswith(f'The log file "{log}" cannot be written (')
          and said[0].endswith("): the log goes to standard error"), repr(said))
    check("unwritable log: the lines on standard error", "Init Ok" in err.splitlines(), repr(err[-400:]))


def main():
    failures = []

    def check(name, cond, detail=""):
        if not cond:
            failures.append(f"{name}: {detail}")

    with tempfile.TemporaryDirectory() as tmp:
        make_show(tmp, "close.vykav")
        with ThreadPoolExecutor(2) as pool:
            for done in [pool.submit(check_latin1_folder, tmp, check), pool.submit(check_unwritable_log, tmp, check)]:
                done.result()
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

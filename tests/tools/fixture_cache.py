"""Fixtures made once per build tree and shared by the tests that read them.

A fixture is a folder a generator writes. It is kept in fixtures/ of the folder of the built
tools, under a name that carries a digest of the generator scripts' text (and of any arguments),
so a changed script makes it anew. The first test to ask makes it, under another name that is
renamed into place when it is whole; a test asking meanwhile waits for it (a lock per fixture)
instead of making it a second time. Tests only read a shared fixture: one that writes beside a
show copies what it needs into a folder of its own (seed_media).

  script_output(tools, "make_audio.py", ARGS...)   what `make_audio.py FOLDER ARGS...` writes
  testshow_media(tools)  the media of testshow_media.py (the main road's photo, clip, music...)
  demo(tools)            the demo of scripts/make-demo: demo.vykav, demo-fullscreen.vykav, media/
"""
import fcntl
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAKE_DEMO = os.path.join(ROOT, "scripts", "make-demo")
# The player's icon file, which the demo's logo is taken from.
DEMO_ICON = os.path.join(ROOT, "viewer", "program", "resources", "mainicon.ico")
# A generator on a loaded machine (ffmpeg encodes a clip, ImageMagick paints photos).
MAKE_TIMEOUT = 300


class FixtureError(Exception):
    """A generator failed: the message holds its status and the end of its standard error."""


def shared_folder(tools, name, sources, make, key=()):
    """The folder `make(folder)` writes, made once for the build tree of `tools` and kept
    under a digest of the files `sources` and the texts `key`."""
    digest = hashlib.sha256()
    for path in sources:
        with open(path, "rb") as f:
            digest.update(f.read())
        digest.update(b"\0")
    for text in key:
        digest.update(text.encode() + b"\0")
    store = os.path.join(os.path.abspath(tools), "fixtures")
    final = os.path.join(store, f"{name}-{digest.hexdigest()[:16]}")
    if os.path.isdir(final):
        return final
    os.makedirs(store, exist_ok=True)
    with open(final + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isdir(final):
            return final
        part = tempfile.mkdtemp(prefix=f"{name}-part-", dir=store)
        try:
            make(part)
            os.rename(part, final)
        finally:
            shutil.rmtree(part, ignore_errors=True)
    return final


def _run(argv):
    r = subprocess.run(argv, capture_output=True, text=True, timeout=MAKE_TIMEOUT)
    if r.returncode != 0:
        raise FixtureError(f"{os.path.basename(argv[1])} failed ({r.returncode}): {r.stderr.strip()[-600:]}")


def _local_sources(script):
    """script and the modules of this folder it imports, themselves and theirs."""
    found, todo = [], [script]
    while todo:
        path = todo.pop()
        if path in found:
            continue
        found.append(path)
        with open(path, encoding="utf-8") as f:
            for name in re.findall(r"^\s*(?:from|import)\s+(\w+)", f.read(), re.M):
                module = os.path.join(HERE, name + ".py")
                if os.path.exists(module):
                    todo.append(module)
    return found


def script_output(tools, script, *args):
    """The folder the generator tests/tools/`script` writes when run as `script FOLDER args`."""
    path = os.path.join(HERE, script)
    return shared_folder(tools, os.path.splitext(script)[0], _local_sources(path),
                         lambda out: _run([sys.executable, path, out, *args]), key=args)


def testshow_media(tools):
    """The main road's media (testshow_media.py)."""
    return script_output(tools, "testshow_media.py")


def seed_media(tools, out):
    """Copies the shared media into out/media, where mainroad.py OUT looks for them first."""
    media = os.path.join(out, "media")
    if not os.path.isdir(media):
        shutil.copytree(testshow_media(tools), media)
    return media


def demo(tools):
    """The demo of scripts/make-demo."""
    # make-demo imports make_testshow (which runs showwriter.py) and testshow_media, and takes the
    # logo from the player's icon.
    sources = _local_sources(MAKE_DEMO) + [os.path.join(HERE, "showwriter.py"), DEMO_ICON]
    return shared_folder(tools, "demo", sources, lambda out: _run([sys.executable, MAKE_DEMO, out]))

"""Runs the calling script under the system interpreter when the python3 found first on the
PATH (a pyenv, a virtual environment) lacks the Debian-packaged modules the fixture scripts
use (numpy from python3-numpy, Shapely from python3-shapely). Call require() before importing
them."""
import importlib.util
import os
import sys

SYSTEM_PYTHON = "/usr/bin/python3"


def require(*modules):
    if all(importlib.util.find_spec(m) is not None for m in modules):
        return
    if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, *sys.argv])
    raise ImportError("this python3 lacks " + ", ".join(modules))

"""The checks of the running program's screenshots, which decide whether the runs on Wine, on
SDL under Xvfb and on a desktop pass: the picture readers and writers, the blend oracle, the
frame rate's text box and the one PASS/FAIL reporter, used by the commands screenshot_check.py
(a frame's fade, frames shown or not, the in-memory screen's frame, and the desktop run's and
the failure box's looks at their screenshots) and fade_weight.py (the weight over a series of
screenshots). The pictures are read through Pillow and NumPy."""
import os
import sys

# Debian's python3-pil and python3-numpy are installed for Debian's own python3; another python3
# may come first on PATH (pyenv's, a virtual environment's) without them.
DEBIAN_PYTHON = "/usr/bin/python3"


def run_where_the_libraries_are():
    """Starts the command again on Debian's python3 when this one lacks Pillow or NumPy; exits
    naming the packages when that one lacks them too."""
    try:
        import numpy  # noqa: F401
        import PIL  # noqa: F401
    except ImportError as missing:
        elsewhere = os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON)
        if elsewhere and os.access(DEBIAN_PYTHON, os.X_OK):
            os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, *sys.orig_argv[1:]])
        sys.exit(f"{sys.argv[0]}: {missing}: the screenshot checks need python3-pil and python3-numpy "
                 "(scripts/need-packages python3-pil python3-numpy)")

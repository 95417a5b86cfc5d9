#!/usr/bin/env python3
"""The screenshot checker's command: `screenshot_check.py --help` tells its checks, which live in
the screencheck package beside it. The scripts' own snippets of Python import the readers and the
blend from here as well."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screencheck import screenshots  # noqa: E402
from screencheck.blend import blended, fields  # noqa: E402,F401
from screencheck.pictures import read_bmp, read_xwd  # noqa: E402,F401
from screencheck.place import inside  # noqa: E402,F401
from screencheck.text_box import TEXT_BOX  # noqa: E402,F401

if __name__ == "__main__":
    sys.exit(screenshots.main())

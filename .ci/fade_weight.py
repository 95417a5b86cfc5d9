#!/usr/bin/env python3
"""The fade weigher's command: `fade_weight.py --help` tells what it measures; the work is done
by the screencheck package beside it."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screencheck  # noqa: E402

screencheck.run_where_the_libraries_are()
from screencheck import weight  # noqa: E402

if __name__ == "__main__":
    sys.exit(weight.main())

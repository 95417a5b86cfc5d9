#!/usr/bin/env python3
"""The screenshot checker's command: `screenshot_check.py --help` tells its checks, which live in
the screencheck package beside it; the desktop run's and the failure box's looks at their
screenshots are commands of their own here (`screenshot_check.py png-as-xwd` and the others
print how they are called)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screencheck  # noqa: E402

screencheck.run_where_the_libraries_are()
from screencheck import box, desktop, screenshots  # noqa: E402

COMMANDS = {"png-as-xwd": desktop, "notice-rows": desktop, "one-weight": desktop,
            "measure-box": box, "close-request": box}

if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] in COMMANDS:
        sys.exit(COMMANDS[sys.argv[1]].main(sys.argv[1], sys.argv[2:]))
    sys.exit(screenshots.main())

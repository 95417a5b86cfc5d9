"""The checks of the running program's screenshots, which decide whether the runs on Wine, on
SDL under Xvfb and on a desktop pass: the picture readers and writers, the blend oracle, the
frame rate's text box and the one PASS/FAIL reporter, used by the commands screenshot_check.py
(a frame's fade, frames shown or not, the in-memory screen's frame, and the desktop run's and
the failure box's looks at their screenshots) and fade_weight.py (the weight over a series of
screenshots). Only the standard library is used."""

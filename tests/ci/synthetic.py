"""Synthetic pictures for the tests of the screenshot checks, made from scratch here: two noise
pictures, the program's blend of them at a weight, and screens that show a frame scaled, shifted
or without its text. The blend is worked out here on its own, from the program's arithmetic,
so that a fault in the checker's blend is not repeated by its tests."""
import contextlib
import io
from pathlib import Path
import random
import sys
import tempfile
import unittest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / ".ci"))

from screencheck.pictures import write_ppm  # noqa: E402

WIDTH, HEIGHT = 640, 480


def partner(value):
    """Picture 2's channel, from picture 1's at the same pixel: a permutation of the 256 levels,
    so that a blend is one table per channel."""
    return (value * 7 + 50) % 256


# Green above 90 in both pictures: no pixel of either, nor of a blend, is red, so red in the
# text's box can only be the text.
GREENS = [v for v in range(256) if v > 90 and partner(v) > 90]
KEEP_GREEN_HIGH = bytes(GREENS[v % len(GREENS)] for v in range(256))


def noise(seed):
    rgb = bytearray(random.Random(seed).randbytes(WIDTH * HEIGHT * 3))
    rgb[1::3] = rgb[1::3].translate(KEEP_GREEN_HIGH)
    return bytes(rgb)


FIRST = noise(1)
SECOND = FIRST.translate(bytes(partner(v) for v in range(256)))


def widen(field, bits):
    return field << (8 - bits) | field >> (2 * bits - 8)


def blend(weight, steps=32, rounding=0):
    """The frame at `weight` of `steps`: each 5-6-5 field of picture 1 times the weight, plus
    picture 2's times the rest, plus `rounding`, divided by `steps` rounding down, widened as the
    screen shows it. The program's own blend is in 32 steps, with no rounding."""
    frame = bytearray(len(FIRST))
    for channel, bits in enumerate((5, 6, 5)):
        table = bytes(widen(((v >> (8 - bits)) * weight + (partner(v) >> (8 - bits)) * (steps - weight) + rounding)
                            // steps, bits)
                      for v in range(256))
        frame[channel::3] = FIRST[channel::3].translate(table)
    return bytes(frame)


def with_text(frame):
    """The frame with red strokes in the top-left corner, where the frame rate is drawn."""
    shown = bytearray(frame)
    for y in range(12, 26):
        for x in range(10, 60, 2):
            shown[3 * (y * WIDTH + x):3 * (y * WIDTH + x) + 3] = b"\xff\x00\x00"
    return bytes(shown)


def screen(frame, size, at, shown_size=(WIDTH, HEIGHT)):
    """A black screen of `size` with the 640x480 frame scaled to `shown_size` (nearest pixel)
    at `at`, clipped to the screen."""
    width, height = size
    x0, y0 = at
    w, h = shown_size
    rgb = bytearray(width * height * 3)
    sources = [x * WIDTH // w for x in range(w) if 0 <= x0 + x < width]
    first = max(x0, 0)
    rows = {}
    for y in range(h):
        if 0 <= y0 + y < height:
            source = y * HEIGHT // h
            if source not in rows:
                line = frame[3 * source * WIDTH:3 * (source + 1) * WIDTH]
                rows[source] = b"".join(line[3 * x:3 * x + 3] for x in sources)
            start = 3 * ((y0 + y) * width + first)
            rgb[start:start + len(rows[source])] = rows[source]
    return rgb


class Pictures(unittest.TestCase):
    """A scratch folder holding the two pictures as bmp1.ppm and bmp2.ppm."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = Path(folder.name)
        self.bmp1 = self.write("bmp1.ppm", WIDTH, HEIGHT, FIRST)
        self.bmp2 = self.write("bmp2.ppm", WIDTH, HEIGHT, SECOND)

    def write(self, name, width, height, rgb):
        path = str(self.folder / name)
        write_ppm(path, width, height, rgb)
        return path

    def run_command(self, main, *argv):
        """The command's exit status and what it printed."""
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            try:
                status = main([str(arg) for arg in argv])
            except SystemExit as end:  # argparse's refusal
                status = end.code
        return status, out.getvalue()


def failed_checks(output):
    return [line for line in output.splitlines() if line.startswith("FAIL:")]


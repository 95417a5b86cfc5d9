"""The fade weight of a series of screenshots of the running program, taken with `xwd -root`.

  fade_weight.py pacing LIST BMP1 BMP2 --place X,Y,W,H [--rate HZ] [--expect steady|fast]
      LIST has one line per screenshot: the monotonic time in seconds before it was taken, the
      time after, and its file. Each shot's weight is the one whose blend of the two pictures
      its picture area matches best. With --expect steady (the default) the weight must move
      as one step per refresh does: between two shots never by more steps than the refreshes
      that can have passed (plus one), and both ends of the fade (weights 0 and 31) must be
      seen within every stretch as long as one cycle (64 refreshes). With --expect fast nothing
      is checked: the line says how often the weight moved further than the refresh allows.
  fade_weight.py crop SHOT X,Y,W,H PNG
      Writes that part of the screenshot as a PNG, to look at.

Prints one line per check (PASS or FAIL) or per measure, and exits 1 if a check failed. Only
the standard library is used.
"""
import argparse
import math
import struct

from .blend import PICTURE_HEIGHT, PICTURE_WIDTH, WEIGHTS, blended, distance, fields
from .pictures import read_picture, write_png
from .place import inside, parse_box, screen_point
from .report import Report
from .text_box import TEXT_BOX

CYCLE = 2 * WEIGHTS  # refreshes from weight 0 to 31 and back: each end is shown twice
MATCHED = 0.9  # the share of a shot's samples its weight's blend must match


def points(place, step=16):
    tx, ty, tw, th = TEXT_BOX
    for py in range(4, PICTURE_HEIGHT - 4, step):
        for px in range(4, PICTURE_WIDTH - 4, step):
            if inside(px, py, (tx, ty, tw + 8, th + 8)):
                continue
            yield (px, py, *screen_point(place, px, py))


class Weigher:
    """Finds the weight a shot shows, from the expected colours at each weight."""

    def __init__(self, bmp1, bmp2, place):
        first, second = read_picture(bmp1), read_picture(bmp2)
        self.points = list(points(place))
        self.expected = [[blended(fields(first.at(px, py)), fields(second.at(px, py)), weight)
                          for px, py, _, _ in self.points]
                         for weight in range(WEIGHTS)]

    def weigh(self, shot):
        """The weight that fits the shot best, and the share of the samples it fits."""
        shot = read_picture(shot)
        shown = [shot.at(x, y) for _, _, x, y in self.points]
        scores = [sum(distance(s, e) <= 8 for s, e in zip(shown, colours))
                  for colours in self.expected]
        best = max(range(WEIGHTS), key=lambda w: scores[w])
        return best, scores[best] / len(shown)


def read_list(path):
    shots = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            try:
                before, after, shot = line.split(maxsplit=2)
                shots.append((float(before), float(after), shot.strip()))
            except ValueError:
                raise ValueError(f"{path}, line {number}: not BEFORE AFTER FILE") from None
    return shots


def check_pacing(args, report):
    shots = read_list(args.list)
    if len(shots) < 3:
        report.check(False, "pacing", f"only {len(shots)} screenshots")
        return
    weigher = Weigher(args.bmp1, args.bmp2, args.place)
    weights = []
    for before, after, path in shots:
        weight, share = weigher.weigh(path)
        weights.append((before, after, weight, share))
    span = shots[-1][1] - shots[0][0]
    unmatched = sum(share < MATCHED for *_, share in weights)
    # Refreshes that can have passed between two shots: from the start of the first to the end
    # of the second.
    jumps = []
    for (b1, _a1, w1, _), (_b2, a2, w2, _) in zip(weights, weights[1:]):
        allowed = math.floor((a2 - b1) * args.rate) + 1
        jumps.append((abs(w2 - w1), allowed))
    too_far = sum(moved > allowed for moved, allowed in jumps)
    sequence = " ".join(str(w) for _, _, w, _ in weights)
    print(f"weights of {len(weights)} screenshots over {span:.2f} s: {sequence}")
    pictures = set()
    for *_, path in shots:
        with open(path, "rb") as f:
            pictures.add(hash(f.read()))
    print(f"{len(pictures)} distinct pictures among them; {too_far} of {len(jumps)} moves between two "
          f"screenshots went further than {args.rate:g} Hz allows")
    if args.expect == "fast":
        return

    report.check(unmatched == 0, "each screenshot shows the fade at one weight",
                 f"{len(weights) - unmatched} of {len(weights)} match a weight in {MATCHED:.0%} of their samples")
    worst = max(jumps, key=lambda j: j[0] - j[1])
    report.check(too_far == 0, "the weight moves by no more steps than refreshes passed (plus one)",
                 f"{too_far} of {len(jumps)} moves too far; the largest was {worst[0]} steps where {worst[1]} "
                 "were allowed")
    # An end counts as seen when a shot is within half the largest move between shots of it.
    reach = math.ceil(max(allowed for _, allowed in jumps) / 2)
    cycle = CYCLE / args.rate
    gap = max(b - a for (a, *_), (b, *_) in zip(weights, weights[1:]))
    windows = missed = 0
    start = weights[0][0]
    while start + cycle + gap <= weights[-1][1]:
        seen = [w for before, after, w, _ in weights if start <= before and after <= start + cycle + gap]
        windows += 1
        missed += not (any(w <= reach for w in seen) and any(w >= WEIGHTS - 1 - reach for w in seen))
        start += gap
    report.check(windows > 0 and missed == 0, "both ends of the fade are shown within every cycle's time",
                 f"weights within {reach} of 0 and of {WEIGHTS - 1} in {windows - missed} of {windows} stretches of "
                 f"{(cycle + gap) * 1000:.0f} ms")


def crop(args):
    shot = read_picture(args.shot)
    x0, y0, w, h = args.box
    x1, y1 = min(x0 + w, shot.width), min(y0 + h, shot.height)
    if not (0 <= x0 < x1 and 0 <= y0 < y1):
        raise ValueError(f"{args.shot}: {w}x{h} at {x0},{y0} is not within its {shot.width}x{shot.height}")
    write_png(args.png, x1 - x0, y1 - y0, shot.rgb((x0, y0, x1 - x0, y1 - y0)))


def main(argv=None):
    parser = argparse.ArgumentParser(prog="fade_weight.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    modes = parser.add_subparsers(dest="mode", required=True)
    pacing = modes.add_parser("pacing")
    pacing.add_argument("list")
    pacing.add_argument("bmp1")
    pacing.add_argument("bmp2")
    pacing.add_argument("--place", type=parse_box, required=True)
    pacing.add_argument("--rate", type=float, default=60.0)
    pacing.add_argument("--expect", choices=("steady", "fast"), default="steady")
    cropping = modes.add_parser("crop")
    cropping.add_argument("shot")
    cropping.add_argument("box", type=parse_box)
    cropping.add_argument("png")
    args = parser.parse_args(argv)
    report = Report()
    try:
        check_pacing(args, report) if args.mode == "pacing" else crop(args)
    except (OSError, ValueError, struct.error) as error:
        report.check(False, "reading the screenshots and pictures", str(error))
    return report.status()

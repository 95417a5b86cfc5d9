#!/usr/bin/env python3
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
import os
import struct
import sys
import zlib

# The pictures' size, the text's box and how the screen shows a blend are the screenshot
# checker's, so the two can never disagree.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot_check import (PICTURE_HEIGHT, PICTURE_WIDTH, TEXT_BOX, Report, blended, distance,  # noqa: E402
                              fields, inside, read_picture, screen_point)

CYCLE = 64  # refreshes from weight 0 to 31 and back: each end is shown twice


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
                         for weight in range(32)]

    def weigh(self, shot):
        shot = read_picture(shot)
        shown = [shot.at(x, y) for _, _, x, y in self.points]
        scores = [sum(distance(s, e) <= 8 for s, e in zip(shown, colours))
                  for colours in self.expected]
        best = max(range(32), key=lambda w: scores[w])
        return best, scores[best] / len(shown)


def check_pacing(args):
    shots = []
    with open(args.list) as f:
        for line in f:
            before, after, path = line.split(maxsplit=2)
            shots.append((float(before), float(after), path.strip()))
    if len(shots) < 3:
        print(f"FAIL: pacing: only {len(shots)} screenshots")
        return 1
    weigher = Weigher(args.bmp1, args.bmp2, args.place)
    weights = []
    for before, after, path in shots:
        weight, share = weigher.weigh(path)
        weights.append((before, after, weight, share))
    span = shots[-1][1] - shots[0][0]
    unmatched = sum(share < 0.9 for *_, share in weights)
    # Refreshes that can have passed between two shots: from the start of the first to the end
    # of the second.
    jumps = []
    for (b1, _a1, w1, _), (_b2, a2, w2, _) in zip(weights, weights[1:]):
        allowed = math.floor((a2 - b1) * args.rate) + 1
        jumps.append((abs(w2 - w1), allowed))
    too_far = sum(moved > allowed for moved, allowed in jumps)
    sequence = " ".join(str(w) for _, _, w, _ in weights)
    print(f"weights of {len(weights)} screenshots over {span:.2f} s: {sequence}")
    distinct = len({open(p, 'rb').read().__hash__() for *_, p in shots})
    print(f"{distinct} distinct pictures among them; {too_far} of {len(jumps)} moves between two "
          f"screenshots went further than {args.rate:g} Hz allows")
    if args.expect == "fast":
        return 0

    report = Report()
    report.check(unmatched == 0, "each screenshot shows the fade at one weight",
           f"{len(weights) - unmatched} of {len(weights)} match a weight in 90% of their samples")
    worst = max(jumps, key=lambda j: j[0] - j[1])
    report.check(too_far == 0, "the weight moves by no more steps than refreshes passed (plus one)",
           f"{too_far} of {len(jumps)} moves too far; the largest was {worst[0]} steps where {worst[1]} were allowed")
    # An end counts as seen when a shot is within half the largest move between shots of it.
    reach = math.ceil(max(allowed for _, allowed in jumps) / 2)
    cycle = CYCLE / args.rate
    gap = max(b - a for (a, *_), (b, *_) in zip(weights, weights[1:]))
    windows = missed = 0
    start = weights[0][0]
    while start + cycle + gap <= weights[-1][1]:
        inside = [w for before, after, w, _ in weights if start <= before and after <= start + cycle + gap]
        windows += 1
        missed += not (any(w <= reach for w in inside) and any(w >= 31 - reach for w in inside))
        start += gap
    report.check(windows > 0 and missed == 0, "both ends of the fade are shown within every cycle's time",
           f"weights within {reach} of 0 and of 31 in {windows - missed} of {windows} stretches of "
           f"{(cycle + gap) * 1000:.0f} ms")
    return 1 if report.failed else 0


def crop(args):
    shot = read_picture(args.shot)
    width, height, pixel = shot.width, shot.height, shot.at
    x0, y0, w, h = args.box
    rows = b"".join(b"\0" + bytes(c for x in range(x0, min(x0 + w, width)) for c in pixel(x, y))
                    for y in range(y0, min(y0 + h, height)))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", min(w, width - x0), min(h, height - y0), 8, 2, 0, 0, 0)
    with open(args.png, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
                chunk(b"IEND", b""))
    return 0


def box(text):
    values = tuple(int(v) for v in text.split(","))
    if len(values) != 4:
        raise argparse.ArgumentTypeError("expected X,Y,W,H")
    return values


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    modes = parser.add_subparsers(dest="mode", required=True)
    pacing = modes.add_parser("pacing")
    pacing.add_argument("list")
    pacing.add_argument("bmp1")
    pacing.add_argument("bmp2")
    pacing.add_argument("--place", type=box, required=True)
    pacing.add_argument("--rate", type=float, default=60.0)
    pacing.add_argument("--expect", choices=("steady", "fast"), default="steady")
    cropping = modes.add_parser("crop")
    cropping.add_argument("shot")
    cropping.add_argument("box", type=box)
    cropping.add_argument("png")
    args = parser.parse_args()
    try:
        return check_pacing(args) if args.mode == "pacing" else crop(args)
    except (OSError, ValueError, struct.error) as error:
        print(f"FAIL: reading the screenshots and pictures ({error})")
        return 1


if __name__ == "__main__":
    sys.exit(main())

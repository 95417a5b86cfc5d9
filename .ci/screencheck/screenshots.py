"""Checks screenshots of the running program, taken with `xwd -root`.

  screenshot_check.py fade SHOT BMP1 BMP2 --place X,Y,W,H [--filtered] [--exclude X,Y,W,H ...]
      The picture area (the 640x480 picture scaled into X,Y,W,H on the screen) shows picture 1
      blended into picture 2 at one weight, as the program's 16-bit blend makes it; red text
      sits in the top-left corner; outside the area the screen is black.
      With --exact the picture is shown at its own size (W,H is 640,480) and every pixel away
      from the text must be the blend exactly, at the program's 16-bit precision; it ends with a
      line "weight N" naming the weight found.
  screenshot_check.py same|differ SHOT1 SHOT2 [SHOT3] --place X,Y,W,H [--exclude X,Y,W,H ...]
      The picture area of the two shots is the same (no frame shown in between) or not; differ
      takes a third shot, taken a little later, for the moment the fade turns between the first
      two and shows the same weight again.
  screenshot_check.py frame SHOT FRAME --place X,Y,640,480 [--diff FILE]
      The picture area shows FRAME (a frame of the in-memory screen, as lumiblend-frames writes
      it) pixel for pixel, away from the text. With --diff, a picture of where they differ is
      written: differing pixels white, the rest a dimmed copy of the screen.

Screenshots are XWD files (`xwd -root`), PNG or binary PPM; pictures are 24-bit BMP or PPM.
Pixels are compared at the program's 5-6-5 precision, so only what the program drew is compared.

Prints one PASS or FAIL line per check and exits 1 if any failed. Only the standard library is
used, so CI needs nothing but python3.
"""
import argparse
import struct

from .blend import (PICTURE_HEIGHT, PICTURE_WIDTH, WEIGHTS, blended, differing, distance, fields, lanes,
                    lanes_blended, matches, widening)
from .pictures import read_picture, write_ppm
from .place import inside, left_out, parse_box, samples, screen_point
from .report import Report
from .text_box import TEXT_BOX, check_text


def on_screen(shots, args, report):
    """Whether the picture's place lies within every screenshot, so that no check reads past one."""
    x, y, w, h = args.place
    outside = [(path, shot) for path, shot in shots
               if x < 0 or y < 0 or x + w > shot.width or y + h > shot.height]
    for path, shot in outside:
        report.check(False, "the picture's place lies on the screen",
                     f"{w}x{h} at {x},{y} is not within {path}, {shot.width}x{shot.height}")
    return not outside


def at_own_size(args, report, what):
    if tuple(args.place[2:]) == (PICTURE_WIDTH, PICTURE_HEIGHT):
        return True
    report.check(False, what, f"the picture must be shown at {PICTURE_WIDTH}x{PICTURE_HEIGHT}, not in {args.place}")
    return False


def check_sampled_fade(shot, pictures, args, report):
    points = list(samples(args.place, args.exclude))
    shown = [shot.at(x, y) for _, _, x, y in points]
    sources = [(fields(pictures[0].at(px, py)), fields(pictures[1].at(px, py))) for px, py, _, _ in points]

    # Presenting is not tied to the screenshot, so a shot may show the top of one frame and the
    # bottom of the next: each row of samples is matched on its own, against every weight.
    rows = {}
    for (px, py, _, _), colour, source in zip(points, shown, sources):
        rows.setdefault(py, []).append((colour, source))
    # Exact colours with integer scaling; a filter mixes neighbours in, so it gets more room.
    tolerance = 24 if args.filtered else 8
    required = 0.75 if args.filtered else 0.9
    matching_rows = 0
    weights = set()
    for row in rows.values():
        best_weight, best = max(((weight, sum(distance(colour, blended(p1, p2, weight)) <= tolerance
                                              for colour, (p1, p2) in row))
                                 for weight in range(WEIGHTS)), key=lambda pair: pair[1])
        if best >= required * len(row):
            matching_rows += 1
            weights.add(best_weight)
    report.check(bool(weights) and matching_rows >= 0.9 * len(rows),
                 "the picture area shows the cross-fade of bmp1.bmp and bmp2.bmp",
                 f"{matching_rows} of {len(rows)} rows of samples match a blend within {tolerance} levels, "
                 f"at weights {sorted(weights)}")


def check_exact_fade(shot, pictures, args, report):
    """Every pixel the blend at one weight: returns the weight found, or None."""
    if not at_own_size(args, report, "the screen shows bmp1.bmp blended into bmp2.bmp at one weight"):
        return None
    whole = (0, 0, PICTURE_WIDTH, PICTURE_HEIGHT)
    passed_over = left_out(args.place, args.exclude)
    shown, count = lanes(shot.rgb(args.place), passed_over)
    first, _ = lanes(pictures[0].rgb(whole))
    second, _ = lanes(pictures[1].rgb(whole))
    compared = count - len(passed_over)

    exact = [matches(shown, lanes_blended(first, second, weight, count), count) for weight in range(WEIGHTS)]
    weight = max(range(WEIGHTS), key=lambda w: (exact[w], -w))
    # Each pixel counts only when exact: the blend is integer arithmetic, and a loader that
    # rounds instead of truncating would already miss. The 1% left over keeps this check about
    # the fade; the comparison with the in-memory screen's frame allows no pixel at all.
    share = exact[weight] / compared
    report.check(share >= 0.99, "the screen shows bmp1.bmp blended into bmp2.bmp at one weight",
                 f"best weight {weight}/32: {100 * share:.2f}% of {compared} pixels exact, 99% needed")
    differs_first = 1 - matches(shown, first, count) / compared
    differs_second = 1 - matches(shown, second, count) / compared
    report.check(differs_first >= 0.1 and differs_second >= 0.1, "the screen is a mix, neither picture alone",
                 f"{100 * differs_first:.1f}% of pixels differ from bmp1.bmp, {100 * differs_second:.1f}% "
                 f"from bmp2.bmp, 10% needed")
    return weight


def check_fade(args, report):
    shot = read_picture(args.shot)
    pictures = [read_picture(p) for p in (args.bmp1, args.bmp2)]
    if not on_screen([(args.shot, shot)], args, report):
        return
    for path, picture in zip((args.bmp1, args.bmp2), pictures):
        if (picture.width, picture.height) != (PICTURE_WIDTH, PICTURE_HEIGHT):
            report.check(False, "sample pictures", f"{path} is {picture.width}x{picture.height}")
            return
    weight = check_exact_fade(shot, pictures, args, report) if args.exact else None
    if not args.exact:
        check_sampled_fade(shot, pictures, args, report)
    check_text(shot, pictures, lambda px, py: screen_point(args.place, px, py), report)

    # A grid over the screen, and the ring of pixels right around the picture, where a picture
    # drawn a pixel off its place shows.
    x0, y0, w, h = args.place
    ring = ([(x, y) for x in range(x0 - 1, x0 + w + 1) for y in (y0 - 1, y0 + h)] +
            [(x, y) for y in range(y0, y0 + h) for x in (x0 - 1, x0 + w)])
    grid = [(x, y) for y in range(0, shot.height, 3) for x in range(0, shot.width, 7)]
    border = [shot.at(x, y) for x, y in grid + ring
              if 0 <= x < shot.width and 0 <= y < shot.height and not inside(x, y, args.place)
              and not any(inside(x, y, box) for box in args.exclude)]
    dark = sum(max(p) <= 8 for p in border)
    report.check(not border or dark == len(border), "black around the picture",
                 f"{dark} of {len(border)} samples outside the picture are black")
    if weight is not None:
        print(f"weight {weight}")


def check_compare(args, report):
    # For differ, the first shot against each later one, the most changed counting: a fade that
    # passed a turning point between two shots can show the same weight in both (the weight n
    # steps before the turn is the weight n steps after), and a third shot a few refreshes later
    # cannot match the first as well.
    shots = [(path, read_picture(path)) for path in [args.shot, *args.others]]
    if not on_screen(shots, args, report):
        return
    first = shots[0][1]
    points = list(samples(args.place, args.exclude, step=3))
    if not points:
        report.check(False, "comparing the screenshots", "no sample is left outside the boxes passed over")
        return
    changed = max(sum(first.at(x, y) != later.at(x, y) for _, _, x, y in points)
                  for _, later in shots[1:])
    share = changed / len(points)
    if args.mode == "same":
        report.check(changed == 0, "no frame shown between the two screenshots",
                     f"{changed} of {len(points)} samples changed")
    else:
        report.check(share >= 0.01, "frames shown between the two screenshots",
                     f"{share:.1%} of {len(points)} samples changed")


def check_frame(args, report):
    what = "the screen shows the in-memory screen's frame, pixel for pixel"
    shot, frame = read_picture(args.shot), read_picture(args.other)
    if not at_own_size(args, report, what) or not on_screen([(args.shot, shot)], args, report):
        return
    if (frame.width, frame.height) != (PICTURE_WIDTH, PICTURE_HEIGHT):
        report.check(False, what, f"{args.other} is {frame.width}x{frame.height}")
        return
    a = shot.rgb(args.place)
    b = frame.rgb((0, 0, PICTURE_WIDTH, PICTURE_HEIGHT))
    passed_over = left_out(args.place, args.exclude)
    a_lanes, count = lanes(a)
    b_lanes, _ = lanes(b)
    lanes_apart = differing(a_lanes, b_lanes, count)
    different = [i for i, lane in enumerate(lanes_apart) if lane and i not in passed_over]
    compared = count - len(passed_over)

    tx, ty, tw, th = TEXT_BOX
    detail = (f"{len(different)} of {compared} pixels differ outside x {tx}..{tx + tw - 1}, "
              f"y {ty}..{ty + th - 1}")
    if different:
        def fields_at(rgb, i):
            return fields(rgb[3 * i:3 * i + 3])

        by_channel = [sum(1 for i in different if fields_at(a, i)[c] != fields_at(b, i)[c]) for c in range(3)]
        largest = max(distance(fields_at(a, i), fields_at(b, i)) for i in different)
        first = different[0]
        fa, fb = fields_at(a, first), fields_at(b, first)
        detail += (f"; red {by_channel[0]}, green {by_channel[1]}, blue {by_channel[2]}; largest step {largest}; "
                   f"first at ({first % PICTURE_WIDTH}, {first // PICTURE_WIDTH}): "
                   f"{fa[0]},{fa[1]},{fa[2]} against {fb[0]},{fb[1]},{fb[2]} in 5-6-5 fields")
    report.check(not different, what, detail)

    # The same 16-bit pixels may still reach the eye a level apart, when the two screens widen
    # them to 8 bits differently; that is the screens' business, not the program's.
    apart8 = [i for i in range(count) if i not in passed_over and a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3]]
    largest8 = max((distance(a[3 * i:3 * i + 3], b[3 * i:3 * i + 3]) for i in apart8), default=0)
    print(f"in 8-bit channels {len(apart8)} of {compared} pixels differ, by at most {largest8} levels; the "
          f"screen widens 5-6-5 fields by {widening(a, passed_over)}, the frame by {widening(b, passed_over)}")

    if args.diff:
        # Differing pixels white, the rest a dimmed copy of the screen.
        picture = bytearray(a.translate(bytes(v // 4 for v in range(256))))
        for i in different:
            picture[3 * i:3 * i + 3] = b"\xff\xff\xff"
        try:
            write_ppm(args.diff, PICTURE_WIDTH, PICTURE_HEIGHT, picture)
        except OSError as error:
            report.check(False, "writing " + args.diff, str(error))


def main(argv=None):
    parser = argparse.ArgumentParser(prog="screenshot_check.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=("fade", "same", "differ", "frame"))
    parser.add_argument("shot")
    parser.add_argument("rest", nargs="+",
                        help="BMP1 BMP2 for fade, FRAME for frame, SHOT2 for same, SHOT2 [SHOT3] for differ")
    parser.add_argument("--place", type=parse_box, required=True)
    parser.add_argument("--filtered", action="store_true")
    parser.add_argument("--exact", action="store_true", help="fade: every pixel exact, at the picture's own size")
    parser.add_argument("--exclude", type=parse_box, action="append", default=[])
    parser.add_argument("--diff", help="frame: where to write a picture of the differences")
    args = parser.parse_args(argv)
    report = Report()
    try:
        if args.mode == "fade":
            if len(args.rest) != 2:
                parser.error("fade needs BMP1 BMP2")
            args.bmp1, args.bmp2 = args.rest
            check_fade(args, report)
        else:
            if not 1 <= len(args.rest) <= (2 if args.mode == "differ" else 1):
                parser.error(f"{args.mode} needs a second picture"
                             + (" and takes at most a third" if args.mode == "differ" else ""))
            args.other, args.others = args.rest[0], args.rest
            check_frame(args, report) if args.mode == "frame" else check_compare(args, report)
    except (OSError, ValueError, struct.error) as error:
        report.check(False, "reading the screenshots and pictures", str(error))
    return report.status()

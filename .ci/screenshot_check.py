#!/usr/bin/env python3
"""Checks screenshots of the running program, taken with `xwd -root`.

  screenshot_check.py fade SHOT BMP1 BMP2 --place X,Y,W,H [--filtered] [--exclude X,Y,W,H ...]
      The picture area (the 640x480 picture scaled into X,Y,W,H on the screen) shows picture 1
      blended into picture 2 at one weight, as the program's 16-bit blend makes it; red text
      sits in the top-left corner; outside the area the screen is black.
  screenshot_check.py same|differ SHOT1 SHOT2 --place X,Y,W,H [--exclude X,Y,W,H ...]
      The picture area of the two shots is the same (no frame shown in between) or not.

Prints one PASS or FAIL line per check and exits 1 if any failed. Only the standard library is
used, so CI needs nothing but python3.
"""
import argparse
import struct
import sys

PICTURE_WIDTH, PICTURE_HEIGHT = 640, 480
# Where the frame-rate text goes, in picture pixels: drawn on top, never blended.
TEXT_BOX = (8, 8, 92, 20)  # x, y, width, height


class Image:
    """Pixels decoded on demand: only samples are ever looked at."""

    def __init__(self, width, height, pixel):
        self.width, self.height, self.pixel = width, height, pixel

    def at(self, x, y):
        return self.pixel(x, y)


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask,
     _bits_per_rgb, _entries, colours) = header[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError(f"{path}: only XWD files of 24- or 32-bit ZPixmap pixels are read here")
    offset = header_size + colours * 12
    size = bits_per_pixel // 8
    if len(data) < offset + (height - 1) * bytes_per_line + width * size:
        raise ValueError(f"{path}: cut short")
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    masks = [(m, shift(m)) for m in (red_mask, green_mask, blue_mask)]

    def pixel(x, y):
        start = offset + y * bytes_per_line + x * size
        word = int.from_bytes(data[start:start + size], order)
        return tuple((word & m) >> s for m, s in masks)

    return Image(width, height, pixel)


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP file")
    pixel_offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0:
        raise ValueError(f"{path}: only uncompressed 24-bit BMP files are read here")
    stride = (width * 3 + 3) & ~3
    rows = abs(height)
    if len(data) < pixel_offset + stride * rows:
        raise ValueError(f"{path}: cut short")

    def pixel(x, y):
        stored = rows - 1 - y if height > 0 else y  # bottom-up unless the height is negative
        start = pixel_offset + stored * stride + x * 3
        blue, green, red = data[start:start + 3]
        return red, green, blue

    return Image(width, rows, pixel)


def fields(rgb):
    """The 5-6-5 fields a picture pixel has on the program's surfaces (GDI truncates)."""
    r, g, b = rgb
    return r >> 3, g >> 2, b >> 3


def widened(r5, g6, b5):
    """The 8-bit colour the screen shows a 5-6-5 pixel in."""
    return (r5 << 3 | r5 >> 2), (g6 << 2 | g6 >> 4), (b5 << 3 | b5 >> 2)


def blended(p1, p2, weight):
    return widened(*((a * weight + b * (32 - weight)) >> 5 for a, b in zip(p1, p2)))


def parse_box(text):
    values = [int(v) for v in text.split(",")]
    if len(values) != 4:
        raise argparse.ArgumentTypeError("expected X,Y,W,H")
    return tuple(values)


def inside(x, y, box):
    bx, by, bw, bh = box
    return bx <= x < bx + bw and by <= y < by + bh


def samples(place, exclude, step=5):
    """Picture pixels and the screen pixels that show them, away from the text and exclusions.

    With integer scaling a picture pixel covers a block of screen pixels; its centre is taken.
    With a filter the centre of the picture pixel's footprint is taken, where the filter gives
    mostly that pixel (edges between very different pixels still differ, which the thresholds
    allow for)."""
    x0, y0, w, h = place
    sx, sy = w / PICTURE_WIDTH, h / PICTURE_HEIGHT
    for py in range(2, PICTURE_HEIGHT - 2, step):
        for px in range(2, PICTURE_WIDTH - 2, step):
            if inside(px, py, TEXT_BOX):
                continue
            x = x0 + int((px + 0.5) * sx)
            y = y0 + int((py + 0.5) * sy)
            if any(inside(x, y, box) for box in exclude):
                continue
            yield px, py, x, y


def distance(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


class Report:
    def __init__(self):
        self.failed = False

    def check(self, ok, what, detail):
        print(f"{'PASS' if ok else 'FAIL'}: {what} ({detail})")
        self.failed |= not ok


def check_fade(args, report):
    shot = read_xwd(args.shot)
    pictures = [read_bmp(p) for p in (args.bmp1, args.bmp2)]
    for path, picture in zip((args.bmp1, args.bmp2), pictures):
        if (picture.width, picture.height) != (PICTURE_WIDTH, PICTURE_HEIGHT):
            report.check(False, "sample pictures", f"{path} is {picture.width}x{picture.height}")
            return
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
                                 for weight in range(32)), key=lambda pair: pair[1])
        if best >= required * len(row):
            matching_rows += 1
            weights.add(best_weight)
    report.check(matching_rows >= 0.9 * len(rows) and weights,
                 "the picture area shows the cross-fade of bmp1.bmp and bmp2.bmp",
                 f"{matching_rows} of {len(rows)} rows of samples match a blend within {tolerance} levels, "
                 f"at weights {sorted(weights)}")

    x0, y0, w, h = args.place
    sx, sy = w / PICTURE_WIDTH, h / PICTURE_HEIGHT
    red = 0
    tx, ty, tw, th = TEXT_BOX
    for py in range(ty, ty + th):
        for px in range(tx, tx + tw):
            r, g, b = shot.at(x0 + int((px + 0.5) * sx), y0 + int((py + 0.5) * sy))
            red += r >= 180 and g <= 70 and b <= 70
    report.check(red >= 40, "red text in the top-left corner", f"{red} red pixels in the text's box")

    border = [shot.at(x, y) for y in range(0, shot.height, 3) for x in range(0, shot.width, 7)
              if not inside(x, y, args.place) and not any(inside(x, y, box) for box in args.exclude)]
    dark = sum(max(p) <= 8 for p in border)
    report.check(not border or dark == len(border), "black around the picture",
                 f"{dark} of {len(border)} samples outside the picture are black")


def check_compare(args, report):
    shots = [read_xwd(p) for p in (args.shot, args.other)]
    points = list(samples(args.place, args.exclude, step=3))
    changed = sum(shots[0].at(x, y) != shots[1].at(x, y) for _, _, x, y in points)
    share = changed / len(points)
    if args.mode == "same":
        report.check(changed == 0, "no frame shown between the two screenshots",
                     f"{changed} of {len(points)} samples changed")
    else:
        report.check(share >= 0.01, "frames shown between the two screenshots",
                     f"{share:.1%} of {len(points)} samples changed")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=("fade", "same", "differ"))
    parser.add_argument("shot")
    parser.add_argument("rest", nargs="+", help="BMP1 BMP2 for fade, SHOT2 otherwise")
    parser.add_argument("--place", type=parse_box, required=True)
    parser.add_argument("--filtered", action="store_true")
    parser.add_argument("--exclude", type=parse_box, action="append", default=[])
    args = parser.parse_args()
    report = Report()
    try:
        if args.mode == "fade":
            if len(args.rest) != 2:
                parser.error("fade needs BMP1 BMP2")
            args.bmp1, args.bmp2 = args.rest
            check_fade(args, report)
        else:
            if len(args.rest) != 1:
                parser.error(f"{args.mode} needs a second screenshot")
            args.other = args.rest[0]
            check_compare(args, report)
    except (OSError, ValueError, struct.error) as error:
        report.check(False, "reading the screenshots and pictures", str(error))
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())

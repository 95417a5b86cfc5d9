#!/usr/bin/env python3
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

Screenshots are XWD files (`xwd -root`) or binary PPM; pictures are 24-bit BMP or PPM. Pixels
are compared at the program's 5-6-5 precision: keeping each channel's top bits undoes whatever
widening the screen applied, be it a shift, a repetition of the top bits or a rounding scale, so
only what the program drew is compared.

Prints one PASS or FAIL line per check and exits 1 if any failed. Only the standard library is
used, so CI needs nothing but python3.
"""
import argparse
from array import array
import functools
import re
import struct
import sys

PICTURE_WIDTH, PICTURE_HEIGHT = 640, 480
# Where the text "FPS:%d" is drawn from (10, 10), in picture pixels: drawn on top, never
# blended. Its figure differs from run to run and its font from platform to platform, so the
# picture checks leave out this box; eight cells of up to 12 pixels by 20 fit in it.
TEXT_BOX = (8, 8, 98, 22)  # x, y, width, height


class Image:
    """Pixels decoded on demand where only samples are looked at; `rgb` gives an area whole."""

    def __init__(self, width, height, pixel, row=None):
        self.width, self.height, self.pixel, self.row = width, height, pixel, row

    def at(self, x, y):
        return self.pixel(x, y)

    def rgb(self, box):
        """The area's pixels as bytes, 3 a pixel in red, green, blue, rows top first."""
        x, y, w, h = box
        if self.row is None:
            return bytes(c for py in range(y, y + h) for px in range(x, x + w) for c in self.at(px, py))
        return b"".join(self.row(py)[3 * x:3 * (x + w)] for py in range(y, y + h))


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

    # With each channel one whole byte of the word (as X servers keep 24-bit colour), a row is
    # taken apart by slicing.
    places = [s // 8 if order == "little" else size - 1 - s // 8 for m, s in masks]
    row = None
    if all(m >> s == 0xFF and s % 8 == 0 for m, s in masks):
        def row(y):
            start = offset + y * bytes_per_line
            line = data[start:start + width * size]
            out = bytearray(width * 3)
            for channel, place in enumerate(places):
                out[channel::3] = line[place::size]
            return bytes(out)

    return Image(width, height, pixel, row)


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

    def row(y):
        stored = rows - 1 - y if height > 0 else y
        start = pixel_offset + stored * stride
        line = data[start:start + width * 3]
        out = bytearray(width * 3)
        out[0::3], out[1::3], out[2::3] = line[2::3], line[1::3], line[0::3]
        return bytes(out)

    return Image(width, rows, pixel, row)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    space = rb"(?:\s|#[^\n]*\n)+"  # white space, and comments up to their line's end
    header = re.match(rb"P6" + space + rb"(\d+)" + space + rb"(\d+)" + space + rb"(\d+)\s", data)
    if not header or header.group(3) != b"255":
        raise ValueError(f"{path}: not a binary PPM with 8-bit channels")
    width, height = int(header.group(1)), int(header.group(2))
    offset = header.end()
    if len(data) < offset + width * height * 3:
        raise ValueError(f"{path}: the pixels end early")

    def pixel(x, y):
        start = offset + (y * width + x) * 3
        return tuple(data[start:start + 3])

    def row(y):
        return data[offset + y * width * 3:offset + (y + 1) * width * 3]

    return Image(width, height, pixel, row)


def read_picture(path):
    """A BMP, a PPM or an XWD file, told apart by their first bytes."""
    with open(path, "rb") as f:
        start = f.read(2)
    if start == b"BM":
        return read_bmp(path)
    if start == b"P6":
        return read_ppm(path)
    return read_xwd(path)


def fields(rgb):
    """The 5-6-5 fields a picture pixel has on the program's surfaces (GDI truncates)."""
    r, g, b = rgb
    return r >> 3, g >> 2, b >> 3


def widened(r5, g6, b5):
    """The 8-bit colour the screen shows a 5-6-5 pixel in."""
    return (r5 << 3 | r5 >> 2), (g6 << 2 | g6 >> 4), (b5 << 3 | b5 >> 2)


def blended(p1, p2, weight):
    return widened(*((a * weight + b * (32 - weight)) >> 5 for a, b in zip(p1, p2)))


# Whole pictures are compared at C speed with the pixels held as lanes of one large integer:
# each pixel's 5-6-5 fields sit in a 64-bit lane, red in bits 0-15, green in 16-31, blue in
# 32-47, with room above each field for a blend's products, so one multiplication blends every
# pixel and one XOR compares them. A lane with bit 48 set matches no other: it marks a pixel
# left out.
TOP_BITS = {bits: bytes(v >> (8 - bits) for v in range(256)) for bits in (5, 6)}
LEFT_OUT = 1 << 48


def lanes(rgb, left_out=()):
    """The 5-6-5 fields of RGB bytes as lanes; the pixels at the indices in left_out marked."""
    count = len(rgb) // 3
    wide = bytearray(8 * count)
    wide[0::8] = rgb[0::3].translate(TOP_BITS[5])
    wide[2::8] = rgb[1::3].translate(TOP_BITS[6])
    wide[4::8] = rgb[2::3].translate(TOP_BITS[5])
    for i in left_out:
        wide[8 * i + 6] = 1
    return int.from_bytes(wide, "little"), count


@functools.lru_cache(maxsize=None)
def lane_mask(count, lane):
    return int.from_bytes(lane.to_bytes(8, "little") * count, "little")


def lanes_blended(first, second, weight, count):
    """Picture 1's weight is `weight` 32nds, picture 2's the rest; each field rounds down."""
    mixed = (first * weight + second * (32 - weight)) >> 5
    return mixed & lane_mask(count, 0x1F << 32 | 0x3F << 16 | 0x1F)


def differing(a, b, count):
    """The lanes of a XOR b, one number a pixel: 0 where the two are the same."""
    return array("Q", (a ^ b).to_bytes(8 * count, "little"))


def matches(a, b, count):
    return differing(a, b, count).count(0)


def text_pixels():
    """The indices, in a 640x480 picture, of the pixels in the text's box."""
    tx, ty, tw, th = TEXT_BOX
    return [y * PICTURE_WIDTH + x for y in range(ty, ty + th) for x in range(tx, tx + tw)]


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


def is_red(rgb):
    """Ink of RGB(255, 0, 0) in any 16-bit layout, widened in any way."""
    r, g, b = rgb
    return r >= 180 and g <= 70 and b <= 70


def screen_point(place, px, py):
    """The screen pixel at the centre of picture pixel (px, py)."""
    x0, y0, w, h = place
    return x0 + int((px + 0.5) * w / PICTURE_WIDTH), y0 + int((py + 0.5) * h / PICTURE_HEIGHT)


def left_out(place, exclude):
    """The indices of the picture pixels the checks pass over: the text's and the excluded."""
    pixels = set(text_pixels())
    if exclude:
        pixels.update(py * PICTURE_WIDTH + px for py in range(PICTURE_HEIGHT) for px in range(PICTURE_WIDTH)
                      if any(inside(*screen_point(place, px, py), box) for box in exclude))
    return pixels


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
                                 for weight in range(32)), key=lambda pair: pair[1])
        if best >= required * len(row):
            matching_rows += 1
            weights.add(best_weight)
    report.check(matching_rows >= 0.9 * len(rows) and weights,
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

    exact = [matches(shown, lanes_blended(first, second, weight, count), count) for weight in range(32)]
    weight = max(range(32), key=lambda w: (exact[w], -w))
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
    for path, picture in zip((args.bmp1, args.bmp2), pictures):
        if (picture.width, picture.height) != (PICTURE_WIDTH, PICTURE_HEIGHT):
            report.check(False, "sample pictures", f"{path} is {picture.width}x{picture.height}")
            return
    weight = check_exact_fade(shot, pictures, args, report) if args.exact else None
    if not args.exact:
        check_sampled_fade(shot, pictures, args, report)

    tx, ty, tw, th = TEXT_BOX
    box = [(px, py) for py in range(ty, ty + th) for px in range(tx, tx + tw)]
    red = sum(is_red(shot.at(*screen_point(args.place, px, py))) for px, py in box)
    red_in_pictures = sum(is_red(picture.at(px, py)) for picture in pictures for px, py in box)
    report.check(red_in_pictures == 0, "the pictures have no red in the text's box, so red there is the text",
                 f"{red_in_pictures} red pixels in the pictures")
    report.check(red >= 40, "red text in the top-left corner", f"{red} red pixels in the text's box")

    border = [shot.at(x, y) for y in range(0, shot.height, 3) for x in range(0, shot.width, 7)
              if not inside(x, y, args.place) and not any(inside(x, y, box) for box in args.exclude)]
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
    first = read_picture(args.shot)
    points = list(samples(args.place, args.exclude, step=3))
    changed = max(sum(first.at(x, y) != later.at(x, y) for _, _, x, y in points)
                  for later in map(read_picture, args.others))
    share = changed / len(points)
    if args.mode == "same":
        report.check(changed == 0, "no frame shown between the two screenshots",
                     f"{changed} of {len(points)} samples changed")
    else:
        report.check(share >= 0.01, "frames shown between the two screenshots",
                     f"{share:.1%} of {len(points)} samples changed")


# The ways a screen may widen a field of `bits` bits to an 8-bit channel.
WIDENINGS = (
    ("repeating the top bits", lambda v, bits: (v << (8 - bits)) | (v >> (2 * bits - 8))),
    ("scaling to 0..255 with rounding", lambda v, bits: (v * 255 + ((1 << bits) - 1) // 2) // ((1 << bits) - 1)),
    ("shifting alone", lambda v, bits: v << (8 - bits)),
)


def same_rgb(a, b, passed_over):
    """How many pixels of the two RGB byte strings are the same, leaving out those passed over."""
    count = len(a) // 3

    def packed(rgb):
        wide = bytearray(4 * count)
        wide[0::4], wide[1::4], wide[2::4] = rgb[0::3], rgb[1::3], rgb[2::3]
        return int.from_bytes(wide, "little")

    words = array("I", (packed(a) ^ packed(b)).to_bytes(4 * count, "little"))
    assert words.itemsize == 4
    for i in passed_over:
        words[i] = 1
    return words.count(0)


def widening(rgb, passed_over):
    """How the screen widened 5-6-5 fields to 8-bit channels, told from its pixels."""
    total = len(rgb) // 3 - len(passed_over)
    text = ""
    for name, widen in WIDENINGS:
        tables = [bytes(widen(v >> (8 - bits), bits) for v in range(256)) for bits in (5, 6, 5)]
        expected = bytearray(len(rgb))
        for channel, table in enumerate(tables):
            expected[channel::3] = rgb[channel::3].translate(table)
        same = same_rgb(rgb, expected, passed_over)
        if same == total:
            return name
        text += f"{', ' if text else 'none of the known ways; '}{name}: {same}"
    return f"{text} of {total} pixels"


def check_frame(args, report):
    what = "the screen shows the in-memory screen's frame, pixel for pixel"
    shot, frame = read_picture(args.shot), read_picture(args.other)
    if not at_own_size(args, report, what):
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
            with open(args.diff, "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (PICTURE_WIDTH, PICTURE_HEIGHT) + bytes(picture))
        except OSError as error:
            report.check(False, "writing " + args.diff, str(error))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=("fade", "same", "differ", "frame"))
    parser.add_argument("shot")
    parser.add_argument("rest", nargs="+",
                        help="BMP1 BMP2 for fade, FRAME for frame, SHOT2 for same, SHOT2 [SHOT3] for differ")
    parser.add_argument("--place", type=parse_box, required=True)
    parser.add_argument("--filtered", action="store_true")
    parser.add_argument("--exact", action="store_true", help="fade: every pixel exact, at the picture's own size")
    parser.add_argument("--exclude", type=parse_box, action="append", default=[])
    parser.add_argument("--diff", help="frame: where to write a picture of the differences")
    args = parser.parse_args()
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
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())

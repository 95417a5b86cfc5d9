"""The blend oracle: what the program's 16-bit cross-fade makes of two pictures at a weight, and
how a screen shows those 16-bit pixels.

Pixels are compared at the program's 5-6-5 precision: keeping each channel's top bits undoes
whatever widening the screen applied, be it a shift, a repetition of the top bits or a rounding
scale, so only what the program drew is compared."""
from array import array
import functools

PICTURE_WIDTH, PICTURE_HEIGHT = 640, 480
WEIGHTS = 32  # picture 1's share runs from 0 to 31 32nds


def fields(rgb):
    """The 5-6-5 fields a picture pixel has on the program's surfaces (GDI truncates)."""
    r, g, b = rgb
    return r >> 3, g >> 2, b >> 3


def widened(r5, g6, b5):
    """The 8-bit colour the screen shows a 5-6-5 pixel in."""
    return (r5 << 3 | r5 >> 2), (g6 << 2 | g6 >> 4), (b5 << 3 | b5 >> 2)


def blended(p1, p2, weight):
    """The colour shown for fields p1 of picture 1 and p2 of picture 2 at `weight` 32nds."""
    return widened(*((a * weight + b * (WEIGHTS - weight)) >> 5 for a, b in zip(p1, p2)))


def distance(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


# Whole pictures are compared at C speed with the pixels held as lanes of one large integer:
# each pixel's 5-6-5 fields sit in a 64-bit lane, red in bits 0-15, green in 16-31, blue in
# 32-47, with room above each field for a blend's products, so one multiplication blends every
# pixel and one XOR compares them. A lane with bit 48 set matches no other: it marks a pixel
# left out.
TOP_BITS = {bits: bytes(v >> (8 - bits) for v in range(256)) for bits in (5, 6)}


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
    mixed = (first * weight + second * (WEIGHTS - weight)) >> 5
    return mixed & lane_mask(count, 0x1F << 32 | 0x3F << 16 | 0x1F)


def differing(a, b, count):
    """The lanes of a XOR b, one number a pixel: 0 where the two are the same."""
    return array("Q", (a ^ b).to_bytes(8 * count, "little"))


def matches(a, b, count):
    return differing(a, b, count).count(0)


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

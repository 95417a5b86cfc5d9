"""Where the 640x480 picture sits on a screen: a box X,Y,W,H it is scaled into, and the boxes a
check passes over."""
import argparse

from .blend import PICTURE_HEIGHT, PICTURE_WIDTH
from .text_box import TEXT_BOX, text_pixels


def parse_box(text):
    try:
        values = tuple(int(v) for v in text.split(","))
    except ValueError:
        values = ()
    if len(values) != 4:
        raise argparse.ArgumentTypeError(f"expected X,Y,W,H, not {text!r}")
    return values


def inside(x, y, box):
    bx, by, bw, bh = box
    return bx <= x < bx + bw and by <= y < by + bh


def screen_point(place, px, py):
    """The screen pixel at the centre of picture pixel (px, py)."""
    x0, y0, w, h = place
    return x0 + int((px + 0.5) * w / PICTURE_WIDTH), y0 + int((py + 0.5) * h / PICTURE_HEIGHT)


def samples(place, exclude, step=5):
    """Picture pixels and the screen pixels that show them, away from the text and exclusions.

    With integer scaling a picture pixel covers a block of screen pixels; its centre is taken.
    With a filter the centre of the picture pixel's footprint is taken, where the filter gives
    mostly that pixel (edges between very different pixels still differ, which the thresholds
    allow for)."""
    for py in range(2, PICTURE_HEIGHT - 2, step):
        for px in range(2, PICTURE_WIDTH - 2, step):
            if inside(px, py, TEXT_BOX):
                continue
            x, y = screen_point(place, px, py)
            if any(inside(x, y, box) for box in exclude):
                continue
            yield px, py, x, y


def left_out(place, exclude):
    """The indices of the picture pixels the checks pass over: the text's and the excluded."""
    pixels = set(text_pixels())
    if exclude:
        pixels.update(py * PICTURE_WIDTH + px for py in range(PICTURE_HEIGHT) for px in range(PICTURE_WIDTH)
                      if any(inside(*screen_point(place, px, py), box) for box in exclude))
    return pixels

"""The desktop run's looks at its screenshots (sdl-desktop.sh): a PrintScreen PNG read back as one
frame, a notice's band over the picture, and the weights one frame fits.

  screenshot_check.py png-as-xwd PNG XWD
      PNG is 640x480 8-bit RGB, every colour a 5-6-5 one widened as the window widens it; it is
      written out as XWD so that the fade check can look at it. Otherwise the error goes to
      standard error and the exit status is 1.
  screenshot_check.py notice-rows SHOT X,Y,W,H
      Prints how many rows of the place hold a run of 200 pixels in the colour of a notice's
      dark band (24,24,24): a band over the picture has a dozen or more, a picture alone none.
  screenshot_check.py one-weight SHOT BMP1 BMP2
      Prints the weights at which every sampled pixel of a 640x480 shot, away from the frame
      rate's text, is exactly the program's blend of the pictures ("none" for none): one weight
      for a single frame.
"""
import argparse
import struct
import sys

from .blend import WEIGHTS, blended, fields, widened
from .pictures import read_picture, write_xwd
from .place import inside, parse_box
from .text_box import TEXT_BOX

NOTICE_BAND = (24, 24, 24)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_as_xwd(png, xwd):
    """None once written, else why not."""
    with open(png, "rb") as f:
        start = f.read(29)
    if start[:8] != PNG_SIGNATURE:
        return f"{png}: not a PNG file"
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", start[16:29])
    if (width, height) != (640, 480) or depth != 8 or colour != 2 or interlace != 0:
        return (f"{png}: {width}x{height}, depth {depth}, colour type {colour}, interlace {interlace}; "
                "not 640x480 8-bit RGB")
    rgb = read_picture(png).rgb((0, 0, width, height))
    wrong = sum(widened(*fields(rgb[i:i + 3])) != tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3))
    if wrong:
        return f"{png}: {wrong} pixels are not 5-6-5 colours widened"
    write_xwd(xwd, width, height, rgb)
    return None


def notice_rows(shot, place):
    x0, y0, w, h = place
    rows = 0
    for y in range(y0, y0 + h):
        run = longest = 0
        for x in range(x0, x0 + w):
            run = run + 1 if shot.at(x, y) == NOTICE_BAND else 0
            longest = max(longest, run)
        rows += longest >= 200
    return rows


def one_weight(shot, first, second):
    """The weights every third pixel of every third row fits exactly, away from the text."""
    weights = set(range(WEIGHTS))
    for y in range(0, 480, 3):
        for x in range(0, 640, 3):
            if not inside(x, y, TEXT_BOX):
                p1, p2 = fields(first.at(x, y)), fields(second.at(x, y))
                weights = {w for w in weights if blended(p1, p2, w) == shot.at(x, y)}
    return sorted(weights)


def main(name, argv):
    try:
        if name == "png-as-xwd" and len(argv) == 2:
            message = png_as_xwd(*argv)
            if message:
                print(message, file=sys.stderr)
                return 1
            return 0
        if name == "notice-rows" and len(argv) == 2:
            print(notice_rows(read_picture(argv[0]), parse_box(argv[1])))
            return 0
        if name == "one-weight" and len(argv) == 3:
            print(", ".join(map(str, one_weight(*map(read_picture, argv)))) or "none")
            return 0
    except (OSError, ValueError, struct.error, argparse.ArgumentTypeError) as error:
        print(error, file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2

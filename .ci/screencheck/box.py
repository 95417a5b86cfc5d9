"""The failure box's looks at its screenshots (sdl-box.sh), and the close request sent to it.

  screenshot_check.py measure-box SHOT CROP.png [WHOLE.png]
      Finds the box on a screenshot and writes it as PNG (and the whole screen, when asked);
      prints "BOX x y w h", "BUTTON x y w h" (the OK button, by its blue frame) and "DARK n of m"
      (how many samples outside the box are black); "BOX none" alone when there is no box.
  screenshot_check.py close-request WINDOW
      Asks the X window to close as a window manager does when its close button is clicked
      (needs python3-xlib).
"""
import struct
import sys

from .pictures import read_picture, write_png


def bounds(image, test, step=2):
    """The smallest box holding every pixel that passes the test, found on a grid of `step` and
    then widened a pixel at a time to its exact edges; None without any."""
    w, h = image.width, image.height
    xs, ys = [], []
    for y in range(0, h, step):
        for x in range(0, w, step):
            if test(image.at(x, y)):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    while x0 > 0 and any(test(image.at(x0 - 1, y)) for y in range(y0, y1 + 1, step)):
        x0 -= 1
    while x1 < w - 1 and any(test(image.at(x1 + 1, y)) for y in range(y0, y1 + 1, step)):
        x1 += 1
    while y0 > 0 and any(test(image.at(x, y0 - 1)) for x in range(x0, x1 + 1, step)):
        y0 -= 1
    while y1 < h - 1 and any(test(image.at(x, y1 + 1)) for x in range(x0, x1 + 1, step)):
        y1 += 1
    return x0, y0, x1 - x0 + 1, y1 - y0 + 1


def measure_box(image, crop_path, whole_path=None):
    """The lines measure-box prints; the box and the screen are written as PNG on the way."""
    box = bounds(image, lambda p: sum(p) > 60, step=4)
    if box is None:
        return ["BOX none"]
    bx, by, bw, bh = box
    lines = ["BOX %d %d %d %d" % box]
    button = bounds(image, lambda p: p[2] > 160 and p[0] < 60 and 80 < p[1] < 150)
    lines.append("BUTTON %d %d %d %d" % button if button else "BUTTON none")
    outside = [(x, y) for y in range(0, image.height, 16) for x in range(0, image.width, 16)
               if not (bx - 2 <= x < bx + bw + 2 and by - 2 <= y < by + bh + 2)]
    dark = sum(1 for x, y in outside if sum(image.at(x, y)) <= 30)
    lines.append("DARK %d of %d" % (dark, len(outside)))
    write_png(crop_path, bw, bh, image.rgb(box))
    if whole_path:
        write_png(whole_path, image.width, image.height, image.rgb((0, 0, image.width, image.height)))
    return lines


def close_request(window):
    from Xlib import X, display, protocol  # only here: the other checks need nothing installed

    connection = display.Display()
    target = connection.create_resource_object("window", window)
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    request = protocol.event.ClientMessage(window=target, client_type=connection.intern_atom("WM_PROTOCOLS"),
                                           data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    target.send_event(request, event_mask=X.NoEventMask)
    connection.flush()


def main(name, argv):
    try:
        if name == "measure-box" and len(argv) in (2, 3):
            for line in measure_box(read_picture(argv[0]), *argv[1:]):
                print(line)
            return 0
        if name == "close-request" and len(argv) == 1:
            close_request(int(argv[0]))
            return 0
    except (OSError, ValueError, struct.error) as error:
        print(error, file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2

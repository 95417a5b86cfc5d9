"""The frame rate's text, "FPS:%d" drawn in red from (10, 10) of the picture, on top of the
fade and never blended. Its figure differs from run to run and its font from platform to
platform, so the picture checks leave its box out and only look for red ink in it."""
from .blend import PICTURE_WIDTH

# Eight cells of up to 12 pixels by 20 fit in it.
TEXT_BOX = (8, 8, 98, 22)  # x, y, width, height in picture pixels
RED_NEEDED = 40  # red pixels in the box: a few strokes of the text, whatever the font


def text_pixels():
    """The indices, in a 640x480 picture, of the pixels in the text's box."""
    tx, ty, tw, th = TEXT_BOX
    return [y * PICTURE_WIDTH + x for y in range(ty, ty + th) for x in range(tx, tx + tw)]


def is_red(rgb):
    """Ink of RGB(255, 0, 0) in any 16-bit layout, widened in any way."""
    r, g, b = rgb
    return r >= 180 and g <= 70 and b <= 70


def check_text(shot, pictures, screen_point, report):
    """Red text in the box, where neither picture has red of its own; `screen_point` maps a
    picture pixel to the screen pixel that shows it."""
    tx, ty, tw, th = TEXT_BOX
    box = [(px, py) for py in range(ty, ty + th) for px in range(tx, tx + tw)]
    red = sum(is_red(shot.at(*screen_point(px, py))) for px, py in box)
    red_in_pictures = sum(is_red(picture.at(px, py)) for picture in pictures for px, py in box)
    report.check(red_in_pictures == 0, "the pictures have no red in the text's box, so red there is the text",
                 f"{red_in_pictures} red pixels in the pictures")
    report.check(red >= RED_NEEDED, "red text in the top-left corner", f"{red} red pixels in the text's box")

"""The failure box's measures, on a synthetic screen: a grey box with a blue-framed button on a
black screen is found where it is, centred or not, and a screen without a box has none."""
from pathlib import Path

from synthetic import Pictures

from screencheck import box
from screencheck.pictures import packed_rgb, read_picture

SCREEN = (400, 300)
BOX = (100, 80, 200, 120)
BUTTON = (250, 170, 40, 20)


def screen(*boxes):
    """A black screen with each (x, y, w, h, colour) filled in, in order."""
    width, height = SCREEN
    rgb = bytearray(width * height * 3)
    for x, y, w, h, colour in boxes:
        for row in range(y, y + h):
            rgb[3 * (row * width + x):3 * (row * width + x + w)] = bytes(colour) * w
    return packed_rgb(width, height, bytes(rgb))


class MeasureBox(Pictures):
    def test_the_box_and_its_button_are_found_and_written(self):
        shown = screen((*BOX, (200, 200, 200)), (*BUTTON, (30, 110, 200)), (*BUTTON[:2], 38, 18, (230, 230, 230)))
        crop, whole = str(self.folder / "crop.png"), str(self.folder / "whole.png")
        lines = box.measure_box(shown, crop, whole)
        self.assertEqual(lines[:2], ["BOX 100 80 200 120", "BUTTON 250 170 40 20"])
        dark, _, of = lines[2].split()[1:]
        self.assertEqual(dark, of)
        self.assertEqual(read_picture(crop).rgb((0, 0, 200, 120)), shown.rgb(BOX))
        self.assertEqual(read_picture(whole).rgb((0, 0, *SCREEN)), shown.rgb((0, 0, *SCREEN)))

    def test_light_outside_the_box_and_no_box_are_told(self):
        lit = screen((*BOX, (200, 200, 200)), (0, 0, 400, 300, (12, 12, 12)), (*BOX, (200, 200, 200)))
        dark, _, of = box.measure_box(lit, str(self.folder / "crop.png"))[2].split()[1:]
        self.assertNotEqual(dark, of)
        self.assertEqual(box.measure_box(screen(), str(self.folder / "none.png")), ["BOX none"])
        self.assertFalse(Path(self.folder / "none.png").exists())

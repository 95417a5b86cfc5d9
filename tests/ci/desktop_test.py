"""The desktop run's looks at its screenshots, on synthetic pictures: a PrintScreen PNG of one
frame is turned into XWD and one of anything else refused, a notice's band is counted, and a
single frame fits one weight where a torn one fits none."""
from pathlib import Path

from synthetic import HEIGHT, WIDTH, Pictures, blend, with_text

from screencheck import desktop
from screencheck.pictures import packed_rgb, read_picture, write_png

FRAME = with_text(blend(11))


class Desktop(Pictures):
    def png(self, name, width, height, rgb):
        path = str(self.folder / name)
        write_png(path, width, height, rgb)
        return path

    def test_a_png_of_one_frame_becomes_xwd_and_others_are_refused(self):
        xwd = str(self.folder / "shot.xwd")
        self.assertIsNone(desktop.png_as_xwd(self.png("right.png", WIDTH, HEIGHT, FRAME), xwd))
        self.assertEqual(read_picture(xwd).rgb((0, 0, WIDTH, HEIGHT)), FRAME)
        not_widened = bytearray(FRAME)
        not_widened[0] ^= 1  # the same 5-bit red, its low bits no longer its top bits repeated
        cases = [
            ("not a PNG", Path(self.bmp1), "not a PNG file"),
            ("of another size", self.png("small.png", 320, 240, FRAME[:320 * 240 * 3]), "not 640x480 8-bit RGB"),
            ("a colour no 5-6-5 one widens to", self.png("wrong.png", WIDTH, HEIGHT, bytes(not_widened)),
             "1 pixels are not 5-6-5 colours widened"),
        ]
        for what, png, message in cases:
            with self.subTest(what):
                self.assertIn(message, desktop.png_as_xwd(str(png), xwd))

    def test_a_notice_band_is_counted_and_a_picture_alone_has_none(self):
        band = bytearray(FRAME)
        for y in range(400, 412):
            band[3 * (y * WIDTH + 100):3 * (y * WIDTH + 400)] = bytes((24, 24, 24)) * 300
        place = (0, 0, WIDTH, HEIGHT)
        self.assertEqual(desktop.notice_rows(packed_rgb(WIDTH, HEIGHT, bytes(band)), place), 12)
        self.assertEqual(desktop.notice_rows(packed_rgb(WIDTH, HEIGHT, FRAME), place), 0)

    def test_one_frame_fits_one_weight_and_a_torn_one_none(self):
        pictures = [read_picture(self.bmp1), read_picture(self.bmp2)]
        torn = FRAME[:3 * WIDTH * 240] + blend(20)[3 * WIDTH * 240:]
        self.assertEqual(desktop.one_weight(packed_rgb(WIDTH, HEIGHT, FRAME), *pictures), [11])
        self.assertEqual(desktop.one_weight(packed_rgb(WIDTH, HEIGHT, torn), *pictures), [])

    def test_the_command_prints_as_the_script_reads_it(self):
        shot = self.write("shot.ppm", WIDTH, HEIGHT, FRAME)
        status, output = self.run_command(lambda argv: desktop.main("one-weight", argv), shot, self.bmp1, self.bmp2)
        self.assertEqual((status, output), (0, "11\n"))

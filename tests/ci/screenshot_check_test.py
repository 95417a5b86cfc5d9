"""The screenshot checker, run as the CI scripts run it, on synthetic screens: a right frame
passes, and each way a screen can be wrong fails the check that is about it."""
import unittest

from synthetic import HEIGHT, WIDTH, Pictures, blend, failed_checks, screen, with_text

from screencheck import screenshots
from screencheck.pictures import read_picture

# A letterboxed screen with the picture at twice its size, as a window 1280x960 shows it.
SCREEN = (1400, 1000)
PLACE = (60, 20, 1280, 960)
PLACE_TEXT = ",".join(map(str, PLACE))
FRAME = with_text(blend(11))


class Fade(Pictures):
    def check(self, shot, *options):
        path = self.write("shot.ppm", *shot)
        return self.run_command(screenshots.main, "fade", path, self.bmp1, self.bmp2, *options)

    def test_a_right_frame_passes(self):
        cases = [
            ("scaled twice, sampled", (*SCREEN, screen(FRAME, SCREEN, PLACE[:2], PLACE[2:])), ("--place", PLACE_TEXT),
             "PASS: the picture area shows the cross-fade"),
            # The exact check names the weight it found, for the comparison with the frame.
            ("at its own size, exactly", (WIDTH, HEIGHT, FRAME), ("--place", "0,0,640,480", "--exact"), "weight 11\n"),
        ]
        for what, shot, options, shown in cases:
            with self.subTest(what):
                status, output = self.check(shot, *options)
                self.assertEqual(failed_checks(output), [], output)
                self.assertEqual(status, 0, output)
                self.assertIn(shown, output)

    def test_a_wrong_screen_fails_the_check_about_it(self):
        shifted_right = screen(FRAME, SCREEN, (PLACE[0] + 1, PLACE[1]), PLACE[2:])
        shifted_down = screen(FRAME, SCREEN, (PLACE[0], PLACE[1] + 1), PLACE[2:])
        unscaled = screen(FRAME, SCREEN, PLACE[:2])
        wrongly_scaled = screen(FRAME, SCREEN, PLACE[:2], (960, 720))
        stretched = screen(FRAME, SCREEN, PLACE[:2], (1280, 480))
        own_size = ("--place", "0,0,640,480", "--exact")
        cases = [
            # what, the screen, the options, words of the check that must fail
            ("a weight between two of the program's steps", (WIDTH, HEIGHT, with_text(blend(23, 64))), own_size,
             "at one weight"),
            ("a blend that rounds instead of truncating", (WIDTH, HEIGHT, with_text(blend(11, rounding=16))),
             own_size, "at one weight"),
            ("shifted by a pixel at its own size", (WIDTH, HEIGHT, screen(FRAME, (WIDTH, HEIGHT), (1, 0))), own_size,
             "at one weight"),
            ("shifted right by a screen pixel", (*SCREEN, shifted_right), ("--place", PLACE_TEXT),
             "black around the picture"),
            ("shifted down by a screen pixel", (*SCREEN, shifted_down), ("--place", PLACE_TEXT),
             "black around the picture"),
            ("shown at its own size where it should fill the place", (*SCREEN, unscaled), ("--place", PLACE_TEXT),
             "cross-fade"),
            ("scaled one and a half times", (*SCREEN, wrongly_scaled), ("--place", PLACE_TEXT), "cross-fade"),
            ("scaled twice across, once down", (*SCREEN, stretched), ("--place", PLACE_TEXT), "cross-fade"),
            ("scaled where the exact check wants its own size", (*SCREEN, screen(FRAME, SCREEN, PLACE[:2], PLACE[2:])),
             ("--place", PLACE_TEXT, "--exact"), "must be shown at 640x480"),
            ("no frame rate text", (*SCREEN, screen(blend(11), SCREEN, PLACE[:2], PLACE[2:])),
             ("--place", PLACE_TEXT), "red text"),
            ("no frame rate text, exactly", (WIDTH, HEIGHT, blend(11)), own_size, "red text"),
            ("picture 1 alone", (WIDTH, HEIGHT, with_text(blend(32))), own_size, "neither picture alone"),
            ("a place off the screen", (WIDTH, HEIGHT, FRAME), ("--place", "1,0,640,480", "--exact"),
             "lies on the screen"),
        ]
        for what, shot, options, failing in cases:
            with self.subTest(what):
                status, output = self.check(shot, *options)
                self.assertEqual(status, 1, output)
                self.assertTrue(any(failing in line for line in failed_checks(output)), output)

    def test_unreadable_pictures_fail_with_the_reason(self):
        cut = self.folder / "cut.ppm"
        cut.write_bytes(b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + FRAME[:1000])
        (self.folder / "text.txt").write_text("not a picture\n")
        for shot in (cut, self.folder / "text.txt", self.folder / "missing.xwd"):
            with self.subTest(str(shot)):
                status, output = self.run_command(screenshots.main, "fade", shot, self.bmp1, self.bmp2,
                                                  "--place", "0,0,640,480")
                self.assertEqual(status, 1, output)
                self.assertIn("FAIL: reading the screenshots and pictures", output)

    def test_a_wrong_command_line_is_refused(self):
        shot = self.write("shot.ppm", WIDTH, HEIGHT, FRAME)
        for argv in (["fade", shot, self.bmp1, "--place", PLACE_TEXT], ["fade", shot, self.bmp1, self.bmp2],
                     ["fade", shot, self.bmp1, self.bmp2, "--place", "1,2,3"],
                     ["same", shot, shot, shot, "--place", PLACE_TEXT]):
            with self.subTest(" ".join(argv)):
                status, output = self.run_command(screenshots.main, *argv)
                self.assertEqual(status, 2, output)


class Compare(Pictures):
    def test_same_and_differ_tell_whether_a_frame_was_shown(self):
        at = {weight: self.write(f"at-{weight}.ppm", *SCREEN, screen(with_text(blend(weight)), SCREEN, PLACE[:2],
                                                                         PLACE[2:]))
              for weight in (11, 12)}
        cases = [
            ("same", [at[11], at[11]], 0),
            ("same", [at[11], at[12]], 1),
            ("differ", [at[11], at[12]], 0),
            ("differ", [at[11], at[11]], 1),
            # The third shot counts when the first two caught the fade at the same weight.
            ("differ", [at[11], at[11], at[12]], 0),
        ]
        for mode, shots, expected in cases:
            with self.subTest(f"{mode} {shots}"):
                status, output = self.run_command(screenshots.main, mode, *shots, "--place", PLACE_TEXT)
                self.assertEqual(status, expected, output)

    def test_changes_in_an_excluded_box_are_not_counted(self):
        first = screen(FRAME, SCREEN, PLACE[:2], PLACE[2:])
        second = bytearray(first)
        for y in range(490, 510):  # a clock's window over the picture, its hands moving
            second[3 * (y * SCREEN[0] + 690):3 * (y * SCREEN[0] + 710)] = bytes(60)
        shots = [self.write("first.ppm", *SCREEN, first), self.write("second.ppm", *SCREEN, second)]
        status, output = self.run_command(screenshots.main, "same", *shots, "--place", PLACE_TEXT,
                                          "--exclude", "690,490,20,20")
        self.assertEqual(status, 0, output)


class Frame(Pictures):
    def test_the_screen_must_show_the_frame_pixel_for_pixel(self):
        frame = self.write("frame.ppm", WIDTH, HEIGHT, FRAME)
        shifted_alone = bytearray(FRAME)
        for channel, kept in enumerate((0xF8, 0xFC, 0xF8)):
            shifted_alone[channel::3] = FRAME[channel::3].translate(bytes(v & kept for v in range(256)))
        cases = [
            ("the frame", FRAME, 0),
            # The same 5-6-5 pixels widened another way are the same frame.
            ("the frame widened by shifting alone", shifted_alone, 0),
            ("the frame at the next weight", with_text(blend(12)), 1),
            ("the frame shifted by a pixel", screen(FRAME, (WIDTH, HEIGHT), (0, 1)), 1),
        ]
        for what, shown, expected in cases:
            with self.subTest(what):
                shot = self.write("shot.ppm", WIDTH, HEIGHT, shown)
                status, output = self.run_command(screenshots.main, "frame", shot, frame, "--place", "0,0,640,480")
                self.assertEqual(status, expected, output)

    def test_a_wrong_pixel_is_named_and_shown_in_the_difference(self):
        frame = self.write("frame.ppm", WIDTH, HEIGHT, FRAME)
        wrong = bytearray(FRAME)
        wrong[3 * (300 * WIDTH + 200)] ^= 0x80
        shot = self.write("shot.ppm", WIDTH, HEIGHT, wrong)
        diff = self.folder / "diff.ppm"
        status, output = self.run_command(screenshots.main, "frame", shot, frame, "--place", "0,0,640,480",
                                          "--diff", diff)
        self.assertEqual(status, 1, output)
        self.assertIn("1 of", output)
        self.assertIn("first at (200, 300)", output)
        self.assertEqual(read_picture(str(diff)).at(200, 300), (255, 255, 255))


if __name__ == "__main__":
    unittest.main()

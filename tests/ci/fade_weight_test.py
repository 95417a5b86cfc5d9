"""The fade weigher, which tells the weight a screenshot shows and judges the pace of a series."""
import unittest

from synthetic import HEIGHT, WIDTH, Pictures, blend, failed_checks, noise, screen, with_text

from screencheck import weight
from screencheck.pictures import read_picture

OWN_SIZE = "0,0,640,480"


def weight_at(refresh):
    """The weight the program shows at a refresh: up from 0 to 31, then down, each end twice."""
    step = refresh % 64
    return step if step < 32 else 63 - step


class Weigh(Pictures):
    def test_the_weight_shown_is_found(self):
        place = (60, 20, 1280, 960)
        weigher = weight.Weigher(self.bmp1, self.bmp2, place)
        for shown in (0, 7, 31):
            with self.subTest(shown):
                shot = self.write("shot.ppm", 1400, 1000, screen(with_text(blend(shown)), (1400, 1000), place[:2],
                                                                  place[2:]))
                self.assertEqual(weigher.weigh(shot), (shown, 1.0))

    def test_noise_matches_no_weight(self):
        weigher = weight.Weigher(self.bmp1, self.bmp2, (0, 0, WIDTH, HEIGHT))
        _, share = weigher.weigh(self.write("noise.ppm", WIDTH, HEIGHT, noise(3)))
        self.assertLess(share, weight.MATCHED)


class Pacing(Pictures):
    """Screenshots listed with their times, as the SDL run takes them: one every other refresh
    at 60 Hz for a little over two cycles."""

    def setUp(self):
        super().setUp()
        self.frames = [self.write(f"weight-{w}.ppm", WIDTH, HEIGHT, with_text(blend(w))) for w in range(32)]

    def pace(self, shots, *options):
        listing = self.folder / "shots.list"
        listing.write_text("".join(f"{i / 30:.4f} {i / 30 + 0.002:.4f} {path}\n" for i, path in enumerate(shots)))
        return self.run_command(weight.main, "pacing", listing, self.bmp1, self.bmp2, "--place", OWN_SIZE, *options)

    def test_one_step_a_refresh_passes(self):
        status, output = self.pace([self.frames[weight_at(2 * i)] for i in range(70)])
        self.assertEqual(failed_checks(output), [], output)
        self.assertEqual(status, 0, output)

    def test_a_wrong_pace_fails_the_check_about_it(self):
        steady = [self.frames[weight_at(2 * i)] for i in range(70)]
        with_noise = list(steady)
        with_noise[20] = self.write("noise.ppm", WIDTH, HEIGHT, noise(3))
        cases = [
            ("four steps a refresh", [self.frames[weight_at(8 * i)] for i in range(70)], "no more steps"),
            ("a shot showing no weight", with_noise, "each screenshot shows the fade at one weight"),
            ("stuck short of the ends", [self.frames[8 + weight_at(2 * i) // 2] for i in range(70)], "both ends"),
            ("fewer than three shots", steady[:2], "only 2 screenshots"),
        ]
        for what, shots, failing in cases:
            with self.subTest(what):
                status, output = self.pace(shots)
                self.assertEqual(status, 1, output)
                self.assertTrue(any(failing in line for line in failed_checks(output)), output)

    def test_fast_only_measures(self):
        status, output = self.pace([self.frames[weight_at(8 * i)] for i in range(70)], "--expect", "fast")
        self.assertEqual(status, 0, output)
        self.assertIn("69 of 69 moves between two screenshots went further than 60 Hz allows", output)

    def test_a_wrong_list_fails_with_the_reason(self):
        listing = self.folder / "shots.list"
        listing.write_text("0.0 0.1\n")
        status, output = self.run_command(weight.main, "pacing", listing, self.bmp1, self.bmp2, "--place", OWN_SIZE)
        self.assertEqual(status, 1, output)
        self.assertIn("line 1: not BEFORE AFTER FILE", output)


class Crop(Pictures):
    def test_the_part_is_written_as_a_png(self):
        frame = with_text(blend(5))
        shot = self.write("shot.ppm", WIDTH, HEIGHT, frame)
        png = self.folder / "part.png"
        self.assertEqual(self.run_command(weight.main, "crop", shot, "600,470,100,100", png)[0], 0)
        part = read_picture(str(png))
        self.assertEqual((part.width, part.height), (40, 10), "cut at the screen's edge")
        self.assertEqual(part.at(0, 0), tuple(frame[3 * (470 * WIDTH + 600):3 * (470 * WIDTH + 600) + 3]))

    def test_a_part_off_the_screen_is_refused(self):
        shot = self.write("shot.ppm", WIDTH, HEIGHT, blend(5))
        status, output = self.run_command(weight.main, "crop", shot, "640,0,10,10", self.folder / "part.png")
        self.assertEqual(status, 1, output)
        self.assertFalse((self.folder / "part.png").exists())


if __name__ == "__main__":
    unittest.main()

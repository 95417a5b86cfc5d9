"""The readers of screenshots and pictures, on small files made here byte by byte as `xwd`, a BMP
writer and a PNG encoder that filters its rows lay them out."""
import struct
import unittest
import zlib

from synthetic import Pictures

from screencheck.pictures import read_picture, write_png, write_ppm

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Three pixels across, two down: a row of 9 bytes, which BMP pads to 12 and PNG filters.
WIDTH, HEIGHT = 3, 2
PIXELS = [[(255, 0, 0), (0, 255, 0), (0, 0, 255)],
          [(1, 2, 3), (200, 100, 50), (255, 255, 255)]]
RGB = bytes(c for row in PIXELS for pixel in row for c in pixel)


def xwd(byte_order, bits=32):
    """TrueColor ZPixmap of 32- or 24-bit pixels, red in bits 16-23, as an X server writes it, in
    either byte order."""
    order = "little" if byte_order == 0 else "big"
    size = bits // 8
    header = struct.pack(">25I", 100, 7, 2, 24, WIDTH, HEIGHT, 0, byte_order, 32, byte_order, 32, bits,
                         WIDTH * size + 4, 4, 0xFF0000, 0xFF00, 0xFF, 8, 256, 0, WIDTH, HEIGHT, 0, 0, 0)
    # Each line carries a padding word, which the reader must step over by bytes_per_line.
    lines = [b"".join((r << 16 | g << 8 | b).to_bytes(size, order) for r, g, b in row) + b"\xee" * 4
             for row in PIXELS]
    return header + b"".join(lines)


def bmp(top_down):
    stride = (WIDTH * 3 + 3) & ~3
    rows = [b"".join(bytes((b, g, r)) for r, g, b in row).ljust(stride, b"\0") for row in PIXELS]
    pixels = b"".join(rows if top_down else rows[::-1])
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, -HEIGHT if top_down else HEIGHT, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


def png_filtered(kinds, alpha):
    """An 8-bit PNG whose rows use the filter types `kinds`, as libpng chooses per row."""
    size = 4 if alpha else 3
    rows = [bytes(c for pixel in row for c in (*pixel, 0x80)[:size]) for row in PIXELS]
    previous, data = bytes(len(rows[0])), b""
    for kind, row in zip(kinds, rows):
        def predictor(i):
            a = row[i - size] if i >= size else 0
            b = previous[i]
            c = previous[i - size] if i >= size else 0
            p = a + b - c
            paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
            return (0, a, b, (a + b) // 2, paeth)[kind]

        data += bytes([kind]) + bytes((row[i] - predictor(i)) & 255 for i in range(len(row)))
        previous = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6 if alpha else 2, 0, 0, 0)
    return PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(data)) + chunk(b"IEND", b"")


class Readers(Pictures):
    def file(self, name, data):
        path = self.folder / name
        path.write_bytes(data)
        return str(path)

    def test_every_format_reads_as_the_same_pixels(self):
        ppm, png = str(self.folder / "ppm"), str(self.folder / "png")
        write_ppm(ppm, WIDTH, HEIGHT, RGB)
        write_png(png, WIDTH, HEIGHT, RGB)
        cases = [
            ("XWD, least significant byte first", self.file("lsb.xwd", xwd(0))),
            ("XWD, most significant byte first", self.file("msb.xwd", xwd(1))),
            ("XWD of 24-bit pixels, least significant byte first", self.file("lsb24.xwd", xwd(0, bits=24))),
            ("XWD of 24-bit pixels, most significant byte first", self.file("msb24.xwd", xwd(1, bits=24))),
            ("BMP, bottom-up", self.file("up.bmp", bmp(top_down=False))),
            ("BMP, top-down", self.file("down.bmp", bmp(top_down=True))),
            ("PPM", ppm),
            ("PNG", png),
            ("PNG, rows filtered by Sub and Up", self.file("a.png", png_filtered((1, 2), alpha=False))),
            ("PNG, rows filtered by Average and Paeth, with alpha",
             self.file("b.png", png_filtered((3, 4), alpha=True))),
        ]
        for what, path in cases:
            with self.subTest(what):
                picture = read_picture(path)
                self.assertEqual((picture.width, picture.height), (WIDTH, HEIGHT))
                self.assertEqual(picture.rgb((0, 0, WIDTH, HEIGHT)), RGB)
                self.assertEqual([[picture.at(x, y) for x in range(WIDTH)] for y in range(HEIGHT)], PIXELS)

    def test_a_short_or_foreign_file_is_refused_with_its_name(self):
        whole_png = png_filtered((0, 0), alpha=False)
        cases = [
            ("cut.xwd", xwd(0)[:-8]),
            ("cut.bmp", bmp(top_down=False)[:-4]),
            ("cut.ppm", b"P6\n3 2\n255\n" + RGB[:-1]),
            ("cut.png", whole_png[:50]),
            ("foreign.gif", b"GIF89a\x03\x00\x02\x00\x00\x00\x00;"),
            ("eight-bit.bmp", bmp(top_down=False)[:28] + b"\x08" + bmp(top_down=False)[29:]),
            ("grey.png", whole_png[:25] + b"\x00" + whole_png[26:]),
            ("empty.xwd", b""),
            ("header.bmp", b"BM" + bytes(20)),
        ]
        for name, data in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(ValueError, name):
                    read_picture(self.file(name, data))


if __name__ == "__main__":
    unittest.main()

"""Pictures read and written: screenshots as XWD (`xwd -root`), PNG or binary PPM files, the
program's pictures as BMP or PPM files. Pillow reads and writes BMP, PNG and PPM; an XWD file,
which Pillow does not know, is laid out by its header and its pixels taken apart with NumPy. A
file that cannot be read is refused with a ValueError naming it."""
import struct

import numpy
from PIL import Image as PillowImage
from PIL import UnidentifiedImageError

XWD_HEADER = struct.Struct(">25I")
XWD_VERSION = 7
XWD_ZPIXMAP = 2


class Image:
    """A picture's pixels, rows top first, each pixel red, green, blue."""

    def __init__(self, pixels):
        self.pixels = pixels
        self.height, self.width = pixels.shape[:2]

    def at(self, x, y):
        return tuple(int(c) for c in self.pixels[y, x])

    def rgb(self, box):
        """The area's pixels as bytes, 3 a pixel in red, green, blue, rows top first."""
        x, y, w, h = box
        return self.pixels[y:y + h, x:x + w].tobytes()


def packed_rgb(width, height, rgb):
    """An image of RGB bytes, rows packed, top first."""
    return Image(numpy.frombuffer(bytes(rgb), numpy.uint8).reshape(height, width, 3))


def read_xwd(path, data):
    if len(data) < XWD_HEADER.size:
        raise ValueError(f"{path}: cut short, or not an XWD file")
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask,
     _bits_per_rgb, _entries, colours) = XWD_HEADER.unpack_from(data)[:20]
    if version != XWD_VERSION or pixmap_format != XWD_ZPIXMAP or bits_per_pixel not in (24, 32):
        raise ValueError(f"{path}: only XWD files of 24- or 32-bit ZPixmap pixels are read here")
    shifts = [(mask & -mask).bit_length() - 1 for mask in (red_mask, green_mask, blue_mask)]
    if any(mask >> shift != 0xFF for mask, shift in zip((red_mask, green_mask, blue_mask), shifts)):
        raise ValueError(f"{path}: only XWD files of 8-bit channels are read here")
    offset = header_size + colours * 12
    size = bits_per_pixel // 8
    if height == 0 or width == 0 or len(data) < offset + (height - 1) * bytes_per_line + width * size:
        raise ValueError(f"{path}: cut short")
    # Each row is bytes_per_line apart, padding and all; a pixel's bytes make one word in the
    # server's byte order, and each channel is one byte of that word.
    pixel_bytes = numpy.ndarray((height, width, size), numpy.uint8, data, offset, (bytes_per_line, size, 1))
    channel_bytes = [shift // 8 if byte_order == 0 else size - 1 - shift // 8 for shift in shifts]
    return Image(pixel_bytes[:, :, channel_bytes].copy())


def read_picture(path):
    """A BMP, PNG, PPM or XWD file; XWD, which has no signature, is told by its version field."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) >= 8 and struct.unpack_from(">I", data, 4)[0] == XWD_VERSION:
        return read_xwd(path, data)
    if not data:
        raise ValueError(f"{path}: empty")
    try:
        with PillowImage.open(path, formats=["BMP", "PNG", "PPM"]) as picture:
            return Image(numpy.asarray(picture.convert("RGB")))
    except UnidentifiedImageError:
        raise ValueError(f"{path}: not a BMP, PNG, PPM or XWD file") from None
    except (OSError, ValueError, SyntaxError) as error:  # cut short, or a header Pillow refuses
        raise ValueError(f"{path}: {error}") from None


def write_rgb(path, width, height, rgb, form):
    PillowImage.frombytes("RGB", (width, height), bytes(rgb)).save(path, form)


def write_ppm(path, width, height, rgb):
    write_rgb(path, width, height, rgb, "PPM")


def write_png(path, width, height, rgb):
    """RGB bytes, rows packed, as an 8-bit RGB PNG."""
    write_rgb(path, width, height, rgb, "PNG")


def write_xwd(path, width, height, rgb):
    """RGB bytes, rows packed, as an XWD file of 32-bit ZPixmap pixels, as `xwd -root` writes
    24-bit colour (least significant byte first: blue, green, red, padding)."""
    header = XWD_HEADER.pack(XWD_HEADER.size, XWD_VERSION, XWD_ZPIXMAP, 24, width, height, 0, 0, 32, 0, 32, 32,
                             width * 4, 4, 0xFF0000, 0xFF00, 0xFF, 8, 256, 0, width, height, 0, 0, 0)
    pixels = numpy.zeros((height, width, 4), numpy.uint8)
    pixels[:, :, 2::-1] = numpy.frombuffer(bytes(rgb), numpy.uint8).reshape(height, width, 3)
    with open(path, "wb") as f:
        f.write(header + pixels.tobytes())

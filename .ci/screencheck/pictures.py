"""Pictures read and written: screenshots as XWD (`xwd -root`), PNG or binary PPM files, the
program's pictures as 24-bit BMP or PPM files. Each reader checks the sizes it is given against
the file before it trusts them, and refuses what it does not read with a ValueError naming the
file."""
import re
import struct
import zlib


class Image:
    """Pixels decoded on demand where only samples are looked at; `rgb` gives an area whole."""

    def __init__(self, width, height, pixel, row=None):
        self.width, self.height, self.pixel, self.row = width, height, pixel, row

    def at(self, x, y):
        return self.pixel(x, y)

    def rgb(self, box):
        """The area's pixels as bytes, 3 a pixel in red, green, blue, rows top first."""
        x, y, w, h = box
        if self.row is None:
            return bytes(c for py in range(y, y + h) for px in range(x, x + w) for c in self.at(px, py))
        return b"".join(self.row(py)[3 * x:3 * (x + w)] for py in range(y, y + h))


def packed_rgb(width, height, rgb):
    """An image of RGB bytes, rows packed, top first."""

    def pixel(x, y):
        start = (y * width + x) * 3
        return tuple(rgb[start:start + 3])

    def row(y):
        return rgb[y * width * 3:(y + 1) * width * 3]

    return Image(width, height, pixel, row)


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 100:
        raise ValueError(f"{path}: cut short, or not an XWD file")
    header = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask,
     _bits_per_rgb, _entries, colours) = header[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError(f"{path}: only XWD files of 24- or 32-bit ZPixmap pixels are read here")
    offset = header_size + colours * 12
    size = bits_per_pixel // 8
    if len(data) < offset + (height - 1) * bytes_per_line + width * size:
        raise ValueError(f"{path}: cut short")
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    masks = [(m, shift(m)) for m in (red_mask, green_mask, blue_mask)]

    def pixel(x, y):
        start = offset + y * bytes_per_line + x * size
        word = int.from_bytes(data[start:start + size], order)
        return tuple((word & m) >> s for m, s in masks)

    # With each channel one whole byte of the word (as X servers keep 24-bit colour), a row is
    # taken apart by slicing.
    places = [s // 8 if order == "little" else size - 1 - s // 8 for m, s in masks]
    row = None
    if all(m >> s == 0xFF and s % 8 == 0 for m, s in masks):
        def row(y):
            start = offset + y * bytes_per_line
            line = data[start:start + width * size]
            out = bytearray(width * 3)
            for channel, place in enumerate(places):
                out[channel::3] = line[place::size]
            return bytes(out)

    return Image(width, height, pixel, row)


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP file")
    if len(data) < 34:
        raise ValueError(f"{path}: cut short")
    pixel_offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0:
        raise ValueError(f"{path}: only uncompressed 24-bit BMP files are read here")
    stride = (width * 3 + 3) & ~3
    rows = abs(height)
    if len(data) < pixel_offset + stride * rows:
        raise ValueError(f"{path}: cut short")

    def pixel(x, y):
        stored = rows - 1 - y if height > 0 else y  # bottom-up unless the height is negative
        start = pixel_offset + stored * stride + x * 3
        blue, green, red = data[start:start + 3]
        return red, green, blue

    def row(y):
        stored = rows - 1 - y if height > 0 else y
        start = pixel_offset + stored * stride
        line = data[start:start + width * 3]
        out = bytearray(width * 3)
        out[0::3], out[1::3], out[2::3] = line[2::3], line[1::3], line[0::3]
        return bytes(out)

    return Image(width, rows, pixel, row)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    space = rb"(?:\s|#[^\n]*\n)+"  # white space, and comments up to their line's end
    header = re.match(rb"P6" + space + rb"(\d+)" + space + rb"(\d+)" + space + rb"(\d+)\s", data)
    if not header or header.group(3) != b"255":
        raise ValueError(f"{path}: not a binary PPM with 8-bit channels")
    width, height = int(header.group(1)), int(header.group(2))
    offset = header.end()
    if len(data) < offset + width * height * 3:
        raise ValueError(f"{path}: the pixels end early")
    return packed_rgb(width, height, data[offset:offset + width * height * 3])


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def unfiltered(raw, stride, height, size):
    """The rows of a PNG's inflated data with each row's filter undone (`size` bytes a pixel)."""
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind > 4:
            raise ValueError(f"row {y} has filter type {kind}")
        for i in range(stride) if kind else ():
            a = line[i - size] if i >= size else 0
            b = previous[i]
            c = previous[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            else:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return rows


def read_png(path):
    """An 8-bit RGB or RGBA PNG, not interlaced; alpha is dropped."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != PNG_SIGNATURE:
        raise ValueError(f"{path}: not a PNG file")
    chunks, at = {}, 8
    while at + 12 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        if at + 12 + length > len(data):
            break
        chunks.setdefault(kind, []).append(data[at + 8:at + 8 + length])
        at += 12 + length
    if b"IHDR" not in chunks or b"IEND" not in chunks:
        raise ValueError(f"{path}: cut short")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"][0][:13])
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA PNG files, not interlaced, are read here")
    size = 3 if colour == 2 else 4
    stride = width * size
    try:
        raw = zlib.decompress(b"".join(chunks.get(b"IDAT", [])))
    except zlib.error as error:
        raise ValueError(f"{path}: {error}") from None
    if len(raw) < (stride + 1) * height:
        raise ValueError(f"{path}: the pixels end early")
    try:
        rows = unfiltered(raw, stride, height, size)
    except ValueError as error:
        raise ValueError(f"{path}: {error}") from None
    rgb = bytearray(width * height * 3)
    for channel in range(3):
        rgb[channel::3] = b"".join(bytes(line[channel::size]) for line in rows)
    return packed_rgb(width, height, bytes(rgb))


def read_picture(path):
    """A BMP, PNG, PPM or XWD file, told apart by their first bytes."""
    with open(path, "rb") as f:
        start = f.read(8)
    if start[:2] == b"BM":
        return read_bmp(path)
    if start == PNG_SIGNATURE:
        return read_png(path)
    if start[:2] == b"P6":
        return read_ppm(path)
    return read_xwd(path)


def write_ppm(path, width, height, rgb):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(rgb))


def write_png(path, width, height, rgb):
    """RGB bytes, rows packed, as an 8-bit RGB PNG with no filter."""
    stride = width * 3
    rows = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write_xwd(path, width, height, rgb):
    """RGB bytes, rows packed, as an XWD file of 32-bit ZPixmap pixels, as `xwd -root` writes
    24-bit colour."""
    header = struct.pack(">25I", 100, 7, 2, 24, width, height, 0, 0, 32, 0, 32, 32, width * 4, 4,
                         0xFF0000, 0xFF00, 0xFF, 8, 256, 0, width, height, 0, 0, 0)
    pixels = bytearray(width * height * 4)
    pixels[0::4], pixels[1::4], pixels[2::4] = rgb[2::3], rgb[1::3], rgb[0::3]
    with open(path, "wb") as f:
        f.write(header + bytes(pixels))

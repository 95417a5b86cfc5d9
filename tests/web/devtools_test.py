"""The browser check's own pieces, without a browser: the WebSocket codec over a socket pair,
and the reading of the FPS text from a picture drawn with the stand-in's glyphs."""
import os
import socket
import struct
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_check import digit_glyphs, read_frame_rate  # noqa: E402
from devtools import DevToolsError, WebSocket, masked  # noqa: E402
from screencheck.pictures import write_png  # noqa: E402


def server_frame(opcode, payload, final=True):
    """A frame as a server sends it: unmasked."""
    length = len(payload)
    if length < 126:
        header = bytes([(0x80 if final else 0) | opcode, length])
    elif length < 1 << 16:
        header = bytes([(0x80 if final else 0) | opcode, 126]) + struct.pack(">H", length)
    else:
        header = bytes([(0x80 if final else 0) | opcode, 127]) + struct.pack(">Q", length)
    return header + payload


def read_client_frame(sock):
    """A frame the client sent, unmasked: its opcode and payload."""
    def take(count):
        data = b""
        while len(data) < count:
            data += sock.recv(count - len(data))
        return data

    first, second = take(2)
    length = second & 0x7F
    if length == 126:
        length = struct.unpack(">H", take(2))[0]
    elif length == 127:
        length = struct.unpack(">Q", take(8))[0]
    assert second & 0x80, "a client's frames are masked"
    mask = take(4)
    return first & 0x0F, masked(take(length), mask)


class WebSocketCodec(unittest.TestCase):
    def setUp(self):
        self.client_end, self.server_end = socket.socketpair()
        self.client = WebSocket(self.client_end)

    def tearDown(self):
        self.client_end.close()
        self.server_end.close()

    def in_background(self, work):
        """Runs the work on its own thread, so that neither end blocks on a full socket buffer."""
        thread = threading.Thread(target=work)
        thread.start()
        self.addCleanup(thread.join)

    def test_sends_masked_text_of_every_length_class(self):
        for length in (0, 1, 125, 126, 65535, 65536, 70001):
            with self.subTest(length=length):
                text = "é" * (length // 2) + "x" * (length % 2)
                self.in_background(lambda: self.client.send(text))
                opcode, payload = read_client_frame(self.server_end)
                self.assertEqual(opcode, 0x1)
                self.assertEqual(payload.decode(), text)

    def test_joins_fragments_and_answers_a_ping_between_them(self):
        message = '{"id": 1, "result": {"data": "' + "A" * 200000 + '"}}'
        raw = message.encode()
        frames = (server_frame(0x1, raw[:100], final=False) + server_frame(0x9, b"are you there") +
                  server_frame(0x0, raw[100:150000], final=False) + server_frame(0x0, raw[150000:]))
        self.in_background(lambda: self.server_end.sendall(frames))
        self.assertEqual(self.client.receive(), message)
        self.assertEqual(read_client_frame(self.server_end), (0xA, b"are you there"))

    def test_a_close_or_an_ended_connection_is_an_error(self):
        self.server_end.sendall(server_frame(0x8, b""))
        with self.assertRaises(DevToolsError):
            self.client.receive()
        self.server_end.close()
        with self.assertRaises(DevToolsError):
            self.client.receive()


class FrameRateText(unittest.TestCase):
    def picture_with_text(self, text, folder):
        """A 640x480 grey picture with the text in red at (10, 10), in the stand-in's glyphs."""
        width, height = 640, 480
        rgb = bytearray(b"\x50\x60\x70" * width * height)
        glyphs = digit_glyphs()
        for cell, character in enumerate(text):
            for y, row in enumerate(glyphs[character]):
                for x, ink in enumerate(row):
                    if ink == "#":
                        at = 3 * ((10 + y) * width + 10 + 8 * cell + x)
                        rgb[at:at + 3] = b"\xff\x00\x00"
        path = os.path.join(folder, "shot.png")
        write_png(path, width, height, bytes(rgb))
        return path

    def test_reads_the_text_drawn(self):
        with tempfile.TemporaryDirectory() as folder:
            for text in ("FPS:0", "FPS:60", "FPS:144", "FPS:1552"):
                with self.subTest(text=text):
                    self.assertEqual(read_frame_rate(self.picture_with_text(text, folder)), text)

    def test_a_picture_without_the_text_reads_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(read_frame_rate(self.picture_with_text("", folder)), "")


if __name__ == "__main__":
    unittest.main()

"""The browser check's own pieces, without a browser: the DevTools client's messages over a
stand-in for the browser's WebSocket, its failures, and the reading of the FPS text from a
picture drawn with the stand-in's glyphs."""
import json
import os
import socket
import sys
import tempfile
import unittest

import websocket

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_check import digit_glyphs, read_frame_rate  # noqa: E402
from devtools import Browser, Connection, DevToolsError  # noqa: E402
from screencheck.pictures import write_png  # noqa: E402


class BrowserSocket:
    """What the browser would send, message by message, or raise; what the client sent."""

    def __init__(self, *coming):
        self.coming, self.sent = list(coming), []

    def send(self, text):
        self.sent.append(json.loads(text))

    def recv(self):
        if not self.coming:
            raise websocket.WebSocketConnectionClosedException("closed")
        message = self.coming.pop(0)
        if isinstance(message, Exception):
            raise message
        return message if isinstance(message, str) else json.dumps(message)

    def close(self):
        pass


def browser_on(sock):
    browser = Browser("unused")
    browser.socket = Connection(sock)
    return browser


class Messages(unittest.TestCase):
    def test_a_command_returns_its_own_answer_and_keeps_the_events_before_it(self):
        event = {"method": "Page.loadEventFired", "sessionId": "S", "params": {}}
        sock = BrowserSocket(event, {"id": 7, "result": {"other": 1}}, {"id": 1, "result": {"value": 42}})
        browser = browser_on(sock)
        self.assertEqual(browser.send("Runtime.evaluate", session="S", expression="6 * 7"), {"value": 42})
        self.assertEqual(sock.sent, [{"id": 1, "method": "Runtime.evaluate", "params": {"expression": "6 * 7"},
                                      "sessionId": "S"}])
        self.assertEqual(browser.wait_event("Page.loadEventFired", "S"), event)

    def test_an_error_answer_is_an_error_naming_the_command(self):
        browser = browser_on(BrowserSocket({"id": 1, "error": {"code": -32000, "message": "no such target"}}))
        with self.assertRaisesRegex(DevToolsError, "Target.activateTarget.*no such target"):
            browser.send("Target.activateTarget", targetId="T")

    def test_a_connection_that_fails_is_an_error(self):
        failures = [("closed", websocket.WebSocketConnectionClosedException("closed")),
                    ("timed out", websocket.WebSocketTimeoutException("timed out")),
                    ("reset", ConnectionResetError(104, "reset")),
                    ("empty", "")]
        for name, failure in failures:
            with self.subTest(name):
                with self.assertRaises(DevToolsError):
                    browser_on(BrowserSocket(failure)).send("Browser.getVersion")

    def test_a_browser_that_is_not_listening_is_an_error(self):
        with socket.socket() as unused:
            unused.bind(("127.0.0.1", 0))
            port = unused.getsockname()[1]
        with self.assertRaisesRegex(DevToolsError, "cannot connect"):
            Connection.open(f"ws://127.0.0.1:{port}/devtools/browser/x", 5)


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

"""A DevTools protocol client for headless Chromium: the browser is started with a debugging port,
and its WebSocket is spoken through websocket-client (Debian's python3-websocket).

    with Browser(work_folder) as browser:
        page = browser.open_page(width=640, height=480)
        page.navigate("http://127.0.0.1:8000/")
        browser.activate(other_page)  # the first one is hidden now
        page.evaluate("document.title")
"""
import base64
import json
import os
import re
import shutil
import subprocess
import time

import websocket


class DevToolsError(RuntimeError):
    pass


class Connection:
    """Whole text messages each way over the browser's WebSocket; whatever goes wrong with it is a
    DevToolsError."""

    def __init__(self, socket):
        self.socket = socket

    @classmethod
    def open(cls, url, timeout):
        # The browser refuses a connection that names an origin it was not told to allow.
        try:
            return cls(websocket.create_connection(url, timeout=timeout, suppress_origin=True))
        except (OSError, websocket.WebSocketException) as error:
            raise DevToolsError(f"cannot connect to the browser at {url}: {error}") from None

    def send(self, text):
        try:
            self.socket.send(text)
        except (OSError, websocket.WebSocketException) as error:
            raise DevToolsError(f"cannot send to the browser: {error}") from None

    def receive(self):
        try:
            message = self.socket.recv()
        except websocket.WebSocketTimeoutException:
            raise DevToolsError("the browser did not answer in time") from None
        except (OSError, websocket.WebSocketException):
            raise DevToolsError("the browser closed the DevTools connection") from None
        if not message:
            raise DevToolsError("the browser closed the DevTools connection")
        return message

    def close(self):
        self.socket.close()


class Polling:
    """What a page of either engine's client offers on top of its evaluate."""

    def wait_for(self, expression, timeout, what):
        """Polls until the expression is truthy in the page; returns its value."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.02)
        raise DevToolsError(f"{what}: not within {timeout} s")


def processor_seconds(root, is_page_process):
    """The processor time the descendants of process `root` whose command line the predicate
    takes have used, in seconds."""
    children, commands = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as file:
                parent = int(file.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as file:
                commands[int(entry)] = file.read()
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    ticks, unseen = 0, [root]
    while unseen:
        for child in children.get(unseen.pop(), []):
            unseen.append(child)
            if not is_page_process(commands.get(child, b"")):
                continue
            try:
                with open(f"/proc/{child}/stat") as file:
                    fields = file.read().rsplit(")", 1)[1].split()
                ticks += int(fields[11]) + int(fields[12])  # utime and stime
            except (OSError, ValueError, IndexError):
                continue
    return ticks / os.sysconf("SC_CLK_TCK")


class Page(Polling):
    """One tab, reached through the browser's connection with its own session."""

    def __init__(self, browser, session, target):
        self.browser, self.session, self.target = browser, session, target

    def send(self, method, **params):
        return self.browser.send(method, session=self.session, **params)

    def navigate(self, url):
        """Goes to the address and returns once the page has loaded."""
        self.browser.events = [e for e in self.browser.events if e.get("sessionId") != self.session]
        self.send("Page.navigate", url=url)
        self.browser.wait_event("Page.loadEventFired", self.session)

    def evaluate(self, expression, await_promise=False):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise DevToolsError(f"{expression!r} failed in the page: {result['exceptionDetails']}")
        return result["result"].get("value")

    def screenshot(self, path, clip=None):
        """The page's viewport, or the part of it clip gives (x, y, width, height), as a PNG."""
        options = {"clip": dict(clip, scale=1)} if clip else {}
        data = self.send("Page.captureScreenshot", format="png", **options)["data"]
        with open(path, "wb") as file:
            file.write(base64.b64decode(data))

    def choose_files(self, selector, paths):
        """Sets the files of the page's file input, as a person choosing them would."""
        found = self.send("Runtime.evaluate", expression=f"document.querySelector({selector!r})")
        self.send("DOM.setFileInputFiles", files=[os.path.abspath(p) for p in paths],
                  objectId=found["result"]["objectId"])

    def resize(self, width, height):
        """The viewport at that size, one CSS pixel per screen pixel."""
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=False)

    def run_before_load(self, source):
        """The script runs in every document the tab loads from now on, before the page's own."""
        self.send("Page.addScriptToEvaluateOnNewDocument", source=source)

    def listen_to_console(self):
        """From now on, what the console hears of the tab is kept for console_lines."""
        self.send("Runtime.enable")
        self.send("Log.enable")

    def console_lines(self):
        """The console's lines, exceptions and failed loads of the tab since it was listened to."""
        heard = ("Runtime.consoleAPICalled", "Runtime.exceptionThrown", "Log.entryAdded")
        return [json.dumps(event["params"])[:300] for event in self.browser.events
                if event.get("sessionId") == self.session and event.get("method") in heard]

    def close(self):
        self.browser.send("Target.closeTarget", targetId=self.target)

    def press(self, key, code, key_code, modifiers=0):
        """A key pressed and let go; modifiers as the protocol counts them (1 Alt, 2 Ctrl, ...)."""
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", type=kind, key=key, code=code, modifiers=modifiers,
                      windowsVirtualKeyCode=key_code, nativeVirtualKeyCode=key_code)


class Browser:
    """Headless Chromium with a profile of its own in `work`, ended when the block ends."""

    # The share of a core its page renderers may take while no page does anything: what a check
    # of a page that should use no processor time allows.
    idle_share = 0.02

    def __init__(self, work, timeout=30):
        self.work, self.timeout = work, timeout
        self.next_id = 0
        self.events = []

    def __enter__(self):
        binary = shutil.which("chromium") or shutil.which("chromium-browser")
        if binary is None:
            raise DevToolsError("no chromium on the PATH")
        profile = os.path.join(self.work, "profile")
        os.makedirs(profile, exist_ok=True)
        self.log = open(os.path.join(self.work, "chromium.log"), "w+")
        self.process = subprocess.Popen(
            [binary, "--headless=new", "--no-sandbox", "--remote-debugging-port=0",
             f"--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check",
             "--disable-gpu", "--disable-extensions", "--mute-audio", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=self.log)
        self.socket = Connection.open(self._endpoint(), self.timeout)
        return self

    def _endpoint(self):
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            self.log.seek(0)
            found = re.search(r"DevTools listening on (ws://\S+)", self.log.read())
            if found:
                return found.group(1)
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.log.seek(0)
        raise DevToolsError("chromium did not open its DevTools port:\n" + self.log.read()[-2000:])

    def __exit__(self, *exc):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.log.close()

    def send(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            answer = json.loads(self.socket.receive())
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise DevToolsError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method, session):
        """Waits for an event of the session, kept or still to come, and takes it."""
        deadline = time.monotonic() + self.timeout
        while True:
            for event in self.events:
                if event.get("method") == method and event.get("sessionId") == session:
                    self.events.remove(event)
                    return event
            if time.monotonic() > deadline:
                raise DevToolsError(f"no {method} within {self.timeout} s")
            self.events.append(json.loads(self.socket.receive()))

    def open_page(self, width, height, background=False):
        """A new tab of the given viewport, one CSS pixel per screen pixel; in front of the others
        unless opened in the background, as a middle click opens a link."""
        target = self.send("Target.createTarget", url="about:blank", background=background)["targetId"]
        session = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        page = Page(self, session, target)
        page.send("Page.enable")
        page.resize(width, height)
        return page

    def activate(self, page):
        """Brings the page's tab to the front; the tab in front before is hidden."""
        self.send("Target.activateTarget", targetId=page.target)

    def processor_seconds(self):
        """The processor time the renderers of the browser's pages have used, in seconds: all but
        the one that draws the browser's own tab strip."""
        return processor_seconds(self.process.pid, lambda command: b"--type=renderer" in command and
                                 b"--top-chrome-webui" not in command)

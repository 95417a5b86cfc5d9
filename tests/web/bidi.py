"""A WebDriver BiDi client for headless Firefox, with the pages of devtools.py's client for
Chromium, so that the browser check runs alike in both engines: Firefox is started with a
remote debugging port and a profile of its own, and its BiDi session is spoken over the same
websocket-client connection.

    with Browser(work_folder) as browser:
        page = browser.open_page(width=640, height=480)
        page.navigate("http://127.0.0.1:8000/")
        page.evaluate("document.title")
"""
import base64
import json
import os
import re
import shutil
import subprocess
import time

from devtools import Connection, DevToolsError, Polling, processor_seconds

# The keys the check presses, as WebDriver names them.
KEYS = {"Escape": "\ue00c", "Enter": "\ue007", "Tab": "\ue004", "F11": "\ue03b"}
ALT = "\ue00a"
# A profile that starts quietly, asking nothing of the network on its own.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "network.connectivity-service.enabled": False,
    "network.captive-portal-service.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "extensions.update.enabled": False,
}


def value_of(remote):
    """A BiDi remote value as Python's: numbers, strings, booleans, arrays and plain objects."""
    kind = remote.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        number = remote["value"]
        return float(number.replace("Infinity", "inf")) if isinstance(number, str) else number
    if kind in ("string", "boolean"):
        return remote["value"]
    if kind == "array":
        return [value_of(item) for item in remote.get("value", [])]
    if kind == "object":
        return {key if isinstance(key, str) else value_of(key): value_of(item) for key, item in remote.get("value", [])}
    return remote


class Page(Polling):
    """One tab: a top-level browsing context."""

    def __init__(self, browser, context):
        self.browser, self.context = browser, context
        self.heard = None

    def navigate(self, url):
        """Goes to the address and returns once the page has loaded."""
        self.browser.send("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def evaluate(self, expression, await_promise=False):
        result = self.browser.send("script.evaluate", expression=expression, target={"context": self.context},
                                   awaitPromise=await_promise, resultOwnership="none")
        if result.get("type") == "exception":
            raise DevToolsError(f"{expression!r} failed in the page: {result['exceptionDetails'].get('text')}")
        return value_of(result["result"])

    def screenshot(self, path, clip=None):
        """The page's viewport, or the part of it clip gives (x, y, width, height), as a PNG."""
        options = {"clip": dict(clip, type="box")} if clip else {}
        data = self.browser.send("browsingContext.captureScreenshot", context=self.context, **options)["data"]
        with open(path, "wb") as file:
            file.write(base64.b64decode(data))

    def choose_files(self, selector, paths):
        """Sets the files of the page's file input, as a person choosing them would."""
        found = self.browser.send("script.evaluate", expression=f"document.querySelector({selector!r})",
                                  target={"context": self.context}, awaitPromise=False, resultOwnership="root")
        self.browser.send("input.setFiles", context=self.context, element={"sharedId": found["result"]["sharedId"]},
                          files=[os.path.abspath(p) for p in paths])

    def press(self, key, code, key_code, modifiers=0):
        """A key pressed and let go; modifiers as the DevTools protocol counts them (1 Alt)."""
        held = [ALT] if modifiers & 1 else []
        keys = held + [KEYS[key]]
        actions = ([{"type": "keyDown", "value": k} for k in keys] +
                   [{"type": "keyUp", "value": k} for k in reversed(keys)])
        self.browser.send("input.performActions", context=self.context,
                          actions=[{"type": "key", "id": "keyboard", "actions": actions}])
        self.browser.send("input.releaseActions", context=self.context)

    def resize(self, width, height):
        self.browser.send("browsingContext.setViewport", context=self.context,
                          viewport={"width": width, "height": height}, devicePixelRatio=1)

    def run_before_load(self, source):
        self.browser.send("script.addPreloadScript", functionDeclaration=f"() => {{ {source} }}",
                          contexts=[self.context])

    def listen_to_console(self):
        self.heard = []
        self.browser.listeners.append(self)
        self.browser.send("session.subscribe", events=["log.entryAdded"], contexts=[self.context])

    def console_lines(self):
        self.browser.take_events()
        return list(self.heard or [])

    def hear(self, event):
        if event.get("method") == "log.entryAdded" and event["params"].get("source", {}).get("context") == self.context:
            self.heard.append(json.dumps(event["params"])[:300])

    def close(self):
        self.browser.send("browsingContext.close", context=self.context)


class Browser:
    """Headless Firefox with a profile of its own in `work`, ended when the block ends."""

    # The share of a core its tab processes may take while no page does anything: more than
    # Chromium's, as a fresh tab's process and the browser's own timers run in them too.
    idle_share = 0.05

    def __init__(self, work, timeout=30):
        self.work, self.timeout = work, timeout
        self.next_id = 0
        self.listeners = []

    def __enter__(self):
        binary = shutil.which("firefox-esr") or shutil.which("firefox")
        if binary is None:
            raise DevToolsError("no firefox-esr on the PATH")
        profile = os.path.join(self.work, "firefox-profile")
        shutil.rmtree(profile, ignore_errors=True)
        os.makedirs(profile)
        with open(os.path.join(profile, "user.js"), "w") as file:
            for name, value in PREFERENCES.items():
                file.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.log = open(os.path.join(self.work, "firefox.log"), "w+")
        self.process = subprocess.Popen(
            [binary, "--headless", "--remote-debugging-port=0", "--profile", profile, "--no-remote", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=self.log, env=dict(os.environ, MOZ_CRASHREPORTER_DISABLE="1"))
        self.socket = Connection.open(self._endpoint() + "/session", self.timeout)
        self.send("session.new", capabilities={})
        self.first = self.send("browsingContext.getTree", maxDepth=0)["contexts"][0]["context"]
        return self

    def _endpoint(self):
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            self.log.seek(0)
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", self.log.read())
            if found:
                return found.group(1)
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.log.seek(0)
        raise DevToolsError("firefox did not open its remote debugging port:\n" + self.log.read()[-2000:])

    def __exit__(self, *exc):
        try:
            self.send("browser.close")
        except DevToolsError:
            pass
        try:
            self.socket.close()
        finally:
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.log.close()

    def send(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            answer = json.loads(self.socket.receive())
            if answer.get("type") == "event":
                self.hand_over(answer)
                continue
            if answer.get("id") == self.next_id:
                if answer.get("type") == "error":
                    raise DevToolsError(f"{method}: {answer.get('error')}: {answer.get('message')}")
                return answer.get("result", {})

    def hand_over(self, event):
        for page in self.listeners:
            page.hear(event)

    def take_events(self):
        """The events that came since the last command, heard by a round trip."""
        self.send("session.status")

    def open_page(self, width, height, background=False):
        """A new tab of the given viewport; in front of the others unless opened in the background,
        as a middle click opens a link."""
        context = self.send("browsingContext.create", type="tab", background=background)["context"]
        page = Page(self, context)
        page.resize(width, height)
        return page

    def activate(self, page):
        """Brings the page's tab to the front; the tab in front before is hidden."""
        self.send("browsingContext.activate", context=page.context)

    def processor_seconds(self):
        """The processor time the content processes of the browser's tabs have used, in seconds."""
        return processor_seconds(self.process.pid, lambda command: b"-contentproc" in command and
                                 b"-isForBrowser" in command)

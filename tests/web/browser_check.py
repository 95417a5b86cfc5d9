#!/usr/bin/env python3
"""The program in a real browser: the site that `make web` builds, served on 127.0.0.1 and shown
in headless Chromium, driven over the DevTools protocol.

  browser_check.py --site DIR --frames DIR --work DIR

FRAMES holds the in-memory screen's first 32 frames (lumiblend-frames), frame n at weight n.
Checked: the fade moves at most one step per refresh and passes both of its ends; a screenshot
is the in-memory screen's frame at its weight, pixel for pixel away from the text; the FPS text
reads the page's refresh rate; pictures are handed over about once per refresh, never faster; a
hidden page draws nothing and uses no processor time, and the fade carries on where it was when
it is shown again; a page opened in a background tab, which never had the focus, draws nothing,
uses no processor time and answers at once, and fades once brought to the front; two BMP files chosen with the page's button take the place of the pictures,
in the order of their names, and one file or a file that is no picture is refused while the
fade goes on; F11 and Alt+Enter switch the page to full-screen and back; Esc ends the program
with exit code 0. Then the failures: without bmp2.bmp,
or with a bmp1.bmp that is no picture, the program's own box (初始化DirectDraw过程中出错！) opens
over the canvas beside the cause naming the file, and OK ends the program with exit code 1;
without the program's script or wasm, or with a broken wasm, the page says it cannot load it.

Prints one PASS or FAIL line per check and the figures measured; exits 1 if any check failed.
Only the standard library is used, and the browser.
"""
import argparse
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, ".ci"))
import screencheck  # noqa: E402

screencheck.run_where_the_libraries_are()
from devtools import Browser, DevToolsError  # noqa: E402
from screencheck.pictures import read_picture  # noqa: E402
from screencheck.report import Report  # noqa: E402
from screencheck.text_box import is_red  # noqa: E402

SCREENSHOT_CHECK = os.path.join(ROOT, ".ci", "screenshot_check.py")
FADE_WEIGHT = os.path.join(ROOT, ".ci", "fade_weight.py")
FONT_SOURCE = os.path.join(ROOT, "platform", "gdi", "font_8x16.cpp")
PLACE = "0,0,640,480"  # the canvas fills a 640x480 page
SET_UP_FAILED = "初始化DirectDraw过程中出错！"
# The page's own refresh rate, counted over a second of animation frames.
REFRESH_RATE = """new Promise((done) => {
  let frames = 0, first = 0;
  function count(time) {
    if (!first) first = time; else ++frames;
    if (time - first < 1000) requestAnimationFrame(count); else done(frames * 1000 / (time - first));
  }
  requestAnimationFrame(count);
})"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_port}/"


def site_with(site, work, name, replaced):
    """A copy of the site, its files linked, with the file of that name replaced by those bytes,
    or left out for None."""
    folder = os.path.join(work, "site-" + name.replace(".", "-") + ("-missing" if replaced is None else "-replaced"))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for entry in os.listdir(site):
        if entry != name:
            os.symlink(os.path.abspath(os.path.join(site, entry)), os.path.join(folder, entry))
    if replaced is not None:
        with open(os.path.join(folder, name), "wb") as file:
            file.write(replaced)
    return folder


def digit_glyphs():
    """The stand-in's 8x16 glyphs of '0'..'9', ':' and the capitals, from its pixel art."""
    with open(FONT_SOURCE) as file:
        source = file.read()
    art = re.search(r"Art\[\] = \{(.*?)\n\};", source, re.S).group(1)
    rows = re.findall(r'"([.# ]+)"', art)
    glyphs = {}
    for index in range(len(rows) // 16 * 8):
        band, column = divmod(index, 8)
        glyph = tuple(rows[band * 16 + y][column * 9:column * 9 + 8] for y in range(16))
        glyphs[chr(0x20 + index)] = glyph
    return {c: g for c, g in glyphs.items() if c.isdigit() or c in ":FPS "}


def read_frame_rate(shot):
    """The text at (10, 10), read cell by cell: each cell's red ink against the glyphs."""
    picture = read_picture(shot)
    glyphs = digit_glyphs()
    text = ""
    for cell in range(10):
        ink = tuple("".join("#" if is_red(picture.at(10 + 8 * cell + x, 10 + y)) else "." for x in range(8))
                    for y in range(16))
        found = [c for c, glyph in glyphs.items() if glyph == ink]
        if not found or found[0] == " ":
            break
        text += found[0]
    return text


def run_tool(report, what, command):
    """A checker of .ci/ run on its own: its lines printed, its failure a failed check."""
    result = subprocess.run([sys.executable, *command], capture_output=True, text=True)
    sys.stdout.write(result.stdout + result.stderr)
    report.check(result.returncode == 0, what, f"exit status {result.returncode}")
    return result.stdout


class Screen:
    """What the page's web screen reports of itself."""

    def __init__(self, page):
        self.page = page

    def get(self, name):
        return self.page.evaluate(f"Module.webScreen ? Module.webScreen.{name} : null")


def start_program(browser, url, report):
    page = browser.open_page(640, 480)
    page.navigate(url)
    page.wait_for("window.Module && Module.webScreen && Module.webScreen.drawn > 2", 20,
                  "the page shows the program's pictures")
    return page, Screen(page)


def check_fade(page, screen, args, report, refresh):
    # Shots for two seconds, each with the time before and after it: more than a whole cycle.
    listing = os.path.join(args.work, "shots.list")
    with open(listing, "w") as file:
        end = time.monotonic() + 2.0
        index = 0
        while time.monotonic() < end:
            path = os.path.join(args.work, f"shot-{index:03}.png")
            before = time.monotonic()
            page.screenshot(path)
            file.write(f"{before:.4f} {time.monotonic():.4f} {path}\n")
            index += 1
    site = args.site
    run_tool(report, "the fade moves one step per refresh, through both ends",
             [FADE_WEIGHT, "pacing", listing, f"{site}/bmp1.bmp", f"{site}/bmp2.bmp", "--place", PLACE,
              "--rate", f"{refresh:.2f}"])

    shot = os.path.join(args.work, "exact.png")
    page.screenshot(shot)
    output = run_tool(report, "a screenshot is the blend at one weight",
                      [SCREENSHOT_CHECK, "fade", shot, f"{site}/bmp1.bmp", f"{site}/bmp2.bmp", "--place", PLACE,
                       "--exact"])
    found = re.search(r"^weight (\d+)$", output, re.M)
    if found:
        frame = os.path.join(args.frames, f"frame-{int(found.group(1)):02}.ppm")
        run_tool(report, "the screenshot is the in-memory screen's frame at its weight",
                 [SCREENSHOT_CHECK, "frame", shot, frame, "--place", PLACE,
                  "--diff", os.path.join(args.work, "exact-diff.ppm")])

    text = read_frame_rate(shot)
    shown = re.fullmatch(r"FPS:(\d+)", text)
    report.check(shown is not None and abs(int(shown.group(1)) - refresh) <= max(3, 0.1 * refresh),
                 "the FPS text reads the page's refresh rate",
                 f"the text reads {text!r}; the page refreshes at {refresh:.1f} Hz")


def check_presents(screen, report, refresh):
    first, started = screen.get("presents"), time.monotonic()
    seconds_before = screen.page.browser.processor_seconds()
    time.sleep(2)
    presents, elapsed = screen.get("presents") - first, time.monotonic() - started
    busy = (screen.page.browser.processor_seconds() - seconds_before) / elapsed
    rate = presents / elapsed
    report.check(0.9 * refresh <= rate <= 1.05 * refresh + 1, "pictures are handed over once per refresh",
                 f"{rate:.1f} a second at a refresh of {refresh:.1f} Hz")
    print(f"while fading, the page's renderers use {100 * busy:.1f}% of one core")


def check_hidden(browser, page, screen, args, report):
    # Counted before the shot is asked for: a screenshot takes frames of its own to come back, and a
    # count read after it would leave those out of the frames the fade may move by.
    before = os.path.join(args.work, "before-hiding.png")
    presents_at_shot = screen.get("presents")
    page.screenshot(before)
    other = browser.open_page(640, 480)
    browser.activate(other)
    page.wait_for("document.visibilityState === 'hidden'", 5, "the page is hidden behind another tab")
    # The frame in flight as it was hidden is handed over and then waits, as the program does.
    page.wait_for("Module.webScreen.eventWaiter !== null || Module.webScreen.refreshWaiter !== null", 5,
                  "the hidden page's program waits")
    presents, drawn = screen.get("presents"), screen.get("drawn")
    seconds_before, started = browser.processor_seconds(), time.monotonic()
    time.sleep(2)
    busy = (browser.processor_seconds() - seconds_before) / (time.monotonic() - started)
    presents_after, drawn_after = screen.get("presents"), screen.get("drawn")
    report.check(drawn_after == drawn and presents_after == presents, "a hidden page draws nothing",
                 f"{presents_after - presents} pictures handed over and {drawn_after - drawn} drawn in 2 s hidden")
    report.check(busy < 0.02, "a hidden page uses no processor time",
                 f"its renderers used {100 * busy:.2f}% of one core over 2 s")
    browser.activate(page)
    page.wait_for("document.visibilityState === 'visible'", 5, "the page is shown again")
    page.wait_for(f"Module.webScreen.drawn > {drawn_after}", 5, "the page draws again once shown")
    after = os.path.join(args.work, "after-showing.png")
    page.screenshot(after)
    presents_since = screen.get("presents") - presents_at_shot
    # The weights before and after: the fade moves a step a frame, and none was handed over while
    # the page was hidden, so it can have gone no further than the frames handed over from the
    # first shot's asking to the second's answer (the one in flight as the page was hidden among
    # them, shown to nobody), and one in flight at each shot.
    listing = os.path.join(args.work, "hidden.list")
    with open(listing, "w") as file:
        file.write(f"0 0 {before}\n0 0 {after}\n0 0 {after}\n")
    output = subprocess.run([sys.executable, FADE_WEIGHT, "pacing", listing, f"{args.site}/bmp1.bmp",
                             f"{args.site}/bmp2.bmp", "--place", PLACE, "--expect", "fast"],
                            capture_output=True, text=True).stdout
    weights = re.search(r"screenshots over [\d.]+ s: (\d+) (\d+)", output)
    moved = abs(int(weights.group(2)) - int(weights.group(1))) if weights else None
    report.check(moved is not None and moved <= presents_since + 2,
                 "the fade carries on where it was when the page is shown again",
                 f"weight {weights.group(1)} before hiding, {weights.group(2)} once shown again, {presents_since} "
                 "frames handed over between the two shots"
                 if weights else output.strip())


def check_background_tab(browser, url, report):
    # Opened behind the tab in front, as a middle click opens a link, the page never had the focus:
    # the program is told so from its start, draws nothing, waits without processor time and leaves
    # the page answering; brought to the front, it fades. The tab in front is a blank one, so that
    # the renderers' time is the hidden pages' alone.
    front = browser.open_page(640, 480)
    browser.activate(front)
    page = browser.open_page(640, 480, background=True)
    page.navigate(url)
    hidden = page.evaluate("document.visibilityState")
    page.wait_for("window.Module && Module.webScreen && Module.webScreen.windowOpen && "
                  "Module.webScreen.eventWaiter !== null", 20, "the program starts in a background tab and waits")
    slowest = 0
    for _ in range(5):
        before = time.monotonic()
        page.evaluate("1")
        slowest = max(slowest, time.monotonic() - before)
    seconds_before, started = browser.processor_seconds(), time.monotonic()
    time.sleep(3)
    busy = (browser.processor_seconds() - seconds_before) / (time.monotonic() - started)
    drawn = page.evaluate("Module.webScreen.drawn")
    report.check(hidden == "hidden" and drawn == 0, "a page opened in a background tab draws nothing",
                 f"the tab was {hidden}; {drawn} pictures drawn")
    report.check(slowest < 0.1, "a page opened in a background tab answers at once",
                 f"the slowest of 5 questions took {1000 * slowest:.0f} ms")
    report.check(busy < 0.02, "a page opened in a background tab uses no processor time",
                 f"its renderers used {100 * busy:.2f}% of one core over 3 s")
    browser.activate(page)
    page.wait_for("Module.webScreen.drawn > 10", 10, "brought to the front, the page fades")
    report.check(True, "brought to the front, a page opened in the background fades", "pictures drawn")
    for tab in (page, front):
        tab.send("Target.closeTarget", targetId=tab.target)


def flipped_bmp(source, target):
    """The 24-bit BMP upside down: its rows, stored bottom first, in the other order."""
    with open(source, "rb") as file:
        data = file.read()
    offset = int.from_bytes(data[10:14], "little")
    width, height = int.from_bytes(data[18:22], "little"), int.from_bytes(data[22:26], "little")
    stride = (width * 3 + 3) // 4 * 4
    rows = [data[offset + y * stride:offset + (y + 1) * stride] for y in range(height)]
    with open(target, "wb") as file:
        file.write(data[:offset] + b"".join(reversed(rows)))


def check_own_pictures(page, screen, args, report):
    # Pictures of the person's own: the samples upside down, named so that their order is by name.
    chosen = [os.path.join(args.work, name) for name in ("mine-1.bmp", "mine-2.bmp")]
    for name, target in zip(("bmp1.bmp", "bmp2.bmp"), chosen):
        flipped_bmp(os.path.join(args.site, name), target)
    not_a_picture = os.path.join(args.work, "notes.bmp")
    with open(not_a_picture, "wb") as file:
        file.write(b"BM, but no picture")

    refusals = [([chosen[0]], "Choose two BMP files, not 1"), ([chosen[0], not_a_picture], "notes.bmp is not a BMP file")]
    for files, expected in refusals:
        presents = screen.get("presents")
        page.choose_files("#pictures-input", files)
        said = page.wait_for(f"document.getElementById('status').textContent.includes({expected!r})", 5,
                             f"choosing {len(files)} files, the page says why not")
        page.wait_for(f"Module.webScreen.presents > {presents + 10}", 5, "the fade goes on")
        report.check(bool(said), f"choosing {', '.join(os.path.basename(f) for f in files)} is refused and the fade "
                     "goes on", expected)

    page.choose_files("#pictures-input", list(reversed(chosen)))
    page.wait_for("document.getElementById('status').textContent.startsWith('Showing')", 5,
                  "the page takes the pictures chosen")
    # A shot at either end of the fade shows one picture alone, which proves nothing of the
    # other: a few shots, for one of the mix. The status line says which pictures are shown,
    # over the bottom of the canvas.
    for attempt in range(5):
        time.sleep(0.1)
        shot = os.path.join(args.work, f"own-pictures-{attempt}.png")
        page.screenshot(shot)
        command = [SCREENSHOT_CHECK, "fade", shot, *chosen, "--place", PLACE, "--exact", "--exclude", "0,420,640,60"]
        if subprocess.run([sys.executable, *command], capture_output=True).returncode == 0:
            break
    run_tool(report, "two BMP files chosen become bmp1.bmp and bmp2.bmp, in the order of their names", command)


def check_full_screen(page, screen, report):
    # F11 and Alt+Enter each switch the page between full-screen and not; the fade goes on.
    for key, code, key_code, modifiers in (("F11", "F11", 122, 0), ("Enter", "Enter", 13, 1)):
        name = "F11" if key == "F11" else "Alt+Enter"
        page.press(key, code, key_code, modifiers)
        entered = page.wait_for("document.fullscreenElement !== null", 5, f"{name} enters full-screen")
        presents = screen.get("presents")
        page.wait_for(f"Module.webScreen.presents > {presents + 10}", 5, "the fade goes on full-screen")
        page.press(key, code, key_code, modifiers)
        left = page.wait_for("document.fullscreenElement === null", 5, f"{name} leaves full-screen")
        report.check(entered and left and page.evaluate("document.body.dataset.exitCode") is None,
                     f"{name} switches the page to full-screen and back, the fade going on", "the Fullscreen API")


def check_escape(page, report):
    page.press("Escape", "Escape", 27)
    try:
        code = page.wait_for("document.body.dataset.exitCode", 5, "the program ends")
    except DevToolsError as error:
        code = str(error)
    status = page.evaluate("document.getElementById('status').textContent")
    report.check(code == "0", "Esc ends the program with exit code 0", f"exit code {code}; the page says {status!r}")


# Sites that cannot run the program: the file changed, and what the page must say. A picture
# the program cannot use brings up its own box, beside the cause; the program's own files not
# loading, a line in the page.
FAILURES = [
    ("bmp2.bmp", None, "box", ["cannot fetch bmp2.bmp", "cannot load bmp2.bmp", "no such file"]),
    ("bmp1.bmp", b"not a picture", "box", ["cannot load bmp1.bmp", "not a BMP file"]),
    ("lumiblend.wasm", None, "page", ["cannot load the program", "lumiblend.wasm"]),
    ("lumiblend.wasm", b"\0asm broken", "page", ["cannot load the program"]),
    ("lumiblend.js", None, "page", ["cannot load the program", "lumiblend.js"]),
]


def check_failure(browser, args, report, name, replaced, where, expected):
    change = "without " + name if replaced is None else f"with a broken {name}"
    server, url = serve(site_with(args.site, args.work, name, replaced))
    try:
        page = browser.open_page(640, 480)
        page.navigate(url)
        if where == "box":
            page.wait_for("document.getElementById('message-box').open", 20, f"{change}, the failure box opens")
            text = page.evaluate("document.getElementById('message-text').textContent")
            cause = page.evaluate("document.getElementById('message-cause').textContent")
            report.check(text == SET_UP_FAILED, f"{change}, the box shows the program's own text", f"it reads {text!r}")
            report.check(all(part in cause for part in expected), f"{change}, beside it the cause, naming the file",
                         f"it reads {cause!r}")
            page.evaluate("document.getElementById('message-ok').click()")
            code = page.wait_for("document.body.dataset.exitCode", 5, "the program ends after OK")
            report.check(code == "1", f"{change}, OK ends the program with exit code 1", f"exit code {code}")
        else:
            said = page.wait_for("document.getElementById('status').classList.contains('failed') && "
                                 "document.getElementById('status').textContent", 20, f"{change}, the page says why")
            report.check(all(part in said for part in expected), f"{change}, the page says the program cannot load",
                         f"it says {said!r}")
    finally:
        server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--frames", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    report = Report()
    server, url = serve(args.site)
    try:
        with Browser(args.work) as browser:
            page, screen = start_program(browser, url, report)
            print(f"first picture {screen.get('firstDrawnAt'):.0f} ms after navigation")
            refresh = page.evaluate(REFRESH_RATE, await_promise=True)
            print(f"the page refreshes at {refresh:.1f} Hz")
            check_presents(screen, report, refresh)
            check_fade(page, screen, args, report, refresh)
            check_hidden(browser, page, screen, args, report)
            check_background_tab(browser, url, report)
            browser.activate(page)
            check_own_pictures(page, screen, args, report)
            check_full_screen(page, screen, report)
            check_escape(page, report)
            for name, replaced, where, expected in FAILURES:
                check_failure(browser, args, report, name, replaced, where, expected)
    except DevToolsError as error:
        report.check(False, "driving the browser", str(error))
    finally:
        server.shutdown()
    return report.status()


if __name__ == "__main__":
    sys.exit(main())

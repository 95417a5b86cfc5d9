#!/usr/bin/python3
"""The program in a real browser: the site that `make web` builds, served on 127.0.0.1 and shown
in headless Chromium, driven over the DevTools protocol.

  browser_check.py --site DIR --frames DIR --work DIR

FRAMES holds the in-memory screen's first 32 frames (lumiblend-frames), frame n at weight n.
Checked: the fade moves at most one step per refresh and passes both of its ends; a screenshot
is the in-memory screen's frame at its weight, pixel for pixel away from the text; the FPS text
reads the page's refresh rate; pictures are handed over about once per refresh, never faster; a
hidden page draws nothing and uses no processor time, and the fade carries on where it was when
it is shown again; a page opened in a background tab, which never had the focus, draws nothing,
uses no processor time and answers at once, and fades once brought to the front. Two pictures
chosen with the page's button take the place of the pictures, in the order of their names, as
BMP files and as PNG files the browser decodes; a pair with one file refused (one file, a file
that is no picture, a picture beyond the pixel limit, a file of 2 GiB) is refused whole, the
line naming the file, and the fade goes on between the pictures as they were; text dragged onto
the page is left to the browser. F11 and
Alt+Enter switch the page to full-screen and back; Tab reaches the page's control; Esc ends the
program with exit code 0 and the page offers to start it again, which Enter and the button do,
on the pair last chosen; a good run leaves the console empty. The picture is centred and as
large as fits at three sizes, resized from one to the next; under a strict Content Security
Policy the page runs styled; opened from file:// it says it must come from a web server; a
server that stalls halfway through a picture is given up after 30 s, the loading having said
how far it came. Then the failures: without bmp2.bmp, or with a bmp1.bmp that is no picture,
the program's own box (初始化DirectDraw过程中出错！), titled Lumiblend, opens over the canvas
beside the cause naming the file, and OK ends the program with exit code 1; without the
program's script or wasm, or with a broken wasm, the page says it cannot load it.

Prints one PASS or FAIL line per check and the figures measured; exits 1 if any check failed.
Runs on Debian's Python, with its python3-websocket, which .ci/web.sh installs.
"""
import argparse
import math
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
sys.path.insert(0, os.path.join(ROOT, "platform", "web"))
import bidi  # noqa: E402
import devtools  # noqa: E402
from devtools import DevToolsError  # noqa: E402
from screencheck.pictures import read_picture, write_png  # noqa: E402
from screencheck.report import Report  # noqa: E402
from screencheck.text_box import is_red  # noqa: E402
from serve_site import SiteHandler, SiteServer  # noqa: E402

SCREENSHOT_CHECK = os.path.join(ROOT, ".ci", "screenshot_check.py")
FADE_WEIGHT = os.path.join(ROOT, ".ci", "fade_weight.py")
FONT_SOURCE = os.path.join(ROOT, "platform", "gdi", "font_8x16.cpp")
# The page's viewport: the picture at its own size above the bar of the page's controls.
VIEWPORT = (640, 520)
PLACE = "0,0,640,480"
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


def serve(folder, headers=None, handler=SiteHandler):
    """The folder served on a free port, as make serve-web serves it; the server and its address."""
    server = SiteServer(folder, headers=headers, handler=handler).start()
    return server, server.url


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


def shoot(page, path):
    """A screenshot of the picture's place on the page."""
    page.screenshot(path, clip=dict(zip(("x", "y", "width", "height"), map(int, PLACE.split(",")))))


class Screen:
    """What the page's web screen reports of itself."""

    def __init__(self, page):
        self.page = page

    def get(self, name):
        return self.page.evaluate(f"lumiblend.screen ? lumiblend.screen.{name} : null")


def start_program(browser, url, report):
    page = browser.open_page(*VIEWPORT)
    page.listen_to_console()
    page.navigate(url)
    page.wait_for("window.lumiblend && lumiblend.screen && lumiblend.screen.drawn > 2", 20,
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
            shoot(page, path)
            file.write(f"{before:.4f} {time.monotonic():.4f} {path}\n")
            index += 1
    site = args.site
    run_tool(report, "the fade moves one step per refresh, through both ends",
             [FADE_WEIGHT, "pacing", listing, f"{site}/bmp1.bmp", f"{site}/bmp2.bmp", "--place", PLACE,
              "--rate", f"{refresh:.2f}"])

    shot = os.path.join(args.work, "exact.png")
    shoot(page, shot)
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
    shoot(page, before)
    other = browser.open_page(*VIEWPORT)
    browser.activate(other)
    page.wait_for("document.visibilityState === 'hidden'", 5, "the page is hidden behind another tab")
    other.wait_for("document.readyState === 'complete'", 5, "the tab in front has loaded")
    # The frame in flight as it was hidden is handed over and then waits, as the program does.
    page.wait_for("lumiblend.screen.eventWaiter !== null || lumiblend.screen.refreshWaiter !== null", 5,
                  "the hidden page's program waits")
    presents, drawn = screen.get("presents"), screen.get("drawn")
    seconds_before, started = browser.processor_seconds(), time.monotonic()
    time.sleep(4)
    busy = (browser.processor_seconds() - seconds_before) / (time.monotonic() - started)
    presents_after, drawn_after = screen.get("presents"), screen.get("drawn")
    report.check(drawn_after == drawn and presents_after == presents, "a hidden page draws nothing",
                 f"{presents_after - presents} pictures handed over and {drawn_after - drawn} drawn in 4 s hidden")
    report.check(busy < browser.idle_share, "a hidden page uses no processor time",
                 f"its renderers used {100 * busy:.2f}% of one core over 4 s")
    browser.activate(page)
    page.wait_for("document.visibilityState === 'visible'", 5, "the page is shown again")
    # The first frame after the program is active again blends into the restored, black, back
    # buffer, as after any loss of the display: the fade is looked at a few frames on.
    page.wait_for(f"lumiblend.screen.drawn > {drawn_after + 3}", 5, "the page draws again once shown")
    after = os.path.join(args.work, "after-showing.png")
    shoot(page, after)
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
    front = browser.open_page(*VIEWPORT)
    browser.activate(front)
    page = browser.open_page(*VIEWPORT, background=True)
    page.navigate(url)
    hidden = page.evaluate("document.visibilityState")
    page.wait_for("window.lumiblend && lumiblend.screen && lumiblend.screen.windowOpen && "
                  "lumiblend.screen.eventWaiter !== null", 20, "the program starts in a background tab and waits")
    slowest = 0
    for _ in range(5):
        before = time.monotonic()
        page.evaluate("1")
        slowest = max(slowest, time.monotonic() - before)
    seconds_before, started = browser.processor_seconds(), time.monotonic()
    time.sleep(4)
    busy = (browser.processor_seconds() - seconds_before) / (time.monotonic() - started)
    drawn = page.evaluate("lumiblend.screen.drawn")
    report.check(hidden == "hidden" and drawn == 0, "a page opened in a background tab draws nothing",
                 f"the tab was {hidden}; {drawn} pictures drawn")
    report.check(slowest < 0.1, "a page opened in a background tab answers at once",
                 f"the slowest of 5 questions took {1000 * slowest:.0f} ms")
    report.check(busy < browser.idle_share, "a page opened in a background tab uses no processor time",
                 f"its renderers used {100 * busy:.2f}% of one core over 4 s")
    browser.activate(page)
    page.wait_for("lumiblend.screen.drawn > 10", 10, "brought to the front, the page fades")
    report.check(True, "brought to the front, a page opened in the background fades", "pictures drawn")
    for tab in (page, front):
        tab.close()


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


def fade_shows(page, args, report, what, pictures):
    """A few shots, for one of the mix: a shot at either end of the fade shows one picture alone,
    which proves nothing of the other."""
    for attempt in range(5):
        shot = os.path.join(args.work, f"{what.split()[0]}-{attempt}.png")
        shoot(page, shot)
        command = [SCREENSHOT_CHECK, "fade", shot, *pictures, "--place", PLACE, "--exact"]
        if subprocess.run([sys.executable, *command], capture_output=True).returncode == 0:
            break
        time.sleep(0.1)
    run_tool(report, what, command)


def write_png_of(bmp, target):
    picture = read_picture(bmp)
    write_png(target, picture.width, picture.height, picture.rgb((0, 0, picture.width, picture.height)))


def status_says(page, expected, what):
    return page.wait_for(f"document.getElementById('status').textContent.includes({expected!r}) && "
                         "document.getElementById('status').textContent", 10, what)


def check_own_pictures(page, screen, args, report):
    """Returns the pair shown at the end: the samples upside down, as BMP files."""
    # Pictures of the person's own: the samples upside down, named so that their order is by name,
    # as BMP files and as PNG files the browser decodes.
    chosen = [os.path.join(args.work, name) for name in ("mine-1.bmp", "mine-2.bmp")]
    for name, target in zip(("bmp1.bmp", "bmp2.bmp"), chosen):
        flipped_bmp(os.path.join(args.site, name), target)
    as_png = [os.path.join(args.work, name) for name in ("IMG_2040.png", "IMG_2041.png")]
    for bmp, png in zip(chosen, as_png):
        write_png_of(bmp, png)
    not_a_picture = os.path.join(args.work, "notes.bmp")
    with open(not_a_picture, "wb") as file:
        file.write(b"BM, but no picture")
    # A BMP whose header says 9000 x 8000 pixels, and a file of 2 GiB with nothing in it.
    too_large = os.path.join(args.work, "IMG_2042.bmp")
    with open(too_large, "wb") as file:
        file.write(b"BM" + (54 + 9000 * 3 * 8000).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little") +
                   (40).to_bytes(4, "little") + (9000).to_bytes(4, "little") + (8000).to_bytes(4, "little") +
                   (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24))
    huge = os.path.join(args.work, "huge.bmp")
    with open(huge, "wb") as file:
        file.truncate(2 << 30)

    refusals = [([chosen[0]], "Choose two pictures, not 1"),
                ([chosen[0], not_a_picture], "notes.bmp cannot be shown: truncated or corrupt"),
                ([as_png[0], too_large], "IMG_2042.bmp cannot be shown: larger than the pixel limit"),
                ([chosen[1], huge], "huge.bmp cannot be shown: a file of 2147.5 MB")]
    for files, expected in refusals:
        presents = screen.get("presents")
        page.choose_files("#pictures-input", files)
        said = status_says(page, expected, f"choosing {len(files)} files, the page says why not")
        page.wait_for(f"lumiblend.screen.presents > {presents + 10}", 5, "the fade goes on")
        report.check("the pictures stay as they were" in said or len(files) != 2,
                     f"choosing {', '.join(os.path.basename(f) for f in files)} is refused whole, the fade going on",
                     said)
    # Neither picture of a refused pair was taken: the samples still fade.
    fade_shows(page, args, report, "refused pairs leave the pictures as they were",
               [os.path.join(args.site, "bmp1.bmp"), os.path.join(args.site, "bmp2.bmp")])

    for pictures, kind in ((as_png, "PNG"), (chosen, "BMP")):
        page.choose_files("#pictures-input", list(reversed(pictures)))
        status_says(page, f"Showing {os.path.basename(pictures[0])}", f"the page takes the {kind} pictures chosen")
        fade_shows(page, args, report, f"two {kind} files chosen take the pictures' place, in the order of their names",
                   chosen)
    return chosen


# Text dragged onto the page and dropped there, as from another window: the page leaves it to the
# browser and says nothing.
DROP_TEXT = """(() => {
  const carried = new DataTransfer();
  carried.setData('text/plain', 'IMG_2041.jpg');
  const before = document.getElementById('status').textContent;
  const taken = ['dragenter', 'dragover', 'drop'].map((type) =>
      !document.body.dispatchEvent(new DragEvent(type, {dataTransfer: carried, bubbles: true, cancelable: true})));
  return {taken: taken.some(Boolean), dragging: document.body.classList.contains('dragging'),
          said: document.getElementById('status').textContent !== before};
})()"""


# What a screen reader or a browser without scripts has of the page.
NAMES = """({canvas: document.getElementById('screen').getAttribute('role') + ': ' +
                   document.getElementById('screen').getAttribute('aria-label'),
           dialog: document.getElementById(document.getElementById('message-box').getAttribute('aria-labelledby'))
                       .textContent,
           noscript: document.querySelector('noscript') ? document.querySelector('noscript').textContent.trim() : ''})"""


def check_names(page, report):
    names = page.evaluate(NAMES)
    report.check(names["canvas"].startswith("img: Lumiblend") and names["dialog"] == "Lumiblend" and
                 "JavaScript" in names["noscript"],
                 "the canvas and the dialog have accessible names, and a browser without scripts a line", str(names))


def check_dragged_text(page, report):
    seen = page.evaluate(DROP_TEXT)
    report.check(seen == {"taken": False, "dragging": False, "said": False},
                 "text dragged onto the page is left to the browser, the page saying nothing", str(seen))


def check_tab(page, screen, report):
    # Tab reaches the page's control while the program runs, which hears no Tab and goes on.
    page.press("Tab", "Tab", 9)
    reached = page.wait_for("document.activeElement && document.activeElement.id", 5, "Tab moves the focus")
    presents = screen.get("presents")
    page.wait_for(f"lumiblend.screen.presents > {presents + 10}", 5, "the fade goes on")
    report.check(reached == "pictures-button", "Tab reaches the control for one's own pictures, the fade going on",
                 f"the focus is on #{reached}")
    page.evaluate("document.activeElement.blur()")


def check_full_screen(page, screen, report):
    # F11 and Alt+Enter each switch the page between full-screen and not; the fade goes on.
    for key, code, key_code, modifiers in (("F11", "F11", 122, 0), ("Enter", "Enter", 13, 1)):
        name = "F11" if key == "F11" else "Alt+Enter"
        page.press(key, code, key_code, modifiers)
        entered = page.wait_for("document.fullscreenElement !== null", 5, f"{name} enters full-screen")
        presents = screen.get("presents")
        page.wait_for(f"lumiblend.screen.presents > {presents + 10}", 5, "the fade goes on full-screen")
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
    said = page.evaluate("document.getElementById('ended').hidden ? null : "
                         "document.getElementById('ended-text').textContent")
    focus = page.evaluate("document.activeElement.id")
    report.check(code == "0" and said == "Lumiblend has ended." and focus == "start-again",
                 "Esc ends the program with exit code 0, the page offering to start again",
                 f"exit code {code}; the page says {said!r}, the focus on #{focus}")


def check_start_again(page, args, report, pair):
    # Enter on the ended page runs the program afresh, a new instance, on the pair last chosen.
    page.press("Enter", "Enter", 13)
    page.wait_for("document.body.dataset.exitCode === undefined && lumiblend.screen && lumiblend.screen.drawn > 30",
                  10, "Enter starts the program again")
    fade_shows(page, args, report, "started again, the program fades between the pair last chosen", pair)
    check_escape(page, report)
    page.evaluate("document.getElementById('start-again').click()")
    started = page.wait_for("document.body.dataset.exitCode === undefined && lumiblend.screen && "
                            "lumiblend.screen.drawn > 2", 10, "the button starts the program again")
    report.check(bool(started), "the Start again button starts the program again", "after a second Esc")


# Sizes a page is seen at, each as wide and as tall as a window or a screen: the picture is
# centred in what the bar below leaves, as large as fits, at each and on every resize between.
LAYOUT_SIZES = [(1280, 800), (800, 1000), (1920, 1080)]


def check_layout(browser, url, args, report):
    page = browser.open_page(*LAYOUT_SIZES[0])
    page.navigate(url)
    page.wait_for("window.lumiblend && lumiblend.screen && lumiblend.screen.drawn > 2", 20, "the page fades")
    for width, height in LAYOUT_SIZES:
        page.resize(width, height)
        page.wait_for(f"innerWidth === {width} && innerHeight === {height}", 5, "the page takes its new size")
        bar = page.evaluate("document.getElementById('controls').getBoundingClientRect().height")
        stage = height - bar
        # The place holds every pixel the picture covers, the half-covered at its edges too.
        scale = min(width / 640, stage / 480)
        left, top = (width - 640 * scale) / 2, (stage - 480 * scale) / 2
        x, y = math.floor(left), math.floor(top)
        place = (x, y, math.ceil(left + 640 * scale) - x, math.ceil(top + 480 * scale) - y)
        shot = os.path.join(args.work, f"layout-{width}x{height}.png")
        page.screenshot(shot, clip={"x": 0, "y": 0, "width": width, "height": stage})
        run_tool(report, f"at {width}x{height} the picture is centred above the bar, as large as fits",
                 [SCREENSHOT_CHECK, "fade", shot, f"{args.site}/bmp1.bmp", f"{args.site}/bmp2.bmp",
                  "--place", ",".join(map(str, place)), "--filtered"])
    page.close()


STRICT_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"
# Whatever the page's policy refuses, counted from before the page's own script runs.
COUNT_REFUSALS = """window.refusals = [];
document.addEventListener('securitypolicyviolation', (event) => refusals.push(event.violatedDirective));"""


def check_strict_policy(browser, args, report):
    server, url = serve(args.site, headers={"Content-Security-Policy": STRICT_POLICY})
    try:
        page = browser.open_page(*VIEWPORT)
        page.run_before_load(COUNT_REFUSALS)
        page.navigate(url)
        page.wait_for("window.lumiblend && lumiblend.screen && lumiblend.screen.drawn > 2", 20,
                      "under a strict policy the page fades")
        refused = page.evaluate("refusals")
        styled = page.evaluate("getComputedStyle(document.body).display")
        report.check(not refused and styled == "flex", "under a strict policy the page fades, styled, refused nothing",
                     f"{STRICT_POLICY}: refused {refused}; the body's display is {styled}")
        page.close()
    finally:
        server.shutdown()


def check_file_address(browser, args, report):
    page = browser.open_page(*VIEWPORT)
    page.navigate("file://" + os.path.abspath(os.path.join(args.site, "index.html")))
    said = page.wait_for("document.getElementById('status').classList.contains('failed') && "
                         "document.getElementById('status').textContent", 10, "opened as a file, the page says why not")
    report.check("must come from a web server" in said and "make serve-web" in said,
                 "opened as a file, the page says it must come from a web server, and how", said)
    page.close()


def check_clean_console(page, report):
    heard = page.console_lines()
    report.check(not heard, "a good run leaves the console empty (the favicon among the files served)",
                 f"{len(heard)} lines" + (f", the first {heard[0]}" if heard else ""))


class StallingHandler(SiteHandler):
    """Sends half of bmp2.bmp, and then nothing more until the server is shut down."""

    released = threading.Event()

    def do_GET(self):
        if not self.path.startswith("/bmp2.bmp"):
            super().do_GET()
            return
        with open(self.translate_path(self.path), "rb") as file:
            data = file.read()
        self.send_response(200)
        self.send_header("Content-Type", "image/bmp")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[:len(data) // 2])
        self.wfile.flush()
        self.released.wait()


# The status line while the files come, once some of them has: "Loading… 0.8 of 2.1 MB", or
# without the whole where the server does not say it.
LOADING_SAID = """(() => {
  const said = document.getElementById('status').textContent;
  const loaded = /^Loading… ([0-9.]+)( of [0-9.]+)? MB$/.exec(said);
  return loaded && parseFloat(loaded[1]) > 0 ? said : null;
})()"""


def check_stalled_server(browser, args, report):
    server, url = serve(args.site, handler=StallingHandler)
    try:
        page = browser.open_page(*VIEWPORT)
        # The page loads whole while its script's fetches go on.
        page.navigate(url)
        progress = page.wait_for(LOADING_SAID, 20, "the page says how far its loading has come")
        report.check(True, "loading says how far it has come", progress)
        page.wait_for("document.getElementById('message-box').open", 60, "a stalled picture ends in the failure box")
        cause = page.evaluate("document.getElementById('message-cause').textContent")
        report.check("cannot fetch bmp2.bmp: nothing came from the server for 30 s" in cause,
                     "a picture stalled halfway is given up after 30 s, the box saying why", cause)
        page.close()
    finally:
        StallingHandler.released.set()
        server.shutdown()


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
        page = browser.open_page(*VIEWPORT)
        page.navigate(url)
        if where == "box":
            page.wait_for("document.getElementById('message-box').open", 20, f"{change}, the failure box opens")
            text = page.evaluate("document.getElementById('message-text').textContent")
            cause = page.evaluate("document.getElementById('message-cause').textContent")
            title = page.evaluate("document.getElementById('message-box').getAttribute('aria-labelledby') === "
                                  "'message-caption' && document.getElementById('message-caption').textContent")
            report.check(text == SET_UP_FAILED, f"{change}, the box shows the program's own text", f"it reads {text!r}")
            report.check(title == "Lumiblend", f"{change}, the box is titled, and named, Lumiblend",
                         f"its title reads {title!r}")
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


# Each engine's client, behind the same pages.
BROWSERS = {"chromium": devtools.Browser, "firefox": bidi.Browser}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--frames", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--browser", choices=sorted(BROWSERS), default="chromium")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    report = Report()
    server, url = serve(args.site)
    try:
        with BROWSERS[args.browser](args.work) as browser:
            page, screen = start_program(browser, url, report)
            print(f"first picture {screen.get('firstDrawnAt'):.0f} ms after navigation")
            refresh = page.evaluate(REFRESH_RATE, await_promise=True)
            print(f"the page refreshes at {refresh:.1f} Hz")
            check_presents(screen, report, refresh)
            check_fade(page, screen, args, report, refresh)
            check_hidden(browser, page, screen, args, report)
            check_background_tab(browser, url, report)
            browser.activate(page)
            pair = check_own_pictures(page, screen, args, report)
            check_full_screen(page, screen, report)
            check_names(page, report)
            check_dragged_text(page, report)
            check_tab(page, screen, report)
            check_escape(page, report)
            check_start_again(page, args, report, pair)
            check_clean_console(page, report)
            check_layout(browser, url, args, report)
            check_strict_policy(browser, args, report)
            check_file_address(browser, args, report)
            check_stalled_server(browser, args, report)
            for name, replaced, where, expected in FAILURES:
                check_failure(browser, args, report, name, replaced, where, expected)
    except DevToolsError as error:
        report.check(False, "driving the browser", str(error))
    finally:
        server.shutdown()
    return report.status()


if __name__ == "__main__":
    sys.exit(main())

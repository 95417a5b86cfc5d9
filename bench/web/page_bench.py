#!/usr/bin/python3
"""The page's speed and size, for sites built by `make web`, measured side by side in one run in
headless Chromium on 127.0.0.1, the sites served compressed as make serve-web serves them:

  page_bench.py SITE [SITE...] [--loads N] [--seconds S] [--viewport WxH] [--network KBITS,MS]

For each site: its wasm's size (and gzipped, as the server sends it) against the goal of 300 KB;
the first picture's time after navigation (the median of N loads, the browser's cache off)
against 0.5 s, or with --network over a line of that many kilobits a second and milliseconds of
latency, against 6 s; and while fading in a viewport of WxH (640x480 unless given), the
program's frame time (from the refresh it waited for to the picture it handed over next) and
the processor time the page's renderers and the browser's GPU process use, in per cent of one
core, beside the same of bench/web/floor/, the least a page does to show a 640x480 picture at
every refresh (a putImageData of a ready frame into a canvas CSS scales), with their ratio
against the goal of 1.2. The pages take turns, so that the machine's load falls on each alike.
Measures, not checks: the machine's other work moves them.
"""
import argparse
import gzip
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FLOOR = os.path.join(ROOT, "bench", "web", "floor")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser_check import serve  # noqa: E402
from devtools import Browser, processor_seconds  # noqa: E402

WASM_GOAL_BYTES = 300 * 1000
FIRST_PICTURE_GOAL_MS = 500
SLOW_FIRST_PICTURE_GOAL_MS = 6000
FLOOR_RATIO_GOAL = 1.2
PROGRAM_DRAWN = "window.lumiblend && lumiblend.screen ? lumiblend.screen.drawn : 0"
FLOOR_DRAWN = "window.floor ? floor.drawn : 0"


def showing(browser):
    """The processor time, in seconds, of what shows a page: its renderers and the GPU process."""
    return processor_seconds(browser.process.pid, lambda command: (b"--type=renderer" in command and
                                                                   b"--top-chrome-webui" not in command) or
                             b"--type=gpu-process" in command)


def first_picture(browser, url, network):
    page = browser.open_page(640, 480)
    page.send("Network.enable")
    page.send("Network.setCacheDisabled", cacheDisabled=True)
    if network:
        kilobits, latency = network
        page.send("Network.emulateNetworkConditions", offline=False, latency=latency,
                  downloadThroughput=kilobits * 1000 / 8, uploadThroughput=kilobits * 1000 / 8)
    page.navigate(url)
    page.wait_for(f"({PROGRAM_DRAWN}) > 0", 60, "the first picture")
    at = page.evaluate("lumiblend.screen.firstDrawnAt")
    page.close()
    return at


def fading(browser, url, drawn, viewport, seconds):
    """The processor share of what shows the page, and its pictures a second."""
    page = browser.open_page(*viewport)
    page.navigate(url)
    page.wait_for(f"({drawn}) > 30", 20, "the pictures")
    first = page.evaluate(drawn)
    busy, started = showing(browser), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - started
    busy = (showing(browser) - busy) / elapsed
    rate = (page.evaluate(drawn) - first) / elapsed
    page.close()
    return busy, rate


def frame_time(browser, url, viewport, seconds):
    page = browser.open_page(*viewport)
    page.navigate(url)
    page.wait_for(f"({PROGRAM_DRAWN}) > 30", 20, "the fade")
    state = "[lumiblend.screen.composing, lumiblend.screen.composed]"
    composing, composed = page.evaluate(state)
    time.sleep(seconds)
    composing_after, composed_after = page.evaluate(state)
    page.close()
    return (composing_after - composing) / max(1, composed_after - composed)


def pair(text, kind):
    try:
        first, second = (kind(part) for part in text.replace("x", ",").split(","))
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r}: two numbers, as 1920x1080 or 1500,300") from None
    return first, second


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sites", nargs="+")
    parser.add_argument("--loads", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--viewport", type=lambda text: pair(text, int), default=(640, 480))
    parser.add_argument("--network", type=lambda text: pair(text, float))
    args = parser.parse_args()
    work = os.path.join(os.path.dirname(os.path.abspath(args.sites[0])), "page-bench")
    os.makedirs(work, exist_ok=True)
    servers = [serve(site) for site in args.sites]
    floor_server, floor_url = serve(FLOOR)
    results = {site: {"first": [], "frame": [], "busy": [], "rate": []} for site in args.sites}
    floor = {"busy": [], "rate": []}
    try:
        with Browser(work) as browser:
            for _ in range(args.loads):
                for site, (_, url) in zip(args.sites, servers):
                    results[site]["first"].append(first_picture(browser, url, args.network))
            for _ in range(3):
                for site, (_, url) in zip(args.sites, servers):
                    busy, rate = fading(browser, url, PROGRAM_DRAWN, args.viewport, args.seconds / 3)
                    results[site]["busy"].append(busy)
                    results[site]["rate"].append(rate)
                    results[site]["frame"].append(frame_time(browser, url, args.viewport, 1))
                busy, rate = fading(browser, floor_url, FLOOR_DRAWN, args.viewport, args.seconds / 3)
                floor["busy"].append(busy)
                floor["rate"].append(rate)
    finally:
        for server, _ in servers:
            server.shutdown()
        floor_server.shutdown()
    goal = SLOW_FIRST_PICTURE_GOAL_MS if args.network else FIRST_PICTURE_GOAL_MS
    over = f" over {args.network[0]:g} kbit/s with {args.network[1]:g} ms latency" if args.network else ""
    floor_busy = statistics.mean(floor["busy"])
    size = "x".join(map(str, args.viewport))
    print(f"floor page at {size}: renderers and GPU process {100 * floor_busy:.1f}% of one core at "
          f"{statistics.mean(floor['rate']):.1f} pictures a second")
    for site in args.sites:
        with open(os.path.join(site, "lumiblend.wasm"), "rb") as file:
            wasm = file.read()
        r = results[site]
        busy = statistics.mean(r["busy"])
        print(f"{site}:")
        print(f"  wasm {len(wasm) / 1000:.1f} KB ({len(gzip.compress(wasm, 6)) / 1000:.1f} KB gzipped), "
              f"goal <= {WASM_GOAL_BYTES / 1000:.0f} KB")
        print(f"  first picture {statistics.median(r['first']):.0f} ms after navigation{over} (median of "
              f"{args.loads}, {min(r['first']):.0f}..{max(r['first']):.0f}), goal <= {goal} ms")
        print(f"  frame time {statistics.mean(r['frame']):.2f} ms of the program's per frame")
        print(f"  at {size}: renderers and GPU process {100 * busy:.1f}% of one core at "
              f"{statistics.mean(r['rate']):.1f} pictures a second, {busy / floor_busy:.2f}x the floor page's, "
              f"goal <= {FLOOR_RATIO_GOAL}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The page's speed and size, for sites built by `make web`, measured side by side in one run in
headless Chromium on 127.0.0.1:

  page_bench.py SITE [SITE...] [--loads N] [--seconds S]

For each site: its wasm's size (and gzipped, as a server would send it) against the goal of
300 KB; the first picture's time after navigation (the median of N loads) against 0.5 s; and
while fading, the program's frame time (from the refresh it waited for to the picture it handed
over next) and the processor time the page's renderers use, in per cent of one core. The sites
take turns, so that the machine's load falls on each alike. Measures, not checks: the machine's
other work moves them.
"""
import argparse
import gzip
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser_check import serve  # noqa: E402
from devtools import Browser  # noqa: E402

WASM_GOAL_BYTES = 300 * 1000
FIRST_PICTURE_GOAL_MS = 500


def first_picture(browser, url):
    page = browser.open_page(640, 480)
    page.navigate(url)
    page.wait_for("window.lumiblend && lumiblend.screen && lumiblend.screen.drawn > 0", 20, "the first picture")
    at = page.evaluate("lumiblend.screen.firstDrawnAt")
    page.close()
    return at


def fading(browser, url, seconds):
    page = browser.open_page(640, 480)
    page.navigate(url)
    page.wait_for("window.lumiblend && lumiblend.screen && lumiblend.screen.drawn > 30", 20, "the fade")
    state = "[lumiblend.screen.composing, lumiblend.screen.composed, lumiblend.screen.presents]"
    composing, composed, presents = page.evaluate(state)
    busy, started = browser.processor_seconds(), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - started
    busy = (browser.processor_seconds() - busy) / elapsed
    composing_after, composed_after, presents_after = page.evaluate(state)
    page.close()
    return ((composing_after - composing) / max(1, composed_after - composed), busy,
            (presents_after - presents) / elapsed)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sites", nargs="+")
    parser.add_argument("--loads", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=3.0)
    args = parser.parse_args()
    work = os.path.join(os.path.dirname(os.path.abspath(args.sites[0])), "page-bench")
    os.makedirs(work, exist_ok=True)
    servers = [serve(site) for site in args.sites]
    results = {site: {"first": [], "frame": [], "busy": [], "rate": []} for site in args.sites}
    try:
        with Browser(work) as browser:
            for _ in range(args.loads):
                for site, (_, url) in zip(args.sites, servers):
                    results[site]["first"].append(first_picture(browser, url))
            for _ in range(2):
                for site, (_, url) in zip(args.sites, servers):
                    frame, busy, rate = fading(browser, url, args.seconds / 2)
                    results[site]["frame"].append(frame)
                    results[site]["busy"].append(busy)
                    results[site]["rate"].append(rate)
    finally:
        for server, _ in servers:
            server.shutdown()
    for site in args.sites:
        with open(os.path.join(site, "lumiblend.wasm"), "rb") as file:
            wasm = file.read()
        r = results[site]
        print(f"{site}:")
        print(f"  wasm {len(wasm) / 1000:.1f} KB ({len(gzip.compress(wasm, 9)) / 1000:.1f} KB gzipped), "
              f"goal <= {WASM_GOAL_BYTES / 1000:.0f} KB")
        print(f"  first picture {statistics.median(r['first']):.0f} ms after navigation (median of {args.loads}, "
              f"{min(r['first']):.0f}..{max(r['first']):.0f}), goal <= {FIRST_PICTURE_GOAL_MS} ms")
        print(f"  frame time {statistics.mean(r['frame']):.2f} ms of the program's per frame; renderers "
              f"{100 * statistics.mean(r['busy']):.1f}% of one core at {statistics.mean(r['rate']):.1f} pictures a second")
    return 0


if __name__ == "__main__":
    sys.exit(main())

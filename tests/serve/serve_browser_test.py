#!/usr/bin/env python3
"""compactor serve in a real browser (headless Chromium, two windows).

    serve_browser_test.py COMPACTOR [--rounds N] [--screenshot FILE]

Serves the built-in scenario's sources, opens the page in two windows, then
moves a signal onto the cell of another one in the service description on
disk, saved as editors save (a new file renamed over the old one), and
checks that both pages show the new diagnostic at its cell within one
second; then moves it back and checks that it is gone. Then saves the service
cut inside a row and checks that both pages keep their picture and say why,
and that the compiled files serve --write wrote stay as they were. Each round measures
the latency from the save to the page holding the new picture (the moment
the page's script has applied it, on the same clock) and prints it; the
target is 150 ms. Ends the server with SIGINT and checks its status is 0.

Exits 77 (skipped) when python3-selenium, chromium or chromedriver is missing.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
SERVICE = "Lavena_Codrano2_ES 2718-.txt"
LINE = "Lavena_Codrano2_linea.txt"
# The signal at 4000 m moved onto the one at 2000 m: cell 40.
MOVED_FROM = "segnale,    4000,"
MOVED_TO = "segnale,    2000,"
DIAGNOSTIC = '.item[data-kind="diagnostic"][data-cell="40"]'
DEADLINE_MS = 1000
TARGET_MS = 150

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("SKIP: python3-selenium is not installed (apt-get install python3-selenium)")
    sys.exit(SKIP)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def browser(profile_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 "--window-size=1200,900", "--user-data-dir=" + profile_dir):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def save(path, text):
    """As editors save: the whole new text in a file beside, renamed over."""
    tmp = os.path.join(os.path.dirname(path), ".%s.swp" % os.path.basename(path))
    with open(tmp, "wb") as f:
        f.write(text)
    t0 = time.time() * 1000.0
    os.replace(tmp, path)
    return t0


# Waits in the page until the diagnostic is there (or gone), then returns the
# time the page's script applied the state that made it so.
WAIT_SCRIPT = """
var selector = arguments[0], wanted = arguments[1], after = arguments[2];
var done = arguments[arguments.length - 1];
var end = Date.now() + 3000;
(function look() {
  var s = window.compactorServe;
  var there = document.querySelector(selector) !== null;
  if (s && s.generation > after && there === wanted) { done(s.appliedAt); return; }
  if (Date.now() > end) { done(-1); return; }
  requestAnimationFrame(look);
})();
"""


# Waits for a state newer than generation arguments[0] that was held back,
# and returns the bar's text, why it was held and how many items are drawn.
HELD_SCRIPT = """
var after = arguments[0], done = arguments[arguments.length - 1];
var end = Date.now() + 3000;
(function look() {
  var s = window.compactorServe, bar = document.getElementById('compactor-serve');
  if (s && s.generation > after && bar.dataset.held) {
    done({text: bar.textContent, held: bar.dataset.held,
          items: document.querySelectorAll('.item').length});
    return;
  }
  if (Date.now() > end) { done(null); return; }
  requestAnimationFrame(look);
})();
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("compactor")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    args.compactor = os.path.abspath(args.compactor)
    for tool in (CHROMIUM, CHROMEDRIVER):
        if not os.access(tool, os.X_OK):
            print("SKIP: %s is missing (apt-get install chromium chromium-driver)" % tool)
            return SKIP

    work = tempfile.mkdtemp(prefix="compactor_serve_browser.")
    server = None
    drivers = []
    try:
        subprocess.run([args.compactor, "export", "--dir", work], check=True,
                       capture_output=True, timeout=60)
        service_path = os.path.join(work, SERVICE)
        with open(service_path, "rb") as f:
            original = f.read()
        if original.count(MOVED_FROM.encode()) != 1:
            fail("the built-in service description has no single row " + MOVED_FROM)
        moved = original.replace(MOVED_FROM.encode(), MOVED_TO.encode())

        err = open(os.path.join(work, "serve.err"), "w+")
        sim = os.path.join(work, "sim")
        os.mkdir(sim)
        server = subprocess.Popen([args.compactor, "serve", LINE, SERVICE, "--port", "0",
                                   "--write", sim],
                                  cwd=work, stdout=subprocess.PIPE, stderr=err, text=True)
        first = server.stdout.readline()
        m = re.match(r"^http://127\.0\.0\.1:(\d+)/$", first.strip())
        if not m:
            fail("serve printed %r, not its address" % first)
        url = first.strip()

        profiles = [tempfile.mkdtemp(prefix="profile.", dir=work) for _ in range(2)]
        drivers = [browser(p) for p in profiles]
        for d in drivers:
            d.set_script_timeout(10)
            d.get(url)
        for d in drivers:
            applied = d.execute_async_script(WAIT_SCRIPT, DIAGNOSTIC, False, 0)
            if applied < 0:
                fail("the page never showed the first state")

        latencies = []
        for round_ in range(args.rounds):
            for text, wanted in ((moved, True), (original, False)):
                generation = min(d.execute_script("return window.compactorServe.generation")
                                 for d in drivers)
                t0 = save(service_path, text)
                for i, d in enumerate(drivers):
                    applied = d.execute_async_script(WAIT_SCRIPT, DIAGNOSTIC, wanted, generation)
                    if applied < 0:
                        fail("round %d, window %d: the diagnostic was %s after 3 s" %
                             (round_ + 1, i + 1, "not shown" if wanted else "still shown"))
                    latency = applied - t0
                    if latency > DEADLINE_MS:
                        fail("round %d, window %d: %.0f ms from the save to the page" %
                             (round_ + 1, i + 1, latency))
                    latencies.append(latency)
                if wanted and round_ == 0:
                    texts = [d.execute_script(
                        "return document.getElementById('compactor-serve').textContent")
                        for d in drivers]
                    for i, t in enumerate(texts):
                        if "error 16: signal on an occupied cell (at 2000 m)" not in t:
                            fail("window %d does not list the diagnostic: %r" % (i + 1, t))
                    if args.screenshot:
                        drivers[0].save_screenshot(args.screenshot)

        # A save caught in the middle of a row: the page keeps its picture and
        # says why, and the compiled files in sim/ stay as they were.
        written = {n: open(os.path.join(sim, n), "rb").read() for n in sorted(os.listdir(sim))}
        if len(written) != 3:
            fail("serve --write wrote %r, not the three compiled files" % sorted(written))
        generation = min(d.execute_script("return window.compactorServe.generation") for d in drivers)
        save(service_path, original[:original.index(MOVED_FROM.encode()) + len(MOVED_FROM) + 3])
        for i, d in enumerate(drivers):
            bar = d.execute_async_script(HELD_SCRIPT, generation)
            if bar is None:
                fail("window %d: a save cut inside a row was not held back" % (i + 1))
            if "look unfinished" not in bar["text"] or "ends inside a row" not in bar["held"]:
                fail("window %d does not say why the save was held back: %r" % (i + 1, bar))
            if bar["items"] == 0:
                fail("window %d lost its picture" % (i + 1))
        for n, data in written.items():
            if open(os.path.join(sim, n), "rb").read() != data:
                fail("a save cut inside a row replaced " + n)
        save(service_path, original)

        for d in drivers:
            # Anything but a favicon is a route of its own: 404 by design.
            logs = [e for e in d.get_log("browser") if e.get("level") == "SEVERE" and
                    "favicon.ico" not in e.get("message", "")]
            if logs:
                fail("console errors: %r" % logs)

        median = statistics.median(latencies)
        print("save to page: median %.0f ms, max %.0f ms over %d pages (%d rounds, 2 windows); "
              "target %d ms" % (median, max(latencies), len(latencies), args.rounds, TARGET_MS))
        if median > TARGET_MS:
            print("NOTE: the median is above the %d ms target" % TARGET_MS)

        server.send_signal(signal.SIGINT)
        status = server.wait(timeout=10)
        if status != 0:
            fail("serve ended with status %d after SIGINT" % status)
        server = None
        print("PASS")
        return 0
    finally:
        for d in drivers:
            try:
                d.quit()
            except Exception:
                pass
        if server is not None:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

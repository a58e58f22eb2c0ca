#!/usr/bin/env python3
"""The page of `compactor view` in a real browser (headless Chromium).

    view_browser_test.py COMPACTOR GEN_LINE [--screenshots DIR] [--length METRES]
                         [--fastest-run-screenshot PNG]

For the built-in scenario and for lines of 42000 m and of LENGTH metres
written by bench/gen_line.sh it checks that the page loads with no console
error; that the items in
svg#profile, kind by kind, are as many as the compiled files hold (read here
from the track and table files that `compactor compile` writes of the same
sources); that hovering over a station shows its name in the details box;
that the legend of each drawing names every kind drawn; that no value is
plotted past the line's end; that the speed line dips to each slowdown's
speed over its stretch; that at the fitted zoom and two zoom levels deeper no
two labels overlap, none is cut at an edge, the profile's axis has 4 to 12
ticks and its caption names the stretch shown (and no two labels overlap in
the built-in scenario's standalone SVG drawings); that the wheel zooms the
plan; that a screenshot is not blank; and that the fastest run
(path.fastest-run, its data-seconds) and the earliest times of the timed
stations (data-earliest, data-margin) agree with compactor timetable. With
--screenshots it also saves the built-in page's pictures there (docs/), with
--fastest-run-screenshot the built-in profile over its legs, with the fastest
run (docs/view_fastest_run.png).

Exits 77 (skipped) when python3-selenium, chromium or chromedriver is missing.
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
    from selenium.webdriver.common.by import By
except ImportError:
    print("SKIP: python3-selenium is not installed (apt-get install python3-selenium)")
    sys.exit(SKIP)

BUILT_IN_COUNTS = {"station": 35, "signal": 120, "tunnel": 2, "board": 2, "indicator": 51}
CELL_KINDS = {1: "signal", 2: "slowdown-end", 3: "slowdown-start", 4: "slowdown-warning",
              5: "slowdown-approach", 6: "indicator", 12: "reduction-point",
              13: "reduction-point", 14: "board"}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True)


# ---- what the compiled files hold ----------------------------------------

def table_entries(sim):
    entries = []
    at = 0
    for _ in range(87):
        kind, l1, l2, l3, flag, n = struct.unpack_from("<BiiiBH", sim, at)
        text = sim[at + 16:at + 16 + n]
        rest = struct.unpack_from("<hhhhhBBBBi", sim, at + 16 + n)
        entries.append({"kind": kind, "numbers": (l1, l2, l3, flag) + rest, "text": text})
        at += 34 + n
    return entries


def model_counts(track, sim, line_text):
    counts = {k: 0 for k in set(CELL_KINDS.values())}
    boards = set()
    for i in range(0, len(track), 15):
        kind = track[i]
        if kind in CELL_KINDS:
            counts[CELL_KINDS[kind]] += 1
        if kind == 14:
            boards.add(struct.unpack_from("<h", track, i + 1)[0])
    entries = table_entries(sim)
    lowest = min(boards) if boards else 81
    stations = []
    for e in range(1, lowest):
        entry = entries[e]
        if entry["kind"] == 0 and not any(entry["numbers"]) and not entry["text"]:
            break
        stations.append(entry["text"].decode("cp1252"))
    counts["station"] = len(stations)
    # Every tunnel row is stored (these sources have no fault).
    counts["tunnel"] = sum(1 for row in line_text.splitlines() if "montagna" in row.lower())
    return counts, stations


# ---- screenshots ---------------------------------------------------------

def png_colours(png):
    """Distinct colours in a sample of an RGB or RGBA PNG's pixels."""
    width, height, depth, colour = struct.unpack(">IIBB", png[16:26])
    if depth != 8 or colour not in (2, 6):
        return 99
    channels = 3 if colour == 2 else 4
    at, data = 8, b""
    while at < len(png):
        length, tag = struct.unpack(">I4s", png[at:at + 8])
        if tag == b"IDAT":
            data += png[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(data)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if y % 7 == 0:
            for x in range(0, stride, channels * 5):
                colours.add(bytes(line[x:x + 3]))
        previous = line
    return len(colours)



# ---- what the page shows, checked in the browser ---------------------------

# The visible texts of an SVG, as client rectangles with their text.
VISIBLE_TEXTS = """
var svg = document.querySelector(arguments[0]);
var box = svg.getBoundingClientRect();
var out = [];
svg.querySelectorAll('text').forEach(function (t) {
  if (!t.textContent || getComputedStyle(t).display === 'none') return;
  for (var p = t.parentNode; p && p !== svg; p = p.parentNode) {
    if (getComputedStyle(p).display === 'none') return;
  }
  var r = t.getBoundingClientRect();
  if (r.width === 0 || r.right <= box.left || r.left >= box.right || r.bottom <= box.top || r.top >= box.bottom) return;
  out.push([t.textContent, r.left, r.top, r.right, r.bottom]);
});
return [out, [box.left, box.top, box.right, box.bottom]];
"""


def check_texts(driver, name, where, svg):
    """No two visible texts of the drawing `svg` (a selector) overlap and none
    is cut at an edge of it."""
    texts, box = driver.execute_script(VISIBLE_TEXTS, svg)
    for t in texts:
        if t[1] < box[0] - 0.5 or t[3] > box[2] + 0.5 or t[2] < box[1] - 0.5 or t[4] > box[3] + 0.5:
            fail("%s, %s: %s cuts the label %r at an edge" % (name, where, svg, t[0]))
    texts.sort(key=lambda t: t[1])
    for i, a in enumerate(texts):
        for b in texts[i + 1:]:
            if b[1] >= a[3] - 0.5:
                break
            if min(a[4], b[4]) - max(a[2], b[2]) > 0.5 and min(a[3], b[3]) - max(a[1], b[1]) > 0.5:
                fail("%s, %s: in %s the labels %r and %r overlap" % (name, where, svg, a[0], b[0]))


def check_labels(driver, name, where):
    """No two visible texts of either drawing overlap, none is cut at an edge
    of its drawing, and the profile's axis has 4 to 12 ticks."""
    for svg in ("svg#plan", "svg#profile"):
        check_texts(driver, name, where, svg)
    ticks = driver.execute_script("return document.querySelectorAll('svg#profile g.axis text').length;")
    if not 4 <= ticks <= 12:
        fail("%s, %s: the profile's axis has %d ticks" % (name, where, ticks))
    caption = driver.execute_script("return document.querySelector('svg#profile text.caption').textContent;")
    state = driver.execute_script("return window.compactorView.state().profile;")
    if ("%d to %d m" % (round(state[0]), round(state[1]))) not in caption:
        fail("%s, %s: the caption %r does not name the stretch shown %r" % (name, where, caption, state))


# The x values (metres) of a path of the profile's lanes: M x y, H x, L x y.
def path_xs(d):
    xs, i, tokens = [], 0, d.replace("M", " M ").replace("H", " H ").replace("L", " L ").split()
    while i < len(tokens):
        if tokens[i] in ("M", "L"):
            xs.append(float(tokens[i + 1]))
            i += 3
        elif tokens[i] == "H":
            xs.append(float(tokens[i + 1]))
            i += 2
        else:
            i += 1
    return xs


def speed_at(d, metres):
    """The y of the step line d (M x y H x L x y H x ...) over the metre."""
    tokens = d.replace("M", " M ").replace("H", " H ").replace("L", " L ").split()
    y, x0, i = None, None, 0
    while i < len(tokens):
        if tokens[i] in ("M", "L"):
            x0, y = float(tokens[i + 1]), float(tokens[i + 2])
            i += 3
        elif tokens[i] == "H":
            if x0 <= metres < float(tokens[i + 1]):
                return y
            i += 2
        else:
            i += 1
    return None


def check_drawing(driver, name):
    """The legend names every kind drawn; nothing is plotted past the line's
    end; the speed line dips to each slowdown's speed over its stretch."""
    kinds, keys, plan_keys = driver.execute_script(
        "function set(q, a) { var s = {}; document.querySelectorAll(q).forEach(function (e) {"
        "  s[e.getAttribute(a)] = 1; }); return Object.keys(s).sort(); }"
        "return [set('svg .item', 'data-kind'), set('svg#profile .legend [data-key]', 'data-key'),"
        "  set('svg#plan .legend [data-key]', 'data-key')];")
    for legend, where in ((keys, "profile"), (plan_keys, "plan")):
        missing = set(kinds) - set(legend)
        if missing:
            fail("%s: the %s's legend lacks %s" % (name, where, ", ".join(sorted(missing))))
    end, lines, rows = driver.execute_script(
        "var p = document.getElementById('profile');"
        "var lines = {}; p.querySelectorAll('g.zx path.ln').forEach(function (e) {"
        "  lines[e.getAttribute('class')] = e.getAttribute('d'); });"
        "var rows = {}; p.querySelectorAll('g.labels[data-row]').forEach(function (g) {"
        "  rows[g.getAttribute('data-row')] = Array.prototype.map.call(g.children, function (t) {"
        "    return Number(t.getAttribute('data-m')); }); });"
        "return [Number(p.getAttribute('data-end')), lines, rows];")
    for cls, d in lines.items():
        if "end" in cls.split():
            continue
        beyond = [x for x in path_xs(d) if x > end]
        if beyond:
            fail("%s: the line %s is plotted past the line's end (%d m) to %g m" % (name, cls, end, max(beyond)))
    for row in ("speed", "slowdown", "gradient", "curvature", "adhesion"):
        beyond = [m for m in rows.get(row, []) if m >= end]
        if beyond:
            fail("%s: %s values labelled past the line's end (%d m), at %g m" % (name, row, end, beyond[0]))
    slows = driver.execute_script(
        "var out = [];"
        "document.querySelectorAll('#profile .item[data-kind=\"slowdown-start\"]').forEach(function (s) {"
        "  var m = Number(s.getAttribute('data-metres')), stop = null;"
        "  document.querySelectorAll('#profile .item[data-kind=\"slowdown-end\"]').forEach(function (e) {"
        "    var n = Number(e.getAttribute('data-metres')); if (n > m && (stop === null || n < stop)) stop = n; });"
        "  out.push([m, stop, Number(s.getAttribute('cy'))]); });"
        "return out;")
    speed = lines.get("ln sp", "")
    for start, stop, y in slows:
        if stop is None or start >= end:
            continue
        for m in (start, (start + stop) / 2, stop - 1):
            # At the slowdown's speed, or lower where a lower limit applies.
            at = speed_at(speed, m)
            if at is None or at < y - 0.01 or (name == "built-in" and abs(at - y) > 0.01):
                fail("%s: the speed line at %g m stands at y %r, not at the slowdown's speed (y %g)" % (name, m, at, y))


# ---- the browser ---------------------------------------------------------

def browser(profile_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1400,1300", "--user-data-dir=" + profile_dir):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def check_page(driver, page, counts, stations, name, shots=None):
    started = time.monotonic()
    driver.get("file://" + page)
    driver.find_element(By.CSS_SELECTOR, "svg#profile")
    loaded = time.monotonic() - started
    errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
    if errors:
        fail(name + ": console errors: " + json.dumps(errors))

    drawn = driver.execute_script(
        "var n = {}; document.querySelectorAll('svg#profile .item').forEach(function (e) {"
        "  n[e.dataset.kind] = (n[e.dataset.kind] || 0) + 1; }); return n;")
    planned = driver.execute_script(
        "var n = {}; document.querySelectorAll('svg#plan .item').forEach(function (e) {"
        "  n[e.dataset.kind] = (n[e.dataset.kind] || 0) + 1; }); return n;")
    for kind, want in counts.items():
        if drawn.get(kind, 0) != want:
            fail("%s: svg#profile holds %d %s items, the compiled files %d" % (name, drawn.get(kind, 0), kind, want))
        if planned.get(kind, 0) != want:
            fail("%s: svg#plan holds %d %s items, the compiled files %d" % (name, planned.get(kind, 0), kind, want))
    extra = set(drawn) - set(counts) - {"diagnostic", "warning"}
    if extra:
        fail(name + ": unexpected kinds " + ", ".join(sorted(extra)))
    missing = driver.execute_script(
        "return Array.prototype.filter.call(document.querySelectorAll('svg .item'), function (e) {"
        "  return !e.hasAttribute('data-cell') || !e.hasAttribute('data-metres'); }).length;")
    if missing:
        fail(name + ": %d items lack data-cell or data-metres" % missing)

    # Hovering over a station shows its name.
    first = driver.find_element(By.CSS_SELECTOR, 'svg#profile .item[data-kind="station"]')
    ActionChains(driver).move_to_element(first).perform()
    details = driver.find_element(By.ID, "details").text
    if stations[0] not in details:
        fail("%s: hovering over the first station shows %r, not its name %r" % (name, details, stations[0]))

    # A point of the block pass says so.
    said = driver.execute_script(
        "var p = document.querySelector('svg#profile .item[data-kind=\"reduction-point\"]:not([data-source])');"
        "if (!p) return null;"
        "p.dispatchEvent(new MouseEvent('mouseover', {bubbles: true}));"
        "return document.getElementById('details').textContent;")
    if said is not None and "block pass for the slowdown" not in said:
        fail("%s: a point of the block pass shows %r" % (name, said))

    check_drawing(driver, name)
    # The labels at the fitted zoom and two zoom levels deeper, on both drawings.
    middle = driver.execute_script("var p = document.getElementById('profile');"
                                   "return (Number(p.getAttribute('data-m0')) + Number(p.getAttribute('data-end'))) / 2;")
    full = driver.execute_script("var r = window.compactorView.state().profile; return r[1] - r[0];")
    for level in range(3):
        driver.execute_script(
            "var v = window.compactorView, m = arguments[1], at = null; v.fitPlan();"
            "document.querySelectorAll('#plan g.paths path.track').forEach(function (t) {"
            "  var a = Number(t.dataset.from), b = Number(t.dataset.to);"
            "  if (a <= m && m < b) at = t.getPointAtLength((m - a) / (b - a) * t.getTotalLength()); });"
            "v.zoomPlan(Math.pow(0.25, arguments[0]), at && at.x, at && at.y);"
            "v.showProfileAround(m, arguments[2]);", level, middle, full / 4 ** level)
        time.sleep(0.3)
        check_labels(driver, name, "zoom level %d" % level)
    driver.execute_script("var v = window.compactorView; v.fitPlan(); v.showProfileAround(arguments[0], arguments[1]);",
                          middle, full)
    time.sleep(0.2)

    # The wheel zooms the plan.
    plan = driver.find_element(By.CSS_SELECTOR, "svg#plan")
    before = driver.execute_script("return arguments[0].getAttribute('viewBox');", plan)
    ActionChains(driver).scroll_from_origin(ScrollOrigin.from_element(plan), 0, -400).perform()
    time.sleep(0.3)
    after = driver.execute_script("return arguments[0].getAttribute('viewBox');", plan)
    w0, w1 = float(before.split()[2]), float(after.split()[2])
    if not w1 < w0 * 0.9:
        fail("%s: the wheel did not zoom the plan (viewBox %s, then %s)" % (name, before, after))

    # New parts keep the zoom and the focused item: the page's own parts again.
    kept = driver.execute_script(
        "var v = window.compactorView;"
        "v.showProfileAround(20000, 8000);"
        "var item = document.querySelector('svg#profile .item[data-kind=\"station\"]');"
        "item.focus();"
        "var before = JSON.stringify(v.state().profile);"
        "v.apply({title: document.title,"
        "  summary: document.getElementById('summary').innerHTML,"
        "  plan: document.getElementById('plan').outerHTML,"
        "  profile: document.getElementById('profile').outerHTML,"
        "  tables: document.getElementById('tables').innerHTML,"
        "  data: JSON.parse(document.getElementById('view-data').textContent)});"
        "var now = document.activeElement;"
        "return [before, JSON.stringify(v.state().profile), now && now.getAttribute('data-kind'),"
        "  now && now.getAttribute('data-cell'), item.getAttribute('data-cell'), item.isConnected];")
    if kept[0] != kept[1] or kept[2] != "station" or kept[3] != kept[4] or kept[5]:
        fail("%s: apply() did not keep the zoom and the focus: %r" % (name, kept))

    if shots:
        # The page as it opens, not as the checks above left it.
        driver.get("file://" + page)
        driver.find_element(By.CSS_SELECTOR, "svg#profile")
        time.sleep(0.3)
        driver.find_element(By.ID, "plan-box").screenshot(os.path.join(shots, "view_plan.png"))
        driver.execute_script("window.compactorView.showProfileAround(12000, 24000);")
        time.sleep(0.3)
        station = driver.find_elements(By.CSS_SELECTOR, 'svg#profile .item[data-kind="station"]')[1]
        ActionChains(driver).move_to_element(station).perform()
        time.sleep(0.2)
        driver.find_element(By.ID, "details").screenshot(os.path.join(shots, "view_details.png"))
        # The details box stands over the bottom of the window: not over the profile.
        driver.execute_script("document.getElementById('details').style.display = 'none';"
                              "document.getElementById('profile-box').scrollIntoView();")
        driver.find_element(By.ID, "profile-box").screenshot(os.path.join(shots, "view_profile.png"))
        driver.execute_script("document.getElementById('details').style.display = '';")
        driver.execute_script("window.compactorView.showProfileAround(120500, 241000);")
        driver.execute_script("window.scrollTo(0, 0);")
        time.sleep(0.3)
        driver.save_screenshot(os.path.join(shots, "view_page.png"))

    png = driver.get_screenshot_as_png()
    if png_colours(png) < 8:
        fail(name + ": the screenshot is blank")
    errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
    if errors:
        fail(name + ": console errors: " + json.dumps(errors))
    print("%s: %s, %d bytes, loaded in %.2f s" % (name, json.dumps(drawn, sort_keys=True),
                                                   os.path.getsize(page), loaded))


def check_running_time(driver, page, exe, work, line, service, name, shot=None):
    """The fastest run on the profile and the earliest times at the timed
    stations, against what compactor timetable says of the same sources."""
    r = run([exe, "timetable", line, service, "--json"], work)
    if r.returncode not in (0, 1):
        fail("%s: timetable ended with %d: %s" % (name, r.returncode, r.stderr))
    legs = json.loads(r.stdout)["legs"]
    driver.get("file://" + page)
    curve = driver.execute_script(
        "var p = document.querySelector('svg#profile path.fastest-run');"
        "if (!p) return null; var b = p.getBBox();"
        "return [p.getAttribute('data-seconds'), b.width, b.height, p.getAttribute('d').length];")
    if curve is None:
        fail(name + ": no svg#profile path.fastest-run")
    running = sum(l["fastest_s"] for l in legs if l["fastest_s"] is not None)
    if legs and abs(float(curve[0]) - running) > 0.1 + 0.05 * len(legs):
        fail("%s: data-seconds %s, the legs' fastest times add up to %.1f" % (name, curve[0], running))
    if legs and (curve[1] <= 0 or curve[2] <= 0):
        fail("%s: the fastest run is not drawn: %r" % (name, curve))
    shown = driver.execute_script(
        "return Array.prototype.map.call(document.querySelectorAll("
        "  'svg#profile .item[data-kind=\"station\"][data-earliest]'), function (e) {"
        "  return [e.getAttribute('data-earliest'), e.getAttribute('data-margin')]; });")
    want = []
    if legs:
        want.append([legs[0]["earliest_departure"], 0.0])
        want += [[l["earliest_arrival"] or "-", l["margin_s"]] for l in legs]
    got = [[e, None if m == "-" else float(m)] for e, m in shown]
    if [w[0] for w in want] != [g[0] for g in got] or any(
            w[1] is not None and g[1] is not None and abs(w[1] - g[1]) > 0.11 for w, g in zip(want, got)):
        fail("%s: the timed stations show %r, timetable says %r" % (name, got, want))
    if shot and legs:
        start, end = legs[0]["from_m"], legs[-1]["to_m"]
        driver.execute_script("window.compactorView.showProfileAround(%d, %d);" % ((start + end) // 2,
                                                                                   (end - start) * 1.1))
        # The details box stands over the bottom of the window: not over the profile.
        driver.execute_script("document.getElementById('details').style.display = 'none';"
                              "document.getElementById('profile-box').scrollIntoView();")
        time.sleep(0.3)
        driver.find_element(By.ID, "profile-box").screenshot(shot)
        driver.execute_script("document.getElementById('details').style.display = '';")
    print("%s: fastest run %s s over %d legs" % (name, curve[0], len(legs)))


def scenario(exe, work, line, service, name, names=("Lavena_Codrano2", "ES 2718")):
    """Compiles and views the sources LINE and SERVICE, file names in WORK;
    NAMES are the scenario and train the compiled files are named by."""
    compiled = os.path.join(work, "compiled")
    os.makedirs(compiled, exist_ok=True)
    r = run([exe, "compile", line, service, "--dir", compiled, "--json"], work)
    if r.returncode not in (0, 1):
        fail("%s: compile ended with %d: %s" % (name, r.returncode, r.stderr))
    report = json.loads(r.stdout)
    r = run([exe, "view", line, service, "--dir", work, "--svg", work], work)
    if r.returncode != (0 if report["error_code"] == 0 else 1):
        fail("%s: view ended with %d, compile's status differs: %s" % (name, r.returncode, r.stderr))
    with open(os.path.join(compiled, "%s_%s.dat" % names), "rb") as f:
        track = f.read()
    with open(os.path.join(compiled, "%s_%s.sim" % names), "rb") as f:
        sim = f.read()
    with open(os.path.join(work, line), "rb") as f:
        line_text = f.read().decode("cp1252")
    counts, stations = model_counts(track, sim, line_text)
    counts["diagnostic"] = sum(1 for d in report["diagnostics"] if "position" in d)
    return os.path.join(work, "%s_%s.html" % names), counts, stations


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("compactor")
    parser.add_argument("gen_line")
    parser.add_argument("--screenshots")
    parser.add_argument("--fastest-run-screenshot")
    parser.add_argument("--length", type=int, default=1000000)
    a = parser.parse_args()
    a.compactor = os.path.abspath(a.compactor)
    a.gen_line = os.path.abspath(a.gen_line)
    for path, package in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")):
        if not os.access(path, os.X_OK):
            print("SKIP: %s is missing (apt-get install %s)" % (path, package))
            sys.exit(SKIP)

    work = tempfile.mkdtemp(prefix="compactor-view-")
    driver = None
    try:
        built_in = os.path.join(work, "built-in")
        os.makedirs(built_in)
        r = run([a.compactor, "export", "--dir", built_in], built_in)
        if r.returncode != 0:
            fail("export ended with %d: %s" % (r.returncode, r.stderr))
        page, counts, stations = scenario(
            a.compactor, built_in, "Lavena_Codrano2_linea.txt", "Lavena_Codrano2_ES 2718-.txt", "built-in")
        for kind, want in BUILT_IN_COUNTS.items():
            if counts[kind] != want:
                fail("built-in: the compiled files hold %d %s, not %d" % (counts[kind], kind, want))

        long_dir = os.path.join(work, "long")
        r = run(["sh", a.gen_line, str(a.length), long_dir], work)
        if r.returncode != 0:
            fail("gen_line.sh ended with %d: %s" % (r.returncode, r.stderr))
        long_page, long_counts, long_stations = scenario(
            a.compactor, long_dir, "line.txt", "service.txt", "line-%d" % a.length)

        # A line of the length an author's own first scenario might have.
        mid_dir = os.path.join(work, "mid")
        r = run(["sh", a.gen_line, "42000", mid_dir], work)
        if r.returncode != 0:
            fail("gen_line.sh ended with %d: %s" % (r.returncode, r.stderr))
        mid_page, mid_counts, mid_stations = scenario(a.compactor, mid_dir, "line.txt", "service.txt", "line-42000")

        # The small scenario an author starts from (compactor new), named
        # by its files.
        new_dir = os.path.join(work, "new")
        os.makedirs(new_dir)
        r = run([a.compactor, "new", "Valmora", "--train", "R 123", "--dir", new_dir], new_dir)
        if r.returncode != 0:
            fail("new ended with %d: %s" % (r.returncode, r.stderr))
        new_page, new_counts, new_stations = scenario(
            a.compactor, new_dir, "Valmora_linea.txt", "Valmora_R 123-.txt", "new", ("Valmora", "R 123"))

        driver = browser(os.path.join(work, "chromium-profile"))
        driver.set_page_load_timeout(60)
        check_page(driver, page, counts, stations, "built-in", a.screenshots)
        # The drawings as standalone SVG, with no script: their labels too.
        for drawing in ("plan", "profile"):
            driver.get("file://" + os.path.join(built_in, "Lavena_Codrano2_ES 2718_%s.svg" % drawing))
            check_texts(driver, "built-in", "the standalone " + drawing, "svg")
        check_page(driver, mid_page, mid_counts, mid_stations, "line-42000")
        check_page(driver, new_page, new_counts, new_stations, "new")
        if a.screenshots:
            driver.get("file://" + new_page)
            driver.find_element(By.CSS_SELECTOR, "svg#profile")
            time.sleep(0.3)
            driver.save_screenshot(os.path.join(a.screenshots, "view_new.png"))
        check_page(driver, long_page, long_counts, long_stations, "line-%d" % a.length)
        check_running_time(driver, page, a.compactor, built_in, "Lavena_Codrano2_linea.txt",
                           "Lavena_Codrano2_ES 2718-.txt", "built-in", a.fastest_run_screenshot)
        check_running_time(driver, long_page, a.compactor, long_dir, "line.txt", "service.txt",
                           "line-%d" % a.length)
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()

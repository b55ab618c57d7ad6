#!/usr/bin/env python3
"""How the page scales: the shipped page in the real engine on a small and a
large generated library in one run, the program started afresh on each, and
every figure printed for both with their ratio. Figures only; nothing here
passes or fails.

Each library holds BENCH_SIZES books (default "100 10000") of 20 files each,
one chapter per file, plus one book of 3,000 files; the last five generated
books play a real (short, silent) MP3. Everything is driven through
WebDriver and the page's own controls or `window.__booksApi`; the page has no
benchmark code. Times are the page's clock up to the second animation frame
after the action (on screen); "script" is the action's own synchronous part.

Environment: BENCH_SIZES, BENCH_RUNS (5; medians are shown), BENCH_BIG_FILES
(3000), BENCH_SCROLL_ONLY (1: start, then only the scroll, BENCH_RUNS times,
for trying a change to the library view quickly), BENCH_PAINTING (how the
engine paints, one or more of "program" (as the program chooses: with the
CPU on a machine without a GPU) and "gpu" (the engine's own GPU painting,
through WEBKIT_SKIA_ENABLE_CPU_RENDERING=0); default "program"; with two,
each library is run with each mode in turn, alternated, and each mode's
figures are printed against the other's).

Usage (from the top of the tree, after building tavro-books-page-bench):
  tests/e2e/run_e2e.sh build/bench/bench/tavro-books-page-bench /tmp/bench-art \\
      ../../bench/page/scale_bench.py
"""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))


# The page benchmark beside this one sets the version and identifier the
# harness expects, read from the top CMakeLists.txt.
import library_bench  # noqa: E402,F401

import harness  # noqa: E402
from harness import Session  # noqa: E402

PAGE = "tavro://localhost/index.html"
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
BIG_FILES = int(os.environ.get("BENCH_BIG_FILES", "3000"))

# Resolves with {script, layout, screen}: `arguments[0]` is the body of the
# action; it runs after two settled frames, then the layout is forced, then
# two animation frames pass.
TIMED = """
const done = arguments[arguments.length - 1];
const act = new Function(arguments[0]);
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
frames().then(() => {
  const t0 = performance.now();
  act();
  const t1 = performance.now();
  document.body.getBoundingClientRect();
  const t2 = performance.now();
  return frames().then(() => done({script: t1 - t0, layout: t2 - t1, screen: performance.now() - t0}));
}).catch((e) => done({error: String(e)}));
"""

# Waits until the library's cards are in the document, then two frames;
# resolves with the page clock (milliseconds since the navigation began) and
# the wall clock then.
ON_SCREEN = """
const done = arguments[arguments.length - 1];
const look = () => {
  if (document.querySelector('#libbody .shelves .card')) {
    requestAnimationFrame(() => requestAnimationFrame(() =>
      done({since_navigation: performance.now(), wall: performance.timeOrigin + performance.now()})));
  } else {
    requestAnimationFrame(look);
  }
};
look();
"""

# The scroll, alike for any library: from each start (a share of the distance
# the library leaves for a whole run), after ten frames to settle the jump
# there, the shelves go down `step` px a frame for `frames` frames. Resolves
# with each frame's interval and whether its step moved the view. (A run of
# 240 frames from the top, as first measured, compared unlike frames: a
# 100-book library ends after some 60 of them and its other frames scroll
# nothing.)
SCROLL = """
const done = arguments[arguments.length - 1];
const [frames, step, starts] = [arguments[0], arguments[1], arguments[2]];
const box = document.querySelector('.shelves');
const frame = () => new Promise((r) => requestAnimationFrame(r));
(async () => {
  const out = [];
  for (const share of starts) {
    const room = box.scrollHeight - box.clientHeight - frames * step;
    box.scrollTop = Math.round(Math.max(0, room) * share);
    for (let i = 0; i < 10; i++) await frame();
    let last = await frame();
    for (let i = 0; i < frames; i++) {
      const before = box.scrollTop;
      box.scrollTop += step;
      const moved = box.scrollTop !== before;
      const t = await frame();
      out.push([t - last, moved]);
      last = t;
    }
  }
  box.scrollTop = 0;
  done(JSON.stringify(out));
})().catch((e) => done(JSON.stringify({error: String(e)})));
"""
SCROLL_FRAMES = 50
SCROLL_STEP = 120
SCROLL_STARTS = [0, 0.25, 0.5, 0.75]


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else None


def percentile(values, share):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * share))] if values else None


def summary(samples):
    if not samples:
        return {}
    keys = [k for k in samples[0] if isinstance(samples[0][k], (int, float))]
    return {k: round(median([s[k] for s in samples]), 1) for k in keys}


def web_process_rss_mib(root):
    """The resident size of the web processes below `root` (the driver)."""
    total = 0
    for pid in harness.web_processes(root):
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return round(total / 1024, 1)


class Bench:
    def __init__(self, session):
        self.s = session

    def run(self, script, *args):
        return self.s.request("POST", "/session/%s/execute/sync" % self.s.id,
                              {"script": script, "args": list(args)}, timeout=900)

    def run_async(self, script, *args):
        return self.s.request("POST", "/session/%s/execute/async" % self.s.id,
                              {"script": script, "args": list(args)}, timeout=900)

    def timed(self, body):
        figures = self.run_async(TIMED, body)
        if "error" in figures:
            raise RuntimeError(figures["error"])
        return figures

    def timed_runs(self, body, undo=None, runs=RUNS):
        samples = []
        for _ in range(runs):
            samples.append(self.timed(body))
            if undo:
                self.timed(undo)
        return summary(samples)


def search_body(text):
    return ("const q = document.getElementById('q'); q.value = %s;"
            "q.dispatchEvent(new Event('input', {bubbles: true}));" % json.dumps(text))


def swap_letters(title):
    """The title with the second and third letters of its third word swapped."""
    words = title.split(" ")
    noun = words[2]
    words[2] = noun[0] + noun[2] + noun[1] + noun[3:]
    return " ".join(words)


def keystroke(b, kind, query):
    samples = []
    for _ in range(RUNS):
        b.timed(search_body(query[:-1]))
        samples.append(b.timed(search_body(query)))
    shown = b.run("return document.querySelector('#libbody .count')?.textContent || '';")
    b.timed(search_body(""))
    return {"kind": kind, "query": query, "shown": shown, **summary(samples)}


def scroll_frames(b):
    """The scroll's frames as [interval, moved]. They come back as a JSON
    text, and the run is tried once more when the driver fails to hand the
    result over (seen once in a 100-book run under load)."""
    args = (SCROLL, SCROLL_FRAMES, SCROLL_STEP, SCROLL_STARTS)
    try:
        frames = json.loads(b.run_async(*args))
    except RuntimeError:
        frames = json.loads(b.run_async(*args))
    if isinstance(frames, dict):
        raise RuntimeError("the scroll failed: %s" % frames.get("error"))
    return frames


def scroll_figures(frames):
    """The median and 95th-percentile interval of the frames that moved the
    view, and how many of all did (all of them, unless the library is too
    short for a run)."""
    gaps = [gap for gap, moved in frames if moved]
    if not gaps:
        return {"moved": 0, "of": len(frames)}
    return {"median": round(median(gaps), 1), "p95": round(percentile(gaps, 0.95), 1),
            "moved": len(gaps), "of": len(frames)}


def measure(size, sample):
    harness_data = harness.DATA
    for name in ("library.json", "progress.json", "settings.json", "ui.json"):
        try:
            os.remove(os.path.join(harness_data, name))
        except OSError:
            pass
    subprocess.run([sys.executable, os.path.join(HERE, "make_page_library.py"), harness_data, str(size), "20",
                    str(BIG_FILES), sample], check=True)
    with open(os.path.join(harness_data, "library.json")) as f:
        books = json.load(f)
    ids = [book["id"] for book in books]
    playable = ids[size - 5:size]
    big = ids[-1]
    small = ids[size // 2]
    middle_title = books[size // 2]["title"].lower()
    del books
    out = {"books": size}

    launched = time.time()
    s = Session("scale-%d" % size)
    b = Bench(s)
    try:
        s.request("POST", "/session/%s/timeouts" % s.id, {"script": 900000, "pageLoad": 900000})
        s.request("POST", "/session/%s/url" % s.id, {"url": PAGE}, timeout=900)
        shown = b.run_async(ON_SCREEN)
        out["start_navigation_to_screen_ms"] = round(shown["since_navigation"])
        out["start_launch_to_screen_ms"] = round(shown["wall"] - launched * 1000)
        out["memory_after_start_mib"] = web_process_rss_mib(s.driver.pid)

        if os.environ.get("BENCH_SCROLL_ONLY") == "1":
            runs = [scroll_figures(scroll_frames(b)) for _ in range(RUNS)]
            out["scroll_frame_ms"] = {"median": median([r["median"] for r in runs]),
                                      "p95": median([r["p95"] for r in runs]),
                                      "runs": [[r["median"], r["p95"], r["moved"]] for r in runs]}
            return out

        reloads = []
        for _ in range(3):
            s.request("POST", "/session/%s/refresh" % s.id, {}, timeout=900)
            reloads.append(b.run_async(ON_SCREEN)["since_navigation"])
        out["reload_ms"] = round(median(reloads))

        out["chip"] = b.timed_runs("document.querySelector('[data-f=\"new\"]').click();",
                                   "document.querySelector('[data-f=\"all\"]').click();")
        sort = ("const s = document.getElementById('sortby'); s.value = %s;"
                "s.dispatchEvent(new Event('change', {bubbles: true}));")
        out["sort"] = b.timed_runs(sort % '"title"', sort % '"lib"')

        exact = middle_title
        out["keys"] = [keystroke(b, "exact_one", exact), keystroke(b, "typo_one", swap_letters(exact)),
                       keystroke(b, "exact_every", "the"), keystroke(b, "typo_long_book", "thw lnog bok")]
        out["clear_search"] = b.timed_runs("document.getElementById('qx').click();", search_body("the"))

        show = "window.__booksApi.showBook(%s);"
        back = "document.getElementById('sback').click();"
        out["panel_20_files"] = b.timed_runs(show % json.dumps(small), back)
        out["panel_%d_files" % BIG_FILES] = b.timed_runs(show % json.dumps(big), back)

        b.timed(show % json.dumps(small))
        fin = "document.getElementById('finbtn').click();"
        out["mark_finished"] = b.timed_runs(fin, fin)
        b.timed(back)

        plays = []
        for book in playable:
            b.timed(show % json.dumps(book))
            plays.append(b.timed("document.getElementById('startplay').click();"))
            b.timed("const pp = document.getElementById('pp'); if (pp) pp.click();")
            b.timed(back)
        out["play"] = summary(plays)

        # On the default shelves, as at the start: the search left from the
        # keystrokes would leave the small library too short for the runs.
        b.timed("document.getElementById('qx').click();")
        out["scroll_frame_ms"] = scroll_figures(scroll_frames(b))
        out["memory_after_run_mib"] = web_process_rss_mib(s.driver.pid)
    finally:
        s.end()
    return out


def flat(figures, prefix=""):
    """Every number in the figures by a dotted name."""
    out = {}
    if isinstance(figures, dict):
        for k, v in figures.items():
            out.update(flat(v, prefix + k + "."))
    elif isinstance(figures, list):
        for i, v in enumerate(figures):
            name = v.get("kind", str(i)) if isinstance(v, dict) else str(i)
            out.update(flat(v, prefix + name + "."))
    elif isinstance(figures, (int, float)):
        out[prefix[:-1]] = figures
    return out


# The environment each painting mode gives the program (None: left unset).
PAINTING = {"program": None, "gpu": "0"}


def use_painting(mode):
    if PAINTING[mode] is None:
        os.environ.pop("WEBKIT_SKIA_ENABLE_CPU_RENDERING", None)
    else:
        os.environ["WEBKIT_SKIA_ENABLE_CPU_RENDERING"] = PAINTING[mode]


def print_against(title, first_name, first, last_name, last):
    print("== " + title)
    print("%-48s %12s %12s %8s" % ("figure", first_name, last_name, "ratio"))
    for key, value in first.items():
        other = last.get(key)
        if other is None:
            continue
        ratio = "%.2fx" % (other / value) if value else "-"
        print("%-48s %12s %12s %8s" % (key, value, other, ratio), flush=True)


def main():
    sizes = [int(n) for n in os.environ.get("BENCH_SIZES", "100 10000").split()]
    modes = os.environ.get("BENCH_PAINTING", "program").split()
    sample = os.path.join(harness.WORK, "sample.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=22050:cl=mono", "-t", "5",
                    "-b:a", "32k", sample], check=True)
    results = {}
    for size in sizes:
        for mode in modes:
            use_painting(mode)
            figures = measure(size, sample)
            figures["painting"] = mode
            print(json.dumps(figures), flush=True)
            results[mode, size] = flat(figures)
    if len(sizes) >= 2:
        for mode in modes:
            print_against("painting: " + mode, str(sizes[0]), results[mode, sizes[0]], str(sizes[-1]),
                          results[mode, sizes[-1]])
    if len(modes) >= 2:
        for size in sizes:
            print_against("%d books" % size, modes[0], results[modes[0], size], modes[-1], results[modes[-1], size])


if __name__ == "__main__":
    main()

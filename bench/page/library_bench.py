#!/usr/bin/env python3
"""The page benchmark in the real engine: a generated library of 5,000 books
of 20 files each in the data folder, the program started through
WebKitWebDriver on the benchmark page (the shipped page plus timing), and the
figures printed as JSON. Figures only; nothing here passes or fails.

Environment: BENCH_BOOKS, BENCH_FILES (5000, 20), BENCH_PHASES (a blank-separated
subset of "reply first_draw draw_parts keys"), BENCH_RUNS (7; medians are shown).

Usage (from the top of the tree, after building tavro-books-page-bench):
  tests/e2e/run_e2e.sh build/bench/bench/tavro-books-page-bench /tmp/bench-art \\
      ../../bench/page/library_bench.py
"""

import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))


def program_identity():
    """The version and identifier the e2e harness expects from the build,
    read from the top CMakeLists.txt where the build writes them once."""
    text = open(os.path.join(TOP, "CMakeLists.txt")).read()
    version = re.search(r"project\(\S+ VERSION ([0-9.]+)", text).group(1)
    identifier = re.search(r'set\(TAVRO_IDENTIFIER "([^"]+)"\)', text).group(1)
    return version, identifier


_version, _identifier = program_identity()
os.environ.setdefault("TAVRO_VERSION", _version)
os.environ.setdefault("TAVRO_IDENTIFIER", _identifier)

import harness  # noqa: E402
from harness import Session, wait_until  # noqa: E402

BENCH_PAGE = "tavro://localhost/bench/index.html"


def main():
    books = int(os.environ.get("BENCH_BOOKS", "5000"))
    files = int(os.environ.get("BENCH_FILES", "20"))
    subprocess.run([sys.executable, os.path.join(HERE, "make_page_library.py"), harness.DATA, str(books), str(files)],
                   check=True)
    s = Session("page-bench")
    try:
        s.request("POST", "/session/%s/timeouts" % s.id, {"script": 900000, "pageLoad": 900000})
        started = time.monotonic()
        s.request("POST", "/session/%s/url" % s.id, {"url": BENCH_PAGE}, timeout=900)
        ready = wait_until(lambda: s.run("return !!(window.bench && window.bench.ready());"), 900, 0.05)
        print("benchmark page: %d books of %d files; the library drawn %.1f s after asking for the page"
              % (books, files, time.monotonic() - started), flush=True)
        if not ready:
            print("the benchmark page never drew the library")
            sys.exit(1)
        phases = os.environ.get("BENCH_PHASES", "reply first_draw draw_parts keys").split()
        runs = int(os.environ.get("BENCH_RUNS", "7"))
        for phase in phases:
            figures = s.request("POST", "/session/%s/execute/async" % s.id, {
                "script": "const done = arguments[arguments.length - 1];"
                          "Promise.resolve().then(() => window.bench.run(arguments[0])).then(done, (e) => done({error: String(e)}));",
                "args": [{"phase": phase, "runs": runs}]}, timeout=900)
            print(json.dumps({phase: figures}), flush=True)
    finally:
        s.end()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""End-to-end checks of a long command reply through the real bridge: a
`library` reply of a few megabytes reaches the page's `invoke` whole, with
the records the data folder holds, text beyond ASCII included, and again on
a second call.

Usage: long_reply_ui.py <program> <artifacts folder> <work folder>
Shares the WebDriver session and helpers of harness.py.
"""

import json
import os
import subprocess
import sys

import harness
from harness import Session, check, open_page

MAKE_LIBRARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "page",
                            "make_page_library.py")
BOOKS = 600  # of 20 files each: a reply of about 3 MB
ODD_TITLE = "Caf\u00e9 \u20ac 5 \U0001F4DA \u00c1lvarez\u2028end \"quoted\" \\ back"

# What each record is compared by: its id, texts, and its files and chapters.
SHAPE = """
const shape = (books) => books.map((b) => [b.id, b.title, b.author, b.series, b.order,
  b.files.map((f) => f.rel).join('|'), b.files.length, b.chapters.length, b.chapters[3].title]);
"""


def write_library():
    subprocess.run([sys.executable, MAKE_LIBRARY, harness.DATA, str(BOOKS), "20"], check=True)
    path = os.path.join(harness.DATA, "library.json")
    with open(path, encoding="utf-8") as f:
        books = json.load(f)
    books[7]["title"] = ODD_TITLE
    with open(path, "w", encoding="utf-8") as f:
        json.dump(books, f, ensure_ascii=False, separators=(",", ":"))
    return books, os.path.getsize(path)


def expected_shape(books):
    return [[b["id"], b["title"], b["author"], b["series"], b["order"], "|".join(f["rel"] for f in b["files"]),
             len(b["files"]), len(b["chapters"]), b["chapters"][3]["title"]] for b in books]


def scenario_long_reply():
    books, size = write_library()
    check("the library file holds a few megabytes", size > 2_000_000, size)
    s = Session("long-reply")
    try:
        open_page(s)
        got = s.run_async("const done = arguments[0];" + SHAPE +
                          "window.__TAVRO__.invoke('library').then((b) => done(['ok', shape(b)]),"
                          " (e) => done(['err', String(e)]));")
        check("a long reply resolves invoke", got[0] == "ok", got[:2] if got[0] == "err" else got[0])
        if got[0] == "ok":
            shown = got[1]
            check("every book arrives, in order", [r[0] for r in shown] == [b["id"] for b in books],
                  (len(shown), len(books)))
            check("each record has the same texts, files and chapters", shown == expected_shape(books),
                  next((pair for pair in zip(shown, expected_shape(books)) if pair[0] != pair[1]), None))
            check("text in two, three and four bytes a character arrives whole", shown[7][1] == ODD_TITLE, shown[7][1])

        again = s.run_async("const done = arguments[0];"
                            "window.__TAVRO__.invoke('library').then((b) => done(b.length), (e) => done(String(e)));")
        check("a second long reply arrives too", again == len(books), again)
    finally:
        s.end()


def main():
    harness.run_scenarios((scenario_long_reply,))


if __name__ == "__main__":
    main()

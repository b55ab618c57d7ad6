#!/usr/bin/env python3
"""End-to-end checks of a long command reply through the real bridge: a
`library` reply of a few megabytes reaches the page's `invoke` whole, with
the records the data folder holds, text beyond ASCII included; underneath,
it crosses as a one-time slot that a second fetch, or a guessed id, cannot
read, while a short reply still crosses as its text.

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

        # Underneath the bridge: the message's answer, then the fetches.
        raw = s.run_async("""
const done = arguments[0];
const post = (cmd) => window.webkit.messageHandlers.tavro.postMessage({cmd, args: '{}'});
const outcome = (p) => p.then((r) => 'status ' + r.status, () => 'refused');
(async () => {
  const marker = await post('library');
  const short = await post('media_base');
  const id = marker && marker.replySlot;
  const first = await fetch('/.reply/' + id);
  const text = await first.text();
  done({
    marker: typeof marker, members: Object.keys(marker || {}), idLength: String(id).length,
    short: typeof short, status: first.status, type: first.headers.get('content-type'),
    size: text.length, ascii: /^[\\x20-\\x7e]*$/.test(text), books: JSON.parse(text).length,
    again: await outcome(fetch('/.reply/' + id)),
    guessed: await outcome(fetch('/.reply/' + '0'.repeat(32))),
    upper: await outcome(fetch('/.reply/' + String(id).toUpperCase())),
  });
})().catch((e) => done({error: String(e)}));
""")
        check("a long reply crosses as a marker holding its slot's id",
              raw.get("marker") == "object" and raw.get("members") == ["replySlot"] and raw.get("idLength") == 32,
              raw)
        check("a short reply still crosses as its text", raw.get("short") == "string", raw)
        check("the slot is served once, whole, as ASCII JSON",
              raw.get("status") == 200 and raw.get("type") == "application/json" and raw.get("ascii") is True
              and raw.get("books") == len(books) and raw.get("size", 0) > 2_000_000, raw)
        check("a second fetch of the slot is refused", raw.get("again") == "refused", raw)
        check("a guessed or altered id is refused", raw.get("guessed") == "refused" and raw.get("upper") == "refused",
              raw)

        again = s.run_async("const done = arguments[0];"
                            "window.__TAVRO__.invoke('library').then((b) => done(b.length), (e) => done(String(e)));")
        check("a later long reply arrives too", again == len(books), again)
    finally:
        s.end()


def main():
    harness.run_scenarios((scenario_long_reply,))


if __name__ == "__main__":
    main()

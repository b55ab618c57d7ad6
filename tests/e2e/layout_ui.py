#!/usr/bin/env python3
"""End-to-end checks of the page's fit with the fonts this system has: at the
window's first size, 1180 x 780, with a book open in the panel, the filter
chips, the count and the sort menu stay on one line; at the 360 px minimum
width the search field still shows a readable part of its placeholder; with
10,001 books the same row holds the five-digit count; a title of one long
word breaks inside the cover placeholder and in the title below it; on a
numbered, finished card the placeholder's long word stays inside its box,
below the badges, in whole lines with the rest cut off.

Usage: layout_ui.py <program> <artifacts folder> <work folder>
"""

import json
import os

import harness
from harness import Session, after_frames, check, click, make_books, save_screenshot, set_inner_width, wait_until

FOLDER = os.path.join(os.environ["HOME"], "Audiobooks")

CHIPS_ROW = """
const row = document.querySelector('.chips');
const top = (el) => Math.round(el.getBoundingClientRect().top);
const items = [...row.children].filter((el) => getComputedStyle(el).display !== 'none');
return {items: items.map((el) => [el.tagName.toLowerCase() + '.' + el.className + (el.id ? '#' + el.id : ''), top(el),
                                  Math.round(el.getBoundingClientRect().height)]),
        widths: items.map((el) => Math.round(el.getBoundingClientRect().width)), room: row.clientWidth,
        sort: top(document.querySelector('#sortby')), first: top(items[0]),
        width: innerWidth, open: document.body.classList.contains('side-open'),
        font: getComputedStyle(document.body).fontFamily};
"""

# How much of the placeholder shows: the field's room for text against the
# width of its first two words in the field's own font.
PLACEHOLDER = """
const q = document.querySelector('#q');
const cs = getComputedStyle(q);
const room = q.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight);
const ctx = document.createElement('canvas').getContext('2d');
ctx.font = cs.fontStyle + ' ' + cs.fontWeight + ' ' + cs.fontSize + ' ' + cs.fontFamily;
const words = q.getAttribute('placeholder').split(' ').slice(0, 2).join(' ');
return {room: Math.round(room), words, needed: Math.ceil(ctx.measureText(words).width),
        visible: getComputedStyle(q).display !== 'none' && q.getBoundingClientRect().width > 0, width: innerWidth};
"""


def one_line(row):
    tops = [t for _, t, _ in row["items"]]
    tallest = max(h for _, _, h in row["items"])
    return max(tops) - min(tops) < tallest / 2


def scenario_fit():
    make_books(FOLDER)
    s = Session("layout")
    try:
        wait_until(lambda: s.run("return !!document.querySelector('.welcome [data-root]');"), 30)
        click(s, ".welcome [data-root]")
        wait_until(lambda: s.run("return document.querySelectorAll('.card[data-id]').length >= 2;"), 60)
        check("the page starts 1180 px wide", s.run("return innerWidth;") == 1180, s.run("return innerWidth;"))
        click(s, ".card[data-id]")
        row = wait_until(lambda: (lambda r: r if r["open"] else None)(s.run(CHIPS_ROW)), 10)
        save_screenshot(s, "layout-1180-panel")
        check("1180 x 780 with a book open: the sort menu sits on the chips' line",
              row and abs(row["sort"] - row["first"]) < 8 and one_line(row), row)

        set_inner_width(s, 360, 700)
        fit = s.run(PLACEHOLDER)
        save_screenshot(s, "layout-360")
        check("360 px: the search field shows the placeholder's first words",
              fit["width"] == 360 and fit["visible"] and fit["room"] >= fit["needed"], fit)
    finally:
        s.end()


LONG_WORD = "Supercalifragilistic" * 12 + "expialidocious"[:10]   # 250 letters, no break
TAG_TITLE = ("Quixotically" * 167)[:2000]                          # a 2,000-character tag title


def write_big_library(count):
    """library.json with `count` books, the first two with the long titles;
    no library folder, so no rescan replaces it."""
    folder = os.path.join(FOLDER, "Big")
    books = []
    for i in range(count):
        title = LONG_WORD if i == 0 else TAG_TITLE if i == 1 else "Book %05d" % i
        book_dir = "%s/Book %05d" % (folder, i)
        books.append({"id": book_dir, "title": title, "author": "Ann Lee", "series": "", "order": "",
                      "dir": book_dir, "files": [{"path": book_dir + "/01.mp3", "rel": "01.mp3", "dur": 60.0,
                                                  "size": 1000, "start": 0}],
                      "chapters": [], "dur": 60.0, "cover": "", "cover_file": "", "hidden_copies": 0, "sabp": []})
    with open(os.path.join(harness.DATA, "library.json"), "w") as f:
        json.dump(books, f)
    for name, value in (("progress.json", {}), ("settings.json", {"roots": [], "sabp_done": []})):
        with open(os.path.join(harness.DATA, name), "w") as f:
            json.dump(value, f)
    return books


# The placeholder and the title of a card: the placeholder's text inside its
# box, on more than one line; the title on its two lines, cut below them and
# not beside them; the card as wide as its neighbour.
LONG_TITLE = """
const card = document.querySelector(arguments[0]);
if (!card) return null;
const ph = card.querySelector('.ph');
const t = card.querySelector('.t');
const box = ph.getBoundingClientRect();
const range = document.createRange();
range.selectNodeContents(ph);
const text = range.getBoundingClientRect();
const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
const next = card.nextElementSibling.getBoundingClientRect();
const ts = getComputedStyle(t);
return {inside: text.left >= box.left - 1 && text.right <= box.right + 1 && text.top >= box.top - 1
               && text.bottom <= box.bottom + 1,
        overflow: ph.scrollWidth - ph.clientWidth, lines,
        title_lines: Math.round(t.getBoundingClientRect().height / parseFloat(ts.lineHeight)),
        title_cut: t.scrollHeight > t.clientHeight, title_overflow: t.scrollWidth - t.clientWidth,
        title_right: Math.round(t.getBoundingClientRect().right - card.getBoundingClientRect().right),
        width: Math.round(card.getBoundingClientRect().width), next_width: Math.round(next.width)};
"""


def scenario_big_library_looks():
    books = write_big_library(10001)
    s = Session("layout-big")
    try:
        wait_until(lambda: s.run("return !!document.querySelector('.shelves .card[data-id]');"), 60)
        for i, name in ((0, "a 250-letter word"), (1, "a 2,000-character tag title")):
            look = s.run(LONG_TITLE, '.card[data-id="%s"]' % books[i]["id"])
            check(name + ": the placeholder breaks it inside its box",
                  bool(look) and look["inside"] and look["overflow"] <= 1 and look["lines"] > 1, look)
            check(name + ": the title breaks too, cut after its two lines, inside the card",
                  bool(look) and look["title_lines"] == 2 and look["title_cut"] and look["title_overflow"] <= 1
                  and look["title_right"] <= 0, look)
            check(name + ": the card keeps its column's width",
                  bool(look) and look["width"] == look["next_width"], look)
        save_screenshot(s, "layout-long-titles")
        click(s, '.card[data-id="%s"]' % books[5]["id"])
        row = wait_until(lambda: (lambda r: r if r["open"] else None)(s.run(CHIPS_ROW)), 10)
        count = s.run("return document.querySelector('.chips .count').textContent;")
        save_screenshot(s, "layout-1180-panel-10001")
        check("the count reads 10001 books", count == "10001 books", count)
        check("1180 x 780 with a book open and 10001 books: the sort menu sits on the chips' line",
              row and row["width"] == 1180 and abs(row["sort"] - row["first"]) < 8 and one_line(row), row)
    finally:
        s.end()


# The placeholder's text against its box and the badges in its top corners:
# the lines in view (inside the element that clips the text), whether one is
# cut in two, and where the first one starts.
PLACEHOLDER_LINES = """
const card = document.querySelector(arguments[0]);
if (!card) return null;
const ph = card.querySelector('.ph');
const box = ph.getBoundingClientRect();
const clip = (ph.firstElementChild || ph).getBoundingClientRect();
const range = document.createRange();
range.selectNodeContents(ph);
const tops = new Map();
for (const r of range.getClientRects()) if (r.height > 0) tops.set(Math.round(r.top), r);
const lines = [...tops.values()].sort((a, b) => a.top - b.top);
// A line (of `line` px) shows when its middle is inside the clip, and is cut in two when
// an edge of the clip runs through its middle half (a line's text box is
// a little taller than the line).
const mid = (r) => (r.top + r.bottom) / 2;
const line = parseFloat(getComputedStyle(ph).lineHeight);
const shown = lines.filter((r) => mid(r) > clip.top && mid(r) < clip.bottom);
const through = (y) => lines.some((r) => Math.abs(y - mid(r)) < r.height / 4);
const badges = [...card.querySelectorAll('.cv .num, .cv .badge')].map((b) => b.getBoundingClientRect().bottom);
return {box: [box.left, box.top, box.right, box.bottom].map(Math.round),
        clip: [clip.left, clip.top, clip.right, clip.bottom].map(Math.round),
        badges: badges.map(Math.round), lines: lines.length, shown: shown.length,
        cut_in_two: through(clip.top) || through(clip.bottom),
        first: shown.length ? Math.round(Math.max(clip.top, mid(shown[0]) - line / 2)) : null,
        wide: Math.max(0, ...shown.map((r) => r.right - box.right), ...shown.map((r) => box.left - r.left))};
"""


def scenario_long_word_placeholder():
    """A series of two, the first titled "longword" and 200 "W"s, finished and
    without a cover: its card has the number badge and FINISHED at the top."""
    word = "longword" + "W" * 200
    folder = os.path.join(FOLDER, "Words")
    books = []
    for i, title in enumerate((word, "Short")):
        book_dir = "%s/Book %d" % (folder, i)
        books.append({"id": book_dir, "title": title, "author": "Ann Lee", "series": "Words", "order": str(i + 1),
                      "dir": book_dir, "files": [{"path": book_dir + "/01.mp3", "rel": "01.mp3", "dur": 60.0,
                                                  "size": 1000, "start": 0}],
                      "chapters": [], "dur": 60.0, "cover": "", "cover_file": "", "hidden_copies": 0, "sabp": []})
    progress = {books[0]["id"]: {"rel": "01.mp3", "t": 60.0, "speed": 1, "fin": True, "at": 1000, "marks": [],
                                 "src": ""}}
    os.makedirs(harness.DATA, exist_ok=True)
    for name, value in (("library.json", books), ("progress.json", progress),
                        ("settings.json", {"roots": [], "sabp_done": []})):
        with open(os.path.join(harness.DATA, name), "w") as f:
            json.dump(value, f)
    s = Session("layout-long-word")
    try:
        card_of = '.card[data-id="%s"]' % books[0]["id"]
        wait_until(lambda: s.run("return !!document.querySelector(arguments[0] + ' .badge');", card_of), 60)
        look = s.run(PLACEHOLDER_LINES, card_of)
        save_screenshot(s, "layout-long-word")
        check("the card shows its number and FINISHED", bool(look) and len(look["badges"]) == 2, look)
        check("the placeholder clips its text inside its box",
              bool(look) and look["clip"][0] >= look["box"][0] and look["clip"][2] <= look["box"][2]
              and look["clip"][1] >= look["box"][1] and look["clip"][3] <= look["box"][3] and look["wide"] <= 1, look)
        check("the long word starts below the badges",
              bool(look) and look["first"] is not None and look["first"] >= max(look["badges"]), look)
        check("whole lines show, as many as fit, and the rest is cut off",
              bool(look) and look["shown"] >= 2 and not look["cut_in_two"] and look["lines"] > look["shown"], look)
    finally:
        s.end()


# Nothing scrolls sideways, and every control shown lies inside the window and
# inside the box that clips it (the shelves, the panel body): a control pushed
# past the shelves' right edge would sit under the panel or out of reach.
SIDEWAYS_AND_REACH = """
const W = innerWidth, H = innerHeight;
const sideways = [];
const areas = [['document', document.scrollingElement], ...[...document.querySelectorAll('.shelves, .bk, .list, .grid')]
  .map((el) => ['.' + el.className.split(' ')[0], el])];
for (const [name, el] of areas) if (el.scrollWidth > el.clientWidth + 1) sideways.push([name, el.scrollWidth, el.clientWidth]);
const clip_of = (el) => {
  for (let p = el.parentElement; p; p = p.parentElement) if (getComputedStyle(p).overflowX !== 'visible') return p;
  return null;
};
const out = [];
const controls = [...document.querySelectorAll('button, input, select, .shelf h2 > span')].filter((el) => {
  const r = el.getBoundingClientRect();
  return r.width > 0 && r.height > 0;
});
for (const el of controls) {
  const r = el.getBoundingClientRect();
  const clip = clip_of(el);
  const c = clip ? clip.getBoundingClientRect() : {left: 0, right: W};
  const right = clip ? c.left + clip.clientLeft + clip.clientWidth : W;
  if (r.left < -0.5 || r.right > W + 0.5 || r.left < c.left - 0.5 || r.right > right + 0.5) {
    out.push([el.tagName.toLowerCase() + '.' + el.className + (el.id ? '#' + el.id : ''), (el.textContent || '').slice(0, 20),
              Math.round(r.left), Math.round(r.right), Math.round(right)]);
  }
}
const head = document.querySelector('.shelf h2');
const head_box = head && head.getBoundingClientRect();
return {width: W, height: H, sideways, out, controls: controls.length,
        head: head_box && [Math.round(head_box.top), Math.round(head_box.bottom)],
        open: document.body.classList.contains('side-open'), group: !!document.querySelector('h2.grphead')};
"""

LONG_SERIES = "S" * 240


def write_long_series_library():
    """A series folder named with 240 "S"s holding two book folders; the first
    book's chapter is one long word too."""
    folder = os.path.join(FOLDER, LONG_SERIES)
    books = []
    for i, title in enumerate(("Book One", "Book Two")):
        book_dir = "%s/%s" % (folder, title)
        books.append({"id": book_dir, "title": title, "author": "", "series": LONG_SERIES, "order": str(i + 1),
                      "dir": book_dir, "files": [{"path": book_dir + "/01.mp3", "rel": "01.mp3", "dur": 60.0,
                                                  "size": 1000, "start": 0}],
                      "chapters": [{"t": 0, "title": "C" * 200, "file": 0, "auto": False}] if i == 0 else [],
                      "dur": 60.0, "cover": "", "cover_file": "", "hidden_copies": 0, "sabp": []})
    os.makedirs(harness.DATA, exist_ok=True)
    for name, value in (("library.json", books), ("progress.json", {}),
                        ("settings.json", {"roots": [], "sabp_done": []})):
        with open(os.path.join(harness.DATA, name), "w") as f:
            json.dump(value, f)
    return books


def scenario_long_series_name():
    """A name with no break point shrinks inside its row: with the panel closed
    and open, on the shelves and on the series' group cards and page, nothing
    scrolls sideways and every control stays in reach."""
    books = write_long_series_library()
    s = Session("layout-long-series")

    def fits(name, want_open, want_group=False):
        after_frames(s)
        look = s.run(SIDEWAYS_AND_REACH)
        check(name + ": 1180 x 780, nothing scrolls sideways",
              look["width"] == 1180 and look["height"] == 780 and look["sideways"] == []
              and look["open"] == want_open and look["group"] == want_group, look)
        check(name + ": every control lies inside the window and its own box",
              look["controls"] > 0 and look["out"] == [], look)
        return look

    try:
        wait_until(lambda: s.run("return !!document.querySelector('.shelf h2[data-shelf] .tw');"), 60)
        look = fits("the series shelf, panel closed", False)
        check("the shelf head keeps to one line",
              bool(look["head"]) and look["head"][1] - look["head"][0] < 30, look)
        save_screenshot(s, "layout-long-series")
        click(s, '.chip[data-f="series"]')
        wait_until(lambda: s.run("return !!document.querySelector('.card.grp[data-grp]');"), 10)
        fits("the series' group card, panel closed", False)
        click(s, '.card.grp[data-grp]')
        wait_until(lambda: s.run("return !!document.querySelector('h2.grphead');"), 10)
        fits("the series' page, panel closed", False, True)
        click(s, '.card[data-id="%s"]' % books[0]["id"])
        wait_until(lambda: s.run("return !!document.querySelector('#side .bk .series') && "
                                 "document.body.classList.contains('side-open') && "
                                 "document.querySelectorAll('#list .it').length === 1;"), 10)
        fits("the series' page, panel open", True, True)
        save_screenshot(s, "layout-long-series-group")
        click(s, '[data-grpback]')
        wait_until(lambda: s.run("return !!document.querySelector('.card.grp[data-grp]');"), 10)
        fits("the series' group card, panel open", True)
        click(s, '.chip[data-f="all"]')
        wait_until(lambda: s.run("return !!document.querySelector('.shelf h2[data-shelf] .tw');"), 10)
        fits("the series shelf, panel open", True)
        save_screenshot(s, "layout-long-series-panel")
    finally:
        s.end()


def main():
    harness.run_scenarios((scenario_fit, scenario_big_library_looks, scenario_long_word_placeholder,
                           scenario_long_series_name))


if __name__ == "__main__":
    main()

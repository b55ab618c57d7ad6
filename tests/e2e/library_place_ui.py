#!/usr/bin/env python3
"""End-to-end checks of the library view's place on the generated library of
harness.py (a few thousand books, only the cards near the window in
the document): after a click in a gap between cards, PageDown, End and Home
scroll the area however often the drawn band moved, on the default shelves,
after a search and after a chip; a new window width keeps the first card in
view; the book panel opening beside the library, and closing, keep the
clicked card in view. On a library of shelves of one row, taller than their
estimate, a scroll moves the cards in view by its steps and never more. On a
library of some 6,000 books on about 2,000 short shelves, from 40 % of the
way down, End reaches the end and Home the top, twice over, and PageUp and
PageDown each move by about a page, with the book panel closed and open. On
300 series of two books, some with titles of two lines, the wheel turned up
from the end to the top without a pause never leaves the view blank, and the
first shelf is in its place as soon as the area is at its top. In 5,000
books, 30 % of the way down, START OVER, PLAY, MARK FINISHED, a reload and
HIDE on a shelf in view keep the card or head at the top of the view where
it was; and a card clicked in the lower half of the view, then HIDE and SHOW
on its own shelf's head, or on the head above it, keep that head under the
pointer, with the book panel open beside the library and in a narrow
window.

Usage: library_place_ui.py <program> <artifacts folder> <work folder>
Shares the WebDriver session and helpers of harness.py.
"""

import os
import time

import harness
from harness import (COLUMNS, LOOSE, SERIES, Session, after_frames, book_record, card, card_ids, check, click,
                     make_library, panel_title, press_key, set_inner_width, type_into, wait_until, write_library)
# A point in a gap between two cards of one row in view, with what is there.
GAP = """
const area = document.querySelector('.shelves').getBoundingClientRect();
for (const grid of document.querySelectorAll('.shelves .grid')) {
  const cards = [...grid.querySelectorAll(':scope > .card')];
  for (let i = 0; i + 1 < cards.length; i++) {
    const a = cards[i].getBoundingClientRect();
    const b = cards[i + 1].getBoundingClientRect();
    if (Math.abs(a.top - b.top) > 1 || a.top < area.top || a.bottom > area.bottom) continue;
    const x = Math.round((a.right + b.left) / 2);
    const y = Math.round((a.top + a.bottom) / 2);
    const hit = document.elementFromPoint(x, y);
    if (hit && !hit.closest('.card')) return [x, y];
  }
}
return null;
"""

SCROLL_TOP = "return Math.round(document.querySelector('.shelves').scrollTop);"
END = "const a = document.querySelector('.shelves'); return Math.round(a.scrollHeight - a.clientHeight);"


def click_at(s, x, y):
    s.request("POST", "/session/%s/actions" % s.id, {"actions": [{"type": "pointer", "id": "mouse",
              "parameters": {"pointerType": "mouse"}, "actions": [
                  {"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                  {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})
    s.request("DELETE", "/session/%s/actions" % s.id)


def settled_top(s):
    """The scroll position once a key's smooth scroll has come to rest."""
    last = None
    for _ in range(15):
        after_frames(s)
        now = s.run(SCROLL_TOP)
        if now == last:
            return now
        last = now
    return last


def keys_scroll(s, what):
    """A click in a gap between cards, then the band moved many times by the
    wheel's way (the scroll position), then PageDown, End, Home and PageDown
    again: each moves the view."""
    after_frames(s)
    gap = s.run(GAP)
    check(what + ": a gap between cards in view", bool(gap), gap)
    if not gap:
        return
    click_at(s, gap[0], gap[1])
    for _ in range(12):
        s.run("document.querySelector('.shelves').scrollTop += 1800;")
        after_frames(s)
    start = settled_top(s)
    moves = []
    end = None
    for name, key in (("PageDown", "\ue00f"), ("End", "\ue010"), ("Home", "\ue011"), ("PageDown", "\ue00f")):
        before = settled_top(s)
        press_key(s, key)
        moves.append((name, before, settled_top(s)))
        if name == "End":
            end = s.run(END)
    down, to_end, home, again = moves
    check(what + ": the band moved many times (scrolled %d px)" % start, start > 15000, start)
    check(what + ": PageDown moves the view down", down[2] > down[1] + 100, moves)
    # The rows put in at the end may differ a little from the height they were
    # estimated at, after the key aimed at the end as it was.
    check(what + ": End goes to the end", end - 200 <= to_end[2] <= end, (moves, end))
    check(what + ": Home goes back to the top", home[2] == 0, moves)
    check(what + ": and PageDown again moves down", again[2] > again[1] + 100, moves)


def scenario_keys_at_any_depth():
    make_library()
    s = Session("library-window-keys")
    try:
        check("the library is drawn", bool(wait_until(lambda: card_ids(s) or None, 60)))
        keys_scroll(s, "the default shelves")
        type_into(s, "#q", "book 0")
        whole = "%d books" % (LOOSE + 3 * SERIES)
        wait_until(lambda: s.run("return document.querySelector('.chips .count').textContent;") != whole, 10)
        keys_scroll(s, "a search")
        click(s, "#qx")
        click(s, '[data-f="new"]')
        wait_until(lambda: s.run("return !!document.querySelector('[data-f=\"new\"].on');"), 10)
        keys_scroll(s, "the NOT STARTED chip")
    finally:
        s.end()


# The first card in view (the top row's leftmost), by its place in the
# library.
FIRST_IN_VIEW = """
const area = document.querySelector('.shelves').getBoundingClientRect();
for (const c of document.querySelectorAll('.shelves .grid > .card')) {
  const r = c.getBoundingClientRect();
  if (r.bottom > area.top + 1 && r.top < area.bottom) return c.dataset.id;
}
return null;
"""

# The fourth card of the lowest row wholly in view.
LOWEST_IN_VIEW = """
const area = document.querySelector('.shelves').getBoundingClientRect();
let row = [];
for (const c of document.querySelectorAll('.shelves .grid > .card')) {
  const r = c.getBoundingClientRect();
  if (r.top < area.top || r.bottom > area.bottom) continue;
  if (!row.length || Math.abs(row[0].getBoundingClientRect().top - r.top) > 1) row = [c];
  else row.push(c);
}
return row.length > 3 ? row[3].dataset.id : null;
"""

IN_VIEW = """
const area = document.querySelector('.shelves').getBoundingClientRect();
const c = document.querySelector(arguments[0]);
if (!c) return null;
const r = c.getBoundingClientRect();
return [Math.round(r.top - area.top), Math.round(area.bottom - r.bottom)];
"""


def settled_first(s):
    """The first card in view once the layout after a resize has settled."""
    last = None
    for _ in range(10):
        after_frames(s)
        now = library_index(s.run(FIRST_IN_VIEW))
        if now == last:
            return now
        last = now
    return last


def library_index(card_id):
    return int(card_id.rsplit(" ", 1)[1]) if card_id else -1


def scenario_place_across_widths():
    s = Session("library-window-place")
    try:
        check("the library is drawn", bool(wait_until(lambda: card_ids(s) or None, 60)))
        click(s, '[data-f="all"]')  # the chip chosen before is stored
        wait_until(lambda: s.run("return !!document.querySelector('.shelves h2[data-shelf]');"), 10)
        for _ in range(20):  # deep into the long shelf, a window at a time
            s.run("document.querySelector('.shelves').scrollTop += 2000;")
            after_frames(s)
        after_frames(s)
        first = library_index(s.run(FIRST_IN_VIEW))
        check("scrolled deep into the long shelf", 1000 < first < LOOSE - 100, first)
        for width in (1000, 860, 700, 1180):
            set_inner_width(s, width, 780)
            now = settled_first(s)
            cols = s.run(COLUMNS)
            check("%d px wide: the same first card in view, within a row (%d, was %d)" % (width, now, first),
                  abs(now - first) <= cols, (now, first, cols))

        # A card in the view's lower part, clicked: the panel opens beside the
        # library, which narrows, and the card stays in view.
        s.run("document.querySelector('.shelves').scrollTop += 20000;")
        after_frames(s)
        after_frames(s)
        cols = s.run(COLUMNS)
        deep = library_index(s.run(LOWEST_IN_VIEW))
        seen = s.run(IN_VIEW, card(deep))
        check("a deep card in the view's lower part", bool(seen) and seen[0] > 300 and seen[1] >= 0, seen)
        click(s, card(deep) + " .t")
        wait_until(lambda: panel_title(s) == "Book %05d" % deep, 10)
        after_frames(s)
        after_frames(s)
        shown = s.run(IN_VIEW, card(deep))
        check("the panel opened beside the library", s.run(COLUMNS) < cols, s.run(COLUMNS))
        check("the clicked card stays in view", bool(shown) and shown[0] >= 0 and shown[1] >= 0, (shown, seen))
        s.run("document.getElementById('sback').click();")  # its button shows only in the narrow layout
        after_frames(s)
        after_frames(s)
        closed = s.run(IN_VIEW, card(deep))
        check("closing the panel keeps it in view", bool(closed) and closed[0] >= 0 and closed[1] >= 0, closed)
    finally:
        s.end()

# Scrolls the shelves area `steps` times by `step` px, two frames apart, and
# gives each step where the first card in view did not move by the step, and
# how many shelves were in the document on the way.
STEADY = """
const done = arguments[arguments.length - 1];
const [steps, step] = [arguments[0], arguments[1]];
const box = document.querySelector('.shelves');
const frame = () => new Promise((r) => requestAnimationFrame(r));
const first_in_view = () => {
  const top = box.getBoundingClientRect().top;
  for (const c of box.querySelectorAll('.card')) if (c.getBoundingClientRect().top >= top) return c;
  return null;
};
(async () => {
  const jumps = [];
  const shelves = new Set();
  for (let i = 0; i < steps; i++) {
    const card = first_in_view();
    const before = card.getBoundingClientRect().top;
    box.scrollTop += step;
    await frame();
    await frame();
    box.querySelectorAll('h2[data-shelf]').forEach((h) => shelves.add(h.dataset.shelf));
    const moved = before - card.getBoundingClientRect().top;
    if (!card.isConnected || Math.abs(moved - step) > 1) jumps.push([box.scrollTop, card.dataset.id, card.isConnected, moved]);
  }
  done({jumps, shelves: shelves.size});
})().catch((e) => done({error: String(e)}));
"""


def scenario_short_shelves_scroll_steadily():
    """Shelves of one row whose titles take two lines are taller than the rows
    of the long shelf the row height is measured on: each one leaving the
    drawn band above must not move the cards in view."""
    loose = 40
    books = [book_record(i, "Book %05d" % i) for i in range(loose)]
    books += [book_record(i, "The Long Road Home, Part %d" % ((i - loose) % 3 + 1), "Road %03d" % ((i - loose) // 3),
                          str((i - loose) % 3 + 1)) for i in range(loose, loose + 3 * 80)]
    write_library(books, {})
    s = Session("library-short-shelves")
    try:
        check("the library is drawn", bool(wait_until(lambda: card_ids(s) or None, 60)))
        wait_until(lambda: s.run("return !!document.querySelector('.shelves h2[data-shelf=\"Road 000\"]');"), 10)
        s.run("document.querySelector('.shelves').scrollTop = 1500;")
        after_frames(s)
        after_frames(s)
        # The shelves above may have been measured since; the place stays.
        start = s.run(SCROLL_TOP)
        check("the scroll starts where it was put", abs(start - 1500) < 200, start)
        seen = s.run_async(STEADY, 80, 50)
        check("the scroll went past many shelves", seen.get("shelves", 0) >= 15, seen)
        check("the cards in view move by the scroll's steps, never more", seen.get("jumps") == [], seen)
    finally:
        s.end()


def rested_top(s, quiet=1.0, limit=30.0):
    """The shelves area's scroll position once it has not changed for `quiet`
    seconds: a key's smooth scroll, and whatever the page does when it ends,
    are over."""
    last = s.run(SCROLL_TOP)
    since = time.monotonic()
    end = since + limit
    while time.monotonic() < end:
        time.sleep(0.1)
        now = s.run(SCROLL_TOP)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            break
    return last


def drawn_at_full_size(s):
    """The library drawn, in the window as it opens."""
    check("the library is drawn", bool(wait_until(lambda: card_ids(s) or None, 60)))
    size = s.run("return [innerWidth, innerHeight];")
    check("the window is 1180 x 780", size == [1180, 780], size)

def short_shelves_library():
    """About 6,000 books: authors of one to four books outside a series (the
    long Books shelf) and about 2,000 series of two to eight under them, whose
    titles take one line on a card or two."""
    sizes = (2, 3, 2, 2, 4, 2, 3, 2, 5, 2, 2, 8)
    books = []
    for author in range(300):
        for k in range(1 + author % 4):
            books.append(book_record(len(books), "Loose %04d-%d" % (author, k)))
    for series in range(1950):
        name = "Saga %04d" % series
        long_titles = series % 3 == 0
        for k in range(sizes[series % len(sizes)]):
            title = "The Long Road Home, Part %d" % (k + 1) if long_titles else "Book %d" % (k + 1)
            books.append(book_record(len(books), title, name, str(k + 1)))
    return books


AREA = """
const a = document.querySelector('.shelves');
return {top: Math.round(a.scrollTop), end: Math.round(a.scrollHeight - a.clientHeight), page: a.clientHeight,
        shelves: a.querySelectorAll('h2[data-shelf]').length};
"""


def scroll_area_to(s, fraction):
    """The shelves area scrolled to `fraction` of its height, at rest. A
    drawing of the view soon after the start puts the area back at the top,
    so the scroll is made again until it stays."""
    top = want = 0
    for _ in range(5):
        want = int(s.run(AREA)["end"] * fraction)
        s.run("document.querySelector('.shelves').scrollTop = arguments[0];", want)
        top = rested_top(s)
        if abs(top - want) < 2000:
            break
    check("the shelves area rests at %d %% of its height (%d, aimed at %d)" % (fraction * 100, top, want),
          abs(top - want) < 2000)


def keys_reach_the_ends(s, what):
    """From 40 % of the way down, a click in a gap between cards, then End,
    Home, End, Home, each waited for until the scroll rests; then, from the
    middle, PageDown and PageUp."""
    scroll_area_to(s, 0.4)
    gap = s.run(GAP)
    check(what + ": a gap between cards in view", bool(gap), gap)
    if not gap:
        return
    click_at(s, gap[0], gap[1])
    for name, key in (("End", "\ue010"), ("Home", "\ue011"), ("End", "\ue010"), ("Home", "\ue011")):
        before = rested_top(s)
        press_key(s, key)
        top = rested_top(s)
        area = s.run(AREA)
        if name == "End":
            check("%s: End from %d reaches the end (%d of %d)" % (what, before, top, area["end"]),
                  abs(top - area["end"]) <= 4, area)
        else:
            check("%s: Home from %d reaches the top (%d)" % (what, before, top), top == 0, area)
    scroll_area_to(s, 0.5)
    for name, key, sign in (("PageDown", "\ue00f", 1), ("PageUp", "\ue00e", -1), ("PageUp", "\ue00e", -1),
                            ("PageDown", "\ue00f", 1)):
        before = rested_top(s)
        press_key(s, key)
        top = rested_top(s)
        page = s.run(AREA)["page"]
        moved = sign * (top - before)
        check("%s: %s moves by about a page (%d px, the page %d)" % (what, name, moved, page),
              0.75 * page <= moved <= 1.05 * page, (before, top))


def scenario_keys_on_short_shelves():
    books = short_shelves_library()
    write_library(books, {})
    s = Session("library-short-shelves-keys")
    try:
        drawn_at_full_size(s)
        keys_reach_the_ends(s, "%d books, panel closed" % len(books))
        click(s, '.shelves .card[data-id] .t')
        wait_until(lambda: s.run("return document.body.classList.contains('side-open') || "
                                 "!document.getElementById('side').classList.contains('hidden');"), 10)
        rested_top(s)
        keys_reach_the_ends(s, "%d books, panel open" % len(books))
    finally:
        s.end()


# Samples, at every frame until stopped, what a person sees of the shelves
# area while it scrolls: the scroll position, how much of the view no shelf
# covers, where the first shelf is when the area is at its top, and each
# frame's move of a card in view against the scroll's. Kept in
# window.__upward.
SAMPLE_SCROLL = """
const box = document.querySelector('.shelves');
const state = {samples: [], moves: [], running: true, own: 0};
window.__upward = state;
// The page's own writes of the scroll position move nothing in view: what
// they move is counted apart from the person's scroll.
const plain = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollTop');
Object.defineProperty(box, 'scrollTop', {
  get() { return plain.get.call(this); },
  set(v) { const was = plain.get.call(this); plain.set.call(this, v); state.own += plain.get.call(this) - was; },
  configurable: true,
});
let anchor = null;
// The drawn band: the spacer above and the first and last shelf drawn.
const band = () => {
  const heads = box.querySelectorAll(':scope > .shelf > h2[data-shelf]');
  const above = box.firstElementChild.classList.contains('spacer') ? box.firstElementChild.style.height : '0';
  return [above, heads.length ? heads[0].dataset.shelf : null, heads.length ? heads[heads.length - 1].dataset.shelf : null];
};
const sample = () => {
  if (!state.running) return;
  const view = box.getBoundingClientRect();
  const top = box.scrollTop;
  const from = view.top + box.clientTop;
  const to = from + box.clientHeight;
  const spans = [];
  for (const child of box.children) {
    if (child.classList.contains('spacer')) continue;
    const r = child.getBoundingClientRect();
    if (r.bottom > from && r.top < to) spans.push([Math.max(from, r.top), Math.min(to, r.bottom)]);
  }
  spans.sort((a, b) => a[0] - b[0]);
  let covered = 0;
  let reach = from;
  for (const [a, b] of spans) {
    if (b <= reach) continue;
    covered += b - Math.max(a, reach);
    reach = b;
  }
  const first = box.firstElementChild;
  const head = first && first.querySelector('h2[data-shelf]');
  const first_shelf = head ? [head.dataset.shelf, Math.round((first.getBoundingClientRect().top - from) * 10) / 10] : null;
  if (anchor && anchor.card.isConnected) {
    const moved = anchor.card.getBoundingClientRect().top - anchor.at;
    const scrolled = top - anchor.top - (state.own - anchor.own);
    if (Math.abs(scrolled) >= 1 || Math.abs(moved) >= 1) {
      state.moves.push([Math.round(anchor.top), Math.round(top), Math.round(moved + scrolled), anchor.card.dataset.id.slice(-5), anchor.band, band()]);
    }
  }
  anchor = null;
  for (const c of box.querySelectorAll('.card')) {
    const r = c.getBoundingClientRect();
    if (r.top >= from && r.bottom <= to) { anchor = {card: c, at: r.top, top, own: state.own, band: band()}; break; }
  }
  state.samples.push([Math.round(top), Math.round(box.clientHeight - covered), first_shelf]);
  requestAnimationFrame(sample);
};
requestAnimationFrame(sample);
"""


def scenario_wheel_up_through_short_shelves():
    """300 series of two books, about 40 % of them with titles of two lines:
    from the end, at rest, the wheel scrolls up to the top without a pause.
    Shelves measured as they come in above the view are shorter or taller
    than their estimates; the view is never blank, the first shelf is at its
    place as soon as the area is at its top, and the content moves with the
    scroll."""
    books = []
    for series in range(300):
        two_lines = series % 5 in (0, 3)
        for k in range(2):
            title = "The Long Road Home, Part %d" % (k + 1) if two_lines else "Book %d" % (k + 1)
            books.append(book_record(len(books), title, "Saga %03d" % series, str(k + 1)))
    write_library(books, {})
    s = Session("library-wheel-up")
    try:
        drawn_at_full_size(s)
        gap = s.run(GAP)
        check("a gap between cards in view", bool(gap), gap)
        if not gap:
            return
        click_at(s, gap[0], gap[1])
        press_key(s, "\ue010")
        end = rested_top(s)
        check("End goes to the end (%d)" % end, abs(end - s.run(AREA)["end"]) <= 4, s.run(AREA))
        row = s.run("const c = document.querySelector('.shelves .card').getBoundingClientRect();"
                    "return c.height + 14;")
        # The mouse over the middle of the shelves area, in the window's
        # content (the web view fills it).
        middle = s.run("const r = document.querySelector('.shelves').getBoundingClientRect();"
                       "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];")
        mouse = harness.XPointer()
        mouse.move_to(harness.windows_titled("TAVRO Books")[0][0], middle[0], middle[1])
        s.run(SAMPLE_SCROLL)
        bursts = 0
        top = end
        # Bursts of four notches 15 ms apart, each following the last well
        # within the quarter second after which a scroll counts as at rest.
        try:
            while top > 0 and bursts < 1000:
                mouse.wheel(-4, 0.015)
                bursts += 1
                top = s.run(SCROLL_TOP)
        finally:
            mouse.close()
        at_top = s.run("const u = window.__upward; u.running = false;"
                       "return {samples: u.samples, moves: u.moves, own: u.own};")
        samples = at_top["samples"]
        check("the wheel reached the top (%d bursts)" % bursts, top == 0, top)
        blank = [x for x in samples if x[1] > row]
        check("no sample shows more of the view blank than a card row (%d px; %d samples)" % (row, len(samples)),
              blank == [], blank[:10])
        first_at_top = next((x for x in samples if x[0] == 0), None)
        check("at the top, before the scroll rests, the first shelf is at its place",
              bool(first_at_top) and first_at_top[2] is not None and first_at_top[2][0] == "Saga 000"
              and abs(first_at_top[2][1] - 4) <= 2, first_at_top)
        off = [m for m in at_top["moves"] if abs(m[2]) > 2]
        check("the content moves with the scroll, within 2 px (%d frames; the page's own writes moved the scroll "
              "position %d px)" % (len(at_top["moves"]), at_top["own"]), off == [], off[:10])
    finally:
        s.end()


def ten_thousand_library():
    """10,000 books: 4,000 outside a series (the long Books shelf) and 2,000
    series of three, titles of one line on a card and, now and then, of
    two."""
    books = []
    for i in range(4000):
        title = "The Long Road Home, Volume %d" % i if i % 5 == 0 else "Loose %04d" % i
        books.append(book_record(len(books), title))
    for series in range(2000):
        for k in range(3):
            title = "The Long Road Home, Part %d" % (k + 1) if series % 5 in (0, 3) else "Book %d" % (k + 1)
            books.append(book_record(len(books), title, "Saga %04d" % series, str(k + 1)))
    return books


# The card whose top is nearest `arguments[0]` px below the shelves area's top,
# wholly in view: its id and where its title's middle is.
CARD_NEAR = """
const area = document.querySelector('.shelves').getBoundingClientRect();
let best = null;
for (const c of document.querySelectorAll('.shelves .grid > .card')) {
  const r = c.getBoundingClientRect();
  if (r.top < area.top || r.bottom > area.bottom) continue;
  const off = Math.abs(r.top - area.top - arguments[0]);
  if (!best || off < best.off) {
    const t = c.querySelector('.t').getBoundingClientRect();
    best = {off, id: c.dataset.id, x: Math.round(t.left + t.width / 2), y: Math.round(t.top + t.height / 2)};
  }
}
return best;
"""

# Where a card is in view, to the tenth of a pixel: its top below the area's
# top edge.
CARD_TOP = """
const area = document.querySelector('.shelves').getBoundingClientRect();
const c = document.querySelector(arguments[0]);
return c ? Math.round((c.getBoundingClientRect().top - area.top) * 10) / 10 : null;
"""

AREA_WIDTH = "return document.querySelector('.shelves').clientWidth;"


def steady_card_top(s, selector):
    """Where the card is once the page has stopped moving it: the same place
    over four frames running."""
    seen = []
    for _ in range(40):
        after_frames(s)
        seen.append(s.run(CARD_TOP, selector))
        if len(seen) >= 3 and seen[-1] is not None and seen[-1] == seen[-2] == seen[-3]:
            break
    return seen[-1]


def scenario_clicked_card_keeps_its_place():
    """In 10,000 books at 1180 px, 60 % of the way down, a card clicked about
    345 px below the top of the view stays where it is, within 2 px, when the
    book panel opens beside the library and narrows it, and again when the
    panel closes."""
    books = ten_thousand_library()
    write_library(books, {})
    s = Session("library-clicked-card")
    try:
        drawn_at_full_size(s)
        scroll_area_to(s, 0.6)
        near = s.run(CARD_NEAR, 345)
        check("a card wholly in view about 345 px down", bool(near) and near["off"] < 150, near)
        if not near:
            return
        selector = '.card[data-id="%s"]' % near["id"]
        before = steady_card_top(s, selector)
        width = s.run(AREA_WIDTH)
        click_at(s, near["x"], near["y"])
        book = next(b for b in books if b["id"] == near["id"])
        check("the panel shows the clicked book", bool(wait_until(lambda: panel_title(s) == book["title"], 10)),
              panel_title(s))
        check("the panel narrows the library",
              bool(wait_until(lambda: s.run(AREA_WIDTH) < width, 10)), (s.run(AREA_WIDTH), width))
        opened = steady_card_top(s, selector)
        check("the clicked card stays where it was when the panel opens (%s, was %s)" % (opened, before),
              opened is not None and abs(opened - before) <= 2, (opened, before))
        s.run("document.getElementById('sback').click();")  # its button shows only in the narrow layout
        check("the panel closes", bool(wait_until(lambda: s.run(AREA_WIDTH) == width, 10)), s.run(AREA_WIDTH))
        closed = steady_card_top(s, selector)
        check("and where it was when the panel closes (%s, was %s)" % (closed, before),
              closed is not None and abs(closed - before) <= 2, (closed, before))
    finally:
        s.end()


# The first card or shelf head that reaches into the view, and where its top
# is below the area's top edge, to the tenth of a pixel.
TOP_THING = """
const box = document.querySelector('.shelves');
const edge = box.getBoundingClientRect().top;
for (const el of box.querySelectorAll(':scope > .shelf > h2[data-shelf], :scope > .shelf > .grid > .card')) {
  const r = el.getBoundingClientRect();
  if (!(r.height > 0) || r.bottom <= edge + 0.5) continue;
  const sel = el.matches('h2') ? 'h2[data-shelf="' + CSS.escape(el.dataset.shelf) + '"]'
                               : '.card[data-id="' + CSS.escape(el.dataset.id) + '"]';
  const name = el.matches('h2') ? el.dataset.shelf : el.dataset.id.split('/').pop();
  return {sel, name, top: Math.round((r.top - edge) * 10) / 10};
}
return null;
"""

# The name of the last shelf head wholly in view below the first thing in it.
LAST_HEAD = """
const box = document.querySelector('.shelves').getBoundingClientRect();
let name = null;
for (const h of document.querySelectorAll('.shelves > .shelf > h2[data-shelf]')) {
  const r = h.getBoundingClientRect();
  if (r.top > box.top + 200 && r.bottom < box.bottom) name = h.dataset.shelf;
}
return name;
"""

GONE_DRIVE = os.path.join(os.environ["HOME"], "Gone Drive")


def gone_drive_library():
    """5,000 books in a library folder that is not there right now (an
    unplugged drive), so a rescan keeps them as they are: 1,000 outside a
    series, then 1,000 series of four, every one started."""
    books = []
    for i in range(5000):
        series = "" if i < 1000 else "Saga %04d" % ((i - 1000) // 4)
        folder = os.path.join(GONE_DRIVE, "Book %05d" % i)
        record = book_record(i, "Book %05d" % i, series, str((i - 1000) % 4 + 1) if series else "", folder=folder)
        record["id"] = folder
        books.append(record)
    progress = {b["id"]: {"rel": "01.mp3", "t": 30.0, "speed": 1, "fin": False, "at": 1000 + i, "marks": [], "src": ""}
                for i, b in enumerate(books)}
    write_library(books, progress)
    harness.list_library_folders(GONE_DRIVE)
    return books


def mark_drawing(s):
    s.run("document.querySelector('.shelves').dataset.was = '1';")


def drawn_anew(s):
    return wait_until(lambda: s.run("return !document.querySelector('.shelves[data-was]');"), 20)


def keeps_the_top(s, what, act):
    """From 30 % of the way down, `act` draws the view anew: the card or head
    at the top of the view stays where it was, within 2 px."""
    area = s.run(AREA)
    if not 0.2 * area["end"] < area["top"] < 0.4 * area["end"]:
        scroll_area_to(s, 0.3)
    rested_top(s, quiet=0.5)
    top = s.run(TOP_THING)
    check(what + ": something at the top of the view", bool(top), top)
    if not top:
        return
    before = steady_card_top(s, top["sel"])
    mark_drawing(s)
    act()
    check(what + ": the view is drawn anew", drawn_anew(s))
    after = steady_card_top(s, top["sel"])
    check("%s: %s stays at the top of the view (%s px below it, was %s)" % (what, top["name"], after, before),
          after is not None and abs(after - before) <= 2, (after, before, s.run(AREA)))


def scenario_redraws_keep_the_place():
    """In 5,000 books at 1180 x 780, 30 % of the way down, with a card's book
    in the panel: START OVER, PLAY, MARK FINISHED, a reload that changes
    nothing and HIDE on a shelf in view each draw the view anew, and the card
    or head at the top of the view stays where it was."""
    books = gone_drive_library()
    s = Session("library-redraws")
    try:
        drawn_at_full_size(s)
        check("the start's rescan is followed",
              bool(wait_until(lambda: s.run("return !!document.querySelector('#scanbar .warn');"), 30)))
        scroll_area_to(s, 0.3)
        near = s.run(CARD_NEAR, 345)
        check("a card wholly in view about 345 px down", bool(near) and near["off"] < 150, near)
        if not near:
            return
        click_at(s, near["x"], near["y"])
        title = next(b["title"] for b in books if b["id"] == near["id"])
        check("the panel shows the clicked book", bool(wait_until(lambda: panel_title(s) == title, 10)), panel_title(s))
        check("the panel opens beside the library", bool(wait_until(lambda: s.run(AREA_WIDTH) < 1000, 10)))

        def start_over():
            click(s, "#restart")
            wait_until(lambda: s.run("return !!document.querySelector('.pop [data-yes]');"), 10)
            click(s, ".pop [data-yes]")

        def reload():
            click(s, "#gear")
            wait_until(lambda: s.run("return !!document.querySelector('.pop [data-rescan]');"), 10)
            click(s, ".pop [data-rescan]")

        hidden = []

        def hide():
            name = s.run(LAST_HEAD)
            check("a shelf head in view", bool(name), name)
            hidden.append(name)
            click(s, 'h2[data-shelf="%s"] .tw' % name)

        keeps_the_top(s, "START OVER", start_over)
        keeps_the_top(s, "PLAY", lambda: click(s, "#startplay"))
        keeps_the_top(s, "MARK FINISHED", lambda: click(s, "#finbtn"))
        keeps_the_top(s, "a reload that changes nothing", reload)
        keeps_the_top(s, "HIDE on a shelf in view", hide)
        shown = s.run("const t = document.querySelector(arguments[0]); return t && t.textContent;",
                      'h2[data-shelf="%s"] .tw' % hidden[0]) if hidden else None
        check("the shelf clicked is folded, in view", shown == "SHOW", shown)
    finally:
        s.end()


def series_of_four_library():
    """5,000 books: 1,000 outside a series (the long Books shelf), then 1,000
    series of four, one row each."""
    books = []
    for i in range(5000):
        series = "" if i < 1000 else "Saga %04d" % ((i - 1000) // 4)
        books.append(book_record(i, "Book %05d" % i, series, str((i - 1000) % 4 + 1) if series else ""))
    write_library(books, {})
    return books


# A card wholly in the lower half of the view whose own series shelf, and the
# series shelf before it, have their heads wholly in view: the card's id and
# its title's middle, and the two shelves' names.
CARD_BELOW_TWO_HEADS = """
const area = document.querySelector('.shelves').getBoundingClientRect();
const middle = (el) => {
  const r = el.getBoundingClientRect();
  return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
};
const head_in_view = (shelf) => {
  const head = shelf && shelf.matches('.shelf') ? shelf.querySelector(':scope > h2[data-shelf]') : null;
  if (!head || head.dataset.shelf === 'Books') return null;
  const r = head.getBoundingClientRect();
  return r.top >= area.top && r.bottom <= area.bottom ? head.dataset.shelf : null;
};
for (const c of document.querySelectorAll('.shelves .grid > .card')) {
  const r = c.getBoundingClientRect();
  if (r.top < area.top + area.height / 2 || r.bottom > area.bottom) continue;
  const shelf = c.closest('.shelf');
  const own = head_in_view(shelf);
  const before = head_in_view(shelf.previousElementSibling);
  if (own && before) return {id: c.dataset.id, at: middle(c.querySelector('.t')), shelf: own, before};
}
return null;
"""

# The middle of an element, in the window.
MIDDLE = """
const r = document.querySelector(arguments[0]).getBoundingClientRect();
return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
"""

# Where a shelf head is below the area's top edge, to the tenth of a pixel,
# whether it is under the point (x, y), and its label.
HEAD_AT = """
const area = document.querySelector('.shelves').getBoundingClientRect();
const head = document.querySelector(arguments[0]);
if (!head) return null;
const hit = document.elementFromPoint(arguments[1], arguments[2]);
return {top: Math.round((head.getBoundingClientRect().top - area.top) * 10) / 10,
        under: !!hit && hit.closest('h2[data-shelf]') === head, label: head.querySelector('.tw').textContent};
"""


def steady_head(s, selector, x, y):
    """Where the head is once the page has stopped moving it: the same place
    over three frames running."""
    seen = []
    for _ in range(40):
        after_frames(s)
        seen.append(s.run(HEAD_AT, selector, x, y))
        if len(seen) >= 3 and seen[-1] is not None and seen[-1] == seen[-2] == seen[-3]:
            break
    return seen[-1]


def open_card(s, books, near, what, beside, width):
    """A click on the card: its book in the panel, which opens beside the
    library (`beside`: the library narrows from `width`) or over the window,
    and is then closed."""
    click_at(s, near["at"][0], near["at"][1])
    title = next(b["title"] for b in books if b["id"] == near["id"])
    check(what + ": the panel shows the clicked book", bool(wait_until(lambda: panel_title(s) == title, 10)),
          panel_title(s))
    if beside:
        check(what + ": the panel is open beside the library",
              bool(wait_until(lambda: s.run(AREA_WIDTH) < width, 10)), (s.run(AREA_WIDTH), width))
    else:
        wait_until(lambda: s.run("return document.body.classList.contains('side-open');"), 10)
        s.run("document.getElementById('sback').click();")  # the panel covers the window
        check(what + ": the panel closes", bool(wait_until(
            lambda: s.run("return !document.body.classList.contains('side-open');"), 10)))
    steady_card_top(s, '.card[data-id="%s"]' % near["id"])


def fold_and_unfold(s, what, name):
    """HIDE, then SHOW, on the shelf's head, clicked by the pointer: the head
    stays under it, within 2 px."""
    head = 'h2[data-shelf="%s"]' % name
    x, y = s.run(MIDDLE, head + " .tw")
    before = steady_head(s, head, x, y)
    check("%s: the head of %s is under the pointer" % (what, name), bool(before) and before["under"], before)
    if not before:
        return
    for label in ("SHOW", "HIDE"):
        mark_drawing(s)
        click_at(s, x, y)
        check("%s: the view is drawn anew for %s" % (what, label), drawn_anew(s))
        after = steady_head(s, head, x, y)
        check("%s: %s reads %s and stays under the pointer (%s px below the top, was %s)"
              % (what, name, label, after and after["top"], before["top"]),
              bool(after) and after["label"] == label and after["under"] and abs(after["top"] - before["top"]) <= 2,
              (after, before, s.run(AREA)))


def fold_under_pointer(s, books, what, beside):
    """From 30 % of the way down, a card clicked in the lower half of the view
    opens its panel (`beside`: next to the library, which narrows; else over
    the window, then closed): HIDE, then SHOW, on the card's own shelf's head
    keep the head under the pointer, within 2 px. The card clicked again, the
    same on the head of the shelf above it."""
    scroll_area_to(s, 0.3)
    near = s.run(CARD_BELOW_TWO_HEADS)
    for _ in range(4):  # a shelf's row may straddle the view's middle: a little further down
        if near:
            break
        s.run("document.querySelector('.shelves').scrollTop += 100;")
        rested_top(s, quiet=0.5)
        near = s.run(CARD_BELOW_TWO_HEADS)
    check(what + ": a card in the lower half of the view, below its shelf's head", bool(near), near)
    if not near:
        return
    width = s.run(AREA_WIDTH)
    open_card(s, books, near, what, beside, width)
    fold_and_unfold(s, what + ", the card's own shelf", near["shelf"])
    open_card(s, books, near, what, beside, width)
    fold_and_unfold(s, what + ", the shelf above the card", near["before"])


def scenario_folded_shelf_keeps_its_head():
    """In 5,000 books, 30 % of the way down: a card clicked in the lower half
    of the view, then HIDE and SHOW on its own shelf's head, and on the head
    of the shelf above it, at 1180 px with the book panel open beside the
    library and at 860 px, where the panel covers the window and is closed
    first."""
    books = series_of_four_library()
    s = Session("library-fold-under-pointer")
    try:
        drawn_at_full_size(s)
        fold_under_pointer(s, books, "1180 px, the panel open", True)
        set_inner_width(s, 860, 780)
        if s.run("return document.body.classList.contains('side-open');"):
            s.run("document.getElementById('sback').click();")
        fold_under_pointer(s, books, "860 px", False)
    finally:
        s.end()


def main():
    harness.run_scenarios((scenario_keys_at_any_depth, scenario_place_across_widths,
                           scenario_short_shelves_scroll_steadily, scenario_keys_on_short_shelves,
                           scenario_wheel_up_through_short_shelves, scenario_clicked_card_keeps_its_place,
                           scenario_redraws_keep_the_place, scenario_folded_shelf_keeps_its_head))


if __name__ == "__main__":
    main()

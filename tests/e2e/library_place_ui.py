#!/usr/bin/env python3
"""End-to-end checks of the library view's place on the generated library of
library_window_ui.py (a few thousand books, only the cards near the window in
the document): after a click in a gap between cards, PageDown, End and Home
scroll the area however often the drawn band moved, on the default shelves,
after a search and after a chip; a new window width keeps the first card in
view; the book panel opening beside the library, and closing, keep the
clicked card in view. On a library of shelves of one row, taller than their
estimate, a scroll moves the cards in view by its steps and never more.

Usage: library_place_ui.py <program> <artifacts folder> <work folder>
Shares the WebDriver session and helpers of harness.py.
"""

import harness
from harness import Session, after_frames, check, click, type_into, wait_until
from library_window_ui import (COLUMNS, LOOSE, SERIES, book_record, card, card_ids, make_library, panel_title, press_key,
                               write_library)
from page_ui import set_inner_width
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
        seen = s.run_async(STEADY, 80, 50)
        check("the scroll went past many shelves", seen.get("shelves", 0) >= 15, seen)
        check("the cards in view move by the scroll's steps, never more", seen.get("jumps") == [], seen)
    finally:
        s.end()


def main():
    harness.run_scenarios((scenario_keys_at_any_depth, scenario_place_across_widths,
                           scenario_short_shelves_scroll_steadily))


if __name__ == "__main__":
    main()

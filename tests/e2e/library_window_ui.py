#!/usr/bin/env python3
"""End-to-end checks of the library view on a generated library of a few
thousand books, where only the cards near the window are in the document:
the first and the last card of a long shelf are reached by scrolling and
clicked, the keyboard scrolls to the end, a search whose one match is the
last book shows it, a chip, the sort and clearing the search show the right
cards at the top, and a book played from far down keeps its badge after
scrolling away and back.

Usage: library_window_ui.py <program> <artifacts folder> <work folder>
Shares the WebDriver session and helpers of harness.py.
"""

import harness
from harness import (COLUMNS, FAR, FINISHED_EVERY, LOOSE, Session, after_frames, book_id, card, card_ids, check,
                     click, make_library, panel_title, press_key, type_into, wait_until)

def scroll_until(s, selector, step):
    """Scrolls the shelves area a window at a time (`step` 1 down, -1 up), as
    a wheel would, until the element is in the document; gives the steps."""
    for steps in range(400):
        if s.run("return !!document.querySelector(arguments[0]);", selector):
            return steps
        s.run("const a = document.querySelector('.shelves'); a.scrollTop += arguments[0] * a.clientHeight;", step)
        after_frames(s)
    return None


def in_document(s):
    return s.run("return document.querySelectorAll('.shelves .card').length;")


def check_layout_end(s, books, layout):
    """At the very end of the scroll, the library's last card is in view: the
    spacers' heights added up to the content's."""
    s.run("const a = document.querySelector('.shelves'); a.scrollTop = a.scrollHeight;")
    after_frames(s)
    after_frames(s)
    s.run("const a = document.querySelector('.shelves'); a.scrollTop = a.scrollHeight;")
    after_frames(s)
    seen = s.run("const a = document.querySelector('.shelves').getBoundingClientRect();"
                 "const c = document.querySelector(arguments[0]); if (!c) return null;"
                 "const r = c.getBoundingClientRect(); return [r.top >= a.top, r.bottom <= a.bottom, a.bottom - r.bottom];",
                 card(len(books) - 1))
    check(layout + ": at the end of the scroll the last card is in view, with no long gap below",
          bool(seen) and seen[0] and seen[1] and seen[2] < 300, seen)


def scenario_long_library():
    books = make_library()
    s = Session("library-window")
    try:
        first = wait_until(lambda: card_ids(s) or None, 60)
        check("the library is drawn", bool(first), first)
        count = in_document(s)
        check("only cards near the window are in the document", 0 < count < 200, count)
        counted = s.run("return document.querySelector('.chips .count').textContent;")
        check("the count reads the whole library", counted == "%d books" % len(books), counted)
        check("the long shelf starts with its first book", first[:2] == [book_id(0), book_id(1)], first[:2])

        # The first card of the long shelf, clicked.
        click(s, card(0) + " .t")
        check("the first card of the long shelf opens its book",
              wait_until(lambda: panel_title(s) == "Book 00000", 10), panel_title(s))

        # Its last card, by scrolling down a window at a time.
        steps = scroll_until(s, card(LOOSE - 1), 1)
        check("scrolling reaches the last card of the long shelf", steps is not None and steps > 5, steps)
        click(s, card(LOOSE - 1) + " .t")
        check("and a click on it opens its book",
              wait_until(lambda: panel_title(s) == "Zanzibar Quokka", 10), panel_title(s))
        check("still only cards near the window", in_document(s) < 200, in_document(s))
        numbers = s.run("return [...document.querySelectorAll('.shelves .card .num')].map((n) => n.textContent);")
        check("series shelves below keep their numbers", numbers[:3] == ["1", "2", "3"] or not numbers, numbers[:3])

        # The keyboard: End in the shelves area goes to the end of the library.
        s.run("document.querySelector('.shelves').scrollTop = 0;")
        after_frames(s)
        click(s, card(1) + " .t")  # a click in the area: the keys scroll it
        press_key(s, "\ue010")  # End
        last = book_id(len(books) - 1)
        reached = wait_until(lambda: last in card_ids(s), 10)
        check("the End key scrolls to the last card", reached, card_ids(s)[-3:])

        # A search whose only match is the last book of the long shelf.
        type_into(s, "#q", "quokka")
        found = wait_until(lambda: card_ids(s) if card_ids(s) == [book_id(LOOSE - 1)] else None, 10)
        check("a search whose only match lies at the end shows it", found == [book_id(LOOSE - 1)], card_ids(s))

        # Clearing the search: the default shelves again, from the top.
        click(s, "#qx")
        top = wait_until(lambda: card_ids(s)[:1] == [book_id(0)] or None, 10)
        check("clearing the search shows the first shelf at the top", top, card_ids(s)[:3])
        check("scrolled to the top", s.run("return document.querySelector('.shelves').scrollTop;") == 0)

        # A chip: the finished books, in library order.
        click(s, '[data-f="done"]')
        finished = [book_id(i) for i in range(0, LOOSE, FINISHED_EVERY)]
        shown = wait_until(lambda: card_ids(s) if card_ids(s) == finished else None, 10)
        check("FINISHED shows the finished books from the first", shown == finished, card_ids(s)[:3])
        click(s, '[data-f="all"]')

        # The sort: by title, the one title with an A at the top.
        s.run("const m = document.getElementById('sortby'); m.value = 'title';"
              "m.dispatchEvent(new Event('change', {bubbles: true}));")
        after_frames(s)
        check("sorted by title, the first title is at the top",
              card_ids(s)[:2] == [book_id(LOOSE - 2), book_id(0)], card_ids(s)[:3])
        s.run("const m = document.getElementById('sortby'); m.value = 'lib';"
              "m.dispatchEvent(new Event('change', {bubbles: true}));")
        after_frames(s)

        # A book far down, played: its badge after scrolling away and back.
        steps = scroll_until(s, card(FAR), 1)
        check("a book far down is reached", steps is not None, steps)
        click(s, card(FAR) + " .t")
        wait_until(lambda: panel_title(s) == "Book %05d" % FAR, 10)
        click(s, "#startplay")
        badge_js = ("const b = document.querySelector(arguments[0] + '.cur .badge.now'); return b && b.textContent;")
        steps = scroll_until(s, card(FAR), 1)
        badge = wait_until(lambda: s.run(badge_js, card(FAR)) == "PLAYING" and "PLAYING", 15)
        check("the played card reads PLAYING", badge == "PLAYING", s.run(badge_js, card(FAR)))
        s.run("document.querySelector('.shelves').scrollTop = 0;")
        after_frames(s)
        check("scrolled away, the card leaves the document",
              not s.run("return !!document.querySelector(arguments[0]);", card(FAR)))
        steps = scroll_until(s, card(FAR), 1)
        after_frames(s)
        check("scrolled back, it still reads PLAYING and is the current card",
              s.run(badge_js, card(FAR)) == "PLAYING", s.run(badge_js, card(FAR)))
        check("no other card is current", s.run("return document.querySelectorAll('.card.cur').length;") == 1)
        check("playing never filled the document", in_document(s) < 200, in_document(s))
        check_layout_end(s, books, "wide")
        s.run("document.querySelector('.shelves').scrollTop = 0;")
        after_frames(s)
        wide_cols = s.run(COLUMNS)

        # The narrow layout: the library takes the whole width, the panel
        # covers it while open.
        s.request("POST", "/session/%s/window/rect" % s.id, {"width": 640, "height": 800})
        wait_until(lambda: s.run("return window.innerWidth;") <= 860, 10)
        if s.run("return document.body.classList.contains('side-open');"):
            click(s, "#sback")  # the open panel covers the library
        s.run("document.querySelector('.shelves').scrollTop = 0;")
        after_frames(s)
        cols = s.run(COLUMNS)
        check("narrow: the long shelf lays out fewer columns than the wide one", 2 <= cols < wide_cols, cols)
        steps = scroll_until(s, card(LOOSE - 1), 1)
        check("narrow: scrolling reaches the last card of the long shelf", steps is not None, steps)
        click(s, card(LOOSE - 1) + " .t")
        check("narrow: a click on it opens its book over the library",
              wait_until(lambda: panel_title(s) == "Zanzibar Quokka" and s.run(
                  "return document.body.classList.contains('side-open');"), 10), panel_title(s))
        click(s, "#sback")
        check_layout_end(s, books, "narrow")
    finally:
        s.end()


def main():
    harness.run_scenarios((scenario_long_library,))


if __name__ == "__main__":
    main()

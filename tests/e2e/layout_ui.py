#!/usr/bin/env python3
"""End-to-end checks of the page's fit with the fonts this system has: at the
window's first size, 1180 x 780, with a book open in the panel, the filter
chips, the count and the sort menu stay on one line; at the 360 px minimum
width the search field still shows a readable part of its placeholder.

Usage: layout_ui.py <program> <artifacts folder> <work folder>
"""

import os

import harness
from harness import Session, check, click, save_screenshot, wait_until
from page_ui import set_inner_width
from player_ui import make_books

FOLDER = os.path.join(os.environ["HOME"], "Audiobooks")

CHIPS_ROW = """
const row = document.querySelector('.chips');
const top = (el) => Math.round(el.getBoundingClientRect().top);
const items = [...row.children].filter((el) => getComputedStyle(el).display !== 'none');
return {items: items.map((el) => [el.tagName.toLowerCase() + '.' + el.className + (el.id ? '#' + el.id : ''), top(el),
                                  Math.round(el.getBoundingClientRect().height)]),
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


def main():
    harness.run_scenarios((scenario_fit,))


if __name__ == "__main__":
    main()

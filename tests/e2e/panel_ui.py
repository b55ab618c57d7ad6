#!/usr/bin/env python3
"""End-to-end checks of the book panel in the real program, on books made at
test time with ffmpeg in the temporary home folder: a book opened from its
card plays, the panel stands beside the library in a wide window and covers
it in a narrow one with the mini bar standing in, a bookmark made with B
survives a restart, the folder button reaches the file manager over D-Bus (a
stand-in on the private session bus), and a book opened from its card after a
restart plays on from its place.

Usage: panel_ui.py <program> <artifacts folder> <work folder>
"""

import os
import subprocess
import urllib.parse

import harness
from harness import (Session, api, check, click, close_by_window_manager, invoke, make_books, save_screenshot,
                     set_inner_width, type_into, wait_until)

FOLDER = os.path.join(os.environ["HOME"], "Audiobooks")
LANTERN = os.path.join(FOLDER, "Ann Vale", "Lantern Road")
TWOFOLD = os.path.join(FOLDER, "Bo Reed", "Twofold")
NOTE = "by the <b>gate</b> & \"road\""
CALLS = os.path.join(harness.WORK, "file-manager-calls.txt")

LAYOUT = """
const box = (sel) => {
  const el = document.querySelector(sel);
  if (!el) return null;
  const r = el.getBoundingClientRect();
  const cs = getComputedStyle(el);
  return {left: Math.round(r.left), right: Math.round(r.right), width: Math.round(r.width),
          height: Math.round(r.height), display: cs.display, position: cs.position};
};
return {width: innerWidth, height: innerHeight, lib: box('.lib'), side: box('#side'), mini: box('#mini'),
        open: document.body.classList.contains('side-open'), title: (document.querySelector('#side .title') || {}).textContent};
"""


def press_key(s, key):
    """A key pressed and let go at whatever has the focus, as a person's."""
    s.request("POST", "/session/%s/actions" % s.id, {"actions": [{"type": "key", "id": "keyboard", "actions": [
        {"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})






def text(s, selector):
    return s.run("const el = document.querySelector(arguments[0]); return el ? el.textContent : null;", selector)


def card(title):
    return '.card[data-id="%s"]' % {"Lantern Road": LANTERN, "Twofold": TWOFOLD}[title]


def playing(s, book_dir, more_than=0.0):
    """The place once the book plays past `more_than` seconds, else None."""
    state = api(s, "a.state()")
    badge = text(s, ".card.cur .badge.now")
    t = api(s, "a.bookTime()")
    if state.get("cur") == book_dir and badge == "PLAYING" and t > more_than:
        return {"t": t, "fi": state.get("fi")}
    return None


def start_fake_file_manager():
    fake = subprocess.Popen([os.environ["TAVRO_FAKE_FILE_MANAGER"], CALLS], stdout=subprocess.PIPE, text=True)
    ready = fake.stdout.readline().strip()
    check("the stand-in file manager owns its name on the session bus", ready == "ready", ready)
    return fake


def scenario_panel():
    make_books(FOLDER)
    s = Session("panel")
    fake = None
    twofold_place = None
    try:
        wait_until(lambda: s.run("return !!document.querySelector('.welcome [data-root]');"), 30)
        click(s, ".welcome [data-root]")
        both = wait_until(lambda: s.run("return document.querySelectorAll('.card[data-id]').length >= 2;"), 60)
        check("the two books appear", both)

        # Wide: the panel beside the library.
        click(s, card("Twofold"))
        wide = s.run(LAYOUT)
        check("wide 1180 x 780: library and panel side by side",
              wide["width"] == 1180 and wide["side"]["display"] != "none" and wide["side"]["width"] == 400
              and wide["side"]["right"] == 1180 and wide["lib"]["right"] <= wide["side"]["left"]
              and wide["lib"]["width"] >= 700 and wide["mini"]["display"] == "none" and wide["title"] == "Twofold",
              wide)
        check("a book not in the player offers PLAY", text(s, "#startplay") == "PLAY", text(s, "#startplay"))
        click(s, "#startplay")
        check("PLAY plays the book", wait_until(lambda: playing(s, TWOFOLD, 1.0), 15), api(s, "a.state()"))
        loaded = s.run(LAYOUT)
        check("wide: no mini bar even with a book loaded", loaded["mini"]["display"] == "none"
              and s.run("return document.body.classList.contains('has-book');"), loaded)
        api(s, "a.seekBook(10.5)")
        on_second = wait_until(lambda: (lambda p: p if p and p["fi"] == 1 and p["t"] > 11 else None)(
            playing(s, TWOFOLD)), 15)
        check("it plays on in its second file", on_second, api(s, "a.state()"))

        # Another book from its card; the first keeps its place.
        click(s, card("Lantern Road"))
        twofold_place = api(s, "a.bookTime()")
        click(s, "#startplay")
        check("the second book plays", wait_until(lambda: playing(s, LANTERN, 0.5), 15), api(s, "a.state()"))
        click(s, '#list [data-ch="1"]')
        at_chapter = wait_until(lambda: (lambda p: p if p and 10 <= p["t"] < 13 else None)(playing(s, LANTERN)), 10)
        check("a chapter row goes to its chapter", at_chapter and text(s, "#chapname") == "The Road",
              (at_chapter, text(s, "#chapname")))

        # A bookmark made with B.
        press_key(s, "b")
        box = wait_until(lambda: text(s, ".pop h3"), 5)
        check("B opens the bookmark box", box == "BOOKMARK", box)
        type_into(s, "#mknote", NOTE + "\ue007")
        saved = wait_until(lambda: s.run("return !document.querySelector('.pop-wrap');") and text(s, "#toast"), 5)
        check("Enter saves the bookmark", saved == "Bookmark saved", saved)
        stored = invoke(s, "progress_all")
        marks = stored[1].get(LANTERN, {}).get("marks", []) if stored[0] == "ok" else []
        check("the mark is stored with its note", len(marks) == 1 and marks[0]["note"] == NOTE
              and marks[0]["rel"] == "Lantern Road.m4b" and 10 <= marks[0]["t"] < 14, stored)
        click(s, '[data-tab="bm"]')
        row = text(s, "#list .it .tt small")
        check("the BOOKMARKS tab lists it, the note as text", row == NOTE, row)
        save_screenshot(s, "panel-wide.png")

        # Show in folder reaches the file manager.
        fake = start_fake_file_manager()
        click(s, "#reveal")
        calls = wait_until(lambda: os.path.exists(CALLS) and open(CALLS).read().splitlines(), 10) or []
        wants = os.path.join(LANTERN, "Lantern Road.m4b")
        uri = calls[0].split(" ", 1)[1] if calls and " " in calls[0] else ""
        check("reveal calls ShowItems with the file being heard",
              len(calls) == 1 and calls[0].startswith("ShowItems file://")
              and urllib.parse.unquote(uri[len("file://"):]) == wants, calls)

        # Narrow: the open panel covers the window; closed, the mini bar stands in.
        check("window narrowed to 860 px", set_inner_width(s, 860, 780), s.run("return innerWidth;"))
        narrow = s.run(LAYOUT)
        check("860 px: the open panel covers the library",
              narrow["open"] and narrow["side"]["position"] == "fixed" and narrow["side"]["left"] == 0
              and narrow["side"]["width"] == 860 and narrow["side"]["height"] == narrow["height"]
              and narrow["mini"]["display"] == "none", narrow)
        save_screenshot(s, "panel-narrow.png")
        click(s, "#sback")
        closed = s.run(LAYOUT)
        check("860 px: closing the panel shows the library and the mini bar",
              not closed["open"] and closed["side"]["display"] == "none" and closed["mini"]["display"] == "flex"
              and closed["mini"]["left"] == 8 and "Lantern Road" in (text(s, "#mini .tt") or ""), closed)
        save_screenshot(s, "panel-narrow-mini.png")
        click(s, "#mini .mplay")
        check("the mini bar's play button pauses", wait_until(lambda: text(s, ".card.cur .badge.now") == "PAUSED", 5),
              text(s, ".card.cur .badge.now"))
        click(s, "#mini .tt")
        reopened = s.run(LAYOUT)
        check("the mini bar opens the panel again", reopened["open"] and reopened["side"]["display"] != "none"
              and reopened["mini"]["display"] == "none" and reopened["title"] == "Lantern Road", reopened)

        code = close_by_window_manager(s)
        check("close quits with code 0", code == 0, code)
    finally:
        if fake:
            fake.kill()
            fake.wait(10)
        s.end()

    s = Session("panel-again")
    try:
        back = wait_until(lambda: api(s, "a.state().cur") == LANTERN and s.run(
            "return !!document.querySelector('#side .title');"), 30)
        check("after a restart the last book is back in the panel", back, api(s, "a.state()"))
        click(s, '[data-tab="bm"]')
        row = text(s, "#list .it .tt small")
        check("the bookmark made with B survives the restart", row == NOTE, row)

        click(s, card("Twofold"))
        label = text(s, "#startplay") or ""
        check("the book left half-way offers CONTINUE", label.startswith("CONTINUE"), label)
        click(s, "#startplay")
        resumed = wait_until(lambda: playing(s, TWOFOLD, 0.0), 15)
        # Smart rewind takes up to 4 s off after a pause of over a minute.
        check("a card click opens the book and play continues from the saved place",
              resumed and twofold_place is not None and resumed["fi"] == 1
              and twofold_place - 4.6 <= resumed["t"] <= twofold_place + 2.5,
              (twofold_place, resumed))
        save_screenshot(s, "panel-resumed.png")
    finally:
        s.end()


LONG_TITLE = "The Extraordinarily Long and Winding Chronicle of the Lamplighters of Vell Harbour"[:78]
LONG = os.path.join(FOLDER, "Cy Long", LONG_TITLE)  # a book without tags is named after its folder
NARROW_TRIES = 20

# The layout once the page has drawn what the last resize brought.
NARROW_STATE = """
const side = document.querySelector('#side');
const mini = document.querySelector('#mini');
const line = (el) => el ? Math.round(el.getBoundingClientRect().height) : null;
return {width: innerWidth, open: document.body.classList.contains('side-open'),
        side_hidden: side.classList.contains('hidden'), side: getComputedStyle(side).display,
        mini: getComputedStyle(mini).display, mini_height: line(mini),
        lines: [...document.querySelectorAll('#mini .tt > *')].map(line),
        title: (document.querySelector('#mini .tt') || {}).textContent};
"""


def scenario_narrow_layout():
    """A long title in the mini bar at 420 px, and narrowing from 1180 to 860
    px again and again with a book loaded and the panel closed."""
    assert len(LONG_TITLE) == 78
    os.makedirs(LONG, exist_ok=True)
    harness.ffmpeg("-f", "lavfi", "-i", "sine=frequency=400:duration=4", "-c:a", "libmp3lame", "-b:a", "32k",
                   os.path.join(LONG, "01.mp3"))
    s = Session("panel-narrow")
    try:
        click(s, "#gear")
        wait_until(lambda: s.run("return !!document.querySelector('.pop [data-rescan]');"), 10)
        click(s, "[data-rescan]")
        found = wait_until(lambda: s.run("return !!document.querySelector(arguments[0]);", '.card[data-id="%s"]' % LONG), 60)
        check("the book with the long title appears", found)
        if s.run("return !!document.querySelector('.pop [data-close]');"):
            click(s, "[data-close]")
        api(s, "a.openBook(arguments[0], false)", LONG)
        check("window narrowed to 420 px", set_inner_width(s, 420, 780), s.run("return innerWidth;"))
        harness.after_frames(s)
        bar = s.run(NARROW_STATE)
        check("420 px: a 78-character title keeps the mini bar at 62 px, each line one line",
              bar["mini"] == "flex" and bar["mini_height"] == 62 and len(bar["lines"]) == 2
              and max(bar["lines"]) < 24 and LONG_TITLE in (bar["title"] or ""), bar)
        save_screenshot(s, "panel-narrow-long-title.png")
        # Narrowing again and again with the panel closed.
        wrong = []
        for n in range(NARROW_TRIES):
            set_inner_width(s, 1180, 780)
            set_inner_width(s, 860, 780)
            harness.after_frames(s)
            got = s.run(NARROW_STATE)
            if got["open"] or not got["side_hidden"] or got["side"] != "none" or got["mini"] != "flex":
                wrong.append((n, got))
        check("1180 -> 860 px %d times: the closed panel is hidden and the mini bar shows each time" % NARROW_TRIES,
              not wrong, wrong)
        # A panel the script last drew for a wide window (its resize came
        # before the engine's new answer, or never): the sheet still keeps it
        # from covering the window.
        s.run("document.querySelector('#side').classList.remove('hidden');")
        stale = s.run(NARROW_STATE)
        check("860 px: a closed panel left without \"hidden\" still does not cover the window",
              stale["side"] == "none" and stale["mini"] == "flex", stale)
        code = close_by_window_manager(s)
        check("close quits with code 0", code == 0, code)
    finally:
        s.end()


def main():
    harness.run_scenarios((scenario_panel, scenario_narrow_layout))


if __name__ == "__main__":
    main()

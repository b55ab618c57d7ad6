#!/usr/bin/env python3
"""End-to-end checks of the library view in the real program, on a library
made at test time from ffmpeg files in the temporary home folder: the welcome
screen suggests the folder, choosing it scans, the cards come with their
covers, the search narrows them, and a series page opens. Then a book named
in Latin-1 shows its readable title and its cover, and plays; so do books in
folders whose names hold URL syntax or a backslash.

Usage: library_ui.py <program> <artifacts folder> <work folder>
Shares the WebDriver session and helpers of harness.py.
"""

import os
import shutil
import subprocess

import harness
from harness import Session, api, check, click, ffmpeg, save_screenshot, type_into, wait_until

FOLDER = os.path.join(os.environ["HOME"], "Audiobooks")
ROAD = "Book 1 - The Lantern Road"
SEA = "Book 2 - The Lantern Sea"

CARDS = """
return [...document.querySelectorAll('#libbody .card:not(.grp)')].map((c) => {
  const img = c.querySelector('img[data-cover]');
  return {
    title: c.querySelector('.t').textContent,
    num: c.querySelector('.num') ? c.querySelector('.num').textContent : null,
    placeholder: !!c.querySelector('.ph'),
    shown: !!img && img.style.opacity === '1' && img.naturalWidth > 0,
    src: img ? img.getAttribute('src') : null,
  };
});
"""




def tone(path, *extra):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=3", *extra, "-c:a", "libmp3lame", "-q:a", "9", path)


def picture(path, colour):
    ffmpeg("-f", "lavfi", "-i", "color=c=%s:s=240x240" % colour, "-frames:v", "1", path)


def make_library():
    """A series of two books with folder pictures, a book whose MP3 carries its
    picture, and a book without any."""
    saga = os.path.join(FOLDER, "Lantern Saga")
    tone(os.path.join(saga, ROAD, "01.mp3"))
    picture(os.path.join(saga, ROAD, "cover.jpg"), "orange")
    tone(os.path.join(saga, SEA, "01.mp3"))
    tone(os.path.join(saga, SEA, "02.mp3"))
    picture(os.path.join(saga, SEA, "cover.jpg"), "teal")
    owl_picture = os.path.join(harness.WORK, "owl.png")
    picture(owl_picture, "purple")
    tone(os.path.join(FOLDER, "Owl Tales", "01.mp3"), "-i", owl_picture, "-map", "0:a", "-map", "1:v",
         "-c:v", "copy", "-id3v2_version", "3", "-metadata", "artist=Ann Lee")
    tone(os.path.join(FOLDER, "Quiet Harbour", "01.mp3"))


def titles(s):
    return [c["title"] for c in s.run(CARDS)]


def scenario_library():
    make_library()
    s = Session("library")
    try:
        wants = "USE " + FOLDER
        offered = wait_until(lambda: s.run(
            "return [...document.querySelectorAll('.welcome [data-root]')].map((b) => b.textContent);"), 30)
        check("welcome screen offers the folder in the home folder", offered == [wants], offered)
        save_screenshot(s, "library-welcome.png")

        click(s, ".welcome [data-root]")
        shown = wait_until(lambda: len(titles(s)) == 4 and titles(s), 60)
        check("choosing it scans: the books appear", sorted(shown or []) == sorted(
            ["Owl Tales", "Quiet Harbour", ROAD, SEA]), shown)
        roots = s.run("return window.__TAVRO__.invoke('roots');")
        check("the folder is a library folder now", roots == [FOLDER], roots)

        def covers_in():
            cards = {c["title"]: c for c in s.run(CARDS)}
            with_cover = [cards.get(t, {}).get("shown") for t in ("Owl Tales", ROAD, SEA)]
            return cards if all(with_cover) else None
        cards = wait_until(covers_in, 30) or {c["title"]: c for c in s.run(CARDS)}
        check("covers fade in: folder pictures and the one inside the MP3",
              all(cards.get(t, {}).get("shown") and not cards[t]["placeholder"] for t in ("Owl Tales", ROAD, SEA)),
              cards)
        check("cover pictures come from the loopback file server",
              all((cards.get(t, {}).get("src") or "").startswith("http://127.0.0.1:") for t in ("Owl Tales", ROAD, SEA)),
              cards)
        harbour = cards.get("Quiet Harbour", {})
        check("a book without a cover keeps its placeholder", harbour.get("placeholder") and not harbour.get("shown"),
              harbour)
        check("the series shelf numbers its books",
              [cards.get(ROAD, {}).get("num"), cards.get(SEA, {}).get("num")] == ["1", "2"], cards)
        save_screenshot(s, "library-shelves.png")

        type_into(s, "#q", "lantern")
        found = wait_until(lambda: titles(s) if len(titles(s)) == 2 else None, 10)
        check("search narrows the cards", found == [ROAD, SEA], titles(s))
        check("the count follows the search", s.run("return document.querySelector('.chips .count').textContent;")
              == "2 books")
        click(s, "#qx")
        type_into(s, "#q", "owl tlaes")
        found = wait_until(lambda: titles(s) if titles(s) == ["Owl Tales"] else None, 10)
        check("a typo still finds the book", found == ["Owl Tales"], titles(s))
        save_screenshot(s, "library-search.png")
        click(s, "#qx")

        click(s, '[data-f="series"]')
        group = wait_until(lambda: s.run(
            "const g = document.querySelector('.card.grp'); return g && [g.dataset.grp, g.querySelector('.a').textContent];"),
            10)
        check("the series view shows the series", group == ["Lantern Saga", "2 books"], group)
        click(s, ".card.grp")
        head = wait_until(lambda: s.run(
            "const h = document.querySelector('h2.grphead'); return h && h.textContent;"), 10)
        check("a series page opens", (head or "").startswith("\u2039 ALL SERIES Lantern Saga 2 books"), head)
        numbered = [(c["num"], c["title"]) for c in s.run(CARDS)]
        check("its books in library order, numbered", numbered == [("1", ROAD), ("2", SEA)], numbered)
        wait_until(lambda: all(c["shown"] for c in s.run(CARDS)), 10)
        save_screenshot(s, "library-series.png")
        click(s, "[data-grpback]")
        back = s.run("return !!document.querySelector('.card.grp') && !document.querySelector('h2.grphead');")
        check("the back chip returns to the series", back)
    finally:
        s.end()


def play_from_card(s, book_id):
    """Clicks the card of the book with this id, then PLAY; the book time once
    that book plays past its first second, None when it does not."""
    s.run("document.querySelectorAll('[data-e2e-card]').forEach((el) => el.removeAttribute('data-e2e-card'));"
          "[...document.querySelectorAll('#libbody .card[data-id]')]"
          ".find((el) => el.dataset.id === arguments[0]).setAttribute('data-e2e-card', '');", book_id)
    click(s, "[data-e2e-card]")
    wait_until(lambda: s.run("return !!document.querySelector('#startplay');"), 10)
    click(s, "#startplay")

    def playing():
        state = api(s, "a.state()") or {}
        t = api(s, "a.bookTime()")
        return t if state.get("cur") == book_id and t > 1.0 else None
    return wait_until(playing, 20)


# Named in Latin-1, as an old archive unpacked here leaves them: not UTF-8.
OLD_ARCHIVE = os.path.join(harness.WORK, "old archive").encode()
CREME = os.path.join(OLD_ARCHIVE, b"Caf\xe9 Cr\xe8me")


def scenario_names_not_utf8():
    """A book whose folder and file names are not UTF-8: its card reads
    "Café Crème" and shows its folder picture, and PLAY plays it."""
    os.makedirs(CREME, exist_ok=True)
    tone(os.path.join(CREME, b"01 - Ch\xe2pitre.mp3"))
    tone(os.path.join(CREME, b"02 - Fin.mp3"))
    picture(os.path.join(CREME, b"cover.jpg"), "olive")
    harness.list_library_folders(OLD_ARCHIVE.decode())
    s = Session("names")
    try:
        roots = s.run("return window.__TAVRO__.invoke('roots');")
        check("the folder holding it is listed", OLD_ARCHIVE.decode() in roots, roots)
        # The suite before left the series view on; the book stands among all books.
        wait_until(lambda: s.run("return !!document.querySelector('[data-f=\"all\"]');"), 30)
        click(s, '[data-f="all"]')

        def creme_card():
            return next((c for c in s.run(CARDS) if c["title"] == "Café Crème"), None)
        card = wait_until(lambda: (lambda c: c if c and c["shown"] else None)(creme_card()), 120) or creme_card()
        check("its card reads the Latin-1 name and shows the folder picture",
              card is not None and card["shown"] and not card["placeholder"],
              card or titles(s))
        book_id = s.run("const c = [...document.querySelectorAll('#libbody .card[data-id]')]"
                        ".find((el) => el.querySelector('.t').textContent === 'Café Crème');"
                        "return c ? c.dataset.id : null;")
        check("its card carries the book's id", bool(book_id), book_id)
        if not book_id:
            return
        check("PLAY plays it: the time advances", play_from_card(s, book_id), api(s, "a.state()"))
        save_screenshot(s, "library-latin1.png")
    finally:
        s.end()


# Names that hold URL syntax, and a folder with a backslash in its name beside
# the folder that name would read as on Windows.
ODD_NAMES = os.path.join(harness.WORK, "odd names")
PERCENT = os.path.join(ODD_NAMES, "pct %41 only")
DUP_BACKSLASH = os.path.join(ODD_NAMES, "dup\\one")
DUP_SLASH = os.path.join(ODD_NAMES, "dup", "one")


def scenario_odd_names():
    """A book in "pct %41 only" shows its folder picture and plays; "dup\\one"
    and "dup/one" are two cards with two ids, and each plays its own book."""
    # Made under plain names: ffmpeg reads "%" in an output name as a pattern.
    made = os.path.join(harness.WORK, "odd")
    tone(os.path.join(made, "tone.mp3"))
    picture(os.path.join(made, "navy.jpg"), "navy")
    for folder in (PERCENT, DUP_BACKSLASH, DUP_SLASH):
        os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(made, "tone.mp3"), os.path.join(PERCENT, "01 %25 #?;+.mp3"))
    shutil.copy(os.path.join(made, "navy.jpg"), os.path.join(PERCENT, "cover.jpg"))
    shutil.copy(os.path.join(made, "tone.mp3"), os.path.join(DUP_BACKSLASH, "01.mp3"))
    shutil.copy(os.path.join(made, "tone.mp3"), os.path.join(DUP_SLASH, "01.mp3"))
    harness.list_library_folders(ODD_NAMES)
    s = Session("odd-names")
    try:
        roots = s.run("return window.__TAVRO__.invoke('roots');")
        check("the folder holding them is listed", ODD_NAMES in roots, roots)
        wait_until(lambda: s.run("return !!document.querySelector('[data-f=\"all\"]');"), 30)
        click(s, '[data-f="all"]')

        def card_ids():
            return s.run("return [...document.querySelectorAll('#libbody .card[data-id]')].map((c) => c.dataset.id);")
        ids = wait_until(lambda: (lambda got: got if all(i in got for i in (PERCENT, DUP_BACKSLASH, DUP_SLASH))
                                  else None)(card_ids()), 120) or card_ids()
        check("each folder is a card with its own id",
              all(ids.count(i) == 1 for i in (PERCENT, DUP_BACKSLASH, DUP_SLASH)), ids)

        def percent_card():
            return s.run("const c = [...document.querySelectorAll('#libbody .card[data-id]')]"
                         ".find((el) => el.dataset.id === arguments[0]);"
                         "const img = c && c.querySelector('img[data-cover]');"
                         "return c && {shown: !!img && img.style.opacity === '1' && img.naturalWidth > 0,"
                         " src: img ? img.getAttribute('src') : null};", PERCENT)
        card = wait_until(lambda: (lambda c: c if c and c["shown"] else None)(percent_card()), 30) or percent_card()
        check('"pct %41 only" shows its folder picture', bool(card and card["shown"]), card)

        for book_id in (PERCENT, DUP_BACKSLASH, DUP_SLASH):
            played = play_from_card(s, book_id)
            check("its card opens its own book: " + book_id, (api(s, "a.state()") or {}).get("view") == book_id,
                  api(s, "a.state()"))
            check("PLAY plays it: the time advances in " + book_id, played, api(s, "a.state()"))
            # A wide window shows the cards beside the panel; a narrow one needs the way back.
            if s.run("const b = document.querySelector('#sback'); return !!b && b.offsetParent !== null;"):
                click(s, "#sback")
        save_screenshot(s, "library-odd-names.png")
        # The playing book's place is written on its next save: wait for it.
        def places_now():
            return (api(s, "a.state()") or {}).get("prog") or {}
        places = wait_until(lambda: (lambda got: got if DUP_BACKSLASH in got and DUP_SLASH in got else None)(
            places_now()), 15) or places_now()
        check("the two dup books keep two places", DUP_BACKSLASH in places and DUP_SLASH in places, places)
    finally:
        s.end()


def main():
    harness.run_scenarios((scenario_library, scenario_names_not_utf8, scenario_odd_names))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Makes the user manual's pictures: screenshots of the real program with a
library of invented books, cut to the manual's sizes, with numbered markers
drawn by ImageMagick. Not part of the test run; scripts/manual-pictures runs
it and copies the results into dist/manual/img/.

Usage: manual_pictures.py <program> <output folder> <work folder>
Shares the WebDriver session and helpers of harness.py. Every picture is an
8-bit RGB PNG without metadata, so the same screens give the same files.
"""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

import harness
from harness import Session, after_frames, check, click, wait_until

OUT = harness.ARTIFACTS
FOLDER = os.path.join(os.environ["HOME"], "Audiobooks")
PAGE = "tavro://localhost/index.html"
MIN_HEIGHT = 560  # the window is never lower than this
CONVERT = shutil.which("convert-im6.q16") or "convert"

# Invented books: (folder under the library, author, title, series, cover
# colours, chapter titles with minutes).
BOOKS = [
    ("Corin Vasselby/1990a - The Lantern of Vell", "Corin Vasselby", "The Lantern of Vell", ("#3b2a5c", "#d98c4a"),
     [("Arrival", 24), ("The Quay", 31), ("Lamplighters", 28), ("Night Tide", 35), ("The Lantern", 22)]),
    ("Corin Vasselby/1990b - The Ninth Ferry of Osk", "Corin Vasselby", "The Ninth Ferry of Osk", ("#123c4a", "#6fc3c9"),
     [("Fog Bell", 30), ("The Crossing", 34), ("Osk", 27)]),
    ("Corin Vasselby/1991 - Salt Over Marrow", "Corin Vasselby", "Salt Over Marrow", ("#4a1d1d", "#e0a060"),
     [("Marrow", 33), ("Salt", 29)]),
    ("Pell Harrow/Harrow 1 - North of Ember", "Pell Harrow", "North of Ember", ("#2d3b1e", "#b8c46a"),
     [("Ember", 26), ("North", 31), ("The Pass", 24)]),
    ("Pell Harrow/Harrow 2 - The Ember Line", "Pell Harrow", "The Ember Line", ("#3d2a12", "#f2c14e"),
     [("The Line", 28), ("Signals", 30)]),
    ("Ada Quell/Quell 1 - The Paper Moth", "Ada Quell", "The Paper Moth", ("#1d2b4a", "#c6a2e8"),
     [("Folding", 25), ("Flight", 30)]),
    ("Ada Quell/Quell 2 - Moth and Mirror", "Ada Quell", "Moth and Mirror", ("#2b1d3a", "#e8a2b8"),
     [("Glass", 27), ("Reflections", 22), ("The Last Fold", 31)]),
    ("Hale Orrin - The Glass Orchard", "Hale Orrin", "The Glass Orchard", ("#1c3a2a", "#9fe0b0"),
     [("Seedlings", 21), ("Grafting", 26), ("Frost", 23), ("The Harvest", 29)]),
    ("Maren Tolliver - Small Hours", "Maren Tolliver", "Small Hours", ("#15152e", "#7f8cff"),
     [("Midnight", 18), ("Two O'Clock", 22), ("Before Dawn", 20)]),
    ("The Copper Tide by Ida Brask", "Ida Brask", "The Copper Tide", ("#402312", "#e07b39"),
     [("Low Water", 27), ("Copper", 33)]),
    ("Wen Sallow - A Field Guide to Quiet", "Wen Sallow", "A Field Guide to Quiet", ("#2a2a2a", "#c9c2b8"),
     [("Listening", 19), ("Rooms", 24)]),
]


def run(*args):
    subprocess.run(args, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def make_library():
    """Silent MP3 files at a tiny bit rate (long books, small files), tagged
    with author, title and chapter, and a cover picture per book."""
    for folder, author, title, colours, chapters in BOOKS:
        path = os.path.join(FOLDER, folder)
        os.makedirs(path, exist_ok=True)
        for n, (chapter, minutes) in enumerate(chapters, 1):
            run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono",
                "-t", str(minutes * 60), "-c:a", "libmp3lame", "-b:a", "8k",
                "-metadata", "artist=" + author, "-metadata", "album=" + title,
                "-metadata", "title=" + chapter, "-metadata", "track=%d" % n,
                os.path.join(path, "%02d %s.mp3" % (n, chapter)))
        words = title.split()
        lines = "\n".join([" ".join(words[: (len(words) + 1) // 2]), " ".join(words[(len(words) + 1) // 2:])])
        run(CONVERT, "-size", "400x400", "gradient:%s-%s" % colours, "-gravity", "center", "-fill", "white",
            "-font", "DejaVu-Serif-Bold", "-pointsize", "40", "-annotate", "+0-30", lines,
            "-font", "DejaVu-Sans", "-pointsize", "20", "-annotate", "+0+120", author.upper(),
            "-quality", "90", os.path.join(path, "cover.jpg"))


# ---- screenshots ----

def set_inner(s, width, height):
    """Resizes the window until the page is width x height CSS pixels."""
    outer = [width, height]
    for _ in range(4):
        s.request("POST", "/session/%s/window/rect" % s.id, {"width": outer[0], "height": outer[1]})
        time.sleep(0.4)
        inner = s.run("return [window.innerWidth, window.innerHeight];")
        if inner == [width, height]:
            return True
        outer = [outer[0] + width - inner[0], outer[1] + height - inner[1]]
    return False


def screenshot(s, path):
    wait_until(lambda: s.run("return [...document.querySelectorAll('img[data-cover]')].every((i) => i.complete);"), 10)
    after_frames(s)
    time.sleep(0.3)
    with open(path, "wb") as f:
        f.write(base64.b64decode(s.request("GET", "/session/%s/screenshot" % s.id)))


def rect(s, selector):
    return s.run("const e = document.querySelector(arguments[0]); if (!e) return null;"
                 "const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height];", selector)


def marker_points(s, markers, origin):
    """Where each marker goes, relative to the cut's top-left `origin`: just
    left of its element, vertically centred. A missing element is left
    out (and said)."""
    points = []
    for n, selector in enumerate(markers, 1):
        r = rect(s, selector) if selector else None
        if not r or r[2] == 0:
            print("  marker %d: no %s" % (n, selector), flush=True)
            continue
        points.append((n, round(r[0] - origin[0]) - 6, round(r[1] + r[3] / 2 - origin[1])))
    return points


def finish(source, name, crop, points):
    """Cuts `crop` (x, y, w, h) out of the screenshot, draws the markers and
    writes an 8-bit RGB PNG without metadata."""
    x, y, w, h = crop
    args = [CONVERT, source, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
            "-background", "#0e0c0c", "-gravity", "NorthWest", "-extent", "%dx%d" % (w, h)]
    for n, px, py in points:
        px = min(max(px, 14), w - 14)
        py = min(max(py, 14), h - 14)
        label = str(n)
        args += ["-fill", "#ffbe28", "-stroke", "#140d00", "-strokewidth", "2",
                 "-draw", "circle %d,%d %d,%d" % (px, py, px + 12, py),
                 "-stroke", "none", "-fill", "#140d00", "-font", "DejaVu-Sans-Bold", "-pointsize", "14",
                 "-annotate", "+%d+%d" % (px - 4 * len(label), py - 9), label]
    out = os.path.join(OUT, name)
    args += ["-alpha", "off", "-strip", "-depth", "8", "-define", "png:color-type=2", "PNG24:" + out]
    subprocess.run(args, check=True)
    check("picture " + name, os.path.getsize(out) > 1000, out)


def window_picture(s, name, width, height, markers=()):
    """The whole page at width x height (a window lower than the program's
    minimum is cut from a taller one)."""
    set_inner(s, width, max(height, MIN_HEIGHT))
    after_frames(s)
    shot = os.path.join(harness.WORK, "shot.png")
    screenshot(s, shot)
    finish(shot, name, (0, 0, width, height), marker_points(s, markers, (0, 0)))


def area_picture(s, name, selector, width, height, markers=(), dy=0):
    """A width x height cut whose top-left is that of `selector` (plus dy)."""
    r = rect(s, selector)
    if not r:
        check("picture " + name + ": " + selector + " is there", False)
        return
    shot = os.path.join(harness.WORK, "shot.png")
    screenshot(s, shot)
    x, y = max(0, round(r[0])), max(0, round(r[1]) + dy)
    finish(shot, name, (x, y, width, height), marker_points(s, markers, (x, y)))


# ---- the library's state ----


def put_places(s):
    """Places in three books (one finished, two part-way with bookmarks) and
    the book in the player."""
    books = {title: (bid, rels) for title, bid, rels in s.run_async(
        "const done = arguments[0]; window.__TAVRO__.invoke('library').then("
        "(l) => done(l.map((b) => [b.title, b.id, b.files.map((f) => f.rel)])));")}
    now = int(time.time() * 1000)

    def place(title, file, seconds, fin=False, marks=(), ago=0, speed=1.0):
        bid, rels = books[title]
        p = {"rel": rels[file], "t": seconds, "speed": speed, "fin": fin, "at": now - ago, "src": "",
             "marks": [{"rel": rels[mf], "t": mt, "note": note, "at": now - ago} for mf, mt, note in marks]}
        s.run_async("const done = arguments[2]; window.__TAVRO__.invoke('progress_set', {id: arguments[0], p: arguments[1]})"
                    ".then(() => done(true), (e) => done(String(e)));", bid, p)
        return bid
    place("Salt Over Marrow", 1, 29 * 60, fin=True, ago=9 * 86400000)
    place("Small Hours", 1, 610, ago=2 * 86400000, speed=1.25)
    place("The Glass Orchard", 0, 900, ago=5 * 86400000)
    playing = place("The Lantern of Vell", 2, 754, ago=60000,
                    marks=[(1, 312, "The harbour master's warning"), (2, 604, "")])
    return books, playing


def open_program(tag):
    s = Session(tag)
    wait_until(lambda: s.run("return !!document.querySelector('#app #gear');"), 20)
    return s


def main():
    os.makedirs(OUT, exist_ok=True)
    # The pictures show the library folder's path: it must read as a person's.
    home = os.environ["HOME"]
    check("the home folder reads as a person's (run through scripts/manual-pictures)",
          not home.startswith(tempfile.gettempdir() + "/") and "tmp" not in home.split("/"), home)
    make_library()
    s = open_program("pictures")
    try:
        # The first start: the welcome box with the suggested folder.
        wait_until(lambda: s.run("return !!document.querySelector('.welcome [data-root]');"), 30)
        window_picture(s, "welcome.png", 1100, 700)
        click(s, ".welcome [data-root]")
        wait_until(lambda: s.run("return document.querySelectorAll('#libbody .card').length >= 11;"), 120)
        # Series, before any book is in the player, so the library has the whole window.
        set_inner(s, 1000, 560)
        click(s, '.chips [data-f="series"]')
        wait_until(lambda: s.run("return !!document.querySelector('.card.grp');"), 10)
        window_picture(s, "series.png", 1000, 520)
        click(s, '.card.grp[data-grp="Corin Vasselby"]')
        wait_until(lambda: s.run("return !!document.querySelector('h2.grphead');"), 10)
        window_picture(s, "series_open.png", 1000, 460)
        click(s, "[data-grpback]")
        click(s, '.chips [data-f="all"]')

        books, playing = put_places(s)
        s.go(PAGE)
        wait_until(lambda: s.run("return document.querySelectorAll('#libbody .card').length >= 11;"), 30)

        s.run("window.__booksApi.openBook(arguments[0], false);", playing)
        s.run("window.__booksApi.showBook(arguments[0]);", playing)
        time.sleep(1)

        set_inner(s, 1400, 860)
        wait_until(lambda: s.run("return [...document.querySelectorAll('img[data-cover]')].every((i) => i.complete);"), 20)
        window_picture(s, "library.png", 1400, 860, [
            "#q", "#gear", '.chips [data-f="all"]', '.chips [data-f="series"]', "#sortby",
            ".shelf h2:not([data-shelf])", ".shelf h2 .tw", ".card .prog"])
        player_markers = ["#chapname", "#cseek", ".bookbar", "#prevch", "#bk", "#pp", "#fw", "#nextch", "#spd",
                          "#slp", "#addmk", "#vol", "#restart", "#finbtn", ".tabs", "#reveal"]
        area_picture(s, "player.png", "#side", 400, 860, player_markers)

        # Another book while one is playing.
        s.run("window.__booksApi.showBook(arguments[0]);", books["The Glass Orchard"][0])
        time.sleep(0.5)
        area_picture(s, "book.png", "#side", 400, 860, ["#startplay", "#tonow", "#finbtn", ".tabs"])

        # The boxes of the player.
        s.run("window.__booksApi.showBook(arguments[0]);", playing)
        time.sleep(0.5)
        for name, tool, height in (("speed.png", "#spd", 315), ("sleep.png", "#slp", 229)):
            if rect(s, tool):
                click(s, tool)
                wait_until(lambda: rect(s, ".pop"), 5)
                area_picture(s, name, ".pop", 440, height)
                s.run("const w = document.querySelector('.pop-wrap'); if (w) w.__close();")
            else:
                check("picture " + name + ": " + tool + " is there", False)
        if rect(s, "#addmk"):
            click(s, "#addmk")
            wait_until(lambda: rect(s, ".pop input, .pop textarea"), 5)
            harness.type_into(s, ".pop input, .pop textarea", "Where the lamps go out")
            area_picture(s, "bookmark.png", ".pop", 440, 184)
            s.run("const w = document.querySelector('.pop-wrap'); if (w) w.__close();")
        else:
            check("picture bookmark.png: #addmk is there", False)
        if rect(s, '[data-tab="bm"]'):
            click(s, '[data-tab="bm"]')
            side = rect(s, "#side")
            area_picture(s, "bookmarks.png", "#side", 400, 440, dy=round(side[3]) - 440)
            click(s, '[data-tab="ch"]')
        else:
            check("picture bookmarks.png: the tabs are there", False)

        # Settings, with the one library folder.
        set_inner(s, 1100, 728)
        click(s, "#gear")
        wait_until(lambda: s.run("return document.querySelector('#about') && /\\d/.test(document.querySelector('#about').textContent);"), 10)
        area_picture(s, "settings.png", ".pop", 440, 688)
        click(s, "[data-close]")

        # A narrow window: the library with the player bar, then the full player.
        set_inner(s, 420, 860)
        s.run("document.body.classList.remove('side-open'); window.dispatchEvent(new Event('resize'));")
        time.sleep(0.5)
        window_picture(s, "narrow.png", 420, 860, ["#mini"])
        if rect(s, "#mini"):
            click(s, "#mini")
            time.sleep(0.5)
        window_picture(s, "narrow_player.png", 420, 860)
    finally:
        s.end()
    print(json.dumps(sorted(os.listdir(OUT))), flush=True)
    harness.run_scenarios(())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""End-to-end checks of place sharing with the phone in the real program,
with the fake PC (the fake-pc program) as TAVRO KEL on this computer, on
127.0.0.1:47822: the page joins it by itself, the PC's book list reaches the
search at the next start, a PC book downloads and plays, places go both ways,
and PLAY ON TV sends the book with its place.

Usage: pc_ui.py <program> <artifacts folder> <work folder>
Shares the WebDriver session and helpers of harness.py. TAVRO_FAKE_PC names
the fake-pc program.
"""

import json
import os
import subprocess
import threading

import harness
from harness import Session, api, check, click, ffmpeg, invoke, open_player_page, player, save_screenshot, type_into, wait_until

FAKE_PC = os.environ["TAVRO_FAKE_PC"]
FOLDER = os.path.join(os.environ["HOME"], "Audiobooks")
LOCAL_ROAD = "The Lantern Road"
PC_TITLE = "Lanterns of Home"
CARD_TITLES = "return [...document.querySelectorAll('#libbody .card:not(.grp) .t')].map((t) => t.textContent);"




def tone(path, seconds):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % seconds, "-c:a", "libmp3lame", "-b:a", "32k",
           path)


def write_json(name, value):
    path = os.path.join(harness.WORK, name)
    with open(path, "w") as f:
        json.dump(value, f)
    return path


class FakePc:
    """The fake-pc program on 127.0.0.1:47822, as TAVRO KEL on this computer;
    it reports every request it receives."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([FAKE_PC, "--ip", "127.0.0.1", "--port", "47822", "--name", "Den PC", *args],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.info = json.loads(self.proc.stdout.readline())
        self.seen = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.seen.append(json.loads(line))

    def requests(self, path):
        return [r for r in list(self.seen) if r["line"].split(" ")[1].split("?")[0] == path]

    def set_places(self, places):
        self.proc.stdin.write("places %s\n" % write_json("pc-places.json", places))
        self.proc.stdin.flush()

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(10)




def pc_state(s):
    state = invoke(s, "pc_state")
    return state[1] if state[0] == "ok" else {}


def titles(s):
    return s.run(CARD_TITLES)


def sharing_text(s):
    """The place-sharing text of a settings box opened afresh, or None."""
    if s.run("return !!document.querySelector('.pop [data-close]');"):
        click(s, ".pop [data-close]")
    click(s, "#gear")
    return wait_until(lambda: s.run(
        "const head = [...document.querySelectorAll('.pop .sec')].find((e) => e.textContent === 'PLACES WITH YOUR PHONE');"
        " return head && head.nextElementSibling && head.nextElementSibling.textContent;"), 5)


def scenario_join_and_search():
    """Joins TAVRO KEL here by itself; the PC's book list then keeps the search
    exact for a word that only a PC book holds, from the next start on."""
    tone(os.path.join(FOLDER, LOCAL_ROAD, "01.mp3"), 3)
    books = write_json("pc-books.json", [{"id": "p1", "title": PC_TITLE, "author": "Ida Vale", "dur": 3}])
    pc = FakePc("--books", books)
    harness.list_library_folders(FOLDER)
    try:
        s = Session("pc-join")
        try:
            roots = invoke(s, "roots")
            check("the library folder is listed", roots == ["ok", [FOLDER]], roots)
            shown = wait_until(lambda: titles(s) == [LOCAL_ROAD], 60)
            check("the library book shows", shown, titles(s))
            joined = wait_until(lambda: pc_state(s).get("joined") is True, 30)
            check("the page joins TAVRO KEL here by itself", joined, pc_state(s))
            # The fake PC reports requests a moment after it answers them.
            wait_until(lambda: pc.requests("/child/join"), 5)
            check("it asked 127.0.0.1:47822 once", len(pc.requests("/child/join")) == 1, pc.seen)
            check("as joined, the PC's name is known", pc_state(s).get("pc") == "Den PC", pc_state(s))
            told = wait_until(lambda: s.run("return document.getElementById('toast').textContent;")
                              == "Sharing places with your phone through TAVRO KEL", 10)
            check("the toast says so", told, s.run("return document.getElementById('toast').textContent;"))
            with open(os.path.join(harness.DATA, "pc.json")) as f:
                link = json.load(f)
            check("the pairing is kept in pc.json",
                  (link.get("parent") or {}).get("ip") == "127.0.0.1" and link["parent"].get("port") == 47822, link)

            # Not joined when this page started: the search knows no PC book,
            # so "lanterns" finds the library's book loosely.
            type_into(s, "#q", "lanterns")
            loose = wait_until(lambda: titles(s) == [LOCAL_ROAD], 10)
            check("before: a loose match in the library", loose, titles(s))
            listed = invoke(s, "pc_books", {"refresh": True})
            check("the client holds the PC's list", listed[0] == "ok" and len(listed[1]) == 1, listed)
            check("the client reached the PC", wait_until(lambda: pc_state(s).get("online") is True, 10), pc_state(s))
            click(s, "#qx")
            # The box draws the state of the page's last 3 s poll when it
            # opens: opened afresh until that poll has seen the PC reached.
            seen = []
            shown = wait_until(lambda: seen.append(sharing_text(s)) or
                               (seen[-1] or "").startswith("Sharing places through Den PC (connected)"), 15, 0.5)
            check("the settings box shows the PC shared with", shown, seen[-1:])
            save_screenshot(s, "pc-settings-joined.png")
        finally:
            s.end()

        s = Session("pc-joined-start")
        try:
            wait_until(lambda: titles(s) == [LOCAL_ROAD], 30)
            check("the next start is joined", pc_state(s).get("joined") is True, pc_state(s))
            type_into(s, "#q", "lanterns")
            exact = wait_until(lambda: titles(s) == [], 10)
            check("after: the PC's exact match keeps the search exact", exact, titles(s))
            check("no second join while joined", len(pc.requests("/child/join")) == 1, pc.requests("/child/join"))
        finally:
            s.end()
    finally:
        pc.stop()






def toast_text(s):
    return s.run("return document.getElementById('toast').textContent;")


def scenario_finder():
    """The PC finder lists the fake PC that answers discovery on loopback,
    refuses a text that is not an address, and joins the PC it lists."""
    pc = FakePc()
    os.environ["TAVRO_PC_DISCOVERY"] = "127.0.0.1:%d" % pc.info["udp"]
    s = Session("pc-finder")
    try:
        check("player page loads", open_player_page(s))
        joins = len(pc.requests("/child/join"))
        player(s, "p.pc_finder()")
        listed = wait_until(lambda: s.run(
            "return [...document.querySelectorAll('.pop .folder span')].map((e) => e.textContent);"), 10)
        check("the finder lists the PC that answered", listed == ["Den PC \u00b7 127.0.0.1"], listed)
        save_screenshot(s, "pc-finder.png")
        s.run("document.getElementById('pcip').value = '192.168.1';")
        click(s, "[data-jip]")
        check("a text that is not an address is refused",
              wait_until(lambda: toast_text(s) == "Type the address like 192.168.1.20", 5), toast_text(s))
        click(s, '[data-j="0"]')
        joined = wait_until(lambda: toast_text(s) == "Connected to Den PC - places are shared with your phone", 20)
        check("JOIN pairs with the listed PC", joined, toast_text(s))
        check("the box closed", s.run("return !document.querySelector('.pop-wrap');"))
        check("the PC was asked", wait_until(lambda: len(pc.requests("/child/join")) == joins + 1, 5),
              pc.requests("/child/join"))
    finally:
        s.end()
        pc.stop()
        del os.environ["TAVRO_PC_DISCOVERY"]


def place_param(request):
    try:
        return json.loads(request["params"].get("v", ""))
    except ValueError:
        return None




def scenario_download_places_tv():
    """A PC book downloads, joins the library view and plays; its place goes to
    the PC and a newer one comes back after a sync; the panel's PLAY ON TV
    sends the book with its place and the remote shows what the TV plays."""
    book_file = os.path.join(harness.WORK, "pc-book", "01.mp3")
    tone(book_file, 8)
    size = os.path.getsize(book_file)
    books = write_json("pc-books-2.json", [{
        "id": "p2", "title": PC_TITLE, "author": "Ida Vale", "series": "", "order": "", "dur": 8, "chapters": [],
        "files": [{"rel": "01.mp3", "size": size, "dur": 8, "start": 0}], "bytes": size, "cover": False}])
    tv = write_json("pc-tv.json", {"tv": True, "st": {"title": PC_TITLE, "paused": False, "ch": "Part 1",
                                                       "t": 2, "dur": 8}})
    pc = FakePc("--books", books, "--rev", "r2", "--file", "p2:0=" + book_file, "--tv", tv)
    s = Session("pc-book")
    book = '.card[data-id="pc:p2"]'
    try:
        check("joined", wait_until(lambda: pc_state(s).get("joined") is True, 30), pc_state(s))
        listed = invoke(s, "pc_books", {"refresh": True})
        check("the PC's list is in", listed[0] == "ok" and [b["id"] for b in listed[1]] == ["p2"], listed)
        queued = invoke(s, "pc_download", {"id": "p2"})
        check("the download is queued", queued == ["ok", None], queued)
        shown = wait_until(lambda: s.run("return !!document.querySelector(arguments[0]);", book), 90, 0.5)
        check("the downloaded book joins the library view by itself", shown, titles(s))
        click(s, book)
        click(s, "#startplay")
        plays = wait_until(lambda: api(s, "a.state().cur") == "pc:p2" and api(s, "a.bookTime()") > 1, 15)
        check("the downloaded book plays", plays, [api(s, "a.state()"), api(s, "a.bookTime()")])

        click(s, "#pp")
        pushed = wait_until(lambda: [place_param(r) for r in pc.requests("/child/place")
                                     if r["params"].get("id") == "p2"], 15)
        here = api(s, "a.state().prog['pc:p2']")
        check("a place set here reaches the PC",
              bool(pushed) and pushed[-1] and pushed[-1].get("rel") == "01.mp3"
              and abs(pushed[-1].get("t", -1) - here["t"]) < 0.01, [pushed, here])

        click(s, "#ontv")
        sent = wait_until(lambda: pc.requests("/child/tvsend"), 10) or []
        check("PLAY ON TV sends open with the PC's id",
              [(r["params"].get("cmd"), r["params"].get("id")) for r in sent] == [("open", "p2")], sent)
        line = lambda: s.run("const l = document.getElementById('tvline'); return l && l.textContent;")
        check("the remote shows what the TV plays",
              wait_until(lambda: line() == "Playing: " + PC_TITLE + " - Part 1  (0:02 of 0:08)", 10), line())
        save_screenshot(s, "pc-tv-remote.png")
        syncs = len(pc.requests("/child/places"))
        click(s, "[data-tvclose]")
        check("closing the remote syncs places", wait_until(lambda: len(pc.requests("/child/places")) > syncs, 10))

        later = here["at"] + 60000
        pc.set_places({"p2": {"rel": "01.mp3", "t": 5.5, "speed": 1, "fin": False, "at": later, "marks": [],
                              "heard": 0, "src": ""}})
        synced = invoke(s, "pc_sync")
        check("a sync runs", synced == ["ok", None], synced)
        moved = wait_until(lambda: abs(api(s, "a.bookTime()") - 5.5) < 0.2, 15)
        check("a newer place set on the PC shows here after the sync", moved, api(s, "a.state().prog['pc:p2']"))
    finally:
        s.end()
        pc.stop()


def main():
    harness.run_scenarios((scenario_join_and_search, scenario_finder, scenario_download_places_tv))


if __name__ == "__main__":
    main()

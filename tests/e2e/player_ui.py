#!/usr/bin/env python3
"""End-to-end checks of the player in the real engine, on books made at test
time with ffmpeg: an M4B with chapters and a two-file MP3 book play, a seek
across the file boundary, speed 1.5, the sleep timer while the window is
minimised, the media keys over MPRIS, and the place across a restart (saved by
the close hand-shake), and the place saved when the program is told to end
by a signal.

Usage: player_ui.py <program> <artifacts folder> <work folder>
"""

import json
import os
import re
import signal
import subprocess
import time

import harness
from harness import (Session, check, click, close_by_window_manager, invoke, make_books, open_player_page, player,
                     save_screenshot, wait_until)

BOOKS = os.path.join(harness.WORK, "books")


def place(s):
    return s.run("return window.e2e_player.place();")


# The place with the page's clock (milliseconds) at the moment it was read.
BOOK_CLOCK = "return {place: window.e2e_player.place(), now: performance.now()};"




def dbus(*args):
    out = subprocess.run(["dbus-send", "--session", "--print-reply", *args], capture_output=True, text=True,
                         timeout=10)
    return out.stdout + out.stderr


def mpris_name():
    names = dbus("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames")
    found = re.findall(r'string "(org\.mpris\.MediaPlayer2\.[^"]+)"', names)
    return found[0] if found else None


def scenario_play_and_restart():
    make_books(BOOKS)
    harness.list_library_folders(BOOKS)
    s = Session("player")
    try:
        check("player page loads", open_player_page(s))
        roots = invoke(s, "roots")
        check("the library folder is listed", roots == ["ok", [BOOKS]], roots)
        scanned = wait_until(lambda: (lambda st: st[1] if st[0] == "ok" and not st[1]["running"]
                                      and st[1]["rev"] >= 1 else None)(invoke(s, "scan_state")), 60, 0.3)
        check("rescan finishes", bool(scanned), scanned)
        s.run_async("const done = arguments[0]; window.e2e_player.reload().then(() => done(true));")
        books = player(s, "p.state.library_books.map((b) => ({id: b.id, title: b.title, files: b.files.length,"
                          " chapters: b.chapters.length, dur: b.dur}))")
        print("   library: %s" % books, flush=True)
        m4b = next((b for b in books if b["files"] == 1), None)
        mp3 = next((b for b in books if b["files"] == 2), None)
        check("both books are in the library", m4b and mp3, books)
        if not (m4b and mp3):
            return

        # The two-file book: the first play comes from a click.
        player(s, "p.player.openBook(p.state.books_by_id.get(arguments[0]), false)", mp3["id"])
        click(s, "#e2e-play")
        playing = wait_until(lambda: (lambda p: p if not p["paused"] and p["time"] > 1 else None)(place(s)), 15)
        check("the MP3 book plays", bool(playing), place(s))
        player(s, "p.player.seekBook(10.5)")
        crossed = wait_until(lambda: (lambda p: p if p["file"] == 1 and p["ready"] >= 1 and not p["paused"]
                                      else None)(place(s)), 15)
        check("a seek across the file boundary plays the second file at its offset",
              crossed and 10.4 <= crossed["time"] < 12.5 and crossed["src"].endswith("02.mp3"), crossed)
        player(s, "p.player.seekBook(6)")
        wait_until(lambda: place(s)["file"] == 0, 10)
        chained = wait_until(lambda: (lambda p: p if p["file"] == 1 and p["time"] > 8.2 and not p["paused"]
                                      else None)(place(s)), 15)
        check("the end of the first file plays on into the second", bool(chained), place(s))

        # The M4B with chapters, started by a script now that play was clicked once.
        player(s, "p.player.openBook(p.state.books_by_id.get(arguments[0]), true)", m4b["id"])
        started = wait_until(lambda: (lambda p: p if p["book"] == m4b["id"] and not p["paused"] and p["time"] > 0.5
                                      else None)(place(s)), 15)
        check("the M4B plays after another book, without a click", bool(started), place(s))
        check("the M4B has its two chapters", m4b["chapters"] == 2, m4b)
        player(s, "p.player.chapterJump(1)")
        jumped = wait_until(lambda: (lambda p: p if 10 <= p["time"] < 12 else None)(place(s)), 10)
        check("next chapter goes to its start", bool(jumped), place(s))
        player(s, "p.player.setSpeed(1.5)")
        # The book's time against the page's own clock, both read in the page
        # at once, over at least 4 s: the speed is what played in the time
        # that really passed.
        before = s.run(BOOK_CLOCK)
        after = wait_until(lambda: (lambda c: c if c["now"] - before["now"] >= 4000 else None)(s.run(BOOK_CLOCK)), 20)
        speed = (after["place"]["time"] - before["place"]["time"]) / ((after["now"] - before["now"]) / 1000)
        check("speed 1.5 keeps playing, pitch kept",
              after["place"]["rate"] == 1.5 and after["place"]["pitch"] is True and not after["place"]["paused"]
              and 1.35 <= speed <= 1.65, (speed, before, after))
        save_screenshot(s, "player-playing.png")

        # The media keys over MPRIS.
        name = wait_until(mpris_name, 10)
        print("   MPRIS name: %s" % name, flush=True)
        check("the page's media session is on the session bus", bool(name), name)
        if name:
            meta = dbus("--dest=" + name, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                        "string:org.mpris.MediaPlayer2.Player", "string:Metadata")
            flat = " ".join(meta.split())
            print("   MPRIS metadata: %s" % flat, flush=True)
            check("the desktop's media controls show the chapter, the author and the book",
                  'xesam:title" variant string "The Road"' in flat
                  and 'xesam:album" variant string "Lantern Road"' in flat
                  and 'xesam:artist" variant array [ string "Ann Vale" ]' in flat, flat)
            dbus("--dest=" + name, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.PlayPause")
            check("MPRIS PlayPause pauses", wait_until(lambda: place(s)["paused"], 10), place(s))
            dbus("--dest=" + name, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.PlayPause")
            check("MPRIS PlayPause plays again", wait_until(lambda: not place(s)["paused"], 10), place(s))

        # The sleep timer keeps wall time while the window is minimised.
        player(s, "p.player.seekBook(1)")
        player(s, "p.tick.set_sleep_timer('min', 0.1)")
        heard_before = player(s, "(p.state.progress_map[arguments[0]] || {}).heard || 0", m4b["id"])
        s.request("POST", "/session/%s/window/minimize" % s.id, {})
        time.sleep(9)
        minimised = s.run("return [document.visibilityState, window.e2e_player.place().paused,"
                          " (window.e2e_player.state.progress_map[arguments[0]] || {}).heard || 0];", m4b["id"])
        print("   minimised 9 s: visibility %s, paused %s, heard +%s" % (minimised[0], minimised[1],
                                                                         minimised[2] - heard_before), flush=True)
        check("a 6 s sleep timer pauses while the window is minimised", minimised[1] is True, minimised)
        s.request("POST", "/session/%s/window/rect" % s.id, {"width": 1180, "height": 780})

        # Close while playing, 400 ms delay not run out: the close hand-shake saves the place.
        click(s, "#e2e-play")
        wait_until(lambda: not place(s)["paused"], 10)
        player(s, "p.player.seekBook(20)")
        code = close_by_window_manager(s)
        check("close quits with code 0", code == 0, code)
    finally:
        s.end()

    s = Session("player-again")
    try:
        open_player_page(s)
        back = wait_until(lambda: (lambda p: p if p["book"] == m4b["id"] and p["ready"] >= 1 else None)(place(s)), 20)
        check("after a restart the book reopens paused at its place",
              back and back["paused"] and 19.5 <= back["time"] <= 23 and back["rate"] == 1.5, back or place(s))
    finally:
        s.end()


def stored_place(book_id):
    """The place progress.json holds for the book: its `t`, or None."""
    try:
        with open(os.path.join(harness.DATA, "progress.json")) as f:
            return (json.load(f).get(book_id) or {}).get("t")
    except (OSError, ValueError):
        return None


def scenario_signal_saves_the_place():
    """SIGTERM (logging out, `kill`, `systemctl --user stop`) is a window
    close: the page saves the place it plays at, then the program ends with
    code 0. The page's own saves come every 5 s of playback, so after about
    8 s the last of them lies 3 s back."""
    if not os.path.isdir(BOOKS):
        make_books(BOOKS)
    harness.list_library_folders(BOOKS)
    s = Session("player-signal")
    try:
        check("player page loads", open_player_page(s))
        scanned = wait_until(lambda: (lambda st: st[0] == "ok" and not st[1]["running"] and st[1]["books"] >= 2)
                             (invoke(s, "scan_state")), 60, 0.3)
        check("rescan finishes", bool(scanned))
        s.run_async("const done = arguments[0]; window.e2e_player.reload().then(() => done(true));")
        m4b = player(s, "p.state.library_books.filter((b) => b.files.length === 1).map((b) => b.id)[0]")
        player(s, "p.player.openBook(p.state.books_by_id.get(arguments[0]), false)", m4b)
        player(s, "p.player.setSpeed(1)")
        click(s, "#e2e-play")
        check("the M4B plays", wait_until(lambda: not place(s)["paused"], 15), place(s))
        player(s, "p.player.seekBook(1)")
        played = wait_until(lambda: (lambda p: p if p["time"] >= 9 else None)(place(s)), 30)
        check("the M4B plays about 8 s", bool(played), place(s))
        at = place(s)["time"]
        pid = s.program_pid()
        check("the program runs", pid is not None)
        os.kill(pid, signal.SIGTERM)
        code = s.exit_code(20)
        check("SIGTERM ends the program with code 0", code == 0, code)
        stored = stored_place(m4b)
        check("the stored place is where it played (within 1.5 s)",
              stored is not None and abs(stored - at) <= 1.5, (stored, at))
    finally:
        s.end()


def main():
    harness.run_scenarios((scenario_play_and_restart, scenario_signal_saves_the_place))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""End-to-end checks of a page whose web process dies, in the real program:
the engine's page process is killed (SIGKILL) while a book plays, and the
library and the book, paused at its place, come back; closing
the window afterwards still goes through the page's save and quit. A page
that dies three times within a minute is not brought back again: a native
message says so, and the program ends once it is closed. The manual window's
page is brought back the same way; dying three times within a minute, that
window just closes.

Usage: page_crash_ui.py <program> <artifacts folder> <work folder>
"""

import os
import signal
import subprocess
import time

import harness
from harness import (LANTERN, Program, api, check, click, close_window, invoke, make_books, page_drawn, thread_names,
                     wait_until, web_processes, windows_titled, x_windows)

FOLDER = os.path.join(os.environ["HOME"], "Audiobooks")
# The page saves the place every fifth second of playback, 400 ms later; a
# second more for the ticks' own drift under load.
SAVE_PERIOD_S = 6.4
# How long to wait for the page to be back after its process died: a limit
# for the wait, not a speed goal (the time it took is printed).
BACK_LIMIT_S = 30.0

# What the page shows once it has started again: null while it has not.
BACK = """
if (window.__before_kill || !window.__booksApi || !document.querySelector('#libbody .card[data-id]')) return null;
const side = document.getElementById('side');
const badge = document.querySelector('.card.cur .badge.now');
return {state: window.__booksApi.state(), t: window.__booksApi.bookTime(),
        panel: side && !side.classList.contains('hidden') ? (side.querySelector('.title') || {}).textContent : null,
        badge: badge ? badge.textContent : null,
        books: new Set([...document.querySelectorAll('#libbody .card[data-id]')].map((c) => c.dataset.id)).size};
"""


def page_back(program, limit, script):
    """Attaches to the page once its process is back and `script` gives a
    value; gives that value, or None after `limit` seconds."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            s = program.attach_again()
            found = wait_until(lambda: s.run(script), max(0.1, end - time.monotonic()), 0.2)
            if found:
                return found
        except Exception:
            time.sleep(0.2)
    return None


def main_window():
    mains = [w for w in windows_titled("TAVRO Books") if not is_dialog(w[0])]
    return mains[0][0] if mains else None


def is_dialog(wid):
    kind = subprocess.run(["xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True).stdout
    return "_NET_WM_WINDOW_TYPE_DIALOG" in kind


def scenario_killed_while_playing():
    make_books(FOLDER)
    program = Program("crash")
    try:
        s = program.session
        wait_until(lambda: s.run("return !!document.querySelector('.welcome [data-root]');"), 30)
        click(s, ".welcome [data-root]")
        check("the books appear", wait_until(
            lambda: s.run("return document.querySelectorAll('.card[data-id]').length >= 2;"), 60))
        click(s, '.card[data-id="%s"]' % LANTERN)
        click(s, "#startplay")
        # Past two periodic saves, so the stored place is a real one.
        heard = wait_until(lambda: (lambda t: t if t > 12 else None)(api(s, "a.bookTime()")), 30, 0.2)
        check("the book plays", heard and api(s, "a.state()").get("cur") == LANTERN, api(s, "a.state()"))


        s.run("window.__before_kill = true;")
        at_kill = api(s, "a.bookTime()")
        killed = program.kill_page_process()
        killed_at = time.monotonic()
        check("the program has a page process to kill", killed, harness.children_of(program.process.pid))
        back = page_back(program, BACK_LIMIT_S, BACK)
        took = time.monotonic() - killed_at
        print("   killed at %.1f s into the book; back after %.1f s: %s" % (at_kill, took, back), flush=True)
        check("the library is back", back and back["books"] == 2, (took, back))
        if not back:
            return
        s = program.session
        check("the book is open again in its panel",
              back["state"].get("cur") == LANTERN and back["panel"] == "Lantern Road", back)
        check("at its place, as the periodic save left it",
              at_kill - SAVE_PERIOD_S <= back["t"] <= at_kill + 0.5, (at_kill, back["t"]))
        time.sleep(1.5)
        later = s.run(BACK)
        check("and paused", later and later["badge"] == "PAUSED" and later["t"] == back["t"], (back, later))
        log = program.failure_log()
        check("the failure log says the page process crashed and was loaded again",
              'the page of window "main" stopped: its web process crashed; loading it again' in log, log[-2000:])

        # The close hand-shake works with the page loaded again: the page
        # quits at once, not the 3 s fallback.
        closed_at = time.monotonic()
        close_window(main_window())
        code = program.exit_code(20)
        waited = time.monotonic() - closed_at
        check("closing after the reload: the page saves and quits", code == 0 and waited < 2.8, (code, waited))
    finally:
        program.end()


def scenario_dies_again_and_again():
    program = Program("crash-again")
    try:
        s = program.session
        frame = "return !window.__before_kill && !!document.querySelector('#app header');"
        check("the page starts", wait_until(lambda: s.run(frame), 30))
        for round_ in (1, 2):
            s.run("window.__before_kill = true;")
            program.kill_page_process()
            check("killed %d time(s) within a minute: the page is back" % round_, page_back(program, 30, frame))
            s = program.session
        program.kill_page_process()

        def message():
            found = [w for w in windows_titled("TAVRO Books") if is_dialog(w[0])]
            return found[0] if found else None
        shown = wait_until(message, 15)
        check("the third time within a minute a native message says so", shown, x_windows())
        time.sleep(1)
        check("the page is not loaded again", not web_processes(program.process.pid),
              web_processes(program.process.pid))
        check("the program waits for the message to be read", program.exit_code(0.1) is None)
        log = program.failure_log()
        check("the failure log says it gave up",
              log.count("loading it again") == 2 and "too often to load it again" in log, log[-2000:])
        if not shown:
            return
        closed_at = time.monotonic()
        close_window(shown[0])
        code = program.exit_code(10)
        check("closing the message ends the program with code 1, at once",
              code == 1 and time.monotonic() - closed_at < 2.5, (code, time.monotonic() - closed_at))
    finally:
        program.end()


def scenario_manual_window():
    """The manual's page is brought back too; dying three times within a
    minute, its window closes, and the main window's page goes on."""
    program = Program("crash-manual")
    try:
        s = program.session
        check("the page starts", wait_until(lambda: s.run("return !!document.querySelector('#app header');"), 30))
        main_pages = set(web_processes(program.process.pid))
        opened = invoke(s, "manual_open")
        manuals = wait_until(lambda: windows_titled("TAVRO Books - User Manual"), 15)
        check("the manual opens", opened == ["ok", None] and manuals, (opened, x_windows()))
        for round_ in (1, 2, 3):
            manual_pages = wait_until(lambda: set(web_processes(program.process.pid)) - main_pages, 15)
            check("the manual has a page process of its own (round %d)" % round_, manual_pages,
                  web_processes(program.process.pid))
            # The engine ends the whole program when a page process dies
            # while it is being started, so the page is first drawn.
            check("the manual's page is drawn (round %d)" % round_,
                  wait_until(lambda: manual_pages and all(page_drawn(pid) for pid in manual_pages), 30),
                  [thread_names(pid) for pid in manual_pages or ()])
            for pid in manual_pages or ():
                os.kill(pid, signal.SIGKILL)
            if round_ < 3:
                back = wait_until(lambda: set(web_processes(program.process.pid)) - main_pages - manual_pages, 15)
                check("killed %d time(s): the manual's page is loaded again in a new process" % round_,
                      back and windows_titled("TAVRO Books - User Manual"), x_windows())
        gone = wait_until(lambda: not windows_titled("TAVRO Books - User Manual"), 15)
        check("the third time within a minute the manual window closes", gone, x_windows())
        check("no message: the program runs on", not [w for w in windows_titled("TAVRO Books") if is_dialog(w[0])]
              and program.exit_code(0.5) is None, x_windows())
        check("the main window's page still answers", s.run("return !!document.querySelector('#app header');"))
        log = program.failure_log()
        check("the failure log names the manual window",
              log.count('the page of window "manual" stopped') == 3, log[-2000:])
    finally:
        program.end()


def main():
    harness.run_scenarios((scenario_killed_while_playing, scenario_dies_again_and_again, scenario_manual_window))


if __name__ == "__main__":
    main()

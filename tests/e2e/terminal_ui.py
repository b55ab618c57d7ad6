#!/usr/bin/env python3
"""End-to-end checks of the program as a terminal meets it: Ctrl+C (SIGINT)
and SIGTERM sent to its whole process group, which ends the engine's page
process along with it, end the program at once with status 0, with no page
crash reported or loaded again and the place of the page's last save kept;
--version, --help and an unknown option answer beside a running player
without bringing it forward; a second start hands over to it, "--automation"
after "--" too, since nothing after "--" is an option.

Usage: terminal_ui.py <program> <artifacts folder> <work folder>
"""

import json
import os
import select
import signal
import subprocess
import time

import harness
from harness import LANTERN, Program, check, click, make_books, wait_until, web_processes, windows_titled, x_windows

FOLDER = os.path.dirname(os.path.dirname(LANTERN))
# The close's fallback ends the program 3 s after the close request whatever
# the page does; a program that waits for it has missed the page's end.
FALLBACK_S = 3.0


def stored_record(book_id):
    """The record progress.json holds for the book, or None."""
    try:
        with open(os.path.join(harness.DATA, "progress.json")) as f:
            return json.load(f).get(book_id)
    except (OSError, ValueError):
        return None


def fresh_save(book_id, limit=15):
    """Waits for the page's next periodic save of the book to land; gives the
    record it wrote. The one after it comes 5 s of playback later."""
    before = stored_record(book_id)
    return wait_until(lambda: (lambda r: r if r and r != before else None)(stored_record(book_id)), limit, 0.05)


def scenario_group_signalled():
    make_books(FOLDER)
    harness.list_library_folders(FOLDER)
    for name, number in (("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM)):
        program = Program("group-" + name, own_group=True)
        try:
            s = program.session
            listed = wait_until(lambda: s.run("return document.querySelectorAll('.card[data-id]').length >= 2;"), 60)
            check(name + ": the books appear", listed)
            # A person's click starts the sound, on the panel's start button,
            # or its play button once the book is the player's (a later start).
            harness.api(s, "a.showBook(arguments[0])", LANTERN)
            click(s, "#startplay" if s.run("return !!document.getElementById('startplay');") else "#pp")
            # Past two periodic saves, so the stored place is a real one.
            heard = wait_until(lambda: (lambda t: t if t and t > 12 else None)(harness.api(s, "a.bookTime()")),
                               30, 0.2)
            check(name + ": the book plays", heard, harness.api(s, "a.state()"))
            group = os.getpgid(program.process.pid)
            pages = web_processes(program.process.pid)
            check(name + ": the page process is in the program's process group",
                  pages and all(os.getpgid(pid) == group for pid in pages), [(p, os.getpgid(p)) for p in pages])
            saved = fresh_save(LANTERN)
            check(name + ": the page saved the place", saved, stored_record(LANTERN))
            signalled_at = time.monotonic()
            os.killpg(group, number)
            code = program.exit_code(20)
            took = time.monotonic() - signalled_at
            print("   %s: the program ended %.2f s after the signal" % (name, took), flush=True)
            check(name + ": the program ends with status 0", code == 0, code)
            check(name + ": it ends at once, not by the close's fallback", took < FALLBACK_S - 0.5, took)
            log = program.failure_log()
            check(name + ": no page crash is reported and no page loaded again",
                  "web process" not in log and "loading it again" not in log, log[-2000:])
            kept = stored_record(LANTERN)
            check(name + ": the place of the page's last save is kept", kept == saved, (saved, kept))
        finally:
            program.end()


class BusMonitor:
    """dbus-monitor on the calls that reach a running player over the session
    bus, read line by line with a time limit."""

    def __init__(self):
        self.process = subprocess.Popen(["dbus-monitor", "--session",
                                         "type='method_call',interface='org.gtk.Application'"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.pending = b""
        # It says when it has given up its own name to monitor the bus.
        while True:
            line = self.line(30)
            if line is None or "NameLost" in line:
                break

    def line(self, limit):
        """The next line, or None when none comes within `limit` seconds."""
        end = time.monotonic() + limit
        while b"\n" not in self.pending:
            wait = end - time.monotonic()
            if wait <= 0 or not select.select([self.process.stdout], [], [], wait)[0]:
                return None
            got = os.read(self.process.stdout.fileno(), 65536)
            if not got:
                return None
            self.pending += got
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode(errors="replace")

    def calls_until(self, mark, limit=30):
        """The members of the calls seen until a call that carries `mark`
        (calls are printed with their arguments), that one included."""
        seen = []
        end = time.monotonic() + limit
        while True:
            line = self.line(max(0.0, end - time.monotonic()))
            if line is None:
                return seen + ["(no call carrying %s)" % mark]
            if line.startswith("method call"):
                seen.append(line.split("member=")[-1].strip())
            elif mark in line and seen:
                return seen

    def end(self):
        self.process.terminate()
        self.process.wait(10)


def scenario_options_beside_a_running_player():
    with open(os.path.join(harness.ARTIFACTS, "stderr-options-first.txt"), "wb") as err:
        first = subprocess.Popen([harness.PROGRAM], stdout=subprocess.DEVNULL, stderr=err)
    monitor = None
    try:
        check("the player runs", wait_until(lambda: windows_titled("TAVRO Books"), 30), x_windows())
        monitor = BusMonitor()
        rows = [
            (["--version"], 0, "TAVRO Books %s\n" % harness.VERSION, ""),
            (["--help"], 0, None, ""),
            (["--bogus"], 2, "", "tavro-books: unknown option '--bogus'\nTry 'tavro-books --help' for the options.\n"),
        ]
        for args, status, out, err in rows:
            run = subprocess.run([harness.PROGRAM, *args], capture_output=True, text=True, timeout=30)
            named = " ".join(args)
            check(named + ": status %d" % status, run.returncode == status, (run.returncode, run.stderr[-500:]))
            if out is None:
                check(named + ": names the options", "--version" in run.stdout and "--help" in run.stdout,
                      run.stdout)
            else:
                check(named + ": says " + repr(out), run.stdout == out, run.stdout)
            check(named + ": its error output", run.stderr == err, run.stderr)
        # A second start for real: the one call the running player hears.
        again = subprocess.run([harness.PROGRAM, "/some/folder"], capture_output=True, timeout=60)
        check("a second start still hands over and ends with 0", again.returncode == 0, again.returncode)
        calls = monitor.calls_until("/some/folder")
        check("only the second start reached the running player", calls == ["CommandLine"], calls)
        # A plain argument that reads like the test switch: no automation
        # mode, so no second player beside the first.
        plain = subprocess.Popen([harness.PROGRAM, "--", "--automation"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            code = plain.wait(60)
        except subprocess.TimeoutExpired:
            code = None
            plain.kill()
            plain.wait(20)
        check("-- --automation: hands over and ends with 0", code == 0, code)
        calls = monitor.calls_until("--automation")
        check("-- --automation: reached the running player", calls == ["CommandLine"], calls)
        check("the player keeps running", first.poll() is None)
    finally:
        if monitor:
            monitor.end()
        if first.poll() is None:
            first.terminate()
            first.wait(20)


def main():
    harness.run_scenarios((scenario_group_signalled, scenario_options_beside_a_running_player))


if __name__ == "__main__":
    main()
